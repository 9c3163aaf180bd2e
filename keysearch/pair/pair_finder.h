// The state of one FirstNewPair call, shared by the files of pair/ that hold
// its phases: pair_search.cc (the bit scan of short texts, the ordered scan,
// the window meetings and the driver of the phases), pair_anchors.cc,
// pair_shifts.cc, pair_grams.cc, pair_anchored_grams.cc,
// pair_differences.cc and pair_join.cc, one phase each.
// Not an interface: nothing outside those seven files includes it.
#ifndef KEYSEARCH_PAIR_PAIR_FINDER_H_
#define KEYSEARCH_PAIR_PAIR_FINDER_H_

#include <cassert>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "keysearch/cipher/overlap.h"
#include "keysearch/config.h"
#include "keysearch/grams/gram_letters.h"
#include "keysearch/grams/gram_phases.h"
#include "keysearch/grams/gram_windows.h"
#include "keysearch/grams/residue_groups.h"
#include "keysearch/meetings/aligned_pairs.h"
#include "keysearch/pair/pair_search.h"
#include "keysearch/tables/difference_pairs.h"
#include "keysearch/util/fingerprint_index.h"

namespace keysearch {
namespace pair_search_internal {

inline bool Agree(const PairSearch& search, const Overlap& o, int p0, int p1,
                  long* work = nullptr) {
  return keysearch::Agree(search.c, search.word[0], search.word[1], o, p0, p1, work);
}

// A small multimap from fingerprints to the placements of one residue class,
// each chain ascending. Reset is O(1): slots carry the generation that filled
// them, so the L*L tables of a length never clear memory.
class ClassIndex {
 public:
  void Reset(int expected) {
    size_t capacity = 16;
    while (capacity < 2 * static_cast<size_t>(expected)) capacity *= 2;
    if (capacity > slots_.size()) slots_.assign(capacity, Slot());
    mask_ = capacity - 1;
    if (++generation_ == 0) {
      // A long batch can reset 2^32 times; stale stamps must not come back.
      for (Slot& slot : slots_) slot.generation = 0;
      generation_ = 1;
    }
    values_.clear();
    next_.clear();
    values_.reserve(expected);
    next_.reserve(expected);
  }
  void Insert(uint64_t fp, int value) {
    Slot& slot = Find(fp);
    const int entry = static_cast<int>(values_.size());
    values_.push_back(value);
    next_.push_back(-1);
    if (slot.generation != generation_) {
      slot = Slot{fp, entry, entry, generation_};
    } else {
      next_[slot.tail] = entry;
      slot.tail = entry;
    }
  }
  int First(uint64_t fp) {
    const Slot& slot = Find(fp);
    return slot.generation == generation_ ? slot.head : -1;
  }
  int Next(int entry) const { return next_[entry]; }
  int Value(int entry) const { return values_[entry]; }

 private:
  struct Slot {
    uint64_t fp = 0;
    int head = -1, tail = -1;
    unsigned generation = 0;
  };
  Slot& Find(uint64_t fp) {
    size_t i = fp & mask_;
    while (slots_[i].generation == generation_ && slots_[i].fp != fp) i = (i + 1) & mask_;
    return slots_[i];
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  unsigned generation_ = 0;
  std::vector<int> values_, next_;
};

// The search of FirstNewPair, phase by phase: on short texts the bit scan
// alone; otherwise the pairs in order while that is cheap, then the
// placement classes where a word has few, and otherwise a join of
// placements by the letters or fingerprints of their overlaps, one delta
// and residue class at a time, with window meetings, gram walks and the
// text's repeat shifts standing in for the join wherever they serve a
// delta; the deltas left are joined last, on the pool's threads where the
// search has a pool.
class PairFinder {
 public:
  PairFinder(const PairSearch& search, std::optional<PlacementPair> after, const Key* stored);

  std::optional<PlacementPair> Run();

