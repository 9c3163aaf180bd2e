// Arbitrary-precision signed integers for exact interpolation.
//
// A BigInt is a sign and a magnitude of 32-bit limbs, least significant
// first, with no leading zero limbs; zero has no limbs and is never negative.
// Division and remainder truncate toward zero, as for built-in ints, so the
// remainder takes the sign of the dividend. Division by zero yields zero (the
// callers never divide by zero; the value only keeps the type total).
#ifndef STACKGEN_BIG_INT_H_
#define STACKGEN_BIG_INT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stackgen {

class BigInt {
 public:
  BigInt() = default;
  BigInt(int64_t v);  // NOLINT: implicit, so that literals mix with BigInts

  // The value of a 128-bit integer.
  static BigInt FromInt128(__int128 v);

  friend BigInt operator+(const BigInt& a, const BigInt& b);
  friend BigInt operator-(const BigInt& a, const BigInt& b);
  friend BigInt operator*(const BigInt& a, const BigInt& b);
  friend BigInt operator/(const BigInt& a, const BigInt& b);
  friend BigInt operator%(const BigInt& a, const BigInt& b);
  BigInt operator-() const;

  friend bool operator==(const BigInt& a, const BigInt& b) {
    return a.negative_ == b.negative_ && a.limbs_ == b.limbs_;
  }
  friend bool operator!=(const BigInt& a, const BigInt& b) { return !(a == b); }
  friend bool operator<(const BigInt& a, const BigInt& b) { return Compare(a, b) < 0; }
  friend bool operator>(const BigInt& a, const BigInt& b) { return Compare(a, b) > 0; }
  friend bool operator<=(const BigInt& a, const BigInt& b) { return Compare(a, b) <= 0; }
  friend bool operator>=(const BigInt& a, const BigInt& b) { return Compare(a, b) >= 0; }

  bool IsZero() const { return limbs_.empty(); }
  bool IsNegative() const { return negative_; }

  // The greatest common divisor of |a| and |b| (binary, in place: no
  // division and no allocation per step).
  static BigInt Gcd(const BigInt& a, const BigInt& b);

  // The value, if it fits in 64 bits.
  std::optional<int64_t> ToInt64() const;

  // Decimal digits with a leading '-' when negative.
  std::string ToString() const;

 private:
  using Limbs = std::vector<uint32_t>;

  // -1, 0 or 1 as a is below, equal to or above b.
  static int Compare(const BigInt& a, const BigInt& b);
  static int CompareMagnitude(const Limbs& a, const Limbs& b);
  static Limbs AddMagnitude(const Limbs& a, const Limbs& b);
  static Limbs SubMagnitude(const Limbs& a, const Limbs& b);  // requires |a| >= |b|
  static void DivModMagnitude(const Limbs& a, const Limbs& b, Limbs* quotient, Limbs* remainder);
  static void Trim(Limbs& limbs);
  static BigInt Make(bool negative, Limbs limbs);

  bool negative_ = false;
  Limbs limbs_;
};

}  // namespace stackgen

#endif  // STACKGEN_BIG_INT_H_
