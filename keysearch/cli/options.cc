/*
 * Turns the argument list into one Options value in a single pass from left to right, where the
 * first problem ends the parse. Fail starts from a fresh Options, so an error carries none of the
 * settings gathered before it. A later -j overrides an earlier one, and jobs stays 0 when none is
 * given.
 */
#include "keysearch/cli/options.h"

#include <sched.h>

#include <cstdlib>

namespace keysearch {
namespace {

// More threads than this only add contention; it also keeps a typo such as
// -j 1000000 from starting a million threads.
constexpr int kMaxJobs = 256;

bool ParseJobs(const std::string& text, int* jobs) {
  // Nine digits at most keep strtol in range even where long has 32 bits (999999999 < 2147483647).
  // Leading zeros are accepted: 007 gives 7.
  if (text.empty() || text.size() > 9) return false;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < 1 || value > kMaxJobs) return false;
  *jobs = static_cast<int>(value);
  return true;
}

Options Fail(std::string error) {
  Options o;
  o.action = Options::Action::kUsageError;
  o.error = std::move(error);
  return o;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  bool options_done = false;
  int actions = 0;  // --help and --version seen
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      Options extra = Fail("extra argument '" + arg + "'");
      // The commonest slip: a file named where standard input is meant.
      if (!options_done && actions == 0 && !arg.empty() && arg != "-")
        extra.hint = "keysearch reads standard input only; use < FILE";
      return extra;
    }
    if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "-h" || arg == "--version") {
      // Only one of them is taken, and only on its own.
      if (actions++ > 0 || i > 0) return Fail("extra argument '" + arg + "'");
      o.action = arg == "--version" ? Options::Action::kVersion : Options::Action::kHelp;
    } else if (actions > 0) {
      // Reached by an option after --help or --version; a "--" was handled above and is still
      // accepted there.
      return Fail("extra argument '" + arg + "'");
    } else if (arg == "--key") {
      o.show_key = true;
    } else if (arg == "--lines") {
      o.lines = true;
    } else if (arg == "--keep-going" || arg == "-k") {
      o.keep_going = true;
    } else if (arg == "-j" || arg == "--jobs") {
      // The next argument is taken as the value whatever it looks like, so "-j -k" is an invalid
      // number, not two options.
      if (i + 1 == args.size()) return Fail("option '" + arg + "' needs a number of threads");
      const std::string& value = args[++i];
      if (!ParseJobs(value, &o.jobs)) {
        return Fail("invalid number of threads '" + value + "' (1-256)");
      }
    } else if (arg.rfind("--jobs=", 0) == 0 || (arg.rfind("-j", 0) == 0 && arg[1] == 'j')) {
      // "-j8" loses two characters and "--jobs=8" seven, both leaving "8". A bare "--jobs=" leaves
      // an empty string, which ParseJobs refuses.
      const std::string value = arg.substr(arg[1] == 'j' ? 2 : 7);
      if (!ParseJobs(value, &o.jobs)) {
        return Fail("invalid number of threads '" + value + "' (1-256)");
      }
    } else {
      return Fail("unknown argument '" + arg + "'");
    }
  }
  return o;
}

int UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask, unlike a count of installed CPUs, respects limits such as taskset's.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

}  // namespace keysearch
