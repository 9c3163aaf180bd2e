#include "keysearch/pair/pair_classes.h"

#include <algorithm>

namespace keysearch {
namespace pair_search_internal {

ClassPhase::ClassPhase(PairState& s, const PlacementClasses* classes)
    : s_(s),
      classes_(classes != nullptr && classes->classes(0) > 0 && classes->classes(1) > 0 &&
                       std::max(classes->classes(0), classes->classes(1)) <= kClassPhaseClasses
                   ? classes
                   : nullptr) {}

long ClassPhase::TableSteps() {
  // O(classes): once a length, not once a delta.
  if (table_steps_ < 0) table_steps_ = PlacementClasses::LengthJoin::TableSteps(*classes_, s_.L);
  return table_steps_;
}

long ClassPhase::DeltaSteps() const { return classes_->classes(0) + classes_->classes(1); }

bool ClassPhase::Serve(int delta) {
  if (!on_) return false;
  if (!join_) join_.emplace(*classes_, s_.L, s_.after, s_.explained0(), s_.explained1());
  long budget = 8L * (classes_->classes(0) + classes_->classes(1)) + 4096;
  const long start = budget;
  const bool served = join_->Join(delta, s_.best_p0(), &budget);
  s_.steps_spent += start - budget;
  // The join's best over every delta it served is an agreeing new pair;
  // it is the one to offer where it comes first.
  const std::optional<PlacementPair> best = join_->Best();
  if (best && s_.Before(best->p0, best->p1)) s_.Offer(best->p0, best->p1);
  return served;
}

}  // namespace pair_search_internal
}  // namespace keysearch
