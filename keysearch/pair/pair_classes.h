// The class phase of the pair search: where each word's placements fall
// into few classes of equal text letters (tables/placement_classes.h),
// whether a pair agrees at a delta depends on its two classes alone, so a
// delta costs a join of C0 + C1 classes (pair/placement_class_pairs.h), not
// of N placements. Low-complexity text without a short period (a Fibonacci
// word, say) has few classes and walks that cost about a join a delta.
//
// Applies where each word has at most kClassPhaseClasses classes, and only
// once the driver has taken it up (TakeOver): it does so once the steps
// the other phases have spent in a length pass what the class joins would
// have cost for the deltas served so far, tables included (see
// PairFinder::Run), so the phase never costs a length much more than the
// phases it stands in for.
//
// Budget: 8 (C0 + C1) + 4096 steps a delta, one a class keyed, a class
// pair of equal keys or a residue tried, plus the tables, about
// N + L (C0 + C1) steps once a length. Declines before TakeOver, and where
// the budget runs out.
#ifndef KEYSEARCH_PAIR_PAIR_CLASSES_H_
#define KEYSEARCH_PAIR_PAIR_CLASSES_H_

#include <optional>

#include "keysearch/pair/pair_state.h"
#include "keysearch/pair/placement_class_pairs.h"

namespace keysearch {
namespace pair_search_internal {

class ClassPhase : public DeltaPhase {
 public:
  // `classes` may be null (the case has none).
  ClassPhase(PairState& s, const PlacementClasses* classes);

  // Whether the classes are few enough for the phase.
  bool Applies() const { return classes_ != nullptr; }
  // What the length's tables cost, in steps, and then each delta.
  long TableSteps();
  long DeltaSteps() const;
  // From now on Serve joins the classes (the tables are built on the
  // first delta).
  void TakeOver() { on_ = true; }
  bool taken_over() const { return on_; }

  bool Serve(int delta) override;

 private:
  PairState& s_;
  const PlacementClasses* const classes_;
  bool on_ = false;
  long table_steps_ = -1;
  std::optional<PlacementClasses::LengthJoin> join_;
};

}  // namespace pair_search_internal
}  // namespace keysearch

#endif  // KEYSEARCH_PAIR_PAIR_CLASSES_H_
