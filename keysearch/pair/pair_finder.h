// The search of one FirstNewPair call, phase by phase, and the one place
// that chooses the phases. On short texts the bit scan alone; otherwise
// the pairs in order while that is cheap, then the placement classes where
// a word has few; otherwise delta by delta, each delta served by the first
// delta phase that serves it, and the deltas none serves joined last.
// The phases are classes of their own, one file each, that share the
// PairState; this driver owns them. Not an interface: pair_search.cc alone
// includes it.
#ifndef KEYSEARCH_PAIR_PAIR_FINDER_H_
#define KEYSEARCH_PAIR_PAIR_FINDER_H_

#include <optional>
#include <vector>

#include "keysearch/pair/pair_anchors.h"
#include "keysearch/pair/pair_classes.h"
#include "keysearch/pair/pair_differences.h"
#include "keysearch/pair/pair_grams.h"
#include "keysearch/pair/pair_join.h"
#include "keysearch/pair/pair_meetings.h"
#include "keysearch/pair/pair_shifts.h"
#include "keysearch/pair/pair_state.h"
#include "keysearch/search_phases.h"

namespace keysearch {
namespace pair_search_internal {

class PairFinder {
 public:
  PairFinder(const PairSearch& search, std::optional<PlacementPair> after, const Key* stored);

  std::optional<PlacementPair> Run();

 private:
  // The phase that served delta: the first of the delta phases that does,
  // or kJoin, which the caller then runs.
  Phase ServeDelta(int delta);
  // The ordered scan's budget in steps: a fraction of what the phases
  // after it would cost.
  long ScanBudget(const PlacementClasses* classes) const;
  // Pairs in order within `budget` steps: true with *found the first pair
  // (or none) where that settled the length.
  bool ScanInOrder(long budget, std::optional<PlacementPair>* found);
  // Every pair of a text of at most kBitScanLetters letters, placements as
  // the bits of one word.
  std::optional<PlacementPair> ScanBits() const;
  // The deltas in the order the delta phases take them.
  std::vector<int> DeltaOrder() const;

  PairState s_;
  DifferencePhase differences_first_;  // tests only: before all else
  ClassPhase classes_;
  MeetingPhase meetings_;
  RepeatShiftPhase repeat_shifts_;
  DifferencePhase differences_;
  GramPhase grams_;
  AnchorPhase anchors_;
  JoinPhase join_;
  // The delta phases in the order they are tried (see ServeDelta).
  struct DeltaPhaseRow {
    Phase phase;
    DeltaPhase* serve;
  };
  DeltaPhaseRow delta_phases_[6];
  int delta_phase_count_ = 0;
};

}  // namespace pair_search_internal
}  // namespace keysearch

#endif  // KEYSEARCH_PAIR_PAIR_FINDER_H_
