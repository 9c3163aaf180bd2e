// What the roads of one long-word length share (long_word_search.cc picks
// the road): the case and its tables, which word is the long one, the
// trials (the long word's fits that force a key no fit L earlier forces),
// and the helpers every road ends in: a trial's key, the other word's runs
// compared with a key, and Keep, which holds the smallest keys. Each road
// is a class of its own that owns its scratch: DirectRoad
// (long_word_direct.h), TablesRoad (long_word_tables.h) and IndexRoad
// (long_word_index.h); the by-plaintext road is a function in
// long_word_search.cc. Not an interface: nothing outside long_word/
// includes it.
#ifndef KEYSEARCH_LONG_WORD_LONG_WORD_STATE_H_
#define KEYSEARCH_LONG_WORD_LONG_WORD_STATE_H_

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "keysearch/cipher/placements.h"
#include "keysearch/config.h"
#include "keysearch/long_word/long_word_search.h"
#include "keysearch/search_phases.h"
#include "keysearch/tables/case_tables.h"
#include "keysearch/tables/placement_classes.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace long_word_internal {

// The placements among `fits` (ascending) of a word whose first `span`
// letters force what no placement L earlier among them forces: the trials
// of the long word (span L), which cover all its trial keys, or the other
// word's placements, which cover every run it forces. A placement p repeats
// what p - L forces exactly when the ciphertext repeats itself over those
// span letters; that test is exact, and drops the bulk of the copies that
// repetitive ciphertexts produce. p - L is found by a second cursor. Few
// fits compare their letters directly (at most N letters in all); many
// share one bit table of where the text repeats L letters on (N/64 words,
// built a lane at a time, kept per thread so that no length pays for an
// allocation), each reading it past its next break only.
std::vector<int> WithoutRepeats(std::string_view c, int L, int span, const std::vector<int>& fits);

// Whether c[q] == c[q + L] at half or more of 256 positions spread over
// the text, or of all where it is shorter.
bool RepeatsOften(std::string_view c, int L);

// The key with its first kLanes entries again after it, into out (at least
// kMaxKeyLength + kLanes bytes), for the digests of runs that wrap.
inline const char* DoubledKey(const Key& key, char* out) {
  const size_t L = key.size();
  std::memcpy(out, key.data(), L);
  std::memcpy(out + L, key.data(), std::min<size_t>(L, kLanes));
  return out;
}

struct LongWordState {
  LongWordState(std::string_view the_c, std::string_view word0, std::string_view word1, int the_L,
                const PlacementClasses* the_classes, CaseTables* the_tables, ProbeIndex the_probes,
                PhaseTrace* the_trace)
      : c(the_c),
        word{word0, word1},
        L(the_L),
        lw(word0.size() >= word1.size() ? 0 : 1),
        ow(1 - lw),
        span(std::min(static_cast<int>(word[ow].size()), the_L)),
        whole(span == the_L),
        lanes(!whole && span <= 2 * kLanes),
        classes(the_classes),
        tables(the_tables),
        probes(the_probes),
        trace(the_trace) {}

  // The placements where word a fits (with classes, the first of each
  // class in each residue); differences are the text's L-step ones. In
  // *storage, or the case's list of every placement.
  const std::vector<int>& Fits(int a, std::string_view differences,
                               std::vector<int>* storage) const;
  int RunsPerTrial() const { return whole ? 1 : L; }
  // The key of trial i.
  Key TrialKeyOf(size_t i) const { return TrialKey(c, word[lw], trials[i], L); }
  // Whether the other word at q forces what `key` holds on its residues.
  bool SameOnRun(const Key& key, int q) const;
  // The other word's placements among `fits` that force what none L
  // earlier among them does: `fits` itself where the text seldom repeats
  // itself L letters on, else the ones kept, in *kept.
  const std::vector<int>& DistinctOthers(const std::vector<int>& fits,
                                         std::vector<int>* kept) const;
  // The smallest `limit` keys of the trials i for which consistent(i, &key)
  // holds, ascending; consistent sets the key where it holds (or leaves it
  // empty, the trial's key then made here).
  template <typename Consistent>
  std::vector<Key> KeepConsistent(int limit, Consistent&& consistent) const {
    std::vector<Key> best;  // ascending, at most `limit`
    Key key;                // one buffer for every trial: a word as long as the key fits N times
    for (size_t i = 0; i < trials.size(); ++i) {
      key.clear();
      if (!consistent(i, &key)) continue;
      if (key.empty()) key = TrialKeyOf(i);
      Keep(std::move(key), limit, &best);
    }
    return best;
  }
  // Inserts key into the ascending list *best of at most `limit` keys.
  static void Keep(Key key, int limit, std::vector<Key>* best);

  const std::string_view c;
  const std::string_view word[2];
  const int L;
  const int lw, ow;  // the longer word supplies the trial keys; it fits in fewer places
  // A word of at least L letters forces a whole key, which fixes no residue;
  // a shorter one forces a run of `span` residues from its placement's.
  const int span;
  const bool whole;
  // Partial runs of at most 2 * kLanes letters are fingerprinted from their
  // letters (LaneRuns), longer ones from prefix sums of hashes (KeyRuns).
  const bool lanes;
  const PlacementClasses* const classes;
  CaseTables* const tables;
  const ProbeIndex probes;
  PhaseTrace* const trace;  // where given, the road each length took
  std::vector<int> trials;
};

}  // namespace long_word_internal
}  // namespace keysearch

#endif  // KEYSEARCH_LONG_WORD_LONG_WORD_STATE_H_
