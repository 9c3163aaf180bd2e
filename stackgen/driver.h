// The stack-code generator's case loop, independent of any process or
// stream: bytes in, code blocks and an exit status out.
#ifndef STACKGEN_DRIVER_H_
#define STACKGEN_DRIVER_H_

#include <functional>
#include <string>
#include <string_view>

#include "stackgen/token_reader.h"

namespace stackgen {

// Answers cases from `in` until a count of 0 or the end of input, passing
// each block to `emit`; returns 0 then. On a bad case or a read error returns
// 1 with *diagnostic set (without the tool's name) and nothing emitted for
// that case; when `emit` returns false, returns 1 at once.
int RunCases(TokenReader& in, const std::function<bool(std::string_view)>& emit,
             std::string* diagnostic);

// The code block for one case of n points, or an empty string with *error
// set when the case breaks the input contract or its code needs a number
// outside 32 bits.
std::string CaseCode(int n, const int* x, const int* P, std::string* error);

// The same block appended to *out; false (with *error set) instead of an
// empty block.
bool AppendCaseCode(int n, const int* x, const int* P, std::string* out, std::string* error);

}  // namespace stackgen

#endif  // STACKGEN_DRIVER_H_