 private:
  // The phase that served delta: the first of the delta phases that does,
  // or kJoin, which the caller then runs.
  Phase ServeDelta(int delta);
  bool ServedByDifferencesFirst(int delta);
  bool ServedByMeetings(int delta);
  bool ServedByLateMeetings(int delta);
  bool ServedByDifferences(int delta);
  void MarkExplained();
  long ScanBudget(const PlacementClasses* classes) const;
  bool ScanInOrder(long budget, std::optional<PlacementPair>* found);
  std::optional<PlacementPair> ScanBits() const;
  std::vector<int> DeltaOrder() const;
  void FromMeetings(int delta, const MeetingSource& source);
  bool FromSource(int delta, const MeetingSource& source);
  bool FromAligned(int delta, int a);
  bool FromGrams(int delta);
  // Whether the text's pairs whose long grams differ as the words do on a
  // window of delta's longest run (difference_pairs.h) served delta: false
  // where the run is short, the list too long, or its pairs at multiples
  // of L (about pairs / L) more than most_visits.
  bool FromDifferences(int delta, long most_visits);
  // Offers the pairs of delta that `pairs` names at multiples of L, for
  // the window of `letters` at offset t of its run `run`.
  void VisitDifferencePairs(int delta, int run, int t, int letters, const DifferencePairs& pairs);
  // The letters next to a gram window that FromGrams tests first, a lane.
  static constexpr int kNearLetters = kLanes;
  // Whether a pair's entries agree on `letters` (at most a lane) from
  // offsets j0, j1 of the words: one compare of two lanes from the padded
  // copies (PadForLanes first). No letters: always.
  class LaneCheck {
   public:
    LaneCheck(const PairFinder& f, int j0, int j1, int letters)
        : mask_(LaneMask(letters)),
          u_(LoadLanes(&f.lane_word_[0][j0])),
          v_(LoadLanes(&f.lane_word_[1][j1])),
          a_(&f.lane_text_[j0]),
          b_(&f.lane_text_[j1]) {}
    bool Agrees(int p0, int p1) const {
      return DifferingLanes(Entries(LoadLanes(a_ + p0), u_, mask_),
                            Entries(LoadLanes(b_ + p1), v_, mask_)) == 0;
    }

