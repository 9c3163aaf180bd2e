// stackgen: writes stack-machine code that evaluates the interpolating
// polynomial of up to ten integer points exactly. See --help.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "stackgen/driver.h"

namespace {

constexpr char kUsage[] =
    "Usage: stackgen [--help | --version]\n"
    "\n"
    "Reads cases from standard input until a count of 0 or the end of input.\n"
    "Each case is a point count N (at most 10) followed by N pairs X Y, all\n"
    "32-bit decimal integers separated by any whitespace; the abscissas of a\n"
    "case must differ. For each case it writes code for a stack machine that\n"
    "starts with its input value on the stack, then an empty line:\n"
    "  N = 1:  POP, NUM Y, END\n"
    "  else:   N-2 lines DUP, NUM 0, then for each coefficient from the highest\n"
    "          power down NUM c with ADD (or NUM -c with SUB), MUL between them,\n"
    "          then NUM D, DIV, END, where the coefficients are c/D.\n"
    "\n"
    "Instructions: NUM v pushes v; POP drops the top; DUP copies it; ADD, SUB,\n"
    "MUL and DIV pop b, then a, and push a+b, a-b, a*b, a/b (truncated); END\n"
    "stops. The code computes the polynomial exactly; a case whose code would\n"
    "need a number outside 32 bits is an error.\n"
    "\n"
    "Exit status: 0 on success, 1 on bad input (stackgen: case N: ...) or an\n"
    "I/O error, 2 on a usage error.\n";

bool WriteOut(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

int WriteError() {
  std::fprintf(stderr, "stackgen: write error: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string arg = argv[1];
    if (argc == 2 && arg == "--help") {
      if (!WriteOut(kUsage) || std::fflush(stdout) != 0) return WriteError();
      return 0;
    }
    if (argc == 2 && arg == "--version") {
      if (!WriteOut("stackgen " STACKGEN_VERSION "\n") || std::fflush(stdout) != 0) {
        return WriteError();
      }
      return 0;
    }
    const std::string bad = arg == "--help" || arg == "--version" ? argv[2] : arg;
    std::fprintf(stderr, "stackgen: unknown argument '%s'\nTry 'stackgen --help'.\n", bad.c_str());
    return 2;
  }
  stackgen::TokenReader in(stdin);
  std::string diagnostic;
  bool write_failed = false;
  const int status = stackgen::RunCases(
      in, [&](std::string_view text) { return !(write_failed = !WriteOut(text)); }, &diagnostic);
  // Results come first, so that a bad case still leaves every earlier one written.
  if (write_failed || std::fflush(stdout) != 0 || std::ferror(stdout)) return WriteError();
  if (!diagnostic.empty()) std::fprintf(stderr, "stackgen: %s\n", diagnostic.c_str());
  return status;
}
