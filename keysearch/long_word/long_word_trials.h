// The state of one SmallestConsistentKeys call, shared by the three files
// that hold its phases: long_word_search.cc (the fits, the trials and the
// road each length takes), long_word_trials.cc (deciding trial keys: their
// fingerprints, the index of the other word's placements) and
// long_word_probes.cc (the probes of the deltas no walk serves). Not an
// interface: besides those, only long_word_search_test.cc includes it.
#ifndef KEYSEARCH_LONG_WORD_LONG_WORD_TRIALS_H_
#define KEYSEARCH_LONG_WORD_LONG_WORD_TRIALS_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "keysearch/cipher/placements.h"
#include "keysearch/config.h"
#include "keysearch/long_word/long_word_search.h"
#include "keysearch/long_word/probed_trials.h"
#include "keysearch/long_word/run_fingerprints.h"
#include "keysearch/long_word/trial_key_groups.h"
#include "keysearch/tables/case_tables.h"
#include "keysearch/tables/placement_classes.h"
#include "keysearch/util/fingerprint_index.h"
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

// One call of SmallestConsistentKeys, phase by phase: the fits of both
// words, the trial placements of the longer word, an index of the other
// word's placements by the entries they force, and the trials probing it.
class LongWordSearch {
 public:
  LongWordSearch(std::string_view c, std::string_view word0, std::string_view word1, int L,
                 const PlacementClasses* classes, CaseTables* tables,
                 ProbeIndex probes = ProbeIndex::kSmaller, PhaseTrace* trace = nullptr)
      : c_(c),
        word_{word0, word1},
        L_(L),
        lw_(word0.size() >= word1.size() ? 0 : 1),
        ow_(1 - lw_),
        span_(std::min(static_cast<int>(word_[ow_].size()), L)),
        whole_(span_ == L),
        lanes_(!whole_ && span_ <= 2 * kLanes),
        classes_(classes),
        tables_(tables),
        probes_(probes),
        trace_(trace) {}

  std::vector<Key> Run(int limit);

