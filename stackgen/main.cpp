// stackgen: writes stack-machine code that evaluates the interpolating
// polynomial of up to ten integer points exactly. See --help.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "stackgen/driver.h"

namespace {

constexpr char kUsage[] =
    "Usage: stackgen\n"
    "       stackgen --help | --version\n"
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
  // Either --help or --version on its own, or nothing; "--" ends the options.
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string problem;
  const std::string first = args.empty() ? "" : args[0];
  const bool help = first == "--help", version = first == "--version";
  if (help || version || first == "--") {
    if (args.size() > 1) problem = "extra argument '" + args[1] + "'";
  } else if (!args.empty()) {
    const bool option = first.size() > 1 && first[0] == '-';
    problem = (option ? "unknown argument '" : "extra argument '") + first + "'";
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "stackgen: %s\nTry 'stackgen --help'.\n", problem.c_str());
    return 2;
  }
  if (help || version) {
    if (!(help ? WriteOut(kUsage) : WriteOut("stackgen " STACKGEN_VERSION "\n")) ||
        std::fflush(stdout) != 0) {
      return WriteError();
    }
    return 0;
  }
  stackgen::TokenReader in(STDIN_FILENO);
  bool write_failed = false;
  // Answers go out before the reader waits for more input, so a program
  // that writes one case and waits gets its code.
  in.SetIdleHook(
      [&](bool idle) { write_failed = write_failed || (idle && std::fflush(stdout) != 0); });
  std::string diagnostic;
  const int status = stackgen::RunCases(
      in, [&](std::string_view text) { return !write_failed && !(write_failed = !WriteOut(text)); },
      &diagnostic);
  // Results come first, so that a bad case still leaves every earlier one written.
  if (write_failed || std::fflush(stdout) != 0 || std::ferror(stdout)) return WriteError();
  if (!diagnostic.empty()) std::fprintf(stderr, "stackgen: %s\n", diagnostic.c_str());
  return status;
}
