// The anchor phase of the pair search, for a case that has only a few lengths
// whose words are both shorter than the key: there the window meetings,
// found once for every length, cost more than they save.
//
// An anchor is a window of kAnchorLetters key entries at a fixed residue,
// one every `spacing` residues. Two placements that agree on a run at least
// spacing + kAnchorLetters - 1 letters long cover some anchor whole and
// force the same entries there, so indexing word 1's placements by the
// entries they force on each anchor they cover, and probing with word 0's,
// names every candidate of such a delta: O(N * |w| / spacing) steps for
// the length instead of a join per delta.
//
// A length phase, tried before the delta phases: it serves the deltas
// whose longest run holds an anchor whole, all of them at once, or none.
// Budget: 4N + 4096 steps, one a probe's partner or letter compared;
// declines every delta past it, or where anchors would be closer than a
// third of the longer word (the index would pass a few megabytes).
#ifndef KEYSEARCH_PAIR_PAIR_ANCHORS_H_
#define KEYSEARCH_PAIR_PAIR_ANCHORS_H_

#include <vector>

#include "keysearch/pair/pair_state.h"

namespace keysearch {
namespace pair_search_internal {

class AnchorPhase {
 public:
  explicit AnchorPhase(PairState& s) : s_(s) {}

  // Whether the case is one for anchors: the window meetings serve every
  // length of the case for one search, so a case with one or two such
  // lengths is cheaper with anchors per length, unless the meetings are
  // there already.
  bool Applies() const;
  // Whether the anchors served the deltas marked in *covered (by delta);
  // false, *covered then of no use, where they declined.
  bool Serve(std::vector<char>* covered);

 private:
  // The anchors' spacing: the shortest longest run, so that every delta
  // is covered when the words overlap everywhere, but no closer than
  // kAnchorLetters.
  int Spacing() const;

  PairState& s_;
};

}  // namespace pair_search_internal
}  // namespace keysearch

#endif  // KEYSEARCH_PAIR_PAIR_ANCHORS_H_
