#include "keysearch/long_word/long_word_state.h"

#include <cstdint>
#include <cstring>
#include <numeric>

#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace long_word_internal {
namespace {

// The first q >= from whose bit is clear in `bits`, scanning no further
// than `limit` (returned where none is clear before it).
int NextClear(const uint64_t* bits, int from, int limit) {
  for (int k = from / 64; k * 64 < limit; ++k) {
    uint64_t clear = ~bits[k];
    if (k == from / 64) clear &= ~uint64_t{0} << (from % 64);
    if (clear != 0) return std::min(limit, k * 64 + __builtin_ctzll(clear));
  }
  return limit;
}

}  // namespace

std::vector<int> WithoutRepeats(std::string_view c, int L, int span, const std::vector<int>& fits) {
  const int n = static_cast<int>(c.size()), m = std::max(n - L, 0);
  const bool direct = static_cast<long>(fits.size()) * span <= n;
  // Bit q: c[q] == c[q + L], 64 positions a step. The fits come ascending,
  // so the next clear bit from one is found again only once passed.
  thread_local std::vector<uint64_t> same;
  if (!direct) {
    same.resize((m + 63) / 64);
    for (int x = 0; x < m; x += 64) same[x / 64] = SameAhead(&c[x], L, std::min(64, m - x));
  }
  std::vector<int> kept;
  if (fits.size() <= 256) kept.reserve(fits.size());  // one allocation on short texts
  int next_break = -1;  // the first clear bit from the last q looked at
  for (size_t i = 0, back = 0; i < fits.size(); ++i) {
    const int p = fits[i];
    while (fits[back] < p - L) ++back;
    if (fits[back] == p - L) {
      const int q = p - L;
      if (!direct && next_break < q) next_break = NextClear(same.data(), q, m);
      // The fit at p covers span letters, so q + span <= m.
      const bool repeated = direct ? std::memcmp(&c[q], &c[p], span) == 0 : next_break >= q + span;
      if (repeated) continue;
    }
    kept.push_back(p);
  }
  return kept;
}

bool RepeatsOften(std::string_view c, int L) {
  const int n = static_cast<int>(c.size()) - L;
  if (n <= 0) return false;
  const int step = std::max(n / 256, 1);
  int same = 0, seen = 0;
  for (int q = 0; q < n; q += step, ++seen) same += c[q] == c[q + L];
  return 2 * same >= seen;
}

const std::vector<int>& LongWordState::Fits(int a, std::string_view differences,
                                            std::vector<int>* storage) const {
  if (classes == nullptr) return *storage = wynajdz(c, word[a], L, differences);
  // A word no longer than the key fits everywhere. Where its classes would
  // keep nearly every placement anyway (text of a long period, each class
  // on distinct residues), listing them all costs a step a placement where
  // sifting them by class and residue cost twenty, and the extra ones force
  // what a kept one does.
  const int m = static_cast<int>(word[a].size()), n = static_cast<int>(c.size());
  // The list of every placement is the case's, made once.
  if (m <= L && classes->KeptBound(a, L) >= static_cast<long>(n - m + 1) / 8 * 7) {
    if (tables != nullptr) return tables->EveryPlacement(a);
    storage->resize(n - m + 1);
    std::iota(storage->begin(), storage->end(), 0);
    return *storage;
  }
  // With classes, only the first fit of each class in each residue.
  return *storage = classes->FirstFitsPerResidue(a, L);
}

void LongWordState::Keep(Key key, int limit, std::vector<Key>* best) {
  const auto at = std::lower_bound(best->begin(), best->end(), key);
  if (at - best->begin() >= limit || (at != best->end() && *at == key)) return;
  best->insert(at, std::move(key));
  if (static_cast<int>(best->size()) > limit) best->pop_back();
}

const std::vector<int>& LongWordState::DistinctOthers(const std::vector<int>& fits,
                                                      std::vector<int>* kept) const {
  // A placement that forces what one L earlier does adds nothing to the
  // index: on text whose period divides L, most of them. Where a sample
  // shows the text seldom repeating itself L letters on, few would go, and
  // the search for them would cost more than it saves.
  if (!RepeatsOften(c, L)) return fits;
  *kept = WithoutRepeats(c, L, span, fits);
  return *kept;
}

bool LongWordState::SameOnRun(const Key& key, int q) const {
  for (int j = 0, r = q % L; j < span; ++j, r = r + 1 == L ? 0 : r + 1) {
    if (ForcedEntry(c[q + j], word[ow][j]) != key[r]) return false;
  }
  return true;
}

}  // namespace long_word_internal
}  // namespace keysearch
