// The stack-machine code of an interpolating polynomial.
//
// The machine starts with its input value alone on the stack. The code keeps
// n - 2 copies of the input for the n - 1 multiplications, accumulates the
// numerator by Horner's scheme and divides by the common denominator once.
#ifndef STACKGEN_STACK_CODE_H_
#define STACKGEN_STACK_CODE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace stackgen {

// The block for n points (n != 1) whose polynomial is numer[k] X^k / D
// summed over k < n; numer has n entries (none when n <= 0), each written
// as NUM v, ADD when positive and as NUM -v, SUB otherwise.
std::string HornerCode(int n, const std::vector<int32_t>& numer, int32_t D);

// The same block appended to *out (numer holds max(n, 0) entries).
void AppendHornerCode(std::string* out, int n, const int32_t* numer, int32_t D);

// Appends the block for one point with value y: the input is dropped, y
// pushed.
void AppendConstantCode(std::string* out, int32_t y);

}  // namespace stackgen

#endif  // STACKGEN_STACK_CODE_H_
