// The key search case loop, independent of any process or stream: bytes in,
// result lines and an exit status out. On several threads the output is the
// same, byte for byte, as on one.
#ifndef KEYSEARCH_DRIVER_H_
#define KEYSEARCH_DRIVER_H_

#include <functional>
#include <string>
#include <string_view>

#include "keysearch/case_reader.h"
#include "keysearch/solver.h"

namespace keysearch {

struct RunOptions {
  bool show_key = false;  // a KEY line after each plaintext
  int jobs = 1;           // threads; 1 solves every case on the calling thread
  // With several threads, cases cheaper than this many letter-lengths are
  // solved on the reading thread: handing them over would cost more than
  // solving them. Tests set 0 to send every case through the threads.
  long long inline_work = 200000;
};

// The output lines of one case's verdict, with KEY lines when asked.
std::string FormatCase(const CaseInput& in, const Verdict& v, bool show_key);

// Answers cases from `in` until the terminating 0 or the end of input,
// passing each case's lines to `emit` in input order. Returns 0 then. On a
// bad case or a read error returns 1 with *diagnostic set (without the
// tool's name), after every earlier case was emitted and nothing for that
// case; when `emit` returns false, returns 1 without emitting more. `emit`
// is never called by two threads at once. `idle`, when given, is called with
// true when the reader is about to wait for input and false when it has
// some; while idle, `emit` is followed by `flush`.
int RunCases(ByteSource& in, const std::function<bool(std::string_view)>& emit,
             std::string* diagnostic, const RunOptions& options = {},
             const std::function<bool()>& flush = nullptr);

}  // namespace keysearch

#endif  // KEYSEARCH_DRIVER_H_
