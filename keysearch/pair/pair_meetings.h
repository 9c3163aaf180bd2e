// The meetings phase of the pair search: where a table of window meetings
// covers a run of the delta's overlap (meetings/), every agreeing pair
// meets on that run's windows, so the meetings at the delta's residue,
// with the pairs aligned on the run, name every candidate.
//
// Budget: the meetings listed, which the case's tables cap at 8N a table
// (128N entries read while building), plus 2N + 4096 steps of aligned
// pairs. Declines where no table covers the overlap, or the aligned pairs
// pass their budget.
#ifndef KEYSEARCH_PAIR_PAIR_MEETINGS_H_
#define KEYSEARCH_PAIR_PAIR_MEETINGS_H_

#include "keysearch/pair/pair_state.h"

namespace keysearch {
namespace pair_search_internal {

class MeetingPhase : public DeltaPhase {
 public:
  explicit MeetingPhase(PairState& s) : s_(s) {}

  bool Serve(int delta) override;

 private:
  PairState& s_;
};

}  // namespace pair_search_internal
}  // namespace keysearch

#endif  // KEYSEARCH_PAIR_PAIR_MEETINGS_H_
