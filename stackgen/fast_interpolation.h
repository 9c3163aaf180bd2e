// A fast road to the same interpolating polynomial for the common case:
// every basis polynomial over one common denominator in checked 64- and
// 128-bit integers and a single reduction at the end, instead of a reduction
// after every term. The reduced coefficients and the least common
// denominator are unique, so wherever this road gets through it gives what
// the term-by-term procedure gives; where any value would leave its width,
// or the result 32 bits, it reports that and the caller takes the exact road.
#ifndef STACKGEN_FAST_INTERPOLATION_H_
#define STACKGEN_FAST_INTERPOLATION_H_

#include <cstdint>

namespace stackgen {

// The coefficients numer[k] / D of the interpolating polynomial of the n
// points (2 <= n <= 10, abscissas distinct), when every intermediate fits
// and numer[0 .. n) and D fit in 32 bits; false otherwise.
bool InterpolateFast(const int* x, const int* P, int n, int32_t* numer, int32_t* D);

}  // namespace stackgen

#endif  // STACKGEN_FAST_INTERPOLATION_H_
