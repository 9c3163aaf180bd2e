#include "keysearch/long_word_search.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "keysearch/fingerprint_index.h"

namespace keysearch {
namespace {

// Placements of the long word that cover all its trial keys. A placement p
// repeats the key of p - L exactly when the ciphertext repeats itself over
// those L letters; that test is exact, and drops the bulk of the copies that
// repetitive ciphertexts produce. `fits` ascends, so p - L is found by a
// second cursor. Few fits compare their letters directly (at most N letters
// in all); many share one O(N) table of repeat runs, kept per thread so
// that no length pays for an allocation.
std::vector<int> WithoutRepeats(std::string_view c, int L, const std::vector<int>& fits) {
  const int n = static_cast<int>(c.size());
  const bool direct = static_cast<long>(fits.size()) * L <= n;
  thread_local std::vector<int> repeat_run;  // how many t >= q in a row have c[t] == c[t + L]
  if (!direct) {
    if (repeat_run.size() < static_cast<size_t>(n) + 1) repeat_run.resize(n + 1);
    for (int q = std::max(n - L, 0); q <= n; ++q) repeat_run[q] = 0;
    for (int q = n - L - 1; q >= 0; --q) {
      repeat_run[q] = c[q] == c[q + L] ? repeat_run[q + 1] + 1 : 0;
    }
  }
  std::vector<int> kept;
  for (size_t i = 0, back = 0; i < fits.size(); ++i) {
    const int p = fits[i];
    while (fits[back] < p - L) ++back;
    if (fits[back] == p - L) {
      const bool same = direct ? std::memcmp(&c[p - L], &c[p], L) == 0 : repeat_run[p - L] >= L;
      if (same) continue;
    }
    kept.push_back(p);
  }
  return kept;
}
}  // namespace

std::vector<Key> SmallestConsistentKeys(std::string_view c, std::string_view word0,
                                        std::string_view word1, int L, int limit,
                                        const PlacementClasses* classes) {
  assert(L >= 1 && L <= static_cast<int>(c.size()) && L <= kMaxKeyLength);
  assert(std::max(word0.size(), word1.size()) >= static_cast<size_t>(L));
  // The longer word fits in fewer places; it supplies the trial keys.
  const int lw = word0.size() >= word1.size() ? 0 : 1;
  const int ow = 1 - lw;
  const std::string differences = StepDifferences(c, L);
  std::vector<int> long_fits = wynajdz(c, lw == 0 ? word0 : word1, L, differences);
  if (long_fits.empty()) return {};
  std::vector<int> other_fits = wynajdz(c, ow == 0 ? word0 : word1, L, differences);
  if (other_fits.empty()) return {};
  if (classes != nullptr) {
    long_fits = classes->FirstPerResidue(lw, L, long_fits);
    other_fits = classes->FirstPerResidue(ow, L, other_fits);
  }
  // Most lengths end above, on ciphertext alone; only now are the prefix
  // fingerprints worth their O(N) build.
  const LengthContext ctx(c, word0, word1, L);

  // Index the other word's placements by the entries they force. A word of
  // at least L letters forces a whole key, which fixes no residue; a shorter
  // one forces a run of residues starting at its placement's residue.
  const int span = std::min(static_cast<int>(ctx.word(ow).size()), L);
  const bool whole = span == L;
  const std::vector<int> trials = WithoutRepeats(c, L, long_fits);
  // With whole keys on both sides every trial's fingerprint is known before
  // the index is built: a filter of them keeps out of the index the other
  // placements that cannot match (on random text nearly all), so the index
  // stays small enough for the cache instead of taking one miss per insert.
  std::vector<uint64_t> trial_fp;
  FingerprintFilter maybe_trial;
  if (whole) {
    trial_fp.reserve(trials.size());
    maybe_trial.Reset(static_cast<int>(trials.size()) / 4, 40, size_t{1} << 22);
    for (int p : trials) {
      trial_fp.push_back(ctx.Forced(lw, p, 0, L).Fingerprint());
      maybe_trial.Add(trial_fp.back());
    }
  }
  std::vector<uint64_t> other_fp;
  std::vector<int> other_at;
  other_fp.reserve(other_fits.size());
  other_at.reserve(other_fits.size());
  for (int q : other_fits) {
    const uint64_t fp = ctx.Forced(ow, q, 0, span).Fingerprint(whole ? 0 : q % L + 1);
    if (whole && !maybe_trial.MayContain(fp)) continue;
    other_fp.push_back(fp);
    other_at.push_back(q);
  }
  FingerprintIndex other;
  FingerprintFilter maybe_other;
  other.Reset(static_cast<int>(other_fp.size()));
  maybe_other.Reset(static_cast<int>(other_fp.size()) / 4, 40, size_t{1} << 22);
  for (size_t i = 0; i < other_fp.size(); ++i) {
    other.Insert(other_fp[i], other_at[i]);
    maybe_other.Add(other_fp[i]);
  }

  std::vector<Key> best;  // ascending, at most `limit`
  for (size_t i = 0; i < trials.size(); ++i) {
    const int p = trials[i];
    Key key;
    bool consistent = false;
    for (int r0 = 0; r0 < (whole ? 1 : L) && !consistent; ++r0) {
      const uint64_t fp =
          whole ? trial_fp[i] : ctx.ForcedOnResidues(lw, p, r0, span).Fingerprint(r0 + 1);
      if (!maybe_other.MayContain(fp)) continue;
      for (int e = other.First(fp); e != FingerprintIndex::kNone && !consistent;
           e = other.Next(e)) {
        if (key.empty()) key = TrialKey(c, ctx.word(lw), p, L);
        const int q = other.Value(e);
        consistent = true;
        for (int j = 0; j < span && consistent; ++j) {
          consistent = ForcedEntry(c[q + j], ctx.word(ow)[j]) == key[(q + j) % L];
        }
      }
    }
    if (!consistent) continue;
    const auto at = std::lower_bound(best.begin(), best.end(), key);
    if (at - best.begin() >= limit || (at != best.end() && *at == key)) continue;
    best.insert(at, std::move(key));
    if (static_cast<int>(best.size()) > limit) best.pop_back();
  }
  return best;
}

}  // namespace keysearch
