#include "keysearch/long_word/other_run_index.h"

#include <algorithm>

namespace keysearch {
namespace long_word_internal {

void OtherRunIndex::Build(const std::vector<int>& other_fits, const std::vector<uint64_t>& trial_fp,
                          bool one_by_one) {
  // The lane digests do not depend on the length: from the case's table
  // where there is one.
  const std::vector<uint64_t>* folds =
      s_.lanes && s_.tables != nullptr ? s_.tables->LaneFolds(s_.ow, s_.span) : nullptr;
  std::vector<uint64_t> fp =
      folds != nullptr ? LaneRunFingerprints(*folds, s_.L, other_fits)
      : s_.lanes       ? LaneRunFingerprints(s_.c, s_.word[s_.ow], s_.L, s_.span, other_fits)
                       : RunFingerprints(s_.c, s_.word[s_.ow], s_.L, s_.span, other_fits);
  // Where the trials' fingerprints are known, only the placements a filter
  // of them lets through, moved to the front of fp with their positions
  // beside them; on random text nearly none.
  std::vector<int> passed;
  const std::vector<int>* at = &other_fits;
  if (!trial_fp.empty()) {
    FingerprintFilter maybe_trial;
    maybe_trial.Reset(static_cast<int>(trial_fp.size()) / 4, 40, size_t{1} << 22);
    for (uint64_t f : trial_fp) maybe_trial.Add(f);
    for (size_t i = 0; i < fp.size(); ++i) {
      if (!maybe_trial.MayContain(fp[i])) continue;
      fp[passed.size()] = fp[i];
      passed.push_back(other_fits[i]);
    }
    fp.resize(passed.size());
    at = &passed;
  }
  other_.Reset(static_cast<int>(fp.size()));
  maybe_other_.Reset(static_cast<int>(fp.size()) / 4, 40, size_t{1} << 22);
  for (size_t i = 0; i < fp.size(); ++i) {
    other_.Insert(fp[i], (*at)[i]);
    maybe_other_.Add(fp[i]);
  }
  // Runs longer than lanes probed one by one: the filter of their first
  // entries, where a sample of the trials' runs shows it keeps most out.
  if (!one_by_one || s_.lanes || s_.whole || !trial_fp.empty()) return;
  maybe_prefix_.Reset(static_cast<int>(fp.size()) / 4, 40, size_t{1} << 22);
  for (uint64_t digest : RunPrefixDigests(s_.c, s_.word[s_.ow], s_.L, *at))
    maybe_prefix_.Add(digest);
  prefix_filter_ = PrefixFilterPays();
}

bool OtherRunIndex::PrefixFilterPays() const {
  const size_t step = std::max<size_t>(1, s_.trials.size() / kPrefixSampleTrials);
  long probes = 0, passes = 0;
  char buffer[kMaxKeyLength + kLanes];
  for (size_t i = 0; i < s_.trials.size(); i += step) {
    const char* doubled = DoubledKey(s_.TrialKeyOf(i), buffer);
    for (int r0 = 0; r0 < s_.L; ++r0, ++probes) {
      passes += PrefixMayMatch(doubled, r0);
    }
  }
  return 4 * passes <= probes;
}

}  // namespace long_word_internal
}  // namespace keysearch
