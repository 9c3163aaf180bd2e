// The deltas of a long-word length that no walk served: one run of each
// trial key a delta, matched against the other word's placements.
#include <algorithm>
#include <cassert>
#include <optional>
#include <vector>

#include "keysearch/cipher/length_context.h"
#include "keysearch/cipher/overlap.h"
#include "keysearch/long_word/long_word_tables.h"

namespace keysearch {
namespace long_word_internal {

// The run of a delta starts at the same letter of the long word for every
// trial: the other word's placement is p + delta (word 0 the long one) or
// p - delta, modulo L. Its fingerprint is of the index's kind, from prefix
// sums of the text where many trials are probed, else of each trial's key
// (L terms a trial, where the text's take N); a match is confirmed on the
// delta's overlap, as the walks' are.
struct TablesRoad::DeltaRuns {
  DeltaRuns(const LongWordState& search, const std::vector<int>& deltas, size_t trials)
      : s(search), letter(deltas.size()), overlap(deltas.size()) {
    if (trials * s.L > s.c.size()) context.emplace(s.c, s.word[0], s.word[1], s.L);
    const int len0 = std::min(static_cast<int>(s.word[0].size()), s.L);
    const int len1 = std::min(static_cast<int>(s.word[1].size()), s.L);
    for (size_t k = 0; k < deltas.size(); ++k) {
      letter[k] = s.lw == 0 ? deltas[k] : (s.L - deltas[k]) % s.L;
      overlap[k] = OverlapAt(deltas[k], len0, len1, s.L);
    }
  }
  size_t size() const { return letter.size(); }
  // Makes the trial at p the one the other calls ask of.
  void Set(int trial) {
    p = trial;
    p_mod = p % s.L;
    p_row = p / s.L;
    if (!context) key_runs.Set(TrialKey(s.c, s.word[s.lw], p, s.L), s.span);
  }
  // The residue where delta k's run of a trial at a residue p_mod starts:
  // the other word's placement has it.
  int Residue(int at_mod, size_t k) const {
    const int r = at_mod + letter[k];
    return r < s.L ? r : r - s.L;
  }
  // The fingerprint of delta k's run of the trial Set last.
  uint64_t Fingerprint(size_t k) const {
    if (!context) return key_runs.Fingerprint(Residue(p_mod, k));
    return context->ForcedFromLetter(s.lw, p_mod, p_row, letter[k], s.span)
        .Fingerprint(RunSalt(Residue(p_mod, k), s.span, s.L));
  }
  // Whether the other word at q forces delta k's run of the trial at t;
  // the residue test keeps a colliding fingerprint from comparing letters
  // of another delta.
  bool Agree(int t, size_t k, int q) const {
    if (q % s.L != Residue(t % s.L, k)) return false;
    return AgreeUncounted(s.c, s.word[0], s.word[1], overlap[k], s.lw == 0 ? t : q,
                          s.lw == 0 ? q : t, 0);
  }

  const LongWordState& s;
  std::optional<LengthContext> context;
  KeyRuns key_runs;
  std::vector<int> letter;  // delta k's run starts at the long word's letter[k]
  std::vector<Overlap> overlap;
  int p = 0, p_mod = 0, p_row = 0;
};

void TablesRoad::ProbeUnserved(const std::vector<int>& other_fits, const TrialKeyGroups& groups,
                               const std::vector<int>& deltas, std::vector<char>* agreeing) {
  assert(!s_.lanes && !s_.whole);
  // Trials with one key agree together: each key is probed once, by its
  // first trial, unless the walks found it for any of them.
  std::vector<char> group_mark(groups.first.size(), 0);
  for (size_t i = 0; i < s_.trials.size(); ++i)
    group_mark[groups.group[i]] |= (*agreeing)[s_.trials[i]];
  std::vector<int> open;  // the first trials of the groups no walk marked
  open.reserve(std::count(group_mark.begin(), group_mark.end(), 0));
  for (size_t g = 0; g < groups.first.size(); ++g) {
    if (!group_mark[g]) open.push_back(s_.trials[groups.first[g]]);
  }
  DeltaRuns runs(s_, deltas, open.size());
  std::vector<int> kept;
  const std::vector<int>& others = s_.DistinctOthers(other_fits, &kept);
  std::vector<char> found(open.size(), 0);
  // The smaller side is indexed, the larger streamed past it: the index
  // is the part that misses the cache.
  const bool index_runs = s_.probes == ProbeIndex::kSmaller
                              ? open.size() * runs.size() <= others.size()
                              : s_.probes == ProbeIndex::kTrialRuns;
  if (index_runs) {
    ProbeByOthers(runs, others, open, &found);
  } else {
    index_.Build(others, /*trial_fp=*/{}, /*one_by_one=*/false);
    ProbeByTrials(runs, open, &found);
  }
  // A key is kept once, by whichever of its trials is marked: its first.
  for (size_t i = 0; i < open.size(); ++i) (*agreeing)[open[i]] = found[i];
  for (size_t g = 0; g < groups.first.size(); ++g) {
    if (group_mark[g]) (*agreeing)[s_.trials[groups.first[g]]] = 1;
  }
}

void TablesRoad::ProbeByOthers(DeltaRuns& runs, const std::vector<int>& others,
                               const std::vector<int>& open, std::vector<char>* found) const {
  const size_t n = open.size() * runs.size();
  FingerprintIndex index;
  FingerprintFilter maybe;
  index.Reset(static_cast<int>(n));
  maybe.Reset(static_cast<int>(n) / 4, 40, size_t{1} << 22);
  for (size_t i = 0; i < open.size(); ++i) {
    runs.Set(open[i]);
    for (size_t k = 0; k < runs.size(); ++k) {
      const uint64_t fp = runs.Fingerprint(k);
      index.Insert(fp, static_cast<int>(i * runs.size() + k));
      maybe.Add(fp);
    }
  }
  const std::vector<uint64_t> fp = RunFingerprints(s_.c, s_.word[s_.ow], s_.L, s_.span, others);
  size_t left = open.size();
  for (size_t x = 0; x < others.size() && left > 0; ++x) {
    if (!maybe.MayContain(fp[x])) continue;
    for (int e = index.First(fp[x]); e != FingerprintIndex::kNone; e = index.Next(e)) {
      const size_t i = index.Value(e) / runs.size(), k = index.Value(e) % runs.size();
      if ((*found)[i] || !runs.Agree(open[i], k, others[x])) continue;
      (*found)[i] = 1;
      --left;
    }
  }
}

void TablesRoad::ProbeByTrials(DeltaRuns& runs, const std::vector<int>& open,
                               std::vector<char>* found) const {
  for (size_t i = 0; i < open.size(); ++i) {
    runs.Set(open[i]);
    for (size_t k = 0; k < runs.size() && !(*found)[i]; ++k) {
      (*found)[i] = index_.IndexedMatch(runs.Fingerprint(k),
                                        [&](int q) { return runs.Agree(open[i], k, q); });
    }
  }
}

}  // namespace long_word_internal
}  // namespace keysearch
