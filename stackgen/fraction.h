// Integer helpers and reduced fractions, generic over the integer type so
// that one procedure serves the overflow-checked fast paths and the exact
// BigInt path alike.
//
// A Fraction is held in lowest terms with a positive denominator between
// operations; zero is 0/1. Division and remainder truncate toward zero.
#ifndef STACKGEN_FRACTION_H_
#define STACKGEN_FRACTION_H_

#include <cstdint>

#include "stackgen/big_int.h"

namespace stackgen {

template <typename Int>
struct Fraction {
  Int numer = 0;
  Int denom = 1;
};

template <typename Int>
Int Abs(const Int& v) {
  return v < Int(0) ? -v : v;
}

// Greatest common divisor of two 64-bit magnitudes by binary steps, for the
// fast roads; BinaryGcd(v, 0) == v.
inline uint64_t BinaryGcd(uint64_t a, uint64_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  const int shift = __builtin_ctzll(a | b);
  a >>= __builtin_ctzll(a);
  do {
    b >>= __builtin_ctzll(b);
    if (a > b) {
      const uint64_t t = a;
      a = b;
      b = t;
    }
    b -= a;
  } while (b != 0);
  return a << shift;
}

// Greatest common divisor by Euclid's remainder loop; nwd(v, 0) == v and
// nwd(0, v) == v.
template <typename Int>
Int nwd(Int p, Int q) {
  while (q != Int(0)) {
    Int r = p % q;
    p = q;
    q = r;
  }
  // q is zero here. Adding it keeps the mark of an overflowed value, which
  // reads as zero and may be what ended the loop.
  return p + q;
}

// For non-negative BigInts the loop's result comes faster by binary steps.
inline BigInt nwd(BigInt p, BigInt q) {
  if (p.IsNegative() || q.IsNegative()) return nwd<BigInt>(p, q);
  return BigInt::Gcd(p, q);
}

// Least common multiple through the same loop, dividing before multiplying;
// zero when q is zero.
template <typename Int>
Int nww(const Int& p, const Int& q) {
  const Int g = nwd(p, q);
  if (g == Int(0)) return g;  // not a fresh zero: g may carry an overflow
  return q * (p / g);
}

// Adds the quotient t/d (d != 0) to f in place and reduces the result.
template <typename Int>
void AddTerm(Fraction<Int>& f, Int t, Int d) {
  if (d < Int(0)) {
    t = -t;
    d = -d;
  }
  const Int g = nwd(Abs(t), d);
  d = d / g;
  t = t / g;
  const Int m = nww(f.denom, d);
  f.numer = (m / d) * t + (m / f.denom) * f.numer;
  f.denom = m;
  if (f.denom < Int(0)) {
    f.numer = -f.numer;
    f.denom = -f.denom;
  }
  const Int r = nwd(Abs(f.numer), Abs(f.denom));
  f.numer = f.numer / r;
  f.denom = f.denom / r;
}

// Brings a[0 .. n) to the least common denominator, which it returns;
// each numer becomes its numerator over that denominator, denom is left.
template <typename Int>
Int CommonDenominator(Fraction<Int>* a, int n) {
  Int D = 1;
  for (int k = 0; k < n; ++k) D = nww(D, a[k].denom);
  for (int k = 0; k < n; ++k) a[k].numer = (D / a[k].denom) * a[k].numer;
  return D;
}

}  // namespace stackgen

#endif  // STACKGEN_FRACTION_H_
