// keysearch: recovers the plaintext of a periodic letter-shift cipher from
// two words known to occur in it. See --help.
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "keysearch/driver.h"

namespace {

constexpr char kUsage[] =
    "Usage: keysearch [--help | --version]\n"
    "\n"
    "Reads cases from standard input until a bound of 0 or the end of input.\n"
    "Each case is: K WORD1 WORD2 CIPHERTEXT, separated by any whitespace, where\n"
    "K is the largest key length to try (a 32-bit integer), the words have\n"
    "1-109 capitals A-Z and the ciphertext 1-100009 capitals. Key lengths\n"
    "1..min(K, ciphertext length) are tried; both words must occur in the\n"
    "decryption.\n"
    "\n"
    "For each case one of:\n"
    "  WYNIK PLAINTEXT          every consistent key gives this plaintext\n"
    "  impossible               no key of any tried length is consistent\n"
    "  ambiguous                two consistent keys give different plaintexts;\n"
    "  LATER FIRST              the next line holds the later one, then the first\n"
    "\n"
    "Exit status: 0 on success, 1 on bad input (keysearch: case N: ...) or an\n"
    "I/O error, 2 on a usage error.\n";

// True means only that stdio took every byte, perhaps just into its buffer; a full disk may not
// show until fflush, so callers need both checks.
bool WriteOut(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// Returns the exit status so that main can report and leave in one statement.
int WriteError() {
  std::fprintf(stderr, "keysearch: write error: %s\n", std::strerror(errno));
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
      if (!WriteOut("keysearch " KEYSEARCH_VERSION "\n") || std::fflush(stdout) != 0) {
        return WriteError();
      }
      return 0;
    }
    const std::string bad = arg == "--help" || arg == "--version" ? argv[2] : arg;
    std::fprintf(stderr, "keysearch: unknown argument '%s'\nTry 'keysearch --help'.\n",
                 bad.c_str());
    return 2;
  }
  // Each key length allocates and frees tables the size of the ciphertext;
  // keeping freed memory in the process spares the kernel re-zeroing pages.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  keysearch::ByteSource in(stdin);
  std::string diagnostic;
  bool write_failed = false;
  const int status = keysearch::RunCases(
      in, [&](std::string_view text) { return !(write_failed = !WriteOut(text)); }, &diagnostic);
  // Results come first, so that a bad case still leaves every earlier one written.
  if (write_failed || std::fflush(stdout) != 0 || std::ferror(stdout)) return WriteError();
  if (!diagnostic.empty()) std::fprintf(stderr, "keysearch: %s\n", diagnostic.c_str());
  return status;
}
