// A fast road for cases whose intermediates are huge but whose answer is
// small, as with wide abscissas: the coefficients are found modulo the prime
// p = 2^64 - 59, each is rebuilt as the one fraction a/d with |a| <= 2^31 and
// 0 < d < 2^31 that matches it (unique, since 2 * 2^31 * 2^31 < p), and the
// candidate is then certified exactly: a polynomial of degree below n that
// runs through all n points is the interpolating one. A case that fails here
// has no such answer or needs the exact road to say why.
#ifndef STACKGEN_MODULAR_INTERPOLATION_H_
#define STACKGEN_MODULAR_INTERPOLATION_H_

#include <cstdint>

namespace stackgen {

// The coefficients numer[k] / D (D minimal) of the interpolating polynomial
// of the n points (2 <= n <= 10, abscissas distinct) when they all fit in
// 32 bits; false otherwise, or when the candidate cannot be certified.
bool InterpolateModular(const int* x, const int* P, int n, int32_t* numer, int32_t* D);

}  // namespace stackgen

#endif  // STACKGEN_MODULAR_INTERPOLATION_H_
