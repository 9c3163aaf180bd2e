// Test-only: a slow reference for tests, never linked into the tool.
//
// An interpreter of the generated stack code, for checking it: exact
// arithmetic on BigInts, so the check itself cannot overflow. It reads
// numbers strictly as the tool writes them (an optional minus, then digits
// with no leading zero, within 32 bits), so sloppy output cannot slip by.
#ifndef STACKGEN_TESTING_STACK_MACHINE_H_
#define STACKGEN_TESTING_STACK_MACHINE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stackgen/big_int.h"

namespace stackgen {

// Runs one block of code (up to and including END) with `input` alone on the
// stack. Returns the final stack, or nullopt with *error set when the code is
// malformed: an unknown line, a number not written as the tool writes one,
// a pop from too small a stack, a division by zero, or no END. DIV
// truncates toward zero.
std::optional<std::vector<BigInt>> RunStackCode(std::string_view code, const BigInt& input,
                                                std::string* error);

// The value of a NUM operand written as the tool writes numbers: "-" only
// before a nonzero value, digits without a leading zero, within 32 bits.
std::optional<int32_t> ParseNumOperand(std::string_view text);

// The operands of a block's NUM lines in order, each read by
// ParseNumOperand; nullopt if one is not written as the tool writes numbers.
std::optional<std::vector<BigInt>> NumOperands(std::string_view block);

// Splits output into blocks, each ending with "END\n\n".
std::vector<std::string> SplitBlocks(std::string_view output);

}  // namespace stackgen

#endif  // STACKGEN_TESTING_STACK_MACHINE_H_
