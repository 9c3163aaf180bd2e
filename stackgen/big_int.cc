/*
 * Does exact signed arithmetic on integers of any size, along with gcd and conversion to 64-bit
 * and decimal form. The operators settle signs first and hand the work to helpers that see only
 * magnitudes. Their results go back through Make, which restores the canonical form that
 * comparison and zero tests depend on. Values share no state, so the only order that matters lies
 * inside the division and gcd loops.
 */
#include "stackgen/big_int.h"

#include <algorithm>

namespace stackgen {

BigInt::BigInt(int64_t v) {
  negative_ = v < 0;
  // Negate in unsigned arithmetic so that INT64_MIN is safe.
  uint64_t m = negative_ ? ~static_cast<uint64_t>(v) + 1 : static_cast<uint64_t>(v);
  // Stopping at zero leaves no leading zero limb, so this constructor needs no Trim, and 0 gets no
  // limbs at all.
  while (m != 0) {
    limbs_.push_back(static_cast<uint32_t>(m));
    m >>= 32;
  }
}

BigInt BigInt::FromInt128(__int128 v) {
  const bool negative = v < 0;
  unsigned __int128 m = negative ? ~static_cast<unsigned __int128>(v) + 1 : v;
  Limbs limbs;
  for (; m != 0; m >>= 32) limbs.push_back(static_cast<uint32_t>(m));
  return Make(negative, std::move(limbs));
}

// CompareMagnitude decides by limb count first, so a leftover zero limb at the top would make a
// number look larger than it is.
void BigInt::Trim(Limbs& limbs) {
  while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
}

BigInt BigInt::Make(bool negative, Limbs limbs) {
  Trim(limbs);
  BigInt r;
  // Tested after trimming, so a zero result drops its sign whatever the caller passed; -0 and 5 +
  // (-5) both end up equal to BigInt().
  r.negative_ = negative && !limbs.empty();
  r.limbs_ = std::move(limbs);
  return r;
}

int BigInt::CompareMagnitude(const Limbs& a, const Limbs& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // With equal lengths, the most significant limb that differs decides, hence the walk from the
  // top down.
  for (size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

int BigInt::Compare(const BigInt& a, const BigInt& b) {
  if (a.negative_ != b.negative_) return a.negative_ ? -1 : 1;
  const int m = CompareMagnitude(a.limbs_, b.limbs_);
  // Between two negatives the larger magnitude is the smaller value: for -5 and -3, m is 1 and the
  // result is -1.
  return a.negative_ ? -m : m;
}

BigInt::Limbs BigInt::AddMagnitude(const Limbs& a, const Limbs& b) {
  // One limb more than the longer input leaves room for the final carry; Trim removes it when the
  // carry is 0.
  Limbs r(std::max(a.size(), b.size()) + 1, 0);
  uint64_t carry = 0;
  for (size_t i = 0; i + 1 < r.size(); ++i) {
    const uint64_t s = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
    r[i] = static_cast<uint32_t>(s);
    carry = s >> 32;
  }
  r.back() = static_cast<uint32_t>(carry);
  Trim(r);
  return r;
}

// The borrow left after the top limb is discarded, so the result is right only when a is at least
// b; operator+ compares first and orders its arguments accordingly.
BigInt::Limbs BigInt::SubMagnitude(const Limbs& a, const Limbs& b) {
  Limbs r(a.size(), 0);
  int64_t borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int64_t d = static_cast<int64_t>(a[i]) - (i < b.size() ? b[i] : 0) - borrow;
    borrow = d < 0;
    if (d < 0) d += int64_t{1} << 32;
    r[i] = static_cast<uint32_t>(d);
  }
  Trim(r);
  return r;
}

BigInt operator+(const BigInt& a, const BigInt& b) {
  if (a.negative_ == b.negative_)
    return BigInt::Make(a.negative_, BigInt::AddMagnitude(a.limbs_, b.limbs_));
  // Opposite signs: the larger magnitude keeps its sign.
  if (BigInt::CompareMagnitude(a.limbs_, b.limbs_) >= 0) {
    return BigInt::Make(a.negative_, BigInt::SubMagnitude(a.limbs_, b.limbs_));
  }
  return BigInt::Make(b.negative_, BigInt::SubMagnitude(b.limbs_, a.limbs_));
}

// Going through Make keeps the negation of zero non-negative.
BigInt BigInt::operator-() const { return Make(!negative_, limbs_); }

BigInt operator-(const BigInt& a, const BigInt& b) { return a + (-b); }

BigInt operator*(const BigInt& a, const BigInt& b) {
  if (a.IsZero() || b.IsZero()) return BigInt();
  BigInt::Limbs r(a.limbs_.size() + b.limbs_.size(), 0);
  for (size_t i = 0; i < a.limbs_.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.limbs_.size(); ++j) {
      // This cannot overflow: with every term at its largest, (2^32-1)^2 + 2(2^32-1) is exactly
      // 2^64-1.
      const uint64_t t = static_cast<uint64_t>(a.limbs_[i]) * b.limbs_[j] + r[i + j] + carry;
      r[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    // Earlier rows reach only up to index i + b.size() - 1, so this limb is still zero and can be
    // assigned rather than added to.
    r[i + b.limbs_.size()] = static_cast<uint32_t>(carry);
  }
  return BigInt::Make(a.negative_ != b.negative_, std::move(r));
}

// Long division of magnitudes (Knuth, TAOCP 4.3.1, algorithm D).
void BigInt::DivModMagnitude(const Limbs& a, const Limbs& b, Limbs* quotient, Limbs* remainder) {
  quotient->clear();
  remainder->clear();
  // Both outputs stay empty for a zero divisor, and the code below may then rely on b having a top
  // limb.
  if (b.empty()) return;
  if (CompareMagnitude(a, b) < 0) {
    *remainder = a;
    return;
  }
  if (b.size() == 1) {
    Limbs q(a.size(), 0);
    uint64_t rem = 0;
    for (size_t i = a.size(); i-- > 0;) {
      // rem is below b[0], so cur / b[0] always fits in one limb.
      const uint64_t cur = (rem << 32) | a[i];
      q[i] = static_cast<uint32_t>(cur / b[0]);
      rem = cur % b[0];
    }
    Trim(q);
    *quotient = std::move(q);
    if (rem != 0) remainder->push_back(static_cast<uint32_t>(rem));
    return;
  }
  // Normalize so that the divisor's top limb has its high bit set.
  const int shift = __builtin_clz(b.back());
  // For the divisor no extra limb is needed, since the shift equals its count of leading zero bits
  // and nothing spills out of the top. The dividend can spill, and the loop below also reads u[j +
  // n] from j = m down, so it gets one more limb.
  auto shifted = [shift](const Limbs& x, size_t extra) {
    Limbs r(x.size() + extra, 0);
    for (size_t i = 0; i < x.size(); ++i) {
      const uint64_t v = static_cast<uint64_t>(x[i]) << shift;
      r[i] |= static_cast<uint32_t>(v);
      if (i + 1 < r.size()) r[i + 1] |= static_cast<uint32_t>(v >> 32);
    }
    return r;
  };
  const Limbs v = shifted(b, 0);
  Limbs u = shifted(a, 1);
  const size_t n = v.size(), m = a.size() - n;
  Limbs q(m + 1, 0);
  const uint64_t base = uint64_t{1} << 32;
  for (size_t j = m + 1; j-- > 0;) {
    const uint64_t top = (static_cast<uint64_t>(u[j + n]) << 32) | u[j + n - 1];
    uint64_t qhat = top / v[n - 1];
    uint64_t rhat = top % v[n - 1];
    // The estimate from the top two limbs can be too large, never too small, so it is corrected
    // against the next limb of each. That limb exists because n is at least 2 here. Testing qhat
    // >= base first keeps the product within 64 bits, and leaving once rhat reaches base keeps
    // rhat << 32 from losing bits.
    while (qhat >= base || qhat * v[n - 2] > ((rhat << 32) | u[j + n - 2])) {
      --qhat;
      rhat += v[n - 1];
      if (rhat >= base) break;
    }
    // Multiply and subtract qhat * v from u[j .. j + n].
    int64_t borrow = 0;
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t p = qhat * v[i] + carry;
      carry = p >> 32;
      const int64_t t =
          static_cast<int64_t>(u[i + j]) - borrow - static_cast<int64_t>(p & 0xFFFFFFFFu);
      u[i + j] = static_cast<uint32_t>(t);
      borrow = t < 0;
    }
    const int64_t t = static_cast<int64_t>(u[j + n]) - borrow - static_cast<int64_t>(carry);
    u[j + n] = static_cast<uint32_t>(t);
    if (t < 0) {
      // qhat was one too large: add v back.
      --qhat;
      uint64_t c = 0;
      for (size_t i = 0; i < n; ++i) {
        const uint64_t s = static_cast<uint64_t>(u[i + j]) + v[i] + c;
        u[i + j] = static_cast<uint32_t>(s);
        c = s >> 32;
      }
      // The carry out of this limb is dropped on purpose: it cancels the borrow that made t
      // negative.
      u[j + n] = static_cast<uint32_t>(u[j + n] + c);
    }
    q[j] = static_cast<uint32_t>(qhat);
  }
  Trim(q);
  *quotient = std::move(q);
  // Undo the normalization on the remainder u[0 .. n).
  Limbs r(n, 0);
  for (size_t i = 0; i < n; ++i) {
    r[i] = (u[i] >> shift) |
           (shift == 0 || i + 1 >= u.size()
                ? 0
                : static_cast<uint32_t>(static_cast<uint64_t>(u[i + 1]) << (32 - shift)));
  }
  Trim(r);
  *remainder = std::move(r);
}

BigInt operator/(const BigInt& a, const BigInt& b) {
  BigInt::Limbs q, r;
  BigInt::DivModMagnitude(a.limbs_, b.limbs_, &q, &r);
  return BigInt::Make(a.negative_ != b.negative_, std::move(q));
}

// The sign comes from the dividend alone: -7 % 2 gives magnitude 1 and so -1, matching -7 / 2 =
// -3.
BigInt operator%(const BigInt& a, const BigInt& b) {
  BigInt::Limbs q, r;
  BigInt::DivModMagnitude(a.limbs_, b.limbs_, &q, &r);
  return BigInt::Make(a.negative_, std::move(r));
}

namespace {

// Shifts a magnitude right by `bits` (< 32) in place.
void ShiftRight(std::vector<uint32_t>& m, int bits) {
  // Without this return, the shift by 32 - bits would be a shift by the full width of a limb,
  // which is undefined.
  if (bits == 0) return;
  for (size_t i = 0; i < m.size(); ++i) {
    const uint32_t high = i + 1 < m.size() ? m[i + 1] << (32 - bits) : 0;
    m[i] = (m[i] >> bits) | high;
  }
  while (!m.empty() && m.back() == 0) m.pop_back();
}

// Trailing zero bits of a non-zero magnitude.
int TrailingZeros(const std::vector<uint32_t>& m) {
  size_t i = 0;
  while (m[i] == 0) ++i;
  // For limbs {0, 8} this is 32 + 3 = 35.
  return static_cast<int>(32 * i) + __builtin_ctz(m[i]);
}

// Drops whole limbs first, then shifts by what is left: 35 bits erase one limb and shift the
// others by 3.
void ShiftRightBits(std::vector<uint32_t>& m, int bits) {
  const size_t limbs = bits / 32;
  m.erase(m.begin(), m.begin() + std::min(limbs, m.size()));
  ShiftRight(m, bits % 32);
}

}  // namespace

// For 12 and 18, shift is 1 and u becomes 3. v goes 18, 9, 6, 3, 0, and doubling 3 once gives 6.
BigInt BigInt::Gcd(const BigInt& a, const BigInt& b) {
  if (a.IsZero()) return Make(false, b.limbs_);
  if (b.IsZero()) return Make(false, a.limbs_);
  Limbs u = a.limbs_, v = b.limbs_;
  const int shift = std::min(TrailingZeros(u), TrailingZeros(v));
  ShiftRightBits(u, TrailingZeros(u));
  while (true) {
    // u is odd here; strip v's factors of two, then subtract the smaller.
    ShiftRightBits(v, TrailingZeros(v));
    // Both are odd at this point, so whichever becomes u keeps the loop's invariant, and the
    // difference is even, giving the next pass a factor of two to strip.
    if (CompareMagnitude(u, v) > 0) u.swap(v);
    // v -= u, in place.
    int64_t borrow = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      int64_t d = static_cast<int64_t>(v[i]) - (i < u.size() ? u[i] : 0) - borrow;
      borrow = d < 0;
      // The cast wraps modulo 2^32, which supplies the borrowed 2^32 without adding it explicitly.
      v[i] = static_cast<uint32_t>(d);
    }
    Trim(v);
    if (v.empty()) break;
  }
  // Restore the common factors of two.
  BigInt g = Make(false, u);
  for (int i = 0; i < shift; ++i) g = g + g;
  return g;
}

std::optional<int64_t> BigInt::ToInt64() const {
  if (limbs_.size() > 2) return std::nullopt;
  uint64_t m = 0;
  for (size_t i = limbs_.size(); i-- > 0;) m = (m << 32) | limbs_[i];
  if (!negative_ && m > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  // The negative range reaches one further, so a magnitude of 2^63 is accepted here and becomes
  // INT64_MIN.
  if (negative_ && m > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
  return negative_ ? static_cast<int64_t>(~m + 1) : static_cast<int64_t>(m);
}

std::string BigInt::ToString() const {
  if (IsZero()) return "0";
  std::string digits;
  Limbs m = limbs_;
  // Each pass divides m by 10^9 in place and emits the remainder's digits, lowest first, which is
  // why the string is reversed at the end.
  while (!m.empty()) {
    uint64_t rem = 0;
    for (size_t i = m.size(); i-- > 0;) {
      const uint64_t cur = (rem << 32) | m[i];
      m[i] = static_cast<uint32_t>(cur / 1000000000u);
      rem = cur % 1000000000u;
    }
    Trim(m);
    // While higher digits remain, all nine places are written, zeros included; the last group
    // stops at its leading digit. 1000000005 yields 5 and eight zeros, then 1.
    for (int k = 0; k < 9 && (rem != 0 || !m.empty()); ++k) {
      digits += static_cast<char>('0' + rem % 10);
      rem /= 10;
    }
  }
  if (negative_) digits += '-';
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace stackgen
