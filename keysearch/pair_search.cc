#include "keysearch/pair_search.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <numeric>

#include "keysearch/fingerprint_index.h"
#include "keysearch/overlap.h"

namespace keysearch {
namespace {

bool Agree(const PairSearch& search, const Overlap& o, int p0, int p1, long* work = nullptr) {
  return keysearch::Agree(search.c, search.word[0], search.word[1], o, p0, p1, work);
}

// The fingerprints of the entries that word a forces on overlap o, for the
// placements p = s + k * L of one residue class, k counted from k_begin.
// Each run end is one ordered stream through the class-major prefix table,
// so no placement costs a division.
class ClassSweep {
 public:
  ClassSweep(const LengthContext& ctx, const Overlap& o, int a, int s, int k_begin)
      : runs_(o.runs) {
    const int p = s + k_begin * ctx.L();
    for (int i = 0; i < o.runs; ++i) {
      const int j = a == 0 ? o.run[i].j0 : o.run[i].j1;
      word_part_ = word_part_ + ctx.WordPart(a, s, j, j + o.run[i].n);
      hi_[i] = ctx.CipherPrefixStride(p + j + o.run[i].n);
      lo_[i] = ctx.CipherPrefixStride(p + j);
    }
  }

  // The fingerprint of placement k_begin + k.
  uint64_t operator[](int k) const {
    ShiftHash h = word_part_;
    for (int i = 0; i < runs_; ++i) h = h + (hi_[i][k] - lo_[i][k]);
    return h.Fingerprint();
  }

  // The fingerprints of placements k_begin + [0, count) into out.
  void Fill(int count, std::vector<uint64_t>& out) const {
    out.resize(count);
    if (runs_ == 0) {
      std::fill(out.begin(), out.end(), word_part_.Fingerprint());
    } else if (runs_ == 1) {
      for (int k = 0; k < count; ++k) out[k] = (word_part_ + (hi_[0][k] - lo_[0][k])).Fingerprint();
    } else {
      for (int k = 0; k < count; ++k) {
        out[k] = (word_part_ + (hi_[0][k] - lo_[0][k]) + (hi_[1][k] - lo_[1][k])).Fingerprint();
      }
    }
  }

 private:
  int runs_;
  ShiftHash word_part_;
  const ShiftHash* hi_[2] = {nullptr, nullptr};
  const ShiftHash* lo_[2] = {nullptr, nullptr};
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
    if (++generation_ == 0) {
      // A long batch can reset 2^32 times; stale stamps must not come back.
      for (Slot& slot : slots_) slot.generation = 0;
      generation_ = 1;
    }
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
  assert(len0 < L && len1 < L && L <= n && L <= kMaxKeyLength);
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
  // Window meetings make the join cheap, so with them the scan stops sooner.
  const bool meetings_possible = search.tables != nullptr && search.tables->WindowsMayHelp();
  const PlacementClasses* classes = search.tables != nullptr ? search.tables->Classes() : nullptr;
  // The class search costs about N + L * (C0 + C1) steps, and no more
  // than a fraction of that goes to trying pairs first.
  // Without classes or meetings the join costs about L * N / 4 steps; an
  // eighth of N per residue plus a floor of 64 Ki letters keeps the scan
  // well below that while still ending most cases with an early pair.
  long budget = 65536 + static_cast<long>(L) * (n / 8 + 16 * L);
  if (classes != nullptr) {
    budget = 4096 + (n + static_cast<long>(L) * (classes->classes(0) + classes->classes(1))) / 8;
  } else if (meetings_possible) {
    budget = 65536 + 16L * L * L;
  }
  if (search.direct_budget >= 0) budget = search.direct_budget;
  for (int p0 = first_p0; p0 <= last0 && budget > 0; ++p0) {
    const int p1_begin = after && p0 == after->p0 ? after->p1 + 1 : 0;
    for (int p1 = p1_begin, delta = ((p1_begin - p0) % L + L) % L; p1 <= last1;
         ++p1, delta = delta + 1 == L ? 0 : delta + 1) {
      if (budget <= 0) break;
      const Overlap& o = overlap[delta];
      if (!Agree(search, o, p0, p1, &budget)) continue;
      if (covers_all(o) && explained0[p0] && explained1[p1]) continue;
      return PlacementPair{p0, p1};
    }
    if (budget > 0 && p0 == last0) return std::nullopt;  // every pair tried
  }
  if (classes != nullptr) return classes->FirstNewPair(L, after, explained0, explained1);

