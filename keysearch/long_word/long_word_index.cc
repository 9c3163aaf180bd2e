#include "keysearch/long_word/long_word_index.h"

#include <algorithm>
#include <optional>

#include "keysearch/long_word/trial_key_groups.h"

namespace keysearch {
namespace long_word_internal {

std::vector<Key> IndexRoad::Serve(const std::vector<int>& other_fits, int limit) {
  FirstTrialOfEachKey();
  if (const CaseTables::LaneFoldIndex* folds = CaseFolds(other_fits)) {
    index_.UseCaseFolds(folds);
    MarkPhase(s_.trace, Phase::kLongCaseFolds);
  } else {
    // When the trials' runs are no more than the other word's placements,
    // their fingerprints come first (TrialFingerprints).
    if (s_.whole ||
        static_cast<long>(s_.trials.size()) * s_.L <= static_cast<long>(other_fits.size())) {
      TrialFingerprints();
    }
    std::vector<int> kept;
    index_.Build(s_.DistinctOthers(other_fits, &kept), trial_fp_, /*one_by_one=*/true);
  }
  MarkPhase(s_.trace, Phase::kLongIndex);
  return s_.KeepConsistent(limit, [&](size_t i, Key* key) {
    if (trial_fp_.empty()) return Consistent(i, key);
    // Fingerprinted up front: a lookup a run, here in the loop.
    return MatchesAny(i, key, [&](int r0) { return trial_fp_[i * s_.RunsPerTrial() + r0]; });
  });
}

const CaseTables::LaneFoldIndex* IndexRoad::CaseFolds(const std::vector<int>& other_fits) const {
  // Indexing every placement of the other word costs some tens of
  // instructions a placement, a length; looking a run up in the case's
  // index costs a few, plus a residue test for each placement of its chain
  // where it hits. Where the trials' runs times the chain a hit meets stay
  // within kFoldIndexRuns placements' worth, the case's index serves
  // (random text: chains of one; text of a long period: one a period).
  if (!s_.lanes || s_.tables == nullptr) return nullptr;
  const double runs = static_cast<double>(s_.trials.size()) * s_.L;
  const double room = kFoldIndexRuns * static_cast<double>(other_fits.size());
  if (runs > room) return nullptr;  // even where every chain is one long
  const CaseTables::LaneFoldIndex* folds = s_.tables->LaneFoldsIndexed(s_.ow, s_.span, runs, room);
  return folds != nullptr && runs * folds->hit_chain <= room ? folds : nullptr;
}

void IndexRoad::FirstTrialOfEachKey() {
  // Trials of one key are consistent together or not at all, and a key is
  // kept once: on text of long runs of one letter some thousand keys stand
  // for tens of thousands of trials, so the index probes each key's runs
  // once, not each trial's (1.7 against 34 thousand trials of 94 runs at
  // L = 94). Grouping costs a key's letters a trial, about what a trial's
  // one fingerprint costs where both words cover the key, so not there;
  // where few trials repeat a key it gives up after a sample.
  if (s_.whole || s_.trials.size() <= kLearningTrials) return;
  const TrialKeyGroups groups =
      GroupTrialsByKey(s_.c, s_.word[s_.lw], s_.L, s_.trials, /*give_up=*/true);
  if (groups.first.size() == s_.trials.size()) return;
  std::vector<int> firsts;
  firsts.reserve(groups.first.size());
  for (int i : groups.first) firsts.push_back(s_.trials[i]);
  s_.trials = std::move(firsts);
  MarkPhase(s_.trace, Phase::kLongKeyGroups);
}

void IndexRoad::TrialFingerprints() {
  // When the trials' runs are no more than the other word's placements,
  // their fingerprints come first, and a filter of them keeps out of the
  // index the other placements that cannot match (on random text nearly
  // all), so the index stays small enough for the cache instead of taking
  // one miss per insert.
  if (s_.whole) {
    trial_fp_ = RunFingerprints(s_.c, s_.word[s_.lw], s_.L, s_.L, s_.trials);
    return;
  }
  trial_fp_.reserve(s_.trials.size() * s_.L);
  std::optional<LaneRuns> lane_runs;
  if (s_.lanes) lane_runs.emplace(s_.L, s_.span);
  for (int p : s_.trials) {
    if (s_.lanes) {
      lane_runs->Set(s_.c, s_.word[s_.lw], p);
      for (int r0 = 0; r0 < s_.L; ++r0) trial_fp_.push_back(lane_runs->Fingerprint(r0));
    } else {
      key_runs_.Set(TrialKey(s_.c, s_.word[s_.lw], p, s_.L), s_.span);
      for (int r0 = 0; r0 < s_.L; ++r0) trial_fp_.push_back(key_runs_.Fingerprint(r0));
    }
  }
}

IndexRoad::OneByOne& IndexRoad::OneByOneScratch() {
  if (!one_by_one_) {
    one_by_one_ = std::make_unique<OneByOne>(
        s_.c, s_.tables != nullptr ? s_.tables->PaddedText() : std::string_view(), s_.word, s_.L,
        s_.span);
  }
  return *one_by_one_;
}

bool IndexRoad::Consistent(size_t i, Key* key) {
  // A partial other word may sit on any residue: every run of the trial key
  // is a candidate, fingerprinted here (those fingerprinted up front are
  // looked up in Serve).
  if (!s_.lanes)
    return index_.prefix_filter() ? LongRunsMatch<true>(i, key) : LongRunsMatch<false>(i, key);
  // Few trials learn little from each other and would pay for the copies.
  if (s_.trials.size() < kLearningTrials) {
    LaneRuns runs(s_.L, s_.span);
    runs.Set(s_.c, s_.word[s_.lw], s_.trials[i]);
    return MatchesAny(i, key, [&](int r0) { return runs.Fingerprint(r0); });
  }
  OneByOne& o = OneByOneScratch();
  o.runs.Set(o.text.data(), o.word[s_.lw].data(), s_.trials[i]);
  // Up to L probes a trial, and some thousand trials a length: what they
  // read held in locals, and the index's kind chosen once.
  const LaneRuns& runs = o.runs;
  const char *text = o.text.data(), *other = o.word[s_.ow].data();
  // One probe loop for either kind, each instantiated on its own.
  auto probe = [&](auto&& match) {
    return o.probed.AnyRunMatches(runs.ByResidue(), [&](int r0) {
      return match(runs.Fingerprint(r0), r0,
                   [&](int q) { return runs.Forces(r0, text, other, q); });
    });
  };
  auto on_residue = [&](uint64_t fp, int r0, auto&& confirm) {
    return index_.IndexedMatchAt(fp, r0, confirm);
  };
  auto anywhere = [&](uint64_t fp, int, auto&& confirm) {
    return index_.IndexedMatch(fp, confirm);
  };
  const bool any = index_.case_folds() ? probe(on_residue) : probe(anywhere);
  if (any) *key = s_.TrialKeyOf(i);
  return any;
}

template <bool kPrefix>
bool IndexRoad::LongRunsMatch(size_t i, Key* key) {
  *key = s_.TrialKeyOf(i);
  const char* doubled = kPrefix ? DoubledKey(*key, doubled_) : nullptr;
  // The prefix table only where some run is probed (and passes the
  // filter): a trial whose key a recent one had probes none.
  bool set = false;
  auto matches = [&](int r0) {
    if (kPrefix && !index_.PrefixMayMatch(doubled, r0)) return false;
    if (!set) key_runs_.Set(*key, s_.span), set = true;
    return index_.RunMatches(*key, key_runs_.Fingerprint(r0));
  };
  if (s_.trials.size() < kLearningTrials) {
    for (int r0 = 0; r0 < s_.L; ++r0) {
      if (matches(r0)) return true;
    }
    return false;
  }
  return OneByOneScratch().probed.AnyRunMatches(reinterpret_cast<const uint8_t*>(key->data()),
                                                matches);
}

template <typename RunFingerprint>
bool IndexRoad::MatchesAny(size_t i, Key* key, RunFingerprint&& fingerprint) const {
  for (int r0 = 0; r0 < s_.RunsPerTrial(); ++r0) {
    const bool match = index_.IndexedMatchAt(fingerprint(r0), r0, [&](int q) {
      if (key->empty()) *key = s_.TrialKeyOf(i);
      return s_.SameOnRun(*key, q);
    });
    if (match) return true;
  }
  return false;
}

}  // namespace long_word_internal
}  // namespace keysearch
