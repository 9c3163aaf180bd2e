#include "keysearch/solve/solver.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "keysearch/long_word/long_word_search.h"
#include "keysearch/pair/pair_search.h"
#include "keysearch/solve/arbiter.h"
#include "keysearch/solve/work_pool.h"
#include "keysearch/tables/case_tables.h"

namespace keysearch {
namespace {

// What one key length offers when nothing is known of the lengths before it.
// A length whose words are both shorter than the key needs to know the
// stored plaintext only when a key of this length reproduces it, which is
// rare; otherwise this is all the arbitration needs.
struct LengthOffer {
  std::vector<Key> keys;               // a word as long as the key: the smallest two
  bool searched = false;               // both words shorter: whether these two are known,
  std::optional<PlacementPair> first;  // the first agreeing pair,
  std::optional<PlacementPair> next;   // and the first new one after it (without a free entry)
};

class CaseSolver {
 public:
  // With a pool the case's lengths spread over up to CaseThreads
  // threads (memory grows by one length's scratch a thread), and so do its
  // tables.
  CaseSolver(const CaseInput& in, WorkPool* pool, const SearchMode& mode)
      : in_(in),
        pool_(pool),
        mode_(mode),
        tables_(in.c, in.word[0], in.word[1], pool, kMaxClasses, mode.min_class_text,
                static_cast<int>(std::min<long long>(LengthsToTry(in), INT_MAX))),
        arbiter_(in.c) {
    if (!mode.window_meetings) tables_.SkipWindowMeetings();
  }

  Verdict Run();

 private:
  bool LongWords(int L) const {
    return std::max(in_.word[0].size(), in_.word[1].size()) >= size_t(L);
  }
  PairSearch Search(int L) {
    PairSearch s{in_.c, {in_.word[0], in_.word[1]}, L};
    s.trace = mode_.trace;
    if (mode_.plain_scan) {
      s.direct_budget = LONG_MAX;  // never stops early, so never joins
    } else {
      s.tables = &tables_;
      s.pool = pool_;
    }
    return s;
  }
  // The offer of length L. Where both words are shorter than the key its
  // pairs are searched only when `speculate`: ahead of the arbiter, not
  // knowing what earlier lengths stored. In order, the arbiter searches
  // just what its state needs.
  LengthOffer Offer(int L, bool speculate);
  bool Arbitrate(int L, const LengthOffer& offer);
  bool ArbitratePairs(int L, const LengthOffer& offer);
  // With `helpers` (at least one) tasks on the pool beside the caller.
  Verdict RunOnPool(int max_length, int helpers);
  Verdict Finish(bool open) const;

