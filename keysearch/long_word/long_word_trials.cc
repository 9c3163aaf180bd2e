// Deciding the trial keys of the long-word search: fingerprints of their
// runs, the index of the other word's placements, and the probes, one by
// one or by shift-and over the decryption.
#include "keysearch/long_word/long_word_trials.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace keysearch {
namespace long_word_internal {

std::vector<Key> LongWordSearch::ConsistentTrials(int limit, const std::vector<char>* agreeing,
                                                  const std::vector<int>& other_fits, bool direct) {
  std::vector<Key> best;  // ascending, at most `limit`
  Key key;                // one buffer for every trial: a word as long as the key fits N times
  for (size_t i = 0; i < trials_.size(); ++i) {
    key.clear();
    bool consistent;
    if (agreeing != nullptr) {
      consistent = (*agreeing)[trials_[i]] != 0;
      if (consistent) key = TrialKey(c_, word_[lw_], trials_[i], L_);
    } else if (direct) {
      consistent = ConsistentWithAny(i, other_fits, &key);
    } else if (!trial_fp_.empty()) {
      // Fingerprinted up front: a lookup a run, here in the loop.
      consistent = MatchesAny(i, &key, [&](int r0) { return trial_fp_[i * RunsPerTrial() + r0]; });
    } else {
      consistent = Consistent(i, &key);
    }
    if (consistent) Keep(std::move(key), limit, &best);
  }
  return best;
}

void LongWordSearch::Keep(Key key, int limit, std::vector<Key>* best) {
  const auto at = std::lower_bound(best->begin(), best->end(), key);
  if (at - best->begin() >= limit || (at != best->end() && *at == key)) return;
  best->insert(at, std::move(key));
  if (static_cast<int>(best->size()) > limit) best->pop_back();
}

void LongWordSearch::TrialFingerprints() {
  // When the trials' runs are no more than the other word's placements,
  // their fingerprints come first, and a filter of them keeps out of the
  // index the other placements that cannot match (on random text nearly
  // all), so the index stays small enough for the cache instead of taking
  // one miss per insert.
  if (whole_) {
    trial_fp_ = RunFingerprints(c_, word_[lw_], L_, L_, trials_);
    return;
  }
  trial_fp_.reserve(trials_.size() * L_);
  std::optional<LaneRuns> lane_runs;
  if (lanes_) lane_runs.emplace(L_, span_);
  for (int p : trials_) {
    if (lanes_) {
      lane_runs->Set(c_, word_[lw_], p);
      for (int r0 = 0; r0 < L_; ++r0) trial_fp_.push_back(lane_runs->Fingerprint(r0));
    } else {
      key_runs_.Set(TrialKey(c_, word_[lw_], p, L_), span_);
      for (int r0 = 0; r0 < L_; ++r0) trial_fp_.push_back(key_runs_.Fingerprint(r0));
    }
  }
}

const std::vector<int>& LongWordSearch::DistinctOthers(const std::vector<int>& fits,
                                                       std::vector<int>* kept) const {
  // A placement that forces what one L earlier does adds nothing to the
  // index: on text whose period divides L, most of them. Where a sample
  // shows the text seldom repeating itself L letters on, few would go, and
  // the search for them would cost more than it saves.
  if (!RepeatsOften(c_, L_)) return fits;
  *kept = WithoutRepeats(c_, L_, span_, fits);
  return *kept;
}

void LongWordSearch::IndexOthers(const std::vector<int>& fits) {
  std::vector<int> kept;
  IndexRuns(DistinctOthers(fits, &kept), /*one_by_one=*/true);
}

void LongWordSearch::IndexRuns(const std::vector<int>& other_fits, bool one_by_one) {
  // The lane digests do not depend on the length: from the case's table
  // where there is one.
  const std::vector<uint64_t>* folds =
      lanes_ && tables_ != nullptr ? tables_->LaneFolds(ow_, span_) : nullptr;
  std::vector<uint64_t> fp = folds != nullptr ? LaneRunFingerprints(*folds, L_, other_fits)
                             : lanes_ ? LaneRunFingerprints(c_, word_[ow_], L_, span_, other_fits)
                                      : RunFingerprints(c_, word_[ow_], L_, span_, other_fits);
  // Where the trials' fingerprints are known, only the placements a filter
  // of them lets through, moved to the front of fp with their positions
  // beside them; on random text nearly none.
  std::vector<int> passed;
  const std::vector<int>* at = &other_fits;
  if (!trial_fp_.empty()) {
    FingerprintFilter maybe_trial;
    maybe_trial.Reset(static_cast<int>(trial_fp_.size()) / 4, 40, size_t{1} << 22);
    for (uint64_t f : trial_fp_) maybe_trial.Add(f);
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
  if (!one_by_one || lanes_ || whole_ || !trial_fp_.empty()) return;
  maybe_prefix_.Reset(static_cast<int>(fp.size()) / 4, 40, size_t{1} << 22);
  for (uint64_t digest : RunPrefixDigests(c_, word_[ow_], L_, *at)) maybe_prefix_.Add(digest);
  prefix_filter_ = PrefixFilterPays();
}

bool LongWordSearch::SameOnRun(const Key& key, int q) const {
  for (int j = 0, r = q % L_; j < span_; ++j, r = r + 1 == L_ ? 0 : r + 1) {
    if (ForcedEntry(c_[q + j], word_[ow_][j]) != key[r]) return false;
  }
  return true;
}

bool LongWordSearch::OccursUnderTrial(size_t i) const {
  const int p = trials_[i], n = static_cast<int>(c_.size());
  if (n <= 64) return OccursUnderTrialBits(p);
  // The letter shifts of the trial by word offset, as 26 minus the shift so
  // that a letter's index in other_letters_ (twice over) needs no fold.
  // Position x has offset (x - p) mod L: the text goes by in stretches of
  // whole offset cycles.
  uint8_t unshift[kMaxKeyLength];
  for (int j = 0; j < L_; ++j) {
    const int d = c_[p + j] - word_[lw_][j];
    unshift[j] = static_cast<uint8_t>(d <= 0 ? -d : 26 - d);
  }
  const uint64_t whole = uint64_t{1} << (word_[ow_].size() - 1);
  uint64_t state = 0;  // bit j: the decryption ends with the word's first j + 1 letters
  for (int x = 0, j = (L_ - p % L_) % L_; x < n; j = 0) {
    const int end = std::min(n, x + (L_ - j));
    uint64_t seen = 0;
    for (; x < end; ++x, ++j) {
      state = ((state << 1) | 1) & other_letters_[c_[x] - 'A' + unshift[j]];
      seen |= state;
    }
    if (seen & whole) return true;
  }
  return false;
}

bool LongWordSearch::OccursUnderTrialBits(int p) const {
  const std::string_view w = word_[ow_];
  const int n = static_cast<int>(c_.size()), m = static_cast<int>(w.size());
  // The trial's entry at offset j (residue (p + j) mod L) shifts by
  // d = c[p + j] - word[j]: a position there decrypts to v where the text
  // has v + d, mod 26. The starts are the positions that decrypt to the
  // word's first letter, about one in 26; each is read on from there.
  const char *t = c_.data() + p, *lw = word_[lw_].data();
  const int v = w[0] - 'A';
  uint64_t starts = 0;
  for (int j = 0, r = p % L_; j < L_; ++j, r = r + 1 == L_ ? 0 : r + 1) {
    int letter = v + (t[j] - lw[j]);  // -25..50
    letter += letter < 0 ? 26 : letter >= 26 ? -26 : 0;
    starts |= text_at_[letter] & residue_at_[r];
  }
  starts &= (uint64_t{2} << (n - m)) - 1;  // q <= n - m < 64; all bits where n - m is 63
  for (; starts != 0; starts &= starts - 1) {
    const int q = __builtin_ctzll(starts);
    int i = 1;
    for (int j = (q + 1 - p % L_ + L_) % L_; i < m; ++i, j = j + 1 == L_ ? 0 : j + 1) {
      if (EntriesDiffer(c_[q + i], w[i], t[j], lw[j])) break;
    }
    if (i == m) return true;
  }
  return false;
}

bool LongWordSearch::ConsistentWithAny(size_t i, const std::vector<int>& other_fits,
                                       Key* key) const {
  // The other word fits at q and forces the trial's entries exactly where
  // it occurs at q in the trial's decryption.
  if (shift_and_) {
    if (!OccursUnderTrial(i)) return false;
    *key = TrialKey(c_, word_[lw_], trials_[i], L_);
    return true;
  }
  *key = TrialKey(c_, word_[lw_], trials_[i], L_);
  for (int q : other_fits) {
    if (SameOnRun(*key, q)) return true;
  }
  return false;
}

LongWordSearch::OneByOne& LongWordSearch::OneByOneScratch() {
  if (!one_by_one_) {
    one_by_one_ = std::make_unique<OneByOne>(
        c_, tables_ != nullptr ? tables_->PaddedText() : std::string_view(), word_, L_, span_);
  }
  return *one_by_one_;
}

bool LongWordSearch::Consistent(size_t i, Key* key) {
  // A partial other word may sit on any residue: every run of the trial key
  // is a candidate, fingerprinted here (those fingerprinted up front are
  // looked up in ConsistentTrials).
  if (!lanes_) return prefix_filter_ ? LongRunsMatch<true>(i, key) : LongRunsMatch<false>(i, key);
  // Few trials learn little from each other and would pay for the copies.
  if (trials_.size() < kLearningTrials) {
    LaneRuns runs(L_, span_);
    runs.Set(c_, word_[lw_], trials_[i]);
    return MatchesAny(i, key, [&](int r0) { return runs.Fingerprint(r0); });
  }
  OneByOne& o = OneByOneScratch();
  o.runs.Set(o.text.data(), o.word[lw_].data(), trials_[i]);
  const bool any = o.probed.AnyRunMatches(o.runs.ByResidue(), [&](int r0) {
    return IndexedMatch(o.runs.Fingerprint(r0), [&](int q) {
      return o.runs.Forces(r0, o.text.data(), o.word[ow_].data(), q);
    });
  });
  if (any) *key = TrialKey(c_, word_[lw_], trials_[i], L_);
  return any;
}

template <bool kPrefix>
bool LongWordSearch::LongRunsMatch(size_t i, Key* key) {
  *key = TrialKey(c_, word_[lw_], trials_[i], L_);
  const char* doubled = kPrefix ? Doubled(*key) : nullptr;
  // The prefix table only where some run is probed (and passes the
  // filter): a trial whose key a recent one had probes none.
  bool set = false;
  auto matches = [&](int r0) {
    if (kPrefix && !PrefixMayMatch(doubled, r0)) return false;
    if (!set) key_runs_.Set(*key, span_), set = true;
    return RunMatches(*key, key_runs_.Fingerprint(r0));
  };
  if (trials_.size() < kLearningTrials) {
    for (int r0 = 0; r0 < L_; ++r0) {
      if (matches(r0)) return true;
    }
    return false;
  }
  return OneByOneScratch().probed.AnyRunMatches(reinterpret_cast<const uint8_t*>(key->data()),
                                                matches);
}

bool LongWordSearch::PrefixFilterPays() {
  const size_t step = std::max<size_t>(1, trials_.size() / kPrefixSampleTrials);
  long probes = 0, passes = 0;
  for (size_t i = 0; i < trials_.size(); i += step) {
    const char* doubled = Doubled(TrialKey(c_, word_[lw_], trials_[i], L_));
    for (int r0 = 0; r0 < L_; ++r0, ++probes) {
      passes += PrefixMayMatch(doubled, r0);
    }
  }
  return 4 * passes <= probes;
}

template <typename RunFingerprint>
bool LongWordSearch::MatchesAny(size_t i, Key* key, RunFingerprint&& fingerprint) const {
  for (int r0 = 0; r0 < RunsPerTrial(); ++r0) {
    const bool match = IndexedMatch(fingerprint(r0), [&](int q) {
      if (key->empty()) *key = TrialKey(c_, word_[lw_], trials_[i], L_);
      return SameOnRun(*key, q);
    });
    if (match) return true;
  }
  return false;
}

}  // namespace long_word_internal
}  // namespace keysearch
