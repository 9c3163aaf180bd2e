/*
 * Runs stack code under a strict reading of numbers and pulls the operands out of a block without
 * running it. Both roads go through ParseNumOperand, so they agree on which numbers are well
 * formed. SplitBlocks cuts an output into the blocks that the other functions take.
 */
#include "stackgen/testing/stack_machine.h"

namespace stackgen {

std::optional<int32_t> ParseNumOperand(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = text.substr(negative ? 1 : 0);
  // Ten digits are enough for 2147483648, and the cap keeps value at or below 9999999999, far
  // inside int64_t. A lone "0" passes while "05" does not.
  if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && digits.size() > 1)) {
    return std::nullopt;
  }
  int64_t value = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  if (negative && value == 0) return std::nullopt;
  // The sign is applied in 64 bits, so "-2147483648" passes through 2147483648 without overflow
  // before the range test.
  value = negative ? -value : value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<std::vector<BigInt>> RunStackCode(std::string_view code, const BigInt& input,
                                                std::string* error) {
  std::vector<BigInt> stack{input};
  size_t pos = 0;
  while (pos < code.size()) {
    const size_t end = code.find('\n', pos);
    const std::string_view line = code.substr(pos, end == std::string_view::npos ? end : end - pos);
    pos = end == std::string_view::npos ? code.size() : end + 1;
    if (line == "END") return stack;
    if (line.substr(0, 4) == "NUM ") {
      const std::optional<int32_t> v = ParseNumOperand(line.substr(4));
      if (!v) {
        *error = "bad number in '" + std::string(line) + "'";
        return std::nullopt;
      }
      stack.push_back(BigInt(*v));
      continue;
    }
    const bool binary = line == "ADD" || line == "SUB" || line == "MUL" || line == "DIV";
    // Settled before the stack depth, so an unknown word is reported as such even when the stack
    // holds a single value.
    if (!binary && line != "POP" && line != "DUP") {
      *error = "unknown instruction '" + std::string(line) + "'";
      return std::nullopt;
    }
    const size_t need = binary ? 2 : 1;
    if (stack.size() < need) {
      *error = "stack too small for " + std::string(line);
      return std::nullopt;
    }
    if (line == "POP") {
      stack.pop_back();
    } else if (line == "DUP") {
      stack.push_back(stack.back());
    } else {
      // b comes off first because it was pushed last; for SUB and DIV the order matters, as -7
      // then 2 under DIV gives -3.
      const BigInt b = stack.back();
      stack.pop_back();
      const BigInt a = stack.back();
      stack.pop_back();
      if (line == "DIV" && b.IsZero()) {
        *error = "division by zero";
        return std::nullopt;
      }
      stack.push_back(line == "ADD"   ? a + b
                      : line == "SUB" ? a - b
                      : line == "MUL" ? a * b
                                      : a / b);
    }
  }
  *error = "no END";
  return std::nullopt;
}

std::optional<std::vector<BigInt>> NumOperands(std::string_view block) {
  std::vector<BigInt> numbers;
  // The search resumes after the last match and does not stop at END, so given several blocks it
  // would collect the operands of them all.
  for (size_t pos = 0; (pos = block.find("NUM ", pos)) != std::string_view::npos;) {
    pos += 4;
    // When no newline follows, the count becomes huge and substr clamps it to the end of the
    // block.
    const std::optional<int32_t> v =
        ParseNumOperand(block.substr(pos, block.find('\n', pos) - pos));
    if (!v) return std::nullopt;
    numbers.push_back(BigInt(*v));
  }
  return numbers;
}

std::vector<std::string> SplitBlocks(std::string_view output) {
  std::vector<std::string> blocks;
  size_t pos = 0;
  while (pos < output.size()) {
    const size_t end = output.find("END\n\n", pos);
    if (end == std::string_view::npos) {
      blocks.emplace_back(output.substr(pos));
      break;
    }
    // The 5 is the length of "END\n\n", so a block keeps its terminator and the next one starts
    // right after it.
    blocks.emplace_back(output.substr(pos, end + 5 - pos));
    pos = end + 5;
  }
  return blocks;
}

}  // namespace stackgen