  // Otherwise join the placements by the fingerprints of their forced
  // entries, one residue class pair at a time, except where meetings of
  // whole windows, found once for all lengths, name the only candidates.
  // The prefix tables cost O(N) to build; lengths whose every delta has
  // window meetings never need them.
  std::optional<LengthContext> tables;
  auto ctx = [&]() -> const LengthContext& {
    if (!tables) tables.emplace(search.c, search.word[0], search.word[1], L);
    return *tables;
  };
  const WindowMatches* meetings = search.tables != nullptr ? search.tables->Windows() : nullptr;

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
  // The window of a delta: up to kWindowLetters letters at the start of its
  // longest overlap run.
  std::vector<Overlap> window(L);
  for (int delta = 0; delta < L; ++delta) {
    const Overlap& o = overlap[delta];
    if (o.runs == 0) continue;
    const Overlap::Run& longest = o.runs == 2 && o.run[1].n > o.run[0].n ? o.run[1] : o.run[0];
    window[delta].runs = 1;
    window[delta].run[0] = {longest.j0, longest.j1, std::min(longest.n, kWindowLetters)};
    window[delta].size = window[delta].run[0].n;
  }
  // Window fingerprints at the start of a word recur for every delta whose
  // window begins there (the first run begins word 1, the wrapped run word
  // 0), so they are computed once per residue class and kept, class by class.
  std::vector<uint64_t> prefix_fp[2];
  std::vector<int> prefix_at[2];
  auto prefix_window = [&](int a, const Overlap& w) -> const uint64_t* {
    const Overlap::Run& r = w.run[0];
    if (w.runs != 1 || r.n != kWindowLetters || (a == 0 ? r.j0 : r.j1) != 0) return nullptr;
    if (prefix_at[a].empty()) {
      Overlap head;
      head.runs = 1;
      head.run[0] = {0, 0, kWindowLetters};
      const int last = a == 0 ? last0 : last1;
      std::vector<uint64_t> one;
      prefix_at[a].assign(L + 1, 0);
      for (int s = 0; s < L; ++s) {
        const int count = s <= last ? (last - s) / L + 1 : 0;
        if (count > 0) ClassSweep(ctx(), head, a, s, 0).Fill(count, one);
        if (count > 0) prefix_fp[a].insert(prefix_fp[a].end(), one.begin(), one.end());
        prefix_at[a][s + 1] = static_cast<int>(prefix_fp[a].size());
      }
    }
    return prefix_fp[a].data();
  };
  std::vector<uint64_t> fp0_buffer, fp1_buffer, candidate_fp;
  std::vector<int> candidates;
  FingerprintFilter in0, in1;
  ClassIndex any_p1, unexplained_p1;
  for (int delta : deltas) {
    const Overlap& o = overlap[delta];
    const bool full = covers_all(o);
    const Overlap::Run& wr = window[delta].run[0];
    if (meetings != nullptr && window[delta].runs == 1 && wr.n == kWindowLetters) {
      // The window starts one of the words (the first run starts word 1, the
      // wrapped run word 0), so its meetings are listed by the other's offset.
      for (const WindowMeeting& m :
           wr.j1 == 0 ? meetings->WithFirstOfWord1(wr.j0) : meetings->WithFirstOfWord0(wr.j1)) {
        const int p0 = m.q0 - wr.j0, p1 = m.q1 - wr.j1;
        if (p0 < first_p0 || p0 > std::min(best_p0, last0)) continue;
        if (((p1 - p0) % L + L) % L != delta) continue;
        if (after && p0 == after->p0 && p1 <= after->p1) continue;
        if (p0 == best_p0 && p1 >= best_p1) continue;
        if (full && explained0[p0] && explained1[p1]) continue;
        if (!Agree(search, o, p0, p1)) continue;
        best_p0 = p0;
        best_p1 = p1;
      }
      continue;
    }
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
      const int k0_end = (std::min(best_p0, last0) - s0) / L + 1;
      const int count0 = k0_end - k0_begin;
      const uint64_t* fp1 = prefix_window(1, w);
      if (fp1 != nullptr) {
        fp1 += prefix_at[1][s1];
      } else {
        ClassSweep(ctx(), w, 1, s1, 0).Fill(count1, fp1_buffer);
        fp1 = fp1_buffer.data();
      }
      const uint64_t* fp0 = prefix_window(0, w);
      if (fp0 != nullptr) {
        fp0 += prefix_at[0][s0] + k0_begin;
      } else {
        ClassSweep(ctx(), w, 0, s0, k0_begin).Fill(count0, fp0_buffer);
        fp0 = fp0_buffer.data();
      }
      // Two filters read different bits of the same fingerprint (from bit 40
      // here, from bit 16 below) so that their false positives do not
      // coincide; the index itself uses the low bits.
      in1.Reset(count1, 40);
      for (int k = 0; k < count1; ++k) in1.Add(fp1[k]);
      candidates.clear();
      for (int k = 0; k < count0; ++k) {
        if (in1.MayContain(fp0[k])) candidates.push_back(k);
      }
      if (candidates.empty()) continue;
      in0.Reset(static_cast<int>(candidates.size()), 16);
      for (int k : candidates) in0.Add(fp0[k]);
      const ClassSweep whole0(ctx(), o, 0, s0, k0_begin), whole1(ctx(), o, 1, s1, 0);
      candidate_fp.clear();
      for (int k : candidates) candidate_fp.push_back(whole0[k]);
      any_p1.Reset(count1);
      if (full) unexplained_p1.Reset(count1);
      for (int k = 0, p1 = s1; k < count1; ++k, p1 += L) {
        if (!in0.MayContain(fp1[k])) continue;
        const uint64_t fp = whole1[k];
        any_p1.Insert(fp, p1);
        if (full && !explained1[p1]) unexplained_p1.Insert(fp, p1);
      }
      for (size_t i = 0; i < candidates.size(); ++i) {
        const int p0 = s0 + (k0_begin + candidates[i]) * L;
        if (p0 > std::min(best_p0, last0)) break;
        ClassIndex& index = full && explained0[p0] ? unexplained_p1 : any_p1;
        const int min_p1 = after && p0 == after->p0 ? after->p1 + 1 : 0;
        bool found = false;
        for (int e = index.First(candidate_fp[i]); e >= 0; e = index.Next(e)) {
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
