#include "keysearch/pair/pair_search.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <numeric>
#include <optional>

#include "keysearch/pair/pair_finder.h"

namespace keysearch {
namespace pair_search_internal {

PairFinder::PairFinder(const PairSearch& search, std::optional<PlacementPair> after,
                       const Key* stored)
    : s_(search, after, stored),
      differences_first_(s_, LONG_MAX),
      classes_(s_, search.tables != nullptr ? search.tables->Classes() : nullptr),
      meetings_(s_),
      repeat_shifts_(s_),
      differences_(s_, s_.n),
      grams_(s_, differences_),
      anchors_(s_),
      join_(s_) {
  // The delta phases in the order they are tried: the first that serves a
  // delta wins, and the join takes the deltas every one declined.
  auto add = [this](Phase phase, DeltaPhase* serve) {
    delta_phases_[delta_phase_count_++] = {phase, serve};
  };
  const bool tables = search.tables != nullptr;
  // Tests only: the difference lists before all else.
  if (tables && search.differences_first) add(Phase::kDifferencesFirst, &differences_first_);
  // Few classes: once Run has seen the phases below cost more than their
  // join, it serves every delta left (and declines until then).
  if (classes_.Applies()) add(Phase::kClassJoins, &classes_);
  // Where window meetings cover the overlap they name every candidate,
  // with the pairs aligned on their run.
  if (tables) add(Phase::kMeetings, &meetings_);
  // Exact, and cheaper than the gram phase where it holds.
  add(Phase::kRepeatShifts, &repeat_shifts_);
  // Low-entropy text, whose meetings overflow: one window's gram pairs.
  if (tables) add(Phase::kGrams, &grams_);
  // A join costs some hundred steps a letter; a visit some tens.
  if (tables) add(Phase::kDifferences, &differences_);
}

long PairFinder::ScanBudget(const PlacementClasses* classes) const {
  if (s_.search.direct_budget >= 0) return s_.search.direct_budget;
  // The class search costs about N + L * (C0 + C1) steps, and no more
  // than a fraction of that goes to trying pairs first.
  if (classes != nullptr) {
    return 4096 +
           (s_.n + static_cast<long>(s_.L) * (classes->classes(0) + classes->classes(1))) / 8;
  }
  // Window meetings make the join cheap, so with them the scan stops sooner,
  // and sooner still once they are found.
  if (s_.search.tables != nullptr && s_.search.tables->WindowsMayHelp()) {
    return s_.search.tables->WindowsFound() ? 4096 + 2L * s_.L * s_.L : 65536 + 16L * s_.L * s_.L;
  }
  // So do the long windows where those took over late.
  if (s_.search.tables != nullptr && s_.search.tables->LongWindowsFound())
    return 4096 + 2L * s_.L * s_.L;
  // So do the gram groups of low-entropy text, where the meetings overflow
  // (not where the words are merely too short for them).
  if (s_.search.tables != nullptr &&
      (s_.search.tables->WindowsOverflowed() || s_.search.tables->ShortWindowsOverflowed())) {
    GramWindows* grams = s_.search.tables->Grams();
    if (grams != nullptr && grams->usable()) return 4096 + 2L * s_.L * s_.L;
  }
  // Without classes or meetings the join costs about L * N / 4 steps; an
  // eighth of N per residue plus a floor of 64 Ki letters keeps the scan
  // well below that while still ending most cases with an early pair.
  return 65536 + static_cast<long>(s_.L) * (s_.n / 8 + 16 * s_.L);
}

bool PairFinder::ScanInOrder(long budget, std::optional<PlacementPair>* found) {
  const char* c = s_.search.c.data();
  const char *w0 = s_.search.word[0].data(), *w1 = s_.search.word[1].data();
  for (int p0 = s_.first_p0; p0 <= s_.last0 && budget > 0; ++p0) {
    const int p1_begin = s_.FirstP1(p0);
    for (int p1 = p1_begin, delta = ((p1_begin - p0) % s_.L + s_.L) % s_.L; p1 <= s_.last1;
         ++p1, delta = delta + 1 == s_.L ? 0 : delta + 1) {
      if (budget <= 0) break;
      const Overlap& o = s_.overlap[delta];
      if (o.runs > 0) {
        // Most pairs differ at their first shared letter: that one test
        // before the general comparison.
        const Overlap::Run& r = o.run[0];
        if (EntriesDiffer(c[p0 + r.j0], w0[r.j0], c[p1 + r.j1], w1[r.j1])) {
          budget -= 2;
          continue;
        }
      }
      if (!s_.Agree(o, p0, p1, &budget) || s_.Excluded(o, p0, p1)) continue;
      *found = PlacementPair{p0, p1};
      return true;
    }
    if (budget > 0 && p0 == s_.last0) return true;  // every pair tried: none
  }
  return s_.last0 < s_.first_p0;  // no first placement left to try
}

std::optional<PlacementPair> PairFinder::ScanBits() const {
  // at[x]: the positions that hold letter x. A pair agrees on a shared letter
  // exactly when word 1's letter there lands on the one letter that forces
  // word 0's entry, so for each p0 and delta one AND a letter leaves the p1
  // that agree so far, all of them at once.
  uint64_t at[26] = {};
  for (int p = 0; p < s_.n; ++p) at[s_.search.c[p] - 'A'] |= uint64_t{1} << p;
  uint64_t in_class[kBitScanLetters] = {};  // placements of word 1 by residue (L <= n)
  uint64_t unexplained1 = 0;
  for (int p1 = 0; p1 <= s_.last1; ++p1) {
    in_class[p1 % s_.L] |= uint64_t{1} << p1;
    if (s_.explained1().empty() || !s_.Explained1(p1)) unexplained1 |= uint64_t{1} << p1;
  }
  const std::string_view c = s_.search.c, w0 = s_.search.word[0], w1 = s_.search.word[1];
  // The letter that word 1's letter j must land on is (e + w1[j]) mod 26,
  // e the entry word 0 forces there (as c - w0 mod 26): sums from a table.
  uint8_t wrap26[52];
  for (int v = 0; v < 52; ++v) wrap26[v] = static_cast<uint8_t>(v % 26);
  // Each delta's letter pairs in one flat list (both words are shorter than
  // the key, so each pair of letters lies in one delta's overlap): most
  // candidates die on the first pair or two, and the runs' loops cost more.
  struct OverlapLetters {
    uint8_t j0, j1, letter1;
  };
  OverlapLetters pairs[kBitScanLetters * kBitScanLetters];
  int first_pair[kMaxKeyLength + 1];
  for (int delta = 0, k = 0; delta < s_.L; ++delta) {
    first_pair[delta] = k;
    const Overlap& o = s_.overlap[delta];
    for (int i = 0; i < o.runs; ++i) {
      for (int t = 0; t < o.run[i].n; ++t, ++k) {
        const int j1 = o.run[i].j1 + t;
        pairs[k] = {static_cast<uint8_t>(o.run[i].j0 + t), static_cast<uint8_t>(j1),
                    static_cast<uint8_t>(w1[j1] - 'A')};
      }
    }
    first_pair[delta + 1] = k;
  }
  uint8_t entry0[kBitScanLetters];
  for (int p0 = s_.first_p0; p0 <= s_.last0; ++p0) {
    for (int j = 0; j < s_.len0; ++j) entry0[j] = wrap26[c[p0 + j] - w0[j] + 26];
    uint64_t agreeing = 0;
    // c[p1 + j1] - w1[j1] must equal c[p0 + j0] - w0[j0], mod 26.
    auto agree_on = [&](const OverlapLetters& q) {
      return at[wrap26[entry0[q.j0] + q.letter1]] >> q.j1;
    };
    for (int delta = 0, s1 = p0 % s_.L; delta < s_.L; ++delta, s1 = s1 + 1 == s_.L ? 0 : s1 + 1) {
      uint64_t m = in_class[s1];
      const int begin = first_pair[delta], end = first_pair[delta + 1];
      if (begin < end && (m &= agree_on(pairs[begin])) == 0) continue;
      if (s_.after && p0 == s_.after->p0) m &= ~((uint64_t{2} << s_.after->p1) - 1);
      if (s_.CoversAll(s_.overlap[delta]) && s_.Explained0(p0)) m &= unexplained1;
      for (int k = begin + 1; k < end && m != 0; ++k) m &= agree_on(pairs[k]);
      agreeing |= m;
    }
    if (agreeing != 0) return PlacementPair{p0, __builtin_ctzll(agreeing)};
  }
  return std::nullopt;
}

std::vector<int> PairFinder::DeltaOrder() const {
  // Every agreeing pair of a delta that leaves an entry free is new, and
  // small overlaps agree most often: trying those deltas first finds an early
  // p0 soon, and the bound on p0 then prunes the remaining residue classes.
  std::vector<int> deltas(s_.L);
  std::iota(deltas.begin(), deltas.end(), 0);
  std::stable_sort(deltas.begin(), deltas.end(), [&](int x, int y) {
    const Overlap &ox = s_.overlap[x], &oy = s_.overlap[y];
    if (s_.CoversAll(ox) != s_.CoversAll(oy)) return !s_.CoversAll(ox);
    return ox.size < oy.size;
  });
  return deltas;
}

std::optional<PlacementPair> PairFinder::Run() {
  const PlacementClasses* classes =
      s_.search.tables != nullptr ? s_.search.tables->Classes() : nullptr;
  if (classes != nullptr && std::max(classes->classes(0), classes->classes(1)) > kMaxPairClasses) {
    classes = nullptr;
  }
  // The length phases: each serves the whole length where it applies.
  // Texts of at most 64 letters: placements as bits of one word.
  if (s_.n <= kBitScanLetters && s_.search.direct_budget < 0) {
    MarkPhase(s_.search.trace, Phase::kBitScan);
    return ScanBits();
  }
  // Pair by pair in order while that is cheap: small cases end here, and so
  // do the many cases whose first new pair comes early.
  std::optional<PlacementPair> found;
  if (ScanInOrder(ScanBudget(classes), &found)) {
    MarkPhase(s_.search.trace, Phase::kOrderedScan);
    return found;
  }
  if (classes != nullptr) {
    MarkPhase(s_.search.trace, Phase::kPlacementClasses);
    return classes->FirstNewPair(s_.L, s_.after, s_.explained0(), s_.explained1());
  }
  // The delta phases: each delta by the first that serves it. The anchors
  // serve every delta at once or none.
  std::vector<char> anchored;
  if (anchors_.Applies() && !anchors_.Serve(&anchored)) anchored.clear();
  std::vector<int> joined;  // the deltas no other phase served
  int seen = 0;
  if (classes_.Applies() && (s_.search.class_joins_always || s_.search.tables->ClassJoinsPaid())) {
    classes_.TakeOver();
  }
  for (int delta : DeltaOrder()) {
    // The class join's cost a delta is known before it runs, the other
    // phases' only after: once those have spent more than the class joins
    // would have for the deltas so far, tables included, the classes take
    // the rest of the length. Deterministic: the steps depend on the text
    // and the length alone.
    if (classes_.Applies() && !classes_.taken_over() &&
        s_.steps_spent > classes_.TableSteps() + seen * classes_.DeltaSteps()) {
      classes_.TakeOver();
      s_.search.tables->MarkClassJoinsPaid();
    }
    const Phase served = !anchored.empty() && anchored[delta] ? Phase::kAnchors : ServeDelta(delta);
    MarkPhase(s_.search.trace, served);
    if (served == Phase::kJoin) {
      joined.push_back(delta);
      s_.steps_spent += s_.n;  // a join costs about a step a placement
    }
    ++seen;
  }
  // The join is complete on its own: the deltas it takes are joined last,
  // side by side where the search has a pool, and the first pair of all wins.
  join_.Serve(joined);
  if (s_.best_p0() == INT_MAX) return std::nullopt;
  return PlacementPair{s_.best_p0(), s_.best_p1()};
}

// Each delta phase serves the delta or declines it (see DeltaPhase in
// pair_state.h); the first that serves wins, and the join, which serves
// every delta, takes those all the others declined.
Phase PairFinder::ServeDelta(int delta) {
  for (int i = 0; i < delta_phase_count_; ++i) {
    if (delta_phases_[i].serve->Serve(delta)) return delta_phases_[i].phase;
  }
  return Phase::kJoin;
}

}  // namespace pair_search_internal

std::optional<PlacementPair> FirstNewPair(const PairSearch& search,
                                          std::optional<PlacementPair> after, const Key* stored) {
  return pair_search_internal::PairFinder(search, after, stored).Run();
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
