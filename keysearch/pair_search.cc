#include "keysearch/pair_search.h"

#include <algorithm>
#include <climits>
#include <numeric>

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

// Whether the pair's forced entries agree on the overlap; when `work` is
// given, the letters compared are taken from it.
bool Agree(const PairSearch& search, const Overlap& o, int p0, int p1, long* work = nullptr) {
  const std::string_view c = search.c, w0 = search.word[0], w1 = search.word[1];
  long compared = 0;
  bool same = true;
  for (int i = 0; i < o.runs && same; ++i) {
    const Overlap::Run& run = o.run[i];
    const char *a = &c[p0 + run.j0], *u = &w0[run.j0], *b = &c[p1 + run.j1], *v = &w1[run.j1];
    for (int t = 0; t < run.n; ++t) {
      ++compared;
      // The entries agree when the two shifts differ by a multiple of 26.
      const int d = (a[t] - u[t]) - (b[t] - v[t]);
      if (d != 0 && d != 26 && d != -26) {
        same = false;
        break;
      }
    }
  }
  if (work != nullptr) *work -= compared + 1;
  return same;
}

// Fingerprints of the entries that word a forces on the overlap, for the
// placements p = s + k * L with k in [k_begin, k_end), into out[k - k_begin].
// Each run end is one ordered stream through the class-major prefix table.
void ClassFingerprints(const LengthContext& ctx, const Overlap& o, int a, int s, int k_begin,
                       int k_end, std::vector<uint64_t>& out) {
  ShiftHash word_part;
  const ShiftHash* hi[2];
  const ShiftHash* lo[2];
  const int p = s + k_begin * ctx.L();
  for (int i = 0; i < o.runs; ++i) {
    const int j = a == 0 ? o.run[i].j0 : o.run[i].j1;
    word_part = word_part + ctx.WordPart(a, s, j, j + o.run[i].n);
    hi[i] = ctx.CipherPrefixStride(p + j + o.run[i].n);
    lo[i] = ctx.CipherPrefixStride(p + j);
  }
  const int count = k_end - k_begin;
  out.resize(count);
  if (o.runs == 0) {
    std::fill(out.begin(), out.end(), word_part.Fingerprint());
  } else if (o.runs == 1) {
    for (int k = 0; k < count; ++k) out[k] = (word_part + (hi[0][k] - lo[0][k])).Fingerprint();
  } else {
    for (int k = 0; k < count; ++k) {
      out[k] = (word_part + (hi[0][k] - lo[0][k]) + (hi[1][k] - lo[1][k])).Fingerprint();
    }
  }
}

// The fingerprint of the entries that word a placed at p forces on overlap o.
uint64_t OverlapFingerprint(const LengthContext& ctx, const Overlap& o, int a, int p) {
  ShiftHash h;
  for (int i = 0; i < o.runs; ++i) {
    const int j = a == 0 ? o.run[i].j0 : o.run[i].j1;
    h = h + ctx.Forced(a, p, j, j + o.run[i].n);
  }
  return h.Fingerprint();
}

// A set of fingerprints that may wrongly answer yes but never wrongly no:
// one bit per fingerprint, taken from bits `shift` upwards.
class FingerprintFilter {
 public:
  void Reset(int expected, int shift) {
    size_t bits = 512;
    while (bits < 64 * static_cast<size_t>(expected) && bits < (1u << 16)) bits *= 2;
    mask_ = bits - 1;
    shift_ = shift;
    words_.assign(bits / 64, 0);
  }
  void Add(uint64_t fp) {
    const uint64_t b = (fp >> shift_) & mask_;
    words_[b >> 6] |= uint64_t{1} << (b & 63);
  }
  bool MayContain(uint64_t fp) const {
    const uint64_t b = (fp >> shift_) & mask_;
    return (words_[b >> 6] >> (b & 63)) & 1;
  }

 private:
  std::vector<uint64_t> words_;
  uint64_t mask_ = 0;
  int shift_ = 0;
};

