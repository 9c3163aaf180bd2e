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

// A proof, for a case whose code would need a number outside 32 bits, that
// costs about what serving it would. Modulo m = (2^64 - 59)(2^64 - 83) each
// coefficient is matched, from the highest power down, against the
// fractions a/d with |a| <= 2^31 and 0 < d <= 2^31, of which at most one
// fits (2 * 2^31 * 2^31 < m). Where none fits, the coefficient in lowest
// terms has |a| > 2^31 or d > 2^31: then its numerator over the common
// denominator, a multiple of d, has |a| or more, or that denominator is d
// or more, and either leaves 32 bits. Returns that coefficient's power, or
// -1 when every coefficient matches one (as it always does for code that
// fits; the caller then takes the exact road).
int LargeCoefficient(const int* x, const int* P, int n);

}  // namespace stackgen

#endif  // STACKGEN_MODULAR_INTERPOLATION_H_
