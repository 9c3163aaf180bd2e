// Where the candidates of one delta come from, by one rule for both
// searches (the pair search's meetings and gram phases, the long word's
// walks in long_word/full_word_pairs.cc): the window meetings where some
// table of the case covers a run of the overlap, for the meetings then
// name every candidate; else the gram window of a run that stands for the
// fewest pairs, where it is within the walk's budget or narrowing may
// bring it there; else none, and the caller's own floor (the pair search's
// join, the long word's probes) takes the delta.
#ifndef KEYSEARCH_GRAMS_DELTA_SOURCE_H_
#define KEYSEARCH_GRAMS_DELTA_SOURCE_H_

#include "keysearch/cipher/overlap.h"
#include "keysearch/grams/gram_windows.h"
#include "keysearch/tables/case_tables.h"

namespace keysearch {

struct DeltaSource {
  MeetingSource meetings;              // list set: the meetings serve
  const GramWindow* window = nullptr;  // else, where set: this window's pairs
  int run = 0;                         // with the window: the run it lies in
};

// A walk's budget for one delta, in steps (a candidate named or a letter
// compared): about what the join of the delta costs, a few steps a
// placement. A larger budget (8N) lost more on periodic text, where the
// meetings keep failing elsewhere, than it won on nearly constant text.
inline long WalkSteps(int n, int L) { return 2L * n + 64L * L; }

// Whether the majority letters (gram_letters.h) are worth trying on a
// window of `weight` candidates over the L residues: past N/64 a residue
// the walk would take many candidates, and refuting some of them pays.
inline bool WorthRefining(long weight, int n, int L) { return weight / L > n / 64; }

// The gram window a walk of overlap o may take, its run into *run: the
// one of o's runs that stands for the fewest pairs, listed only where its
// estimate is within twice WalkSteps a residue (narrowing by phases or
// letters may bring a heavier one within it); nullptr where the text's
// grams are not grouped or no run has such a window.
const GramWindow* GramSourceFor(CaseTables* tables, const Overlap& o, int n, int L, int* run);

// The whole choice for overlap o: its meetings, else GramSourceFor.
DeltaSource ChooseDeltaSource(CaseTables* tables, const Overlap& o, int n, int L);

}  // namespace keysearch

#endif  // KEYSEARCH_GRAMS_DELTA_SOURCE_H_