   private:
    Lanes mask_, u_, v_;
    const char *a_, *b_;
  };
  // The lanes a candidate that agrees on a window of `letters` at offset t
  // of run `run` of o is tested on first: the letters next to the window
  // (after it, or before it at the run's end), which Agree would reach
  // only after the window's own, and the first lane of o's other run, where
  // a pair on periodic text mostly fails (none where o has one run).
  // PadForLanes first.
  struct BesideWindow {
    LaneCheck near, across;
  };
  BesideWindow ChecksBeside(const Overlap& o, int run, int t, int letters) const;
  // Whether (p0, p1) may still be the pair to offer: within both words'
  // placements from first_p0_, past `after_`, and before the best found.
  bool Open(int p0, int p1) const {
    if (p0 < first_p0_ || p0 > std::min(best_p0_, last0_) || p1 < 0 || p1 > last1_) return false;
    if (after_ && p0 == after_->p0 && p1 <= after_->p1) return false;
    return p0 != best_p0_ || p1 < best_p1_;
  }
  // The first offsets of overlap o's runs (as offsets of each word) where
  // the words' letters stop differing as they did at the offset before.
  struct WordBreaks {
    static constexpr int kMost = 4;
    int count = 0;
    int j0[kMost], j1[kMost];
  };
  WordBreaks BreaksOf(const Overlap& o) const;
  // Whether p0 and p1 agree at each of `breaks`.
  bool BreaksAgree(const WordBreaks& breaks, int p0, int p1) const;
  // A gram window at offsets j0, j1 of the words, with its partners.
  struct AnchorWindow {
    const GramWindow* window;
    int j0, j1;
  };
  // The other windows of delta's runs, into *checks, where `window` (of run
  // run_index) stands for many pairs of a residue; whether the two-window
  // phase then served delta within `budget`.
  bool GramChecks(int delta, GramWindows* grams, const GramWindow& window, int run_index,
                  long budget, std::vector<AnchorWindow>* checks);
  // The window a delta's gram walk takes, the other windows that test its
  // candidates first, and the pairs it walks (FromGrams).
  struct GramWalk {
    bool served = false;                 // the two-window phase served the delta
    const GramWindow* window = nullptr;  // none: the grams do not serve it
    int run_index = 0;
    std::vector<AnchorWindow> checks;
    const std::vector<std::pair<int, int>>* only = nullptr;  // else every pair
    // Where the majority letters leave out pairs of those: the ones walked.
    const RefinedPairs* refined = nullptr;
  };
  GramWalk ChooseGramWalk(int delta, GramWindows* grams, long budget);
  // Whether the majority letters of window's heavy grams at o's letters
  // (gram_letters.h) refute some of its pairs (or of *only): those walked
  // then into refined_.
  bool RefineLetters(const Overlap& o, int run, const GramWindow& window,
                     const std::vector<std::pair<int, int>>* only);
  // The windows of o's runs but `window`, each with its partners, into
  // *checks (none on text of more than kCheckGrams grams).
  static void OtherWindows(const Overlap& o, GramWindows* grams, const GramWindow& window,
                           std::vector<AnchorWindow>* checks);
  // Whether some pairs of `window` can meet no pair of one of `checks` at
  // once (see PhasesMeet), found in at most about most_tests steps; the
  // others then into phases_.
  bool PhasesNarrow(const GramWindow& window, const std::vector<AnchorWindow>& checks,
                    long most_tests);
  // The candidates of delta through two of `windows` at once, where that
  // costs well below `single`, the pairs one window names; false where it
  // does not pay or took too long.
  bool FromTwoWindows(int delta, const std::vector<AnchorWindow>& windows, long single,
                      long* budget);
  // Whether p0 and p1 meet on each of `windows`, two loads each; inline, as
  // the gram phases call it once per candidate.
  bool PassesWindows(const std::vector<AnchorWindow>& windows, int p0, int p1) const {
    for (const AnchorWindow& k : windows) {
      const GramGroups& g = *k.window->groups;
      if (k.window->partner[g.IdAt(p0 + k.j0)] != g.IdAt(p1 + k.j1)) return false;
    }
    return true;
  }
  bool FromAnchors(std::vector<char>* covered);
  // The anchors' spacing: the shortest longest run, so that every delta
  // is covered when the words overlap everywhere, but no closer than
  // kAnchorLetters.
  int AnchorSpacing() const;
  bool UseAnchors() const;
  // What the join's first filter keys on: the first kLanes letters of the
  // overlap's longest run, those of each of its runs, or the whole overlap.
  enum class JoinKeys { kLongestRun, kEachRun, kWholeOverlap };
  // The scratch of the join and the first pair it found, one per thread:
  // deltas left to the join are joined last, each on whichever thread of
  // the case's pool is free, and the first pair of all of them wins.
  struct JoinScratch {
    std::vector<uint64_t> fp0, fp1, candidate_fp;
    std::vector<int> candidates;
    FingerprintFilter in0, in1;
    ClassIndex any_p1, unexplained_p1;
    // The delta whose first letters last failed to filter, and the keys
    // that its residue classes start from since.
    int keys_delta = -1;
    JoinKeys delta_keys = JoinKeys::kLongestRun;
    int best_p0 = INT_MAX, best_p1 = INT_MAX;
    void Offer(int p0, int p1) {
      best_p0 = p0;
      best_p1 = p1;
    }
    // Sizes every buffer for residue classes of up to `count` placements,
    // so that the thread that joins with it allocates nothing (see
    // BuildJoinTables).
    void Reserve(int count);
  };
  // Joins every delta of `deltas`, on the pool where the search has one,
  // and offers the first pair found.
  void JoinDeltas(const std::vector<int>& deltas);
  // The tables the joins of `deltas` may read, built on the calling thread:
  // the allocator keeps what a thread frees for that thread, so tables
  // built on the pool's threads, length after length, would stay on each.
  void BuildJoinTables(const std::vector<int>& deltas);
  void JoinResidueClass(int delta, int s0, JoinScratch& j);
  void TryDirectly(int delta, int s0, int k0_begin, int count0, JoinScratch& j) const;
  void ProbeCandidates(int delta, int s0, int k0_begin, int count1, const uint64_t* fp0,
                       const uint64_t* fp1, bool whole_keys, JoinScratch& j);
  const uint64_t* LaneKeys(int a, const Overlap& o, bool each_run, int s, int k_begin, int count,
                           std::vector<uint64_t>& buffer);
  const uint64_t* WordStartKeys(int a, int s);
  // Where `word` is kLanes copies of one letter and `mask` takes them all,
  // the digest of Entries(text at x, word, mask) for every text position x
  // (built on first need, once per letter); else nullptr. Words nearly all
  // of one letter join on repetitive text at many deltas, and these digests
  // depend on the text position alone.
  const uint64_t* ConstantKeys(Lanes word, Lanes mask);
  // The padded text and words that LaneKeys loads from, made on first call.
  void PadForLanes();
  // Whether no pair can agree at delta because of the text alone: both
  // runs of its overlap stand on the same letters of both words, so that a
  // pair agrees only where the text repeats each run at shifts m0 * L and
  // m1 * L with m1 - m0 fixed by the overlap; the longer run has kLanes
  // letters or more and its shifts are RepeatShifts(), the shorter at
  // least kMinShiftLetters and its shifts are tried one by one (RepeatRun,
  // at most kMostRepeatScans a length), and no two differ so. Words nearly
  // all of one letter on repetitive text meet this at many deltas that no
  // table serves.
  bool NoRepeatAtBothShifts(int delta);
  // The most letters in a row that the text repeats m * L later (m != 0),
  // up to kLanes - 1; one scan of the text, kept for the length.
  int RepeatRun(int m);
  // By m + n / L + 1: whether some kLanes-letter gram of the text stands
  // at two positions m * L apart (m = 0 always; see repeat_shifts.h);
  // empty where no delta is to be skipped. Kept for the length.
  const std::vector<char>& RepeatShifts();
  void WholeOverlapKeys(int delta, int s0, int k0_begin, int count0, int count1,
                        const uint64_t** fp0, const uint64_t** fp1, JoinScratch& j);
  static void FilterCandidates(const uint64_t* fp0, int count0, const uint64_t* fp1, int count1,
                               JoinScratch& j);
  const LengthContext& Tables();
  bool CoversAll(const Overlap& o) const {
    return stored_ != nullptr && len0_ + len1_ - o.size == L_;
  }
  bool Excluded(const Overlap& o, int p0, int p1) const {
    return CoversAll(o) && explained0_[p0] && explained1_[p1];
  }
  // The one offer every phase makes: (p0, p1) becomes the best pair. In a
  // debug build it must agree letter by letter and be open, or be the best
  // pair already.
  void Offer(int p0, int p1) {
    assert((p0 == best_p0_ && p1 == best_p1_) || OfferedPairHolds(p0, p1));
    best_p0_ = p0;
    best_p1_ = p1;
  }
  bool OfferedPairHolds(int p0, int p1) const {
    if (!Open(p0, p1)) return false;
    const Overlap& o = overlap_[((p1 - p0) % L_ + L_) % L_];
    return !Excluded(o, p0, p1) &&
           AgreePlain(search_.c, search_.word[0], search_.word[1], o, p0, p1);
  }

