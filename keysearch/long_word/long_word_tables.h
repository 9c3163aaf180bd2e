// The tables road of the long-word search: a word exactly L letters long
// fits everywhere, and a longer one may fit nearly everywhere on
// repetitive text; against a shorter word the case's window meetings or
// gram windows name its agreeing placements delta by delta
// (full_word_pairs.h), at a cost that does not grow with the trials times
// L. Deltas that no walk serves, or whose walks would cost more than
// probing them, take one probe a trial key each (long_word_probes.cc).
//
// Applies where the case has tables, the other word is shorter than the
// key, and the trials' runs pass N (or the word is exactly L long).
// Budget: the walks' work at most the other word's placements plus the
// trials' runs, in steps of a candidate named; 4N + 64L a delta walked.
// Declines the length past that, or where some delta has no source and
// cannot be left to the probes.
#ifndef KEYSEARCH_LONG_WORD_LONG_WORD_TABLES_H_
#define KEYSEARCH_LONG_WORD_LONG_WORD_TABLES_H_

#include <vector>

#include "keysearch/long_word/long_word_state.h"
#include "keysearch/long_word/other_run_index.h"
#include "keysearch/long_word/trial_key_groups.h"

namespace keysearch {
namespace long_word_internal {

class TablesRoad {
 public:
  explicit TablesRoad(const LongWordState& s) : s_(s), index_(s) {}

  // Whether the road served the length: then *agreeing marks the trials
  // that agree with some placement of the other word (among other_fits),
  // by placement; false where the other roads should.
  bool Serve(const std::vector<int>& other_fits, std::vector<char>* agreeing);

 private:
  // Marks in *agreeing the trials that agree with some placement of the
  // other word (among other_fits) at one of `deltas` (word 1 that many
  // residues after word 0), which the walks left: one run of a trial key a
  // delta, each group of `groups` (the trials by key) once, matched through
  // an index of the keys' runs or of the other word's, whichever is
  // smaller. For runs past the lanes only.
  void ProbeUnserved(const std::vector<int>& other_fits, const TrialKeyGroups& groups,
                     const std::vector<int>& deltas, std::vector<char>* agreeing);
  // The runs ProbeUnserved matches, and its two ways of matching them, for
  // the keys' first trials `open` (marked in *found as they agree): each
  // other placement looked up in an index of the runs, or each run in the
  // index of the other word's placements.
  struct DeltaRuns;
  void ProbeByOthers(DeltaRuns& runs, const std::vector<int>& others, const std::vector<int>& open,
                     std::vector<char>* found) const;
  void ProbeByTrials(DeltaRuns& runs, const std::vector<int>& open, std::vector<char>* found) const;

  const LongWordState& s_;
  OtherRunIndex index_;  // of the other word's runs, where the trials probe it
};

}  // namespace long_word_internal
}  // namespace keysearch

#endif  // KEYSEARCH_LONG_WORD_LONG_WORD_TABLES_H_
