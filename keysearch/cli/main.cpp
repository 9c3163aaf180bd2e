// keysearch: recovers the plaintext of a periodic letter-shift cipher from
// two words known to occur in it. See --help.
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "keysearch/cli/driver.h"
#include "keysearch/cli/options.h"

namespace {

// The limits quoted here (109, 100009) are typed by hand and repeat kMaxWordLetters and
// kMaxCipherLetters in config.h; nothing ties the two, so change them together.
constexpr char kUsage[] =
    "Usage: keysearch [--key] [--lines] [-k | --keep-going] [-j N | --jobs=N]\n"
    "       keysearch -h | --help | --version\n"
    "\n"
    "Reads cases from standard input until a bound of 0 or the end of input.\n"
    "Each case is: K WORD1 WORD2 CIPHERTEXT, separated by any whitespace, where\n"
    "K is the largest key length to try (a 32-bit integer), the words have\n"
    "1-109 capitals A-Z and the ciphertext 1-100009 capitals. Key lengths\n"
    "1..min(K, ciphertext length) are tried; both words must occur in the\n"
    "decryption. Ciphertext letter = plaintext letter + shift, mod 26.\n"
    "\n"
    "For each case one of:\n"
    "  WYNIK PLAINTEXT          every consistent key gives this plaintext\n"
    "  impossible               no key of any tried length is consistent\n"
    "  ambiguous                two consistent keys give different plaintexts;\n"
    "  LATER FIRST              the next line holds the later one, then the first\n"
    "Each answer is written as soon as its case is read and solved.\n"
    "\n"
    "Options:\n"
    "  --key          after each plaintext, a line KEY LETTERS: the shortest key\n"
    "                 that gives it, A for a shift of 0, B for 1, ...\n"
    "  --lines        one case per line: blank lines are skipped, a lone 0 ends\n"
    "                 the run, and a line of too few or too many tokens is a\n"
    "                 bad case\n"
    "  -k, --keep-going\n"
    "                 answer a bad case with the line 'error: case N: ...' and\n"
    "                 go on (in token mode only where the next case's start is\n"
    "                 certain); the exit status is then 1\n"
    "  -j, --jobs=N   solve on N threads (default: one per usable CPU); the\n"
    "                 output is the same as with -j 1\n"
    "  -h, --help     show this help;  --version  show the version\n"
    "\n"
    "Exit status: 0 on success, 1 on bad input (keysearch: line L: case N: ...)\n"
    "or an I/O error, 2 on a usage error.\n";

// A short count from fwrite is a failure. Success means only that stdio took the text: stdout is
// buffered, so a full disk may show up no earlier than a later fflush, which is why callers check
// that too.
bool WriteOut(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// Reads errno, so call it straight after the failing write or flush, before another library call
// can change it. It returns the exit status, so that main can pass it on directly.
int WriteError() {
  std::fprintf(stderr, "keysearch: write error: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const keysearch::Options options =
      keysearch::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  // Parsing only reports, and the exit status is chosen here: 2 for a usage error, 0 for help or
  // version, and for a run whatever RunCases returns unless writing failed.
  switch (options.action) {
    case keysearch::Options::Action::kUsageError:
      std::fprintf(stderr, "keysearch: %s\n", options.error.c_str());
      if (!options.hint.empty()) std::fprintf(stderr, "%s\n", options.hint.c_str());
      std::fprintf(stderr, "Try 'keysearch --help'.\n");
      return 2;
    case keysearch::Options::Action::kHelp:
      // Flushed by hand because the flush at normal exit has no way to report an error; without
      // it, --help into a full device would still exit with 0.
      if (!WriteOut(kUsage) || std::fflush(stdout) != 0) return WriteError();
      return 0;
    case keysearch::Options::Action::kVersion:
      if (!WriteOut("keysearch " KEYSEARCH_VERSION "\n") || std::fflush(stdout) != 0) {
        return WriteError();
      }
      return 0;
    case keysearch::Options::Action::kRun:
      break;
  }
  // Each key length allocates and frees tables the size of the ciphertext;
  // keeping freed memory in the process spares the kernel re-zeroing pages.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // The trim threshold governs only free memory at the top of the heap. A block that malloc mapped
  // on its own goes back to the kernel as soon as it is freed, hence this second limit.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  keysearch::RunOptions run;
  run.show_key = options.show_key;
  run.lines = options.lines;
  run.keep_going = options.keep_going;
  run.jobs = options.jobs > 0 ? options.jobs : keysearch::UsableCpus();
  keysearch::ByteSource in(STDIN_FILENO);
  std::string diagnostic;
  bool write_failed = false;
  // The callbacks return true to go on and false to stop, and each records a failure in
  // write_failed on the way. The flush callback skips fflush once a failure is recorded and
  // returns false again. All of them capture main's locals by reference, so they must not be
  // called after RunCases returns.
  const int status = keysearch::RunCases(
      in, [&](std::string_view text) { return !(write_failed = !WriteOut(text)); }, &diagnostic,
      run, [&] { return !(write_failed = write_failed || std::fflush(stdout) != 0); },
      [&](std::string_view line) {
        // Results come first, so that a bad case still leaves every earlier
        // one written when its message appears.
        if (std::fflush(stdout) != 0) write_failed = true;
        // A string_view need not end in a null byte, so its length is passed as the precision.
        std::fprintf(stderr, "keysearch: %.*s\n", static_cast<int>(line.size()), line.data());
      });
  // A write error outranks the status of the run, since the answers may be incomplete. The
  // stream's error flag stays set until cleared, so ferror still catches an earlier failure when
  // the last flush succeeds.
  if (write_failed || std::fflush(stdout) != 0 || std::ferror(stdout)) return WriteError();
  return status;
}
