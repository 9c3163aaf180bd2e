// Runs a tool as a child process for end-to-end tests: feeds it stdin and
// collects stdout, stderr and the exit status.
#ifndef TESTS_PROCESS_H_
#define TESTS_PROCESS_H_

#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int status = -1;  // exit status, or -1 if it did not exit normally
  std::string out;
  std::string err;
};

// Runs `path` with `args`, writing `input` to its stdin. When `stdout_path`
// is given, stdout goes to that file (for /dev/full) instead of being captured;
// when `stdin_path` is given, stdin is that file (or directory) instead of
// `input`.
ProcessResult RunProcess(const std::string& path, const std::vector<std::string>& args,
                         const std::string& input, const char* stdout_path = nullptr,
                         const char* stdin_path = nullptr);

// A child driven through pipes the way a program drives a coprocess: write
// some input, wait for an answer, write more, with stdin kept open.
class Coprocess {
 public:
  Coprocess(const std::string& path, const std::vector<std::string>& args);
  ~Coprocess();  // closes stdin, kills the child if it still runs

  // Writes `text` to the child's stdin.
  bool Write(const std::string& text);

  // Reads stdout until it holds `bytes` bytes or `timeout_ms` pass; returns
  // what was read.
  std::string Read(size_t bytes, int timeout_ms);

  // Waits up to `timeout_ms` for the child to exit, stdin still open;
  // returns its exit status, or -1 if it did not exit in time.
  int WaitExit(int timeout_ms);

 private:
  int pid_ = -1;
  int in_ = -1, out_ = -1;
};

// One exchange with a coprocess: a case written, and the answer it must give.
struct Exchange {
  std::string input;
  std::string answer;
};

// Starts `path` with `args`, and for each exchange writes its input and
// expects its answer within a timeout while stdin stays open; then writes
// the terminating 0 and expects exit status 0 with stdin still open.
void ExpectAnswersCaseByCase(const std::string& path, const std::vector<std::string>& args,
                             const std::vector<Exchange>& exchanges);

// One end-to-end case: the command line and stdin, and what must come out.
struct EndToEndCase {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  std::string out;
  std::string err;
  int status;
};

// Runs `path` on every case and expects its stdout, stderr and exit status,
// naming the failing case.
void ExpectEndToEnd(const std::string& path, const std::vector<EndToEndCase>& cases);

// Checks the command-line conventions every tool shares: --help prints a
// usage holding each of `help_phrases` to stdout and exits 0; --version prints
// "<tool> <version>"; and a write error on stdout, after a normal run on
// `input` or after --help or --version, ends with "<tool>: write error: ..."
// and status 1.
void ExpectCommandLineConventions(const std::string& path, const std::string& tool,
                                  const std::string& version, const std::string& input,
                                  const std::vector<std::string>& help_phrases);

}  // namespace testing_support

#endif  // TESTS_PROCESS_H_
