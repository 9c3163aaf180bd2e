#include "fuzz/stackgen_check.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "stackgen/driver.h"
#include "stackgen/interpolation.h"
#include "stackgen/testing/stack_machine.h"

namespace fuzzing {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "stackgen check failed: %s\n", what.c_str());
  std::abort();
}

struct Case {
  int n = 0;
  std::vector<int> x, y;
};

// Reads the cases up to the first that breaks the input format; true when
// the input ended cleanly rather than on such a case.
bool ReadCases(std::string_view input, std::vector<Case>* cases) {
  stackgen::TokenReader in(input);
  std::string why;
  bool ended = false;
  while (true) {
    const auto n = in.NextInt32(&why, &ended);
    if (ended) return true;
    if (!n || *n > stackgen::kMaxPoints) return false;
    if (*n == 0) return true;
    Case c;
    c.n = *n;
    for (int i = 0; i < 2 * std::max(*n, 0); ++i) {
      const auto v = in.NextInt32(&why, &ended);
      if (!v) return false;
      (i % 2 == 0 ? c.x : c.y).push_back(*v);
    }
    cases->push_back(c);
  }
}

}  // namespace

void CheckStackgen(const uint8_t* data, size_t size) {
  if (size > kMaxStackgenInput) size = kMaxStackgenInput;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> blocks;
  std::string diagnostic;
  stackgen::TokenReader source(input);
  const int status = stackgen::RunCases(
      source,
      [&](std::string_view s) {
        blocks.emplace_back(s);
        return true;
      },
      &diagnostic);

  // Going on past bad cases, by tokens and by lines: a bad case's block is
  // its error line, every message has its block, and by tokens the run
  // begins as the plain one does.
  for (bool lines : {false, true}) {
    stackgen::RunOptions options;
    options.lines = lines;
    options.keep_going = true;
    std::string going, going_diagnostic;
    stackgen::TokenReader again(input);
    const int going_status = stackgen::RunCases(
        again,
        [&](std::string_view s) {
          going += s;
          return true;
        },
        &going_diagnostic, options);
    std::string joined;
    for (const std::string& b : blocks) joined += b;
    if (!lines && going.compare(0, joined.size(), joined) != 0) {
      Fail("going on changes the blocks before the first bad case");
    }
    if (going_diagnostic.empty() != (going_status == 0)) Fail("status and diagnostics differ");
    size_t errors = 0;
    for (size_t at = 0; (at = going.find("error: case ", at)) != std::string::npos; ++at) ++errors;
    size_t messages = going_diagnostic.empty() ? 0 : 1;
    for (char ch : going_diagnostic) messages += ch == '\n';
    if (errors != messages) Fail("an error block without its message, or the reverse");
  }

  std::vector<Case> cases;
  const bool clean = ReadCases(input, &cases);
  if (status == 0) {
    if (!clean || blocks.size() != cases.size() || !diagnostic.empty()) Fail("bad clean run");
  } else {
    // The bad case is the first with no block: a format error, a repeated
    // abscissa or code too large for 32 bits.
    if (status != 1 || diagnostic.find('\n') != std::string::npos) Fail("bad failing run");
    if (diagnostic.rfind("line ", 0) != 0 ||
        diagnostic.find(" case " + std::to_string(blocks.size() + 1) + ": ") == std::string::npos) {
      Fail("diagnostic does not name the bad case: " + diagnostic);
    }
    if (blocks.size() > cases.size() || (clean && blocks.size() == cases.size())) {
      Fail("blocks and cases do not line up");
    }
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Case& c = cases[i];
    if (stackgen::SplitBlocks(blocks[i]).size() != 1) Fail("not one block");
    for (int k = 0; k < c.n; ++k) {
      std::string error;
      const auto stack = stackgen::RunStackCode(blocks[i], stackgen::BigInt(c.x[k]), &error);
      if (!stack) Fail("code does not run: " + error);
      if (*stack != std::vector<stackgen::BigInt>{stackgen::BigInt(c.y[k])}) {
        Fail("code misses point " + std::to_string(k + 1) + " of case " + std::to_string(i + 1));
      }
    }
    if (c.n >= 2) {
      // NUM 0, the n numerators, then D: D is minimal when they share no factor.
      const auto operands = stackgen::NumOperands(blocks[i]);
      if (!operands) Fail("bad NUM operand");
      const std::vector<stackgen::BigInt>& numbers = *operands;
      if (static_cast<int>(numbers.size()) != c.n + 2) Fail("wrong number of NUM lines");
      stackgen::BigInt g = numbers.back();
      for (int k = 1; k <= c.n; ++k) g = stackgen::BigInt::Gcd(g, numbers[k]);
      if (g != stackgen::BigInt(1)) Fail("denominator is not minimal");
    }
  }
}

}  // namespace fuzzing
