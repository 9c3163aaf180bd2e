// The repeat-shift phase of the pair search: a delta ruled out by the text
// alone. Where both runs of the overlap stand on the same letters of both
// words, a pair agrees only where the text repeats each run at shifts
// m0 * L and m1 * L, with m1 - m0 fixed by the overlap. The longer run has
// kLanes letters or more and its shifts are the text's repeat shifts
// (tables/repeat_shifts.h); the shorter has at least kMinShiftLetters and
// its shifts are scanned one by one. Where no two shifts differ so, the
// delta has no agreeing pair. Words nearly all of one letter on repetitive
// text meet this at many deltas that no table serves.
//
// Budget: one O(N) table a length, and at most kMostRepeatScans scans of
// N/64 steps a length, each kept for the length. Declines where the runs
// do not qualify, the scans would pass that, or some pair of shifts fits.
#ifndef KEYSEARCH_PAIR_PAIR_SHIFTS_H_
#define KEYSEARCH_PAIR_PAIR_SHIFTS_H_

#include <optional>
#include <vector>

#include "keysearch/pair/pair_state.h"

namespace keysearch {
namespace pair_search_internal {

class RepeatShiftPhase : public DeltaPhase {
 public:
  explicit RepeatShiftPhase(PairState& s) : s_(s) {}

  // Served only by proving that delta has no agreeing pair.
  bool Serve(int delta) override;

 private:
  // The most letters in a row that the text repeats m * L later (m != 0),
  // up to kLanes - 1; one scan of the text, kept for the length.
  int RepeatRun(int m);
  // By m + n / L + 1: whether some kLanes-letter gram of the text stands
  // at two positions m * L apart (m = 0 always; see repeat_shifts.h);
  // empty where no delta is to be skipped. Kept for the length.
  const std::vector<char>& RepeatShifts();

  PairState& s_;
  std::optional<std::vector<char>> repeat_shifts_;
  std::vector<int> repeat_run_;  // by m + n / L + 1, as RepeatShifts; -2: not scanned
  int repeat_scans_ = 0;
};

}  // namespace pair_search_internal
}  // namespace keysearch

#endif  // KEYSEARCH_PAIR_PAIR_SHIFTS_H_
