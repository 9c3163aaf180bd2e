#include "keysearch/long_word_search.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>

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
// The ciphertext part of whole-key fingerprints, slid along the text: the
// fingerprint of the key that a word of at least L letters forces at p is
// Slide(p) plus a word part that depends on p mod L only. Each step adds one
// term, so placements in ascending order cost O(1) each and no O(N) table is
// built.
class CipherSlide {
 public:
  CipherSlide(std::string_view c, int L) : c_(c), L_(L) {
    for (int t = 0; t < L; ++t) sum_ = sum_ + Term(t, (c[t] - 'A' + 1) % 26);
  }
  // Requires p at least the previous call's p, and p + L <= |c|.
  const ShiftHash& At(int p) {
    for (; p_ < p; ++p_) {
      // Position p_ leaves the window and p_ + L, of the same residue, enters.
      sum_ = sum_ + Term(r_, (c_[p_ + L_] - c_[p_] + 26) % 26);
      if (++r_ == L_) r_ = 0;
    }
    return sum_;
  }

 private:
  std::string_view c_;
  int L_;
  int p_ = 0, r_ = 0;
  ShiftHash sum_;
};

// The word part of the whole-key fingerprints of w (at least L letters), by
// the placement's residue: its first L letters on residues s, s + 1, ...
std::vector<ShiftHash> WholeWordParts(std::string_view w, int L) {
  std::vector<ShiftHash> part(L);
  for (int s = 0; s < L; ++s) {
    for (int j = 0, r = s; j < L; ++j, r = r + 1 == L ? 0 : r + 1) {
      part[s] = part[s] + Term(r, (26 - (w[j] - 'A')) % 26);
    }
  }
  return part;
}

// Fingerprints of the whole keys that w forces at the ascending placements
// `at`.
std::vector<uint64_t> WholeKeyFingerprints(std::string_view c, std::string_view w, int L,
                                           const std::vector<int>& at) {
  CipherSlide slide(c, L);
  const std::vector<ShiftHash> part = WholeWordParts(w, L);
  std::vector<uint64_t> fp;
  fp.reserve(at.size());
  for (int p : at) fp.push_back((slide.At(p) + part[p % L]).Fingerprint());
  return fp;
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
  const std::string_view word[2] = {word0, word1};
  const std::string differences = StepDifferences(c, L);
  std::vector<int> long_fits = wynajdz(c, word[lw], L, differences);
  if (long_fits.empty()) return {};
  std::vector<int> other_fits = wynajdz(c, word[ow], L, differences);
  if (other_fits.empty()) return {};
  if (classes != nullptr) {
    long_fits = classes->FirstPerResidue(lw, L, long_fits);
    other_fits = classes->FirstPerResidue(ow, L, other_fits);
  }
  // A word of at least L letters forces a whole key, which fixes no
  // residue; a shorter one forces a run of residues starting at its
  // placement's residue, so its fingerprints carry that residue.
  const int span = std::min(static_cast<int>(word[ow].size()), L);
  const bool whole = span == L;
  const std::vector<int> trials = WithoutRepeats(c, L, long_fits);
  // Whole keys on both sides: every trial's fingerprint is known before the
  // index is built, and a filter of them keeps out of the index the other
  // placements that cannot match (on random text nearly all), so the index
  // stays small enough for the cache instead of taking one miss per insert.
  std::optional<LengthContext> ctx;
  std::vector<uint64_t> trial_fp, other_fp;
  FingerprintFilter maybe_trial;
  std::vector<int> other_at;
  if (whole) {
    trial_fp = WholeKeyFingerprints(c, word[lw], L, trials);
    maybe_trial.Reset(static_cast<int>(trials.size()) / 4, 40, size_t{1} << 22);
    for (uint64_t fp : trial_fp) maybe_trial.Add(fp);
    const std::vector<uint64_t> all = WholeKeyFingerprints(c, word[ow], L, other_fits);
    for (size_t i = 0; i < all.size(); ++i) {
      if (!maybe_trial.MayContain(all[i])) continue;
      other_fp.push_back(all[i]);
      other_at.push_back(other_fits[i]);
    }
  } else {
    // Partial keys need run fingerprints at any residue: prefix tables.
    ctx.emplace(c, word0, word1, L);
    for (int q : other_fits) other_fp.push_back(ctx->Forced(ow, q, 0, span).Fingerprint(q % L + 1));
    other_at = other_fits;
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
          whole ? trial_fp[i] : ctx->ForcedOnResidues(lw, p, r0, span).Fingerprint(r0 + 1);
      if (!maybe_other.MayContain(fp)) continue;
      for (int e = other.First(fp); e != FingerprintIndex::kNone && !consistent;
           e = other.Next(e)) {
        if (key.empty()) key = TrialKey(c, word[lw], p, L);
        const int q = other.Value(e);
        consistent = true;
        for (int j = 0; j < span && consistent; ++j) {
          consistent = ForcedEntry(c[q + j], word[ow][j]) == key[(q + j) % L];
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
