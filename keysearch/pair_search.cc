#include "keysearch/pair_search.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "keysearch/fingerprint_index.h"

namespace keysearch {
namespace {

// Where the two words overlap when the second starts delta residues after
// the first: runs of letters [j0, j0 + n) of word 0 and [j1, j1 + n) of word 1
// that fall on the same residues. It depends on nothing but delta.
struct Overlap {
  struct Run {
    int j0, j1, n;
  };
  Run run[2];
  int runs = 0;
  int size = 0;
};

Overlap OverlapAt(int delta, int len0, int len1, int L) {
  Overlap o;
  auto add = [&o](int j0, int j1, int n) {
    if (n <= 0) return;
    o.run[o.runs++] = {j0, j1, n};
    o.size += n;
  };
  // Word 1 covers offsets [delta, delta + len1) from word 0's start, mod L;
  // both words are shorter than L, so at most one wrap.
  if (delta < len0) add(delta, 0, std::min(len0, delta + len1) - delta);
  if (delta + len1 > L) add(0, L - delta, std::min(len0, delta + len1 - L));
  return o;
}

ShiftHash OverlapHash(const LengthContext& ctx, const Overlap& o, int a, int p) {
  ShiftHash h;
  for (int i = 0; i < o.runs; ++i) {
    const int j = a == 0 ? o.run[i].j0 : o.run[i].j1;
    h = h + ctx.Forced(a, p, j, j + o.run[i].n);
  }
  return h;
}

bool Agree(const LengthContext& ctx, const Overlap& o, int p0, int p1) {
  for (int i = 0; i < o.runs; ++i) {
    if (!ctx.SameEntries(0, p0, o.run[i].j0, 1, p1, o.run[i].j1, o.run[i].n)) return false;
  }
  return true;
}

}  // namespace

std::optional<PlacementPair> FirstNewPair(const LengthContext& ctx,
                                          std::optional<PlacementPair> after, const Key* stored) {
  const int L = ctx.L();
  const int n = static_cast<int>(ctx.c().size());
  const int len0 = static_cast<int>(ctx.word(0).size());
  const int len1 = static_cast<int>(ctx.word(1).size());
  const int last0 = n - len0, last1 = n - len1;

  // Placements that the stored key explains; a pair of two of them that
  // leaves nothing free forces the stored key and is no new candidate.
  std::vector<char> explained0, explained1;
  if (stored != nullptr) {
    const std::string text = generate(ctx.c(), *stored);
    explained0.assign(n, 0);
    explained1.assign(n, 0);
    for (int p : Occurrences(text, ctx.word(0))) explained0[p] = 1;
    for (int p : Occurrences(text, ctx.word(1))) explained1[p] = 1;
  }

  // Small overlaps agree most often, so trying them first finds an early p0
  // soon, and the bound on p0 then prunes the remaining residue classes.
  std::vector<int> deltas(L);
  std::iota(deltas.begin(), deltas.end(), 0);
  std::stable_sort(deltas.begin(), deltas.end(), [&](int x, int y) {
    return OverlapAt(x, len0, len1, L).size < OverlapAt(y, len0, len1, L).size;
  });

  const int first_p0 = after ? after->p0 : 0;
  int best_p0 = INT_MAX, best_p1 = INT_MAX;
  FingerprintIndex any_p1, unexplained_p1;
  for (int delta : deltas) {
    const Overlap o = OverlapAt(delta, len0, len1, L);
    const bool covers_all = stored != nullptr && len0 + len1 - o.size == L;
    // Pairs with p0 in residue class s0 meet exactly the p1 of class s0 + delta.
    for (int s0 = 0; s0 < L; ++s0) {
      const int p0_begin = first_p0 + ((s0 - first_p0) % L + L) % L;
      const int s1 = (s0 + delta) % L;
      if (p0_begin > std::min(best_p0, last0) || s1 > last1) continue;
      const int count1 = (last1 - s1) / L + 1;
      any_p1.Reset(count1);
      if (covers_all) unexplained_p1.Reset(count1);
      for (int p1 = s1; p1 <= last1; p1 += L) {
        const uint64_t fp = OverlapHash(ctx, o, 1, p1).Fingerprint();
        any_p1.Insert(fp, p1);
        if (covers_all && !explained1[p1]) unexplained_p1.Insert(fp, p1);
      }
      for (int p0 = p0_begin; p0 <= std::min(best_p0, last0); p0 += L) {
        const FingerprintIndex& index = covers_all && explained0[p0] ? unexplained_p1 : any_p1;
        const int min_p1 = after && p0 == after->p0 ? after->p1 + 1 : 0;
        const uint64_t fp = OverlapHash(ctx, o, 0, p0).Fingerprint();
        bool found = false;
        for (int e = index.First(fp); e != FingerprintIndex::kNone; e = index.Next(e)) {
          const int p1 = index.Value(e);
          if (p1 < min_p1) continue;
          if (p0 == best_p0 && p1 >= best_p1) break;  // chains ascend
          if (Agree(ctx, o, p0, p1)) {
            best_p0 = p0;
            best_p1 = p1;
            found = true;
            break;
          }
        }
        if (found) break;  // later p0 of this class come after it
      }
    }
  }
  if (best_p0 == INT_MAX) return std::nullopt;
  return PlacementPair{best_p0, best_p1};
}

Key PairKey(const LengthContext& ctx, PlacementPair pair, bool second, bool* has_free) {
  const int L = ctx.L();
  Key key(L, '\0');
  std::vector<char> covered(L, 0);
  const int start[2] = {pair.p0, pair.p1};
  for (int a = 0; a < 2; ++a) {
    const std::string_view w = ctx.word(a);
    for (int j = 0; j < static_cast<int>(w.size()); ++j) {
      const int r = (start[a] + j) % L;
      key[r] = static_cast<char>(ForcedEntry(ctx.c()[start[a] + j], w[j]));
      covered[r] = 1;
    }
  }
  int last_free = -1;
  for (int r = 0; r < L; ++r) {
    if (!covered[r]) last_free = r;
  }
  *has_free = last_free >= 0;
  if (second && last_free >= 0) key[last_free] = 1;
  return key;
}

}  // namespace keysearch