  const PairSearch& search_;
  const std::optional<PlacementPair> after_;
  const Key* stored_;
  const int L_, n_, len0_, len1_, last0_, last1_, first_p0_;
  // Placements that the stored key explains; a pair of two of them that
  // leaves nothing free forces the stored key and is no new candidate.
  std::vector<char> explained0_, explained1_;
  std::vector<Overlap> overlap_;  // by delta
  int best_p0_ = INT_MAX, best_p1_ = INT_MAX;
  // Built on first need, once (the joins of several threads may ask).
  std::optional<LengthContext> tables_;  // O(N)
  std::once_flag tables_once_, start_once_[2], constant_once_[26];
  // Padded copies of the text and words for LaneKeys, made on first need.
  std::string_view lane_text_;  // the case's padded text, or own_text_
  std::string own_text_, lane_word_[2];
  // The lane keys of each word's first kLanes letters, by residue class,
  // built on first need: shared by every delta whose key starts there.
  std::vector<uint64_t> start_keys_[2];
  std::vector<int> start_at_[2];
  std::vector<uint64_t> constant_keys_[26];  // by letter; see ConstantKeys
  std::optional<std::vector<char>> repeat_shifts_;
  std::vector<int> repeat_run_;  // by m + n / L + 1, as RepeatShifts; -2: not scanned
  int repeat_scans_ = 0;
  ResidueChains chains_;            // scratch of the gram phase
  ResidueTables by_residue_;        // the gram phase's groups by residue, on need
  PhaseNarrowing phases_;           // a window's pairs left by PhasesNarrow
  RefinedPairs refined_;            // a window's pairs split by RefineLetters
  std::optional<StepGrams> steps_;  // the L-step differences, on first need
  // The difference lists read so far, each ordered by residue for L.
  std::vector<DifferencePairs::ResidueOrder> orders_;
};

}  // namespace pair_search_internal
}  // namespace keysearch

#endif  // KEYSEARCH_PAIR_PAIR_FINDER_H_
