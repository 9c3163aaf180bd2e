/*
 * Checks the strict interpreter from both sides: well-formed code must leave an exact final stack,
 * and malformed code must fail with an exact message. Block splitting is tested apart, with and
 * without a closing empty line.
 */
#include "stackgen/testing/stack_machine.h"

#include <gtest/gtest.h>

namespace stackgen {
namespace {

TEST(StackMachineTest, RunsWellFormedCode) {
  const struct {
    const char* code;
    long long input;
    // Listed from the bottom up, so an input that the code never consumes comes first, as the 0 in
    // {0, -3}.
    std::vector<long long> stack;
  } rows[] = {
      {"POP\nNUM 7\nEND\n\n", 3, {7}},
      {"NUM 0\nNUM 1\nADD\nMUL\nNUM 0\nSUB\nNUM 1\nDIV\nEND\n\n", 5, {5}},
      {"DUP\nNUM 0\nNUM 1\nADD\nMUL\nNUM 1\nSUB\nMUL\nNUM 2\nADD\nNUM 2\nDIV\nEND\n\n", 3, {4}},
      {"NUM -7\nNUM 2\nDIV\nEND\n", 0, {0, -3}},  // DIV truncates toward zero
      {"NUM -2147483648\nEND\n", 0, {0, -2147483648LL}},
  };
  // The third row computes (x^2 - x + 2) / 2 by Horner's scheme: at 3 the numerator goes 1, then 3
  // - 1 = 2, then 6 + 2 = 8, and 8 / 2 leaves 4.
  for (const auto& row : rows) {
    std::string error;
    const auto stack = RunStackCode(row.code, BigInt(row.input), &error);
    // ASSERT leaves the test on failure, so the dereference below never meets an empty optional.
    ASSERT_TRUE(stack.has_value()) << row.code << error;
    std::vector<BigInt> want;
    for (long long v : row.stack) want.push_back(BigInt(v));
    EXPECT_EQ(*stack, want) << row.code;
  }
}

TEST(StackMachineTest, RejectsMalformedCode) {
  const struct {
    const char* code;
    const char* error;
  } rows[] = {
      {"NUM +5\nEND\n", "bad number in 'NUM +5'"},
      {"NUM  5\nEND\n", "bad number in 'NUM  5'"},
      {"NUM 05\nEND\n", "bad number in 'NUM 05'"},
      {"NUM -0\nEND\n", "bad number in 'NUM -0'"},
      {"NUM 2147483648\nEND\n", "bad number in 'NUM 2147483648'"},
      {"NUM -2147483649\nEND\n", "bad number in 'NUM -2147483649'"},
      {"NUM 99999999999999999999\nEND\n", "bad number in 'NUM 99999999999999999999'"},
      {"NUM 5x\nEND\n", "bad number in 'NUM 5x'"},
      {"NUM \nEND\n", "bad number in 'NUM '"},
      {"ADD\nEND\n", "stack too small for ADD"},
      {"POP\nPOP\nEND\n", "stack too small for POP"},
      {"NUM 0\nDIV\nEND\n", "division by zero"},
      {"NUM 1\n", "no END"},
      {"MOD\nEND\n", "unknown instruction 'MOD'"},
  };
  for (const auto& row : rows) {
    std::string error;
    // The input is the only value at the start, so ADD and a second POP run short, while NUM 0
    // gives DIV its two operands and reaches the zero test.
    EXPECT_FALSE(RunStackCode(row.code, BigInt(1), &error).has_value()) << row.code;
    EXPECT_EQ(error, row.error) << row.code;
  }
}

TEST(StackMachineTest, SplitsBlocks) {
  EXPECT_EQ(SplitBlocks("POP\nNUM 1\nEND\n\nPOP\nNUM 2\nEND\n\n"),
            (std::vector<std::string>{"POP\nNUM 1\nEND\n\n", "POP\nNUM 2\nEND\n\n"}));
  // One newline after END is no terminator, so the text comes back whole.
  EXPECT_EQ(SplitBlocks("POP\nNUM 1\nEND\n"), std::vector<std::string>{"POP\nNUM 1\nEND\n"});
}

}  // namespace
}  // namespace stackgen
