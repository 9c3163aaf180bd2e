// An interpreter of the generated stack code, for checking it: exact
// arithmetic on BigInts, so the check itself cannot overflow.
#ifndef STACKGEN_STACK_MACHINE_H_
#define STACKGEN_STACK_MACHINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stackgen/big_int.h"

namespace stackgen {

// Runs one block of code (up to and including END) with `input` alone on the
// stack. Returns the final stack, or nullopt with *error set when the code is
// malformed: an unknown line, a pop from too small a stack, a division by
// zero, or no END. DIV truncates toward zero.
std::optional<std::vector<BigInt>> RunStackCode(std::string_view code, const BigInt& input,
                                                std::string* error);

// Splits output into blocks, each ending with "END\n\n".
std::vector<std::string> SplitBlocks(std::string_view output);

}  // namespace stackgen

#endif  // STACKGEN_STACK_MACHINE_H_
