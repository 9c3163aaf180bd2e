// Output blocks written in input order from whichever thread finishes the
// next one, with a bounded number in flight.
#ifndef KEYSEARCH_CLI_ORDERED_OUTPUT_H_
#define KEYSEARCH_CLI_ORDERED_OUTPUT_H_

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace keysearch {

// What one slot of the output holds: result lines, and the diagnostics
// that go with them.
struct OutputBlock {
  std::string text;
  std::vector<std::string> diagnostics;
};

class OrderedOutput {
 public:
  // Blocks go to `emit` (false stops all output) and their diagnostics to
  // `report`; while the reader is idle, each emit is followed by `flush`.
  OrderedOutput(const std::function<bool(std::string_view)>& emit,
                const std::function<bool()>& flush,
                const std::function<void(std::string_view)>& report, size_t window)
      : emit_(emit), flush_(flush), report_(report), window_(window) {}

  // Blocks until fewer than `window` slots are unwritten; returns the
  // number of the next slot, or -1 once output has failed.
  long long Reserve();

  // Stores the block of slot `number` and writes whatever is now in order.
  void Deliver(long long number, OutputBlock block);

  // Whether the reader waits for input: then output is flushed at once.
  void SetIdle(bool idle);

  // Waits until every reserved slot is written; false if output failed.
  bool Drain();

 private:
  // Writes the next block in order; the lock is held.
  void Write(const OutputBlock& block);

  const std::function<bool(std::string_view)>& emit_;
  const std::function<bool()>& flush_;
  const std::function<void(std::string_view)>& report_;
  const size_t window_;
  std::mutex mu_;
  std::condition_variable room_;
  std::map<size_t, OutputBlock> done_;
  size_t next_reserved_ = 0, next_written_ = 0;
  bool idle_ = false, failed_ = false;
};

}  // namespace keysearch

#endif  // KEYSEARCH_CLI_ORDERED_OUTPUT_H_