 private:
  // The placements where word a fits (with classes, the first of each
  // class in each residue); differences are the text's L-step ones.
  std::vector<int> Fits(int a, std::string_view differences) const;
  int RunsPerTrial() const { return whole_ ? 1 : L_; }
  // The smallest `limit` keys of the trials, ascending, that are
  // consistent: those `agreeing` marks by placement where given, else
  // those whose decryption holds the other word (`direct`: compared with
  // each of other_fits, or by shift-and; otherwise through the index).
  std::vector<Key> ConsistentTrials(int limit, const std::vector<char>* agreeing,
                                    const std::vector<int>& other_fits, bool direct);
  // Leaves in trials_ only the first trial of each key (the keys kept are
  // the same), where enough trials repeat one.
  void FirstTrialOfEachKey();
  // Fills trial_fp_ with the fingerprints of every trial's runs.
  void TrialFingerprints();
  // Whether the meetings or gram walks of the case's tables decide the
  // trials against a shorter other word at this length (then *agreeing
  // marks them by placement; some deltas perhaps by probes, for which the
  // index is built); false where the other search should.
  bool AgreeingFromTables(const std::vector<int>& other_fits, std::vector<char>* agreeing);
  // The other word's placements among `fits` that force what none L
  // earlier among them does: `fits` itself where the text seldom repeats
  // itself L letters on, else the ones kept, in *kept.
  const std::vector<int>& DistinctOthers(const std::vector<int>& fits,
                                         std::vector<int>* kept) const;
  // Indexes the fingerprints of the other word's runs at DistinctOthers(
  // other_fits) for the trials probed run by run, as IndexRuns does.
  void IndexOthers(const std::vector<int>& other_fits);
  // Indexes the fingerprints of the other word's runs at other_fits,
  // already distinct (where trial_fp_ is known, only those it may hold),
  // in other_ and maybe_other_; with `one_by_one` (the trials to be probed
  // run by run), also the filter of the runs' first entries that those
  // probes read.
  void IndexRuns(const std::vector<int>& other_fits, bool one_by_one);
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
  // index of the other word's placements (IndexRuns).
  struct DeltaRuns;
  void ProbeByOthers(DeltaRuns& runs, const std::vector<int>& others, const std::vector<int>& open,
                     std::vector<char>* found) const;
  void ProbeByTrials(DeltaRuns& runs, const std::vector<int>& open, std::vector<char>* found) const;
  // Whether trial i's decryption holds the other word, its runs
  // fingerprinted as it goes (trial_fp_ empty); its key lands in *key
  // where it does.
  bool Consistent(size_t i, Key* key);
  // Whether some run of trial i, of more than 2 * kLanes entries, matches
  // an indexed placement, its key landing in *key. With kPrefix a run is
  // first tested on the digest of its first kLanes entries (maybe_prefix_),
  // a few instructions, and only the runs that pass pay for the prefix
  // sums of the key and a fingerprint.
  template <bool kPrefix>
  bool LongRunsMatch(size_t i, Key* key);
  // Whether most runs of a sample of the trials fail the filter of first
  // entries (on text of two or three letters few differ there, and the
  // test would only add to the fingerprints).
  bool PrefixFilterPays();
  static constexpr size_t kPrefixSampleTrials = 64;
  // Whether the run from r0 of a key written as Doubled makes may pass the
  // filter of the other word's first entries.
  bool PrefixMayMatch(const char* doubled, int r0) const {
    return maybe_prefix_.MayContain(RunPrefixDigest(doubled + r0, r0));
  }
  // The key with its first kLanes entries again after it, for the digests
  // of runs that wrap: into doubled_.
  const char* Doubled(const Key& key) {
    std::memcpy(doubled_, key.data(), L_);
    std::memcpy(doubled_ + L_, key.data(), std::min(L_, kLanes));
    return doubled_;
  }
  // Whether some run of trial i, fingerprint(r0) for the run at residue r0,
  // matches an indexed placement; the trial's key lands in *key on need.
  template <typename RunFingerprint>
  bool MatchesAny(size_t i, Key* key, RunFingerprint&& fingerprint) const;
  // Whether the other word at some q of other_fits forces trial i's
  // entries, trying them all; its key lands in *key where it does.
  bool ConsistentWithAny(size_t i, const std::vector<int>& other_fits, Key* key) const;
  // Whether the other word (at most 64 letters) occurs in the decryption
  // under trial i's key, by shift-and over the text: O(N) a trial, where
  // comparing it at each placement costs a few letters a placement more.
  bool OccursUnderTrial(size_t i) const;
  // Fills the tables shift-and reads: other_letters_, or on texts of at
  // most 64 letters text_at_ and residue_at_.
  void PrepareShiftAnd();
  // The same for the trial at p on a text of at most 64 letters: the
  // positions that decrypt to the word's first letter, as bits a residue
  // at a time, each then read on letter by letter.
  bool OccursUnderTrialBits(int p) const;
  // Whether the other word at q forces what `key` holds on its residues.
  bool SameOnRun(const Key& key, int q) const;
  // Whether an indexed placement forces what `key` holds on the run whose
  // fingerprint is fp.
  bool RunMatches(const Key& key, uint64_t fp) const {
    return IndexedMatch(fp, [&](int q) { return SameOnRun(key, q); });
  }
  // Whether some indexed placement q of fingerprint fp passes confirm(q),
  // past the filter first.
  template <typename Confirm>
  bool IndexedMatch(uint64_t fp, Confirm&& confirm) const {
    if (!maybe_other_.MayContain(fp)) return false;
    for (int e = other_.First(fp); e != FingerprintIndex::kNone; e = other_.Next(e)) {
      if (confirm(other_.Value(e))) return true;
    }
    return false;
  }
  // The smallest `limit` trial keys whose decryption contains the other
  // word, each decrypted and searched.
  std::vector<Key> ByPlaintext(int limit) const;
  // Inserts key into the ascending list *best of at most `limit` keys.
  static void Keep(Key key, int limit, std::vector<Key>* best);

  std::string_view c_;
  std::string_view word_[2];
  const int L_;
  const int lw_, ow_;  // the longer word supplies the trial keys; it fits in fewer places
  // A word of at least L letters forces a whole key, which fixes no residue;
  // a shorter one forces a run of `span_` residues from its placement's.
  const int span_;
  const bool whole_;
  // Partial runs of at most 2 * kLanes letters are fingerprinted from their
  // letters (LaneRuns), longer ones from prefix sums of hashes (KeyRuns).
  const bool lanes_;
  const PlacementClasses* classes_;
  CaseTables* tables_;
  const ProbeIndex probes_;
  PhaseTrace* const trace_;  // where given, the road each length took
  std::vector<int> trials_;
  std::vector<uint64_t> trial_fp_;  // RunsPerTrial() per trial, when known up front
  FingerprintIndex other_;
  FingerprintFilter maybe_other_;
  FingerprintFilter maybe_prefix_;  // see LongRunsMatch
  bool prefix_filter_ = false;      // whether LongRunsMatch tests it
  char doubled_[kMaxKeyLength + kLanes];
  bool shift_and_ = false;  // whether ConsistentWithAny calls OccursUnderTrial
  // For it on longer texts: bit j where the other word has that letter,
  // and again 26 on.
  uint64_t other_letters_[52] = {};
  // For it on texts of at most 64 letters (PrepareShiftAnd): bit x
  // where the text has letter v, and where x is r mod L.
  uint64_t text_at_[26], residue_at_[kMaxKeyLength];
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

#endif  // KEYSEARCH_LONG_WORD_LONG_WORD_TRIALS_H_
