// The command line of keysearch: either --help (-h) or --version alone, or
// any of --key, --lines, --keep-going (-k) and -j N / --jobs=N; "--" ends
// the options. Every problem comes back
// as one message, never as an exit.
#ifndef KEYSEARCH_CLI_OPTIONS_H_
#define KEYSEARCH_CLI_OPTIONS_H_

#include <string>
#include <vector>

namespace keysearch {

struct Options {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  bool show_key = false;    // --key: a KEY line after each plaintext
  bool lines = false;       // --lines: one case per line
  bool keep_going = false;  // --keep-going: a bad case costs only itself
  int jobs = 0;             // -j N; 0 until set, meaning one per usable CPU
  std::string error;        // for kUsageError, without the tool's name
  std::string hint;         // for kUsageError, a line that may follow it (or empty)
};

// Parses the arguments after the program name.
Options ParseOptions(const std::vector<std::string>& args);

// The number of CPUs this process may run on (at least 1).
int UsableCpus();

}  // namespace keysearch

#endif  // KEYSEARCH_CLI_OPTIONS_H_