// A small multimap from fingerprints to the placements of one residue class,
// each chain ascending. Reset is O(1): slots carry the generation that filled
// them, so the L*L tables of a length never clear memory.
class ClassIndex {
 public:
  void Reset(int expected) {
    size_t capacity = 16;
    while (capacity < 2 * static_cast<size_t>(expected)) capacity *= 2;
    if (capacity > slots_.size()) slots_.assign(capacity, Slot());
    mask_ = capacity - 1;
    ++generation_;
    values_.clear();
    next_.clear();
  }
  void Insert(uint64_t fp, int value) {
    Slot& slot = Find(fp);
    const int entry = static_cast<int>(values_.size());
    values_.push_back(value);
    next_.push_back(-1);
    if (slot.generation != generation_) {
      slot = Slot{fp, entry, entry, generation_};
    } else {
      next_[slot.tail] = entry;
      slot.tail = entry;
    }
  }
  int First(uint64_t fp) {
    const Slot& slot = Find(fp);
    return slot.generation == generation_ ? slot.head : -1;
  }
  int Next(int entry) const { return next_[entry]; }
  int Value(int entry) const { return values_[entry]; }

 private:
  struct Slot {
    uint64_t fp = 0;
    int head = -1, tail = -1;
    unsigned generation = 0;
  };
  Slot& Find(uint64_t fp) {
    size_t i = fp & mask_;
    while (slots_[i].generation == generation_ && slots_[i].fp != fp) i = (i + 1) & mask_;
    return slots_[i];
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  unsigned generation_ = 0;
  std::vector<int> values_, next_;
};

}  // namespace

