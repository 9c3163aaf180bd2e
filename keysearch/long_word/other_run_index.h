// The other word's runs at its placements, by fingerprint: what the index
// road probes with every trial's runs (long_word_index.h), and the tables
// road with the runs of the deltas no walk served (long_word_tables.h).
// A fingerprint's chain holds every indexed placement with it; a match is
// confirmed letter by letter, so collisions cost time, never an answer.
#ifndef KEYSEARCH_LONG_WORD_OTHER_RUN_INDEX_H_
#define KEYSEARCH_LONG_WORD_OTHER_RUN_INDEX_H_

#include <cstdint>
#include <vector>

#include "keysearch/long_word/long_word_state.h"
#include "keysearch/long_word/run_fingerprints.h"
#include "keysearch/util/fingerprint_index.h"

namespace keysearch {
namespace long_word_internal {

class OtherRunIndex {
 public:
  explicit OtherRunIndex(const LongWordState& s) : s_(s) {}

  // Indexes the fingerprints of the other word's runs at other_fits,
  // already distinct; where trial_fp is not empty (the trials' runs known
  // up front), only the placements a filter of them lets through. With
  // `one_by_one` (the trials to be probed run by run, past the lanes), also
  // the filter of the runs' first entries that PrefixMayMatch reads, where
  // a sample of the trials shows it keeps most runs out.
  void Build(const std::vector<int>& other_fits, const std::vector<uint64_t>& trial_fp,
             bool one_by_one);

  // Instead of Build: the other word's placements from the case's index of
  // their folds (lane runs only), for the lookups of IndexedMatchAt.
  void UseCaseFolds(const CaseTables::LaneFoldIndex* folds) { folds_ = folds; }
  bool case_folds() const { return folds_ != nullptr; }
  // IndexedMatch for the lane run at residue r0 whose fingerprint is fp:
  // with the case's folds, the placements with its fold on residue r0
  // (one that agrees on another residue is the match of another run).
  template <typename Confirm>
  bool IndexedMatchAt(uint64_t fp, int r0, Confirm&& confirm) const {
    if (folds_ == nullptr) return IndexedMatch(fp, confirm);
    const uint64_t fold = fp ^ ResidueSalt(r0);
    if (!folds_->maybe.MayContain(fold)) return false;
    const FingerprintIndex& at = folds_->placements;
    for (int e = at.First(fold); e != FingerprintIndex::kNone; e = at.Next(e)) {
      const int q = at.Value(e);
      if (q % s_.L == r0 && confirm(q)) return true;
    }
    return false;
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
  // Whether an indexed placement forces what `key` holds on the run whose
  // fingerprint is fp.
  bool RunMatches(const Key& key, uint64_t fp) const {
    return IndexedMatch(fp, [&](int q) { return s_.SameOnRun(key, q); });
  }
  // Whether Build made the filter of first entries.
  bool prefix_filter() const { return prefix_filter_; }
  // Whether the run from r0 of a key written as DoubledKey makes may pass
  // the filter of the other word's first entries.
  bool PrefixMayMatch(const char* doubled, int r0) const {
    return maybe_prefix_.MayContain(RunPrefixDigest(doubled + r0, r0));
  }

 private:
  // Whether most runs of a sample of the trials fail the filter of first
  // entries (on text of two or three letters few differ there, and the
  // test would only add to the fingerprints).
  bool PrefixFilterPays() const;
  static constexpr size_t kPrefixSampleTrials = 64;

  const LongWordState& s_;
  FingerprintIndex other_;
  FingerprintFilter maybe_other_;
  FingerprintFilter maybe_prefix_;
  bool prefix_filter_ = false;
  const CaseTables::LaneFoldIndex* folds_ = nullptr;  // see UseCaseFolds
};

}  // namespace long_word_internal
}  // namespace keysearch

#endif  // KEYSEARCH_LONG_WORD_OTHER_RUN_INDEX_H_