  const CaseInput& in_;
  WorkPool* pool_;  // the lengths' threads and their joins', or none
  const SearchMode mode_;
  CaseTables tables_;
  Arbiter arbiter_;
};

LengthOffer CaseSolver::Offer(int L, bool speculate) {
  LengthOffer offer;
  if (LongWords(L)) {
    const PlacementClasses* classes = mode_.plain_scan ? nullptr : tables_.Classes();
    offer.keys = SmallestConsistentKeys(in_.c, in_.word[0], in_.word[1], L, 2, classes,
                                        mode_.plain_scan ? nullptr : &tables_, ProbeIndex::kSmaller,
                                        mode_.trace);
    return offer;
  }
  if (!speculate) return offer;
  const PairSearch search = Search(L);
  offer.searched = true;
  offer.first = FirstNewPair(search, std::nullopt, nullptr);
  if (!offer.first) return offer;
  bool has_free = false;
  const Key key = PairKey(search, *offer.first, false, &has_free);
  // A free entry gives the pair 26 keys and so a second plaintext at once.
  if (!has_free) offer.next = FirstNewPair(search, offer.first, &key);
  return offer;
}

bool CaseSolver::ArbitratePairs(int L, const LengthOffer& offer) {
  const PairSearch search = Search(L);
  std::optional<Key> stored;
  std::optional<PlacementPair> next;
  auto first = [&] {
    return offer.searched ? offer.first : FirstNewPair(search, std::nullopt, nullptr);
  };
  if (!arbiter_.cokolwiek()) {
    const std::optional<PlacementPair> pair = first();
    if (!pair) return true;
    bool has_free = false;
    stored = PairKey(search, *pair, false, &has_free);
    arbiter_.check(*stored);
    if (has_free) return arbiter_.check(PairKey(search, *pair, true, &has_free));
    next = offer.searched ? offer.next : FirstNewPair(search, pair, &*stored);
  } else {
    // A plaintext from an earlier length: the new pairs are those that do
    // not reproduce it, which the offer knows only when no key of this
    // length does.
    stored = arbiter_.StoredKeyAt(L);
    next = stored ? FirstNewPair(search, std::nullopt, &*stored) : first();
  }
  if (!next) return true;
  bool has_free = false;
  Key key = PairKey(search, *next, false, &has_free);
  if (stored && key == *stored) key = PairKey(search, *next, true, &has_free);
  return arbiter_.check(key);
}

bool CaseSolver::Arbitrate(int L, const LengthOffer& offer) {
  if (!LongWords(L)) return ArbitratePairs(L, offer);
  for (const Key& key : offer.keys) {
    if (!arbiter_.check(key)) return false;
  }
  return true;
}

Verdict CaseSolver::Run() {
  const int max_length = static_cast<int>(LengthsToTry(in_));
  if (max_length < 1) return Finish(true);  // a bound of K < 1 tries no length
  // Only idle workers help: in a batch that keeps every thread busy,
  // helpers would only take lengths past the verdict and memory from other
  // cases. With none the lengths run in order, searching no more than the
  // arbiter asks.
  const int helpers =
      pool_ == nullptr
          ? 0
          : std::min({pool_->Idle(), max_length - 1,
                      CaseThreads(static_cast<long>(in_.c.size()), pool_->threads() + 1) - 1});
  if (helpers <= 0) {
    for (int L = 1; L <= max_length; ++L) {
      if (!Arbitrate(L, Offer(L, false))) return Finish(false);
    }
    return Finish(true);
  }
  return RunOnPool(max_length, helpers);
}

// The lengths of a case as a pipeline: helpers on the pool and the calling
// thread take lengths in ascending order and offer them, while the calling
// thread arbitrates them in that order as they become ready. A case that
// ends early stops the helpers after the lengths they are on. The caller
// also takes lengths itself, so the case finishes even when every worker of
// the pool is busy elsewhere.
Verdict CaseSolver::RunOnPool(int max_length, int helpers) {
  struct Shared {
    std::mutex mu;
    std::condition_variable changed;
    std::vector<std::optional<LengthOffer>> offers;
    int next = 1;    // the next length to offer
    int active = 0;  // helpers inside Offer
    bool stop = false;
  };
  auto shared = std::make_shared<Shared>();
  shared->offers.resize(max_length + 1);
  // Takes lengths until none is left or the case is over; false once the
  // caller asked to stop before a length could be taken.
  auto work = [this, max_length](Shared& sh, bool helper) {
    std::unique_lock<std::mutex> lock(sh.mu);
    while (!sh.stop && sh.next <= max_length) {
      const int L = sh.next++;
      if (helper) ++sh.active;
      lock.unlock();
      LengthOffer offer = Offer(L, true);
      lock.lock();
      sh.offers[L] = std::move(offer);
      if (helper) --sh.active;
      sh.changed.notify_all();
      if (!helper) return;  // the caller arbitrates between its lengths
    }
  };
  for (int h = 0; h < helpers; ++h) {
    pool_->Submit([shared, work] { work(*shared, true); });
  }
  bool open = true;
  for (int L = 1; L <= max_length && open;) {
    std::unique_lock<std::mutex> lock(shared->mu);
    if (shared->offers[L]) {
      const LengthOffer offer = std::move(*shared->offers[L]);
      shared->offers[L].reset();
      lock.unlock();
      open = Arbitrate(L++, offer);
    } else if (shared->next <= max_length) {
      lock.unlock();
      work(*shared, false);
    } else {
      shared->changed.wait(lock);
    }
  }
  // Helpers still inside Offer use this solver; wait for them before it goes.
  std::unique_lock<std::mutex> lock(shared->mu);
  shared->stop = true;
  shared->changed.wait(lock, [&] { return shared->active == 0; });
  return Finish(open);
}

Verdict CaseSolver::Finish(bool open) const {
  Verdict v;
  if (!open) {
    v.kind = Verdict::Kind::kAmbiguous;
    v.wynik = arbiter_.wynik();
    v.rival = arbiter_.rival();
  } else if (arbiter_.cokolwiek()) {
    v.kind = Verdict::Kind::kPlaintext;
    v.wynik = arbiter_.wynik();
  }
  return v;
}

}  // namespace

long long LengthsToTry(const CaseInput& in) {
  // Lengths above N add no plaintext. A length above len0 + len1 + 1 is never
  // reached: at that length the pair (0, len0) agrees and leaves an entry
  // free, which ends the case.
  return std::min({in.K, static_cast<long long>(in.c.size()),
                   static_cast<long long>(in.word[0].size() + in.word[1].size() + 1)});
}

Verdict Solve(const CaseInput& in, WorkPool* pool, const SearchMode& mode) {
  return CaseSolver(in, pool, mode).Run();
}

std::string FormatVerdict(const Verdict& v) {
  switch (v.kind) {
    case Verdict::Kind::kPlaintext:
      return "WYNIK " + v.wynik + "\n";
    case Verdict::Kind::kImpossible:
      return "impossible\n";
    case Verdict::Kind::kAmbiguous:
      return "ambiguous\n" + v.rival + " " + v.wynik + "\n";
  }
  return {};
}

}  // namespace keysearch