std::optional<PlacementPair> FirstNewPair(const PairSearch& search,
                                          std::optional<PlacementPair> after, const Key* stored) {
  const int L = search.L;
  const int n = static_cast<int>(search.c.size());
  const int len0 = static_cast<int>(search.word[0].size());
  const int len1 = static_cast<int>(search.word[1].size());
  const int last0 = n - len0, last1 = n - len1;

  // Placements that the stored key explains; a pair of two of them that
  // leaves nothing free forces the stored key and is no new candidate.
  std::vector<char> explained0, explained1;
  if (stored != nullptr) {
    const std::string text = generate(search.c, *stored);
    explained0.assign(n, 0);
    explained1.assign(n, 0);
    for (int p : Occurrences(text, search.word[0])) explained0[p] = 1;
    for (int p : Occurrences(text, search.word[1])) explained1[p] = 1;
  }
  std::vector<Overlap> overlap(L);
  for (int delta = 0; delta < L; ++delta) overlap[delta] = OverlapAt(delta, len0, len1, L);
  auto covers_all = [&](const Overlap& o) {
    return stored != nullptr && len0 + len1 - o.size == L;
  };
  const int first_p0 = after ? after->p0 : 0;

  // Pair by pair in order while that is cheap: small cases end here, and so
  // do the many cases whose first new pair comes early. The budget counts
  // letters compared and is set well below what the join below costs.
  long budget = search.direct_budget >= 0 ? search.direct_budget
                                          : 65536 + static_cast<long>(L) * (n / 2 + 16 * L);
  for (int p0 = first_p0; p0 <= last0 && budget > 0; ++p0) {
    for (int p1 = after && p0 == after->p0 ? after->p1 + 1 : 0; p1 <= last1; ++p1) {
      if (budget <= 0) break;
      const Overlap& o = overlap[((p1 - p0) % L + L) % L];
      if (!Agree(search, o, p0, p1, &budget)) continue;
      if (covers_all(o) && explained0[p0] && explained1[p1]) continue;
      return PlacementPair{p0, p1};
    }
    if (budget > 0 && p0 == last0) return std::nullopt;  // every pair tried
  }

  // Otherwise join the placements by the fingerprints of their forced
  // entries, one residue class pair at a time.
  const LengthContext ctx(search.c, search.word[0], search.word[1], L);

  // Every agreeing pair of a delta that leaves an entry free is new, and
  // small overlaps agree most often: trying those deltas first finds an early
  // p0 soon, and the bound on p0 then prunes the remaining residue classes.
  std::vector<int> deltas(L);
  std::iota(deltas.begin(), deltas.end(), 0);
  std::stable_sort(deltas.begin(), deltas.end(), [&](int x, int y) {
    const Overlap &ox = overlap[x], &oy = overlap[y];
    if (covers_all(ox) != covers_all(oy)) return !covers_all(ox);
    return ox.size < oy.size;
  });

  int best_p0 = INT_MAX, best_p1 = INT_MAX;
  // The window of a delta: up to 12 letters of its longest overlap run.
  std::vector<Overlap> window(L);
  for (int delta = 0; delta < L; ++delta) {
    const Overlap& o = overlap[delta];
    if (o.runs == 0) continue;
    const Overlap::Run& longest = o.runs == 2 && o.run[1].n > o.run[0].n ? o.run[1] : o.run[0];
    window[delta].runs = 1;
    window[delta].run[0] = {longest.j0, longest.j1, std::min(longest.n, 12)};
    window[delta].size = window[delta].run[0].n;
  }
  std::vector<uint64_t> fp0, fp1;
  std::vector<int> candidates;
  FingerprintFilter in0, in1;
  ClassIndex any_p1, unexplained_p1;
  for (int delta : deltas) {
    const Overlap& o = overlap[delta];
    const bool full = covers_all(o);
    // Pairs with p0 in residue class s0 meet exactly the p1 of class s0 + delta.
    for (int s0 = 0; s0 < L; ++s0) {
      const int p0_begin = first_p0 + ((s0 - first_p0) % L + L) % L;
      const int s1 = (s0 + delta) % L;
      if (p0_begin > std::min(best_p0, last0) || s1 > last1) continue;
      const int count1 = (last1 - s1) / L + 1;
      const int k0_begin = p0_begin / L;
      // Nearly every placement pair of a long overlap disagrees early. A few
      // letters of the overlap, filtered both ways, leave only the pairs
      // worth a fingerprint of the whole overlap and a table.
      const Overlap& w = window[delta];
      ClassFingerprints(ctx, w, 1, s1, 0, count1, fp1);
      ClassFingerprints(ctx, w, 0, s0, k0_begin, (std::min(best_p0, last0) - s0) / L + 1, fp0);
      in1.Reset(count1, 40);
      for (uint64_t fp : fp1) in1.Add(fp);
      candidates.clear();
      for (int k = 0; k < static_cast<int>(fp0.size()); ++k) {
        if (in1.MayContain(fp0[k])) candidates.push_back(k);
      }
      if (candidates.empty()) continue;
      in0.Reset(static_cast<int>(candidates.size()), 16);
      for (int k : candidates) in0.Add(fp0[k]);
      for (int k : candidates) fp0[k] = OverlapFingerprint(ctx, o, 0, s0 + (k0_begin + k) * L);
      any_p1.Reset(count1);
      if (full) unexplained_p1.Reset(count1);
      for (int k = 0, p1 = s1; k < count1; ++k, p1 += L) {
        if (!in0.MayContain(fp1[k])) continue;
        const uint64_t fp = OverlapFingerprint(ctx, o, 1, p1);
        any_p1.Insert(fp, p1);
        if (full && !explained1[p1]) unexplained_p1.Insert(fp, p1);
      }
      for (int k : candidates) {
        const int p0 = s0 + (k0_begin + k) * L;
        if (p0 > std::min(best_p0, last0)) break;
        ClassIndex& index = full && explained0[p0] ? unexplained_p1 : any_p1;
        const int min_p1 = after && p0 == after->p0 ? after->p1 + 1 : 0;
        bool found = false;
        for (int e = index.First(fp0[k]); e >= 0; e = index.Next(e)) {
          const int p1 = index.Value(e);
          if (p1 < min_p1) continue;
          if (p0 == best_p0 && p1 >= best_p1) break;  // chains ascend
          if (Agree(search, o, p0, p1)) {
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

Key PairKey(const PairSearch& search, PlacementPair pair, bool second, bool* has_free) {
  const int L = search.L;
  Key key(L, '\0');
  std::vector<char> covered(L, 0);
  const int start[2] = {pair.p0, pair.p1};
  for (int a = 0; a < 2; ++a) {
    const std::string_view w = search.word[a];
    for (int j = 0; j < static_cast<int>(w.size()); ++j) {
      const int r = (start[a] + j) % L;
      key[r] = static_cast<char>(ForcedEntry(search.c[start[a] + j], w[j]));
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
