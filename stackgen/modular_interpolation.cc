#include "stackgen/modular_interpolation.h"

#include "stackgen/fraction.h"

namespace stackgen {
namespace {

using u64 = uint64_t;
using u128 = unsigned __int128;

// Arithmetic modulo the prime 2^64 - kFold (kFold < 2^7).
template <u64 kFold>
struct Field {
  static constexpr u64 kPrime = 0 - kFold;

  static u64 Reduce(u128 v) {
    // hi * 2^64 + lo = hi * kFold + lo; twice brings it below 2^64 + kFold * 2^7.
    u128 t = static_cast<u128>(static_cast<u64>(v >> 64)) * kFold + static_cast<u64>(v);
    t = static_cast<u128>(static_cast<u64>(t >> 64)) * kFold + static_cast<u64>(t);
    u64 r = static_cast<u64>(t);
    if (static_cast<u64>(t >> 64) != 0 || r >= kPrime) r -= kPrime;  // wraps exactly once
    return r;
  }
  static u64 Mul(u64 a, u64 b) { return Reduce(static_cast<u128>(a) * b); }
  static u64 Add(u64 a, u64 b) {
    const u64 s = a + b;
    return (s < a || s >= kPrime) ? s - kPrime : s;
  }
  static u64 Sub(u64 a, u64 b) { return a >= b ? a - b : a - b + kPrime; }
  static u64 FromInt(int64_t v) {
    return v >= 0 ? static_cast<u64>(v) : kPrime - static_cast<u64>(-v);
  }
  static u64 Inverse(u64 a) {
    u64 result = 1, base = a;
    for (u64 e = kPrime - 2; e != 0; e >>= 1) {
      if (e & 1) result = Mul(result, base);
      base = Mul(base, base);
    }
    return result;
  }
};

// The primes 2^64 - 59 and 2^64 - 83.
using First = Field<59>;
using Second = Field<83>;
constexpr u64 kPrime = First::kPrime;

// The only fraction n/d (d > 0) with |n| <= 2^31 and d at most 2^31 that
// can be congruent to c modulo m, for m above 2^64 / 2 (Wang: two such
// differ by a multiple of m only where 2 * 2^31 * 2^31 >= m), by the
// half-extended Euclid stopped at the first remainder at most 2^31; *d is 0
// where there is none, and the caller checks *d against its own bound.
template <typename U>
void SmallFraction(U c, U m, __int128* n, __int128* d) {
  const U bound = U{1} << 31;
  U r0 = m, r1 = c;
  __int128 t0 = 0, t1 = 1;  // |t| stays below m / 2^31
  while (r1 > bound) {
    const U q = r0 / r1;
    const U r2 = r0 - q * r1;
    const __int128 t2 = t0 - static_cast<__int128>(q) * t1;
    r0 = r1;
    r1 = r2;
    t0 = t1;
    t1 = t2;
  }
  *n = static_cast<__int128>(r1);
  *d = t1;
  if (*d < 0) {
    *n = -*n;
    *d = -*d;
  }
}

// The fraction num/den (0 < den < 2^31, |num| <= 2^31) congruent to c
// modulo kPrime; false when there is none.
bool Rebuild(u64 c, int64_t* num, int64_t* den) {
  __int128 n, d;
  SmallFraction<u64>(c, kPrime, &n, &d);
  if (d == 0 || d >= (__int128{1} << 31)) return false;
  *num = static_cast<int64_t>(n);
  *den = static_cast<int64_t>(d);
  return true;
}

// A signed 384-bit integer in two's complement: enough for any polynomial
// of degree 9 with 32-bit coefficients at a 32-bit point (below 2^315).
struct Wide {
  u64 limb[6] = {};

