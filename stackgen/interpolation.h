// Exact interpolation of up to ten points with 32-bit coordinates.
//
// The polynomial of least degree through the points is built by Lagrange's
// formula with a reduction after every term, and its coefficients brought to
// their least common denominator D. The arithmetic is exact whatever the size
// of the intermediates: it runs on overflow-checked 32-, 64- and 128-bit
// integers, and only when all of them overflow on arbitrary precision, where
// it reduces once at the end instead (the reduced result is the same).
#ifndef STACKGEN_INTERPOLATION_H_
#define STACKGEN_INTERPOLATION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "stackgen/big_int.h"

namespace stackgen {

constexpr int kMaxPoints = 10;

struct Polynomial {
  std::vector<BigInt> numer;  // numer[k] / D is the coefficient of X^k
  BigInt D;                   // positive, and gcd(D, all numer) == 1
};

// The interpolating polynomial of the n points (x[i], P[i]); 2 <= n <= 10,
// abscissas pairwise distinct.
Polynomial Interpolate(const int* x, const int* P, int n);

// The same when every intermediate fits in 64 bits, as for most small
// inputs: numer[0 .. n) and *D are set and true returned; false otherwise.
bool InterpolateSmall(const int* x, const int* P, int n, int64_t* numer, int64_t* D);

}  // namespace stackgen

#endif  // STACKGEN_INTERPOLATION_H_
