#include "keysearch/driver.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "keysearch/key_text.h"
#include "keysearch/work_pool.h"

namespace keysearch {
namespace {

long long Work(const CaseInput& in) {
  const long long lengths = LengthsToTry(in);
  return lengths <= 0 ? 0 : lengths * static_cast<long long>(in.c.size());
}

// Writes finished cases in input order, from whichever thread finishes the
// next one, and flushes after each write while the reader waits for input.
class OrderedOutput {
 public:
  OrderedOutput(const std::function<bool(std::string_view)>& emit,
                const std::function<bool()>& flush, size_t window)
      : emit_(emit), flush_(flush), window_(window) {}

  // Blocks until fewer than `window` cases are unwritten; returns the
  // number of the next case, or -1 once output has failed.
  long long Reserve() {
    std::unique_lock<std::mutex> lock(mu_);
    room_.wait(lock, [this] { return failed_ || next_reserved_ - next_written_ < window_; });
    return failed_ ? -1 : static_cast<long long>(next_reserved_++);
  }

  // Stores the text of case `number` and writes whatever is now in order.
  void Deliver(long long number, std::string text) {
    std::lock_guard<std::mutex> lock(mu_);
    done_[static_cast<size_t>(number)] = std::move(text);
    for (auto it = done_.begin(); it != done_.end() && it->first == next_written_;
         it = done_.erase(it)) {
      if (!failed_ && !emit_(it->second)) failed_ = true;
      if (!failed_ && idle_ && flush_ && !flush_()) failed_ = true;
      ++next_written_;
    }
    room_.notify_all();
  }

  void SetIdle(bool idle) {
    std::lock_guard<std::mutex> lock(mu_);
    idle_ = idle;
    if (idle && !failed_ && flush_ && !flush_()) failed_ = true;
  }

  // Waits until every reserved case is written.
  bool Drain() {
    std::unique_lock<std::mutex> lock(mu_);
    room_.wait(lock, [this] { return next_written_ == next_reserved_; });
    return !failed_;
  }

 private:
  const std::function<bool(std::string_view)>& emit_;
  const std::function<bool()>& flush_;
  const size_t window_;
  std::mutex mu_;
  std::condition_variable room_;
  std::map<size_t, std::string> done_;
  size_t next_reserved_ = 0, next_written_ = 0;
  bool idle_ = false, failed_ = false;
};

int RunSequential(ByteSource& in, const std::function<bool(std::string_view)>& emit,
                  std::string* diagnostic, const RunOptions& options,
                  const std::function<bool()>& flush) {
  bool flush_failed = false;
  if (flush) in.SetIdleHook([&](bool idle) { flush_failed |= idle && !flush(); });
  CaseInput input;
  for (long long number = 1;; ++number) {
    std::string error;
    const ReadStatus status = ReadCase(in, &input, &error);
    if (flush_failed) return 1;
    if (in.failed()) {
      *diagnostic = "read error: " + in.failure();
      return 1;
    }
    if (status == ReadStatus::kEnd) return 0;
    if (status == ReadStatus::kError) {
      *diagnostic = "case " + std::to_string(number) + ": " + error;
      return 1;
    }
    if (!emit(FormatCase(input, Solve(input), options.show_key))) return 1;
  }
}

int RunParallel(ByteSource& in, const std::function<bool(std::string_view)>& emit,
                std::string* diagnostic, const RunOptions& options,
                const std::function<bool()>& flush) {
  // About two cases in flight per thread keeps every worker busy while the
  // reader waits, and bounds memory.
  OrderedOutput out(emit, flush, 2 * static_cast<size_t>(options.jobs));
  in.SetIdleHook([&](bool idle) { out.SetIdle(idle); });
  int status = 0;
  {
    WorkPool pool(options.jobs);
    for (long long number = 1;; ++number) {
      auto input = std::make_shared<CaseInput>();
      std::string error;
      const ReadStatus read = ReadCase(in, input.get(), &error);
      if (in.failed()) {
        *diagnostic = "read error: " + in.failure();
        status = 1;
        break;
      }
      if (read == ReadStatus::kEnd) break;
      if (read == ReadStatus::kError) {
        *diagnostic = "case " + std::to_string(number) + ": " + error;
        status = 1;
        break;
      }
      const long long slot = out.Reserve();
      if (slot < 0) break;
      const bool show_key = options.show_key;
      if (Work(*input) < options.inline_work) {
        out.Deliver(slot, FormatCase(*input, Solve(*input), show_key));
      } else {
        pool.Submit([&out, &pool, slot, input, show_key] {
          out.Deliver(slot, FormatCase(*input, Solve(*input, &pool), show_key));
        });
      }
    }
  }  // the pool's destructor waits for every case
  if (!out.Drain()) {
    diagnostic->clear();  // the write error is reported instead
    return 1;
  }
  return status;
}

}  // namespace

std::string FormatCase(const CaseInput& in, const Verdict& v, bool show_key) {
  std::string text = FormatVerdict(v);
  if (!show_key || v.kind == Verdict::Kind::kImpossible) return text;
  if (v.kind == Verdict::Kind::kAmbiguous) text += "KEY " + ShortestKey(in.c, v.rival) + "\n";
  return text + "KEY " + ShortestKey(in.c, v.wynik) + "\n";
}

int RunCases(ByteSource& in, const std::function<bool(std::string_view)>& emit,
             std::string* diagnostic, const RunOptions& options,
             const std::function<bool()>& flush) {
  if (options.jobs <= 1) return RunSequential(in, emit, diagnostic, options, flush);
  return RunParallel(in, emit, diagnostic, options, flush);
}

}  // namespace keysearch