  static Wide Of(int64_t v) {
    Wide w;
    for (u64& l : w.limb) l = v < 0 ? ~u64{0} : 0;
    w.limb[0] = static_cast<u64>(v);
    return w;
  }
  // *this = *this * m + a, exact while the result stays below 2^383.
  void MulAdd(int64_t m, int64_t a) {
    const bool negative = m < 0;
    const u64 magnitude = negative ? 0 - static_cast<u64>(m) : static_cast<u64>(m);
    u128 carry = 0;
    for (u64& l : limb) {
      const u128 p = static_cast<u128>(l) * magnitude + carry;
      l = static_cast<u64>(p);
      carry = p >> 64;
    }
    if (negative) Negate();
    Plus(Of(a));
  }
  void Negate() {
    u64 borrow = 1;
    for (u64& l : limb) {
      l = ~l + borrow;
      borrow = borrow && l == 0;
    }
  }
  void Plus(const Wide& b) {
    u64 carry = 0;
    for (int i = 0; i < 6; ++i) {
      const u128 s = static_cast<u128>(limb[i]) + b.limb[i] + carry;
      limb[i] = static_cast<u64>(s);
      carry = static_cast<u64>(s >> 64);
    }
  }
  bool operator==(const Wide& b) const {
    for (int i = 0; i < 6; ++i) {
      if (limb[i] != b.limb[i]) return false;
    }
    return true;
  }
};

// Lagrange's formula mod p: M = prod (X - x_j), basis i = M / (X - x_i)
// over its value at x_i. Fills row[i] with basis i's numerator
// coefficients and scale[i] with P[i] over that value.
template <typename F>
void LagrangeBasis(const int* x, const int* P, int n, u64 row[10][10], u64 scale[10]) {
  u64 m[11] = {1};
  for (int j = 0; j < n; ++j) {
    const u64 xj = F::FromInt(x[j]);
    m[j + 1] = m[j];
    for (int k = j; k >= 1; --k) m[k] = F::Sub(m[k - 1], F::Mul(xj, m[k]));
    m[0] = F::Sub(0, F::Mul(xj, m[0]));
  }
  u64 den[10];
  for (int i = 0; i < n; ++i) {
    const u64 xi = F::FromInt(x[i]);
    u64 carry = 1;
    row[i][n - 1] = 1;
    for (int k = n - 1; k >= 1; --k) row[i][k - 1] = carry = F::Add(m[k], F::Mul(xi, carry));
    u64 d = 1;
    for (int j = 0; j < n; ++j) {
      if (j != i)
        d = F::Mul(d, F::FromInt(static_cast<int64_t>(x[i]) - x[j]));  // nonzero: |diff| < p
    }
    den[i] = d;
  }
  // All inverses from one exponentiation.
  u64 prefix[11] = {1};
  for (int i = 0; i < n; ++i) prefix[i + 1] = F::Mul(prefix[i], den[i]);
  u64 inv = F::Inverse(prefix[n]);
  for (int i = n - 1; i >= 0; --i) {
    scale[i] = F::Mul(F::Mul(inv, prefix[i]), F::FromInt(P[i]));
    inv = F::Mul(inv, den[i]);
  }
}

// The interpolating polynomial's coefficients modulo F's prime.
template <typename F>
void Coefficients(const int* x, const int* P, int n, u64 c[10]) {
  u64 row[10][10], scale[10];
  LagrangeBasis<F>(x, P, n, row, scale);
  for (int k = 0; k < n; ++k) {
    c[k] = 0;
    for (int i = 0; i < n; ++i) c[k] = F::Add(c[k], F::Mul(scale[i], row[i][k]));
  }
}

// Whether some fraction a/d with |a| <= 2^31 and 0 < d <= 2^31 is
// congruent to c modulo m, for m above 2^64.
bool HasSmallFraction(u128 c, u128 m) {
  __int128 n, d;
  SmallFraction<u128>(c, m, &n, &d);
  return d != 0 && d <= (__int128{1} << 31);
}

// Whether (sum a[k] X^k) / d runs through every point, exactly.
bool RunsThroughEvery(const int* x, const int* P, int n, const int64_t* a, int64_t d) {
  for (int i = 0; i < n; ++i) {
    Wide value;
    for (int k = n - 1; k >= 0; --k) value.MulAdd(x[i], a[k]);
    Wide want = Wide::Of(P[i]);
    want.MulAdd(d, 0);
    if (!(value == want)) return false;
  }
  return true;
}

}  // namespace

bool InterpolateModular(const int* x, const int* P, int n, int32_t* numer, int32_t* D) {
  u64 coefficient[10];
  Coefficients<First>(x, P, n, coefficient);
  int64_t a[10], d = 1;
  for (int k = 0; k < n; ++k) {
    const u64 c = coefficient[k];
    // Over the denominator found so far the coefficient is mostly already
    // a small integer; otherwise its fraction widens the denominator.
    int64_t num, extra;
    if (!Rebuild(First::Mul(c, First::FromInt(d)), &num, &extra)) return false;
    if (extra != 1) {
      if (d * extra > INT32_MAX) return false;  // both below 2^31
      d *= extra;
      // |a[j]| is at most 2^31 times the growth of d since j, below 2^62.
      for (int j = 0; j < k; ++j) a[j] *= extra;
    }
    a[k] = num;
  }
  for (int k = 0; k < n; ++k) {
    if (a[k] < INT32_MIN || a[k] > INT32_MAX) return false;
  }
  uint64_t g = static_cast<uint64_t>(d);
  for (int k = 0; k < n; ++k) g = BinaryGcd(g, static_cast<uint64_t>(a[k] < 0 ? -a[k] : a[k]));
  if (g != 1 || !RunsThroughEvery(x, P, n, a, d)) return false;
  for (int k = 0; k < n; ++k) numer[k] = static_cast<int32_t>(a[k]);
  *D = static_cast<int32_t>(d);
  return true;
}

int LargeCoefficient(const int* x, const int* P, int n) {
  u64 first[10], second[10];
  Coefficients<First>(x, P, n, first);
  Coefficients<Second>(x, P, n, second);
  const u128 m = static_cast<u128>(First::kPrime) * Second::kPrime;
  // The residue modulo both primes: c1 + p1 * ((c2 - c1) / p1 mod p2).
  const u64 p1_inverse = Second::Inverse(First::kPrime % Second::kPrime);
  for (int k = n - 1; k >= 0; --k) {
    const u64 step =
        Second::Mul(Second::Sub(second[k] % Second::kPrime, first[k] % Second::kPrime), p1_inverse);
    const u128 c = first[k] + static_cast<u128>(First::kPrime) * step;
    if (!HasSmallFraction(c, m)) return k;
  }
  return -1;
}

}  // namespace stackgen
