/*
 * Puts blocks finished in any order back into slot order, holding early ones in a map until their
 * turn. Every number Reserve gives out must come back through Deliver, or later blocks and Drain
 * wait for ever.
 */
#include "keysearch/cli/ordered_output.h"

namespace keysearch {

long long OrderedOutput::Reserve() {
  std::unique_lock<std::mutex> lock(mu_);
  // With a window of 4 and slots 0-3 unwritten, 4 - 0 < 4 is false, so the caller waits for slot
  // 0.
  room_.wait(lock, [this] { return failed_ || next_reserved_ - next_written_ < window_; });
  return failed_ ? -1 : static_cast<long long>(next_reserved_++);
}

void OrderedOutput::Deliver(long long number, OutputBlock block) {
  std::lock_guard<std::mutex> lock(mu_);
  if (static_cast<size_t>(number) == next_written_) {
    // In order already, as every block on one thread is: no map.
    Write(block);
  } else {
    done_[static_cast<size_t>(number)] = std::move(block);
  }
  for (auto it = done_.begin(); it != done_.end() && it->first == next_written_;
       it = done_.erase(it)) {
    Write(it->second);
  }
  room_.notify_all();
}

void OrderedOutput::Write(const OutputBlock& block) {
  if (!failed_ && !emit_(block.text)) failed_ = true;
  if (!failed_ && idle_ && flush_ && !flush_()) failed_ = true;
  if (!failed_) {
    for (const std::string& d : block.diagnostics) report_(d);
  }
  // Counted even after a failure, so that Drain can still finish.
  ++next_written_;
}

void OrderedOutput::SetIdle(bool idle) {
  std::lock_guard<std::mutex> lock(mu_);
  idle_ = idle;
  // Pushes out what was emitted before the reader began to wait.
  if (idle && !failed_ && flush_ && !flush_()) failed_ = true;
}

bool OrderedOutput::Drain() {
  std::unique_lock<std::mutex> lock(mu_);
  room_.wait(lock, [this] { return next_written_ == next_reserved_; });
  return !failed_;
}

}  // namespace keysearch
