// The stack-code generator's case loop, independent of any process or
// stream: bytes in, code blocks and an exit status out.
#ifndef STACKGEN_DRIVER_H_
#define STACKGEN_DRIVER_H_

#include <functional>
#include <string>
#include <string_view>

#include "stackgen/case_reader.h"
#include "stackgen/token_reader.h"

namespace stackgen {

struct RunOptions {
  bool lines = false;       // one case per line (see CaseReader)
  bool keep_going = false;  // a bad case gets an in-band error block, and the run goes on
};

// Answers cases from `in` until a count of 0 or the end of input, passing
// each block to `emit`; returns 0 then.
//
// A bad case is reported as "line L: case N: what is wrong" (or "read error:
// why"), without the tool's name: to `report` when given, else appended to
// *diagnostic, one line each, joined by newlines. Without keep_going the run
// returns 1 at the first one, with nothing emitted for that case. With
// keep_going the case's block is "error: case N: what is wrong" and an empty
// line, and the run goes on wherever the next case's start is certain; it
// returns 1 at the end if any case was bad. When `emit` returns false,
// returns 1 at once.
int RunCases(TokenReader& in, const std::function<bool(std::string_view)>& emit,
             std::string* diagnostic, const RunOptions& options = {},
             const std::function<void(std::string_view)>& report = nullptr);

// The code block for one case of n points, or an empty string with *error
// set when the case breaks the input contract or its code needs a number
// outside 32 bits.
std::string CaseCode(int n, const int* x, const int* P, std::string* error);

// The same block appended to *out; false (with *error set) instead of an
// empty block.
bool AppendCaseCode(int n, const int* x, const int* P, std::string* out, std::string* error);

}  // namespace stackgen

#endif  // STACKGEN_DRIVER_H_
