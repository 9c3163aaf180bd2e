// The key search case loop, independent of any process or stream: bytes in,
// result lines, diagnostics and an exit status out. On several threads the
// output is the same, byte for byte, as on one.
#ifndef KEYSEARCH_CLI_DRIVER_H_
#define KEYSEARCH_CLI_DRIVER_H_

#include <functional>
#include <string>
#include <string_view>

#include "keysearch/cli/byte_source.h"
#include "keysearch/cli/case_input.h"
#include "keysearch/solve/solver.h"

namespace keysearch {

struct RunOptions {
  bool show_key = false;    // a KEY line after each plaintext
  bool lines = false;       // one case per line (see CaseReader)
  bool keep_going = false;  // a bad case gets an in-band error line, and the run goes on
  int jobs = 1;             // threads; 1 solves every case on the calling thread
  // With several threads, a case of at least this many letter-lengths is
  // handed to the threads on its own, and may spread its lengths over them.
  // Tests set 0 to send every case that way.
  long long inline_work = 200000;
  // Cheaper cases travel in chunks of about this much work (letter-lengths
  // plus a per-case charge), so that a batch of small cases fills every
  // thread while each hand-over costs far less than the chunk it carries.
  // Tests set 1 to make every chunk one case.
  long long chunk_work = 2000000;
};

// The output lines of one case's verdict, with KEY lines when asked.
std::string FormatCase(const CaseInput& in, const Verdict& v, bool show_key);

// Answers cases from `in` until the terminating 0 or the end of input,
// passing each case's lines to `emit` in input order. Returns 0 then.
//
// A bad case is reported as "line L: case N: what is wrong" (or "read error:
// why"), without the tool's name: to `report` when given, else appended to
// *diagnostic, one line each, joined by newlines. Without keep_going the run
// returns 1 at the first one, after every earlier case was emitted and
// nothing for that case. With keep_going the case's lines are "error: case
// N: what is wrong" instead, and the run goes on wherever the next case's
// start is certain; it returns 1 at the end if any case was bad.
//
// When `emit` returns false, returns 1 without emitting more. `emit` and
// `report` are never called by two threads at once. When `flush` is given,
// it runs after each emit while the reader waits for input.
int RunCases(ByteSource& in, const std::function<bool(std::string_view)>& emit,
             std::string* diagnostic, const RunOptions& options = {},
             const std::function<bool()>& flush = nullptr,
             const std::function<void(std::string_view)>& report = nullptr);

}  // namespace keysearch

#endif  // KEYSEARCH_CLI_DRIVER_H_
