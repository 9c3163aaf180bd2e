/*
 * Executes stack code line by line on a vector whose back is the top of the stack, and cuts a
 * longer output into blocks that can be run one at a time. Execution ends at END with the whole
 * stack, or at the first malformed line with a message in *error.
 */
#include "stackgen/stack_machine.h"

#include <cstdlib>

namespace stackgen {

std::optional<std::vector<BigInt>> RunStackCode(std::string_view code, const BigInt& input,
                                                std::string* error) {
  std::vector<BigInt> stack{input};
  size_t pos = 0;
  while (pos < code.size()) {
    const size_t end = code.find('\n', pos);
    const std::string_view line = code.substr(pos, end == std::string_view::npos ? end : end - pos);
    // Moved on before the line is acted on, so the continue after a NUM cannot read the same line
    // twice.
    pos = end == std::string_view::npos ? code.size() : end + 1;
    if (line == "END") return stack;
    if (line.substr(0, 4) == "NUM ") {
      const std::string digits(line.substr(4));
      char* rest = nullptr;
      const long long v = std::strtoll(digits.c_str(), &rest, 10);
      // With no digits at all strtoll leaves rest on the terminator, so emptiness needs its own
      // test; a tail as in "5x" leaves rest on the x.
      if (digits.empty() || *rest != '\0') {
        *error = "bad number in '" + std::string(line) + "'";
        return std::nullopt;
      }
      stack.push_back(BigInt(v));
      continue;
    }
    const size_t need = line == "POP" || line == "DUP" ? 1 : 2;
    // Tested ahead of the pops, because back() and pop_back() on an empty vector are undefined.
    if (stack.size() < need) {
      *error = "stack too small for " + std::string(line);
      return std::nullopt;
    }
    if (line == "POP") {
      stack.pop_back();
    } else if (line == "DUP") {
      stack.push_back(stack.back());
    } else if (line == "ADD" || line == "SUB" || line == "MUL" || line == "DIV") {
      // The top is the right operand: 7 pushed before 2 makes SUB give 5.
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
    } else {
      *error = "unknown instruction '" + std::string(line) + "'";
      return std::nullopt;
    }
  }
  *error = "no END";
  return std::nullopt;
}

std::vector<std::string> SplitBlocks(std::string_view output) {
  std::vector<std::string> blocks;
  size_t pos = 0;
  while (pos < output.size()) {
    const size_t end = output.find("END\n\n", pos);
    if (end == std::string_view::npos) {
      // A tail without the terminator is kept as a last block.
      blocks.emplace_back(output.substr(pos));
      break;
    }
    blocks.emplace_back(output.substr(pos, end + 5 - pos));
    pos = end + 5;
  }
  return blocks;
}

}  // namespace stackgen
