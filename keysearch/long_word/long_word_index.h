// The index road of the long-word search, the floor the other roads stand
// in front of: the other word's placements indexed by the fingerprints of
// the runs they force, and each trial key's runs looked up there, every
// match confirmed letter by letter. Complete: a consistent trial has a run
// the other word forces at some placement, and that placement is indexed.
//
// Where the other word is shorter than the key and a sample shows trial
// keys repeating, only the first trial of each key is probed (trials of
// one key are consistent together, and Keep holds each key once).
// Cost: O(N + P·L/16 + D·L) steps a length for P trials of D keys, and
// O(D·L/16) where consecutive keys differ in few entries
// (probed_trials.h). It serves every length it is given.
#ifndef KEYSEARCH_LONG_WORD_LONG_WORD_INDEX_H_
#define KEYSEARCH_LONG_WORD_LONG_WORD_INDEX_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "keysearch/long_word/long_word_state.h"
#include "keysearch/long_word/other_run_index.h"
#include "keysearch/long_word/probed_trials.h"
#include "keysearch/long_word/run_fingerprints.h"

namespace keysearch {
namespace long_word_internal {

class IndexRoad {
 public:
  // May leave in s.trials only the first trial of each key.
  explicit IndexRoad(LongWordState& s) : s_(s), index_(s) {}

  // The smallest `limit` consistent keys of the trials, ascending, the
  // other word fitting at other_fits.
  std::vector<Key> Serve(const std::vector<int>& other_fits, int limit);

 private:
  // The case's index of the other word's lane runs where this length's
  // trials look their runs up there for less than indexing every placement
  // again; else nullptr.
  const CaseTables::LaneFoldIndex* CaseFolds(const std::vector<int>& other_fits) const;
  // Leaves in s_.trials only the first trial of each key (the keys kept
  // are the same), where enough trials repeat one.
  void FirstTrialOfEachKey();
  // Fills trial_fp_ with the fingerprints of every trial's runs.
  void TrialFingerprints();
  // Whether trial i's decryption holds the other word, its runs
  // fingerprinted as it goes (trial_fp_ empty); its key lands in *key
  // where it does.
  bool Consistent(size_t i, Key* key);
  // Whether some run of trial i, of more than 2 * kLanes entries, matches
  // an indexed placement, its key landing in *key. With kPrefix a run is
  // first tested on the digest of its first kLanes entries, a few
  // instructions, and only the runs that pass pay for the prefix sums of
  // the key and a fingerprint.
  template <bool kPrefix>
  bool LongRunsMatch(size_t i, Key* key);
  // Whether some run of trial i, fingerprint(r0) for the run at residue r0,
  // matches an indexed placement; the trial's key lands in *key on need.
  template <typename RunFingerprint>
  bool MatchesAny(size_t i, Key* key, RunFingerprint&& fingerprint) const;

  LongWordState& s_;
  OtherRunIndex index_;
  std::vector<uint64_t> trial_fp_;  // RunsPerTrial() per trial, when known up front
  char doubled_[kMaxKeyLength + kLanes];
  // For trials probed one by one, made on first need (most lengths of
  // small cases never do): padded copies of the text and the words for
  // lane loads, one trial's lane runs, and the recent trials whose runs
  // are known.
  struct OneByOne {
    // Lane runs serve only runs of up to 2 * kLanes entries.
    // The text padded as Padded(c), from the case's copy where given.
    OneByOne(std::string_view c, std::string_view padded, const std::string_view* words, int L,
             int span)
        : own_text(padded.empty() ? Padded(c) : std::string()),
          text(padded.empty() ? std::string_view(own_text) : padded),
          word{Padded(words[0]), Padded(words[1])},
          runs(L, std::min(span, 2 * kLanes)),
          probed(L, span) {}
    std::string own_text;
    std::string_view text;
    std::string word[2];
    LaneRuns runs;
    ProbedTrials probed;
  };
  // The scratch of the trials probed one by one, made on first need.
  OneByOne& OneByOneScratch();
  std::unique_ptr<OneByOne> one_by_one_;
  KeyRuns key_runs_;  // scratch of the trials checked one by one
};

}  // namespace long_word_internal
}  // namespace keysearch

#endif  // KEYSEARCH_LONG_WORD_LONG_WORD_INDEX_H_
