// The difference phase of the pair search: the candidates of a delta from
// the text's position pairs whose long grams differ as the words' letters
// do on a window of the overlap's longest run (tables/difference_pairs.h).
// One list serves every length and every window that differs alike; a
// length orders each list it reads by residue once.
//
// Budget: `most_visits` steps, one a pair of the list at a multiple of L
// (about pairs / L), plus the aligned pairs' 2N + 4096. Declines where the
// run is shorter than kFewestDifferenceLetters, the list is longer than
// that, or the aligned pairs pass their budget.
#ifndef KEYSEARCH_PAIR_PAIR_DIFFERENCES_H_
#define KEYSEARCH_PAIR_PAIR_DIFFERENCES_H_

#include <vector>

#include "keysearch/pair/pair_state.h"
#include "keysearch/tables/difference_pairs.h"

namespace keysearch {
namespace pair_search_internal {

class DifferencePhase : public DeltaPhase {
 public:
  // Serve() takes at most `most_visits` visits a delta.
  DifferencePhase(PairState& s, long most_visits) : s_(s), most_visits_(most_visits) {}

  bool Serve(int delta) override { return ServeWithin(delta, most_visits_); }
  // Serve with a budget of its own (the gram phase asks so beside a heavy
  // window).
  bool ServeWithin(int delta, long most_visits);

 private:
  // Offers the pairs of delta that `pairs` names at multiples of L, for
  // the window of `letters` at offset t of its run `run`.
  void Visit(int delta, int run, int t, int letters, const DifferencePairs& pairs);

  PairState& s_;
  const long most_visits_;
  // The difference lists read so far, each ordered by residue for L.
  std::vector<DifferencePairs::ResidueOrder> orders_;
};

}  // namespace pair_search_internal
}  // namespace keysearch

#endif  // KEYSEARCH_PAIR_PAIR_DIFFERENCES_H_
