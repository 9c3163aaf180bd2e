#include "keysearch/cli/driver.h"

#include <cassert>
#include <memory>
#include <optional>
#include <vector>

#include "keysearch/cli/case_reader.h"
#include "keysearch/cli/ordered_output.h"
#include "keysearch/solve/key_text.h"
#include "keysearch/solve/work_pool.h"

namespace keysearch {
namespace {

// Letter-lengths: what a case's search costs, roughly.
long long Work(const CaseInput& in) {
  const long long lengths = LengthsToTry(in);
  return lengths <= 0 ? 0 : lengths * static_cast<long long>(in.c.size());
}

// What reading, checking and answering a case costs whatever its lengths,
// in the same unit.
long long CaseCharge(const CaseInput& in) { return 4096 + 8 * static_cast<long long>(in.c.size()); }

// A chunk's letters stay below this, so that the chunks in flight hold
// little memory whatever their cases.
constexpr size_t kChunkLetters = 1 << 20;

// A case as read: one to solve, or a bad one to answer with its message.
struct Entry {
  CaseInput input;
  long long number = 0, line = 0;
  std::optional<std::string> fault;  // what is wrong, for a bad case
};

// "line L: case N: what", the diagnostic of a bad case.
std::string Located(long long line, long long number, const std::string& what) {
  return "line " + std::to_string(line) + ": case " + std::to_string(number) + ": " + what;
}

// Appends the lines of one case to *block: its answer, or for a bad case
// its error line, with the diagnostic.
void Answer(const Entry& e, bool show_key, WorkPool* pool, OutputBlock* block) {
  if (!e.fault) {
    std::string text = FormatCase(e.input, Solve(e.input, pool), show_key);
    if (block->text.empty()) {
      block->text = std::move(text);
    } else {
      block->text += text;
    }
    return;
  }
  block->text += "error: case " + std::to_string(e.number) + ": " + *e.fault + "\n";
  block->diagnostics.push_back(Located(e.line, e.number, *e.fault));
}

// The lines of a chunk of cases, in order, and the diagnostics of the bad ones.
OutputBlock Answer(const std::vector<Entry>& chunk, bool show_key, WorkPool* pool) {
  OutputBlock block;
  for (const Entry& e : chunk) Answer(e, show_key, pool, &block);
  return block;
}

// Hands cases to the threads in input order: a large one alone, with the
// pool for its lengths; small ones gathered into chunks. Until the first
// hand-over no thread exists, and chunks are answered on the reading
// thread, so a short batch pays nothing for threads.
class Dispatcher {
 public:
  Dispatcher(OrderedOutput& out, const RunOptions& options)
      : out_(out), options_(options), pool_(options.jobs) {}

  // Queues a case (taking it, but on one thread, where it is answered at
  // once and left for the next case to reuse); false once output has failed.
  bool Add(Entry& e) {
    if (options_.jobs <= 1) {
      // One thread: each case answered here, as soon as it is read.
      const long long slot = out_.Reserve();
      if (slot < 0) return false;
      OutputBlock block;
      Answer(e, options_.show_key, nullptr, &block);
      out_.Deliver(slot, std::move(block));
      return true;
    }
    // A large case read before this one goes first, on one thread: with
    // more cases to come, the threads are better spent a case each.
    if (!HandLarge(/*spread=*/false)) return false;
    const long long work = e.fault ? 0 : Work(e.input);
    if (work >= options_.inline_work) {
      // Anything gathered before it comes first. It waits for the next
      // case or for the reader to wait: only then does it take the threads
      // for its lengths.
      if (!Hand(/*to_pool=*/true)) return false;
      large_.push_back(std::move(e));
      e = Entry();
      return true;
    }
    // A bad case is charged as an empty one, so that a run of them still
    // goes out chunk by chunk.
    chunk_work_ += work + CaseCharge(e.input);
    chunk_letters_ += e.input.c.size();
    chunk_.push_back(std::move(e));
    e = Entry();
    if (chunk_work_ >= options_.chunk_work || chunk_letters_ >= kChunkLetters) {
      return Hand(true);
    }
    return true;
  }

  // Answers whatever is gathered: on the threads once they exist, else
  // here, and a large case last read with the threads for its lengths.
  // Called before the reader waits for input, and at the end.
  bool Flush() { return HandLarge(/*spread=*/true) && Hand(started_); }

