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
    "Usage: stackgen [--lines] [-k | --keep-going]\n"
    "       stackgen -h | --help | --version\n"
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
    "Options:\n"
    "  --lines        one case per line: blank lines are skipped, a lone 0 ends\n"
    "                 the run, and a line of too few or too many tokens is a\n"
    "                 bad case\n"
    "  -k, --keep-going\n"
    "                 answer a bad case with the line 'error: case N: ...' and\n"
    "                 an empty line, and go on (in token mode only where the\n"
    "                 next case's start is certain); the exit status is then 1\n"
    "  -h, --help     show this help;  --version  show the version\n"
    "\n"
    "Exit status: 0 on success, 1 on bad input (stackgen: line L: case N: ...)\n"
    "or an I/O error, 2 on a usage error.\n";

bool WriteOut(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

int WriteError() {
  std::fprintf(stderr, "stackgen: write error: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Either --help or --version on its own, or any of the run's options;
  // "--" ends the options.
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string problem, hint;
  bool help = false, version = false, options_done = false;
  stackgen::RunOptions run;
  for (size_t i = 0; i < args.size() && problem.empty(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      problem = "extra argument '" + arg + "'";
      // The commonest slip: a file named where standard input is meant.
      if (!options_done && !help && !version && !arg.empty() && arg != "-")
        hint = "stackgen reads standard input only; use < FILE";
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "-h" || arg == "--version") {
      // Only one of them is taken, and only on its own.
      if (i > 0) problem = "extra argument '" + arg + "'";
      (arg == "--version" ? version : help) = true;
    } else if (help || version) {
      problem = "extra argument '" + arg + "'";
    } else if (arg == "--lines") {
      run.lines = true;
    } else if (arg == "--keep-going" || arg == "-k") {
      run.keep_going = true;
    } else {
      problem = "unknown argument '" + arg + "'";
    }
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "stackgen: %s\n", problem.c_str());
    if (!hint.empty()) std::fprintf(stderr, "%s\n", hint.c_str());
    std::fprintf(stderr, "Try 'stackgen --help'.\n");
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
      &diagnostic, run,
      [&](std::string_view line) {
        // Results come first, so that a bad case still leaves every earlier
        // one written when its message appears.
        if (std::fflush(stdout) != 0) write_failed = true;
        std::fprintf(stderr, "stackgen: %.*s\n", static_cast<int>(line.size()), line.data());
      });
  if (write_failed || std::fflush(stdout) != 0 || std::ferror(stdout)) return WriteError();
  return status;
}