 private:
  // Hands the large case waiting, if any, to the pool; with `spread`, its
  // lengths may take the pool's idle threads.
  bool HandLarge(bool spread) {
    if (large_.empty()) return true;
    assert(chunk_.empty());  // nothing is gathered while a large case waits
    chunk_ = std::move(large_);
    large_.clear();
    return Hand(/*to_pool=*/true, spread);
  }

  bool Hand(bool to_pool, bool spread = false) {
    if (chunk_.empty()) return true;
    const long long slot = out_.Reserve();
    if (slot < 0) return false;
    auto chunk = std::make_shared<std::vector<Entry>>(std::move(chunk_));
    chunk_.clear();
    chunk_work_ = 0;
    chunk_letters_ = 0;
    const bool show_key = options_.show_key;
    if (!to_pool) {
      out_.Deliver(slot, Answer(*chunk, show_key, nullptr));
      return true;
    }
    started_ = true;
    WorkPool* lengths_pool = spread ? &pool_ : nullptr;
    OrderedOutput* out = &out_;
    pool_.Submit([out, slot, chunk, show_key, lengths_pool] {
      out->Deliver(slot, Answer(*chunk, show_key, lengths_pool));
    });
    return true;
  }

  OrderedOutput& out_;
  const RunOptions& options_;
  WorkPool pool_;  // its threads start with the first task
  bool started_ = false;
  std::vector<Entry> chunk_;
  std::vector<Entry> large_;  // a large case not yet handed, or none
  long long chunk_work_ = 0;
  size_t chunk_letters_ = 0;
};

}  // namespace

std::string FormatCase(const CaseInput& in, const Verdict& v, bool show_key) {
  std::string text = FormatVerdict(v);
  if (!show_key || v.kind == Verdict::Kind::kImpossible) return text;
  if (v.kind == Verdict::Kind::kAmbiguous) text += "KEY " + ShortestKey(in.c, v.rival) + "\n";
  return text + "KEY " + ShortestKey(in.c, v.wynik) + "\n";
}

int RunCases(ByteSource& in, const std::function<bool(std::string_view)>& emit,
             std::string* diagnostic, const RunOptions& options, const std::function<bool()>& flush,
             const std::function<void(std::string_view)>& report) {
  const std::function<void(std::string_view)> to_report = [&](std::string_view line) {
    if (report) {
      report(line);
      return;
    }
    if (!diagnostic->empty()) *diagnostic += '\n';
    *diagnostic += line;
  };
  // About two slots in flight per thread keeps every worker busy while the
  // reader waits, and bounds memory.
  OrderedOutput out(emit, flush, to_report, 2 * static_cast<size_t>(std::max(options.jobs, 1)));
  std::optional<std::string> fatal;  // the diagnostic that ends the run
  bool any_bad = false, output_failed = false;
  {
    Dispatcher dispatch(out, options);
    in.SetIdleHook([&](bool idle) {
      // Whatever is answered goes out before the reader waits.
      if (idle && !dispatch.Flush()) output_failed = true;
      out.SetIdle(idle);
    });
    CaseReader reader(in, options.lines);
    Entry e;  // on one thread its storage serves every case
    while (!output_failed) {
      std::string error;
      const ReadStatus status = reader.Next(&e.input, &error);
      if (output_failed) break;
      if (in.failed()) {
        fatal = "read error: " + in.failure();
        break;
      }
      if (status == ReadStatus::kEnd) break;
      e.number = reader.case_number();
      e.line = reader.line();
      if (status != ReadStatus::kCase) {
        any_bad = true;
        if (!options.keep_going) {
          fatal = Located(e.line, e.number, error);
          break;
        }
        if (status == ReadStatus::kError) {
          error += "; the next case's start is unknown, so the run stops here";
        }
        e.input.c.clear();  // whatever of it was read
        e.fault = std::move(error);
      } else {
        e.fault.reset();
      }
      if (!dispatch.Add(e)) output_failed = true;
      if (status == ReadStatus::kError) break;
    }
    if (!output_failed && !dispatch.Flush()) output_failed = true;
    in.SetIdleHook(nullptr);
  }                                             // the pool's destructor waits for every case
  if (!out.Drain() || output_failed) return 1;  // the write error is the caller's to report
  if (fatal) {
    to_report(*fatal);
    return 1;
  }
  return any_bad ? 1 : 0;
}

}  // namespace keysearch
