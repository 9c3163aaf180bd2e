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
    : search_(search),
      after_(after),
      stored_(stored),
      L_(search.L),
      n_(static_cast<int>(search.c.size())),
      len0_(static_cast<int>(search.word[0].size())),
      len1_(static_cast<int>(search.word[1].size())),
      last0_(n_ - len0_),
      last1_(n_ - len1_),
      first_p0_(after ? after->p0 : 0),
      by_residue_(L_, search.plain_gram_walk) {
  assert(len0_ < L_ && len1_ < L_ && L_ <= n_ && L_ <= kMaxKeyLength);
  overlap_.resize(L_);
  for (int delta = 0; delta < L_; ++delta) overlap_[delta] = OverlapAt(delta, len0_, len1_, L_);
}

void PairFinder::MarkExplained() {
  if (stored_ == nullptr) return;
  const std::string text = generate(search_.c, *stored_);
  explained0_.assign(n_, 0);
  explained1_.assign(n_, 0);
  for (int p : Occurrences(text, search_.word[0])) explained0_[p] = 1;
  for (int p : Occurrences(text, search_.word[1])) explained1_[p] = 1;
}

long PairFinder::ScanBudget(const PlacementClasses* classes) const {
  if (search_.direct_budget >= 0) return search_.direct_budget;
  // The class search costs about N + L * (C0 + C1) steps, and no more
  // than a fraction of that goes to trying pairs first.
  if (classes != nullptr) {
    return 4096 + (n_ + static_cast<long>(L_) * (classes->classes(0) + classes->classes(1))) / 8;
  }
  // Window meetings make the join cheap, so with them the scan stops sooner,
  // and sooner still once they are found.
  if (search_.tables != nullptr && search_.tables->WindowsMayHelp()) {
    return search_.tables->WindowsFound() ? 4096 + 2L * L_ * L_ : 65536 + 16L * L_ * L_;
  }
  // So do the long windows where those took over late.
  if (search_.tables != nullptr && search_.tables->LongWindowsFound()) return 4096 + 2L * L_ * L_;
  // So do the gram groups of low-entropy text, where the meetings overflow
  // (not where the words are merely too short for them).
  if (search_.tables != nullptr &&
      (search_.tables->WindowsOverflowed() || search_.tables->ShortWindowsOverflowed())) {
    GramWindows* grams = search_.tables->Grams();
    if (grams != nullptr && grams->usable()) return 4096 + 2L * L_ * L_;
  }
  // Without classes or meetings the join costs about L * N / 4 steps; an
  // eighth of N per residue plus a floor of 64 Ki letters keeps the scan
  // well below that while still ending most cases with an early pair.
  return 65536 + static_cast<long>(L_) * (n_ / 8 + 16 * L_);
}

bool PairFinder::ScanInOrder(long budget, std::optional<PlacementPair>* found) {
  const char* c = search_.c.data();
  const char *w0 = search_.word[0].data(), *w1 = search_.word[1].data();
  for (int p0 = first_p0_; p0 <= last0_ && budget > 0; ++p0) {
    const int p1_begin = after_ && p0 == after_->p0 ? after_->p1 + 1 : 0;
    for (int p1 = p1_begin, delta = ((p1_begin - p0) % L_ + L_) % L_; p1 <= last1_;
         ++p1, delta = delta + 1 == L_ ? 0 : delta + 1) {
      if (budget <= 0) break;
      const Overlap& o = overlap_[delta];
      if (o.runs > 0) {
        // Most pairs differ at their first shared letter: that one test
        // before the general comparison.
        const Overlap::Run& r = o.run[0];
        if (EntriesDiffer(c[p0 + r.j0], w0[r.j0], c[p1 + r.j1], w1[r.j1])) {
          budget -= 2;
          continue;
        }
      }
      if (!Agree(search_, o, p0, p1, &budget) || Excluded(o, p0, p1)) continue;
      *found = PlacementPair{p0, p1};
      return true;
    }
    if (budget > 0 && p0 == last0_) return true;  // every pair tried: none
  }
  return last0_ < first_p0_;  // no first placement left to try
}

std::optional<PlacementPair> PairFinder::ScanBits() const {
  // at[x]: the positions that hold letter x. A pair agrees on a shared letter
  // exactly when word 1's letter there lands on the one letter that forces
  // word 0's entry, so for each p0 and delta one AND a letter leaves the p1
  // that agree so far, all of them at once.
  uint64_t at[26] = {};
  for (int p = 0; p < n_; ++p) at[search_.c[p] - 'A'] |= uint64_t{1} << p;
  uint64_t in_class[kBitScanLetters] = {};  // placements of word 1 by residue (L <= n)
  uint64_t unexplained1 = 0;
  for (int p1 = 0; p1 <= last1_; ++p1) {
    in_class[p1 % L_] |= uint64_t{1} << p1;
    if (explained1_.empty() || !explained1_[p1]) unexplained1 |= uint64_t{1} << p1;
  }
  const std::string_view c = search_.c, w0 = search_.word[0], w1 = search_.word[1];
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
  for (int delta = 0, k = 0; delta < L_; ++delta) {
    first_pair[delta] = k;
    const Overlap& o = overlap_[delta];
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
  for (int p0 = first_p0_; p0 <= last0_; ++p0) {
    for (int j = 0; j < len0_; ++j) entry0[j] = wrap26[c[p0 + j] - w0[j] + 26];
    uint64_t agreeing = 0;
    // c[p1 + j1] - w1[j1] must equal c[p0 + j0] - w0[j0], mod 26.
    auto agree_on = [&](const OverlapLetters& q) {
      return at[wrap26[entry0[q.j0] + q.letter1]] >> q.j1;
    };
    for (int delta = 0, s1 = p0 % L_; delta < L_; ++delta, s1 = s1 + 1 == L_ ? 0 : s1 + 1) {
      uint64_t m = in_class[s1];
      const int begin = first_pair[delta], end = first_pair[delta + 1];
      if (begin < end && (m &= agree_on(pairs[begin])) == 0) continue;
      if (after_ && p0 == after_->p0) m &= ~((uint64_t{2} << after_->p1) - 1);
      if (CoversAll(overlap_[delta]) && explained0_[p0]) m &= unexplained1;
      for (int k = begin + 1; k < end && m != 0; ++k) m &= agree_on(pairs[k]);
      agreeing |= m;
    }
    if (agreeing != 0) return PlacementPair{p0, __builtin_ctzll(agreeing)};
  }
  return std::nullopt;
}

bool PairFinder::UseAnchors() const {
  // The window meetings serve every length of the case for one search; a
  // case with one or two such lengths is cheaper with anchors per length,
  // unless the meetings are there already.
  return search_.tables != nullptr && search_.tables->PairLengths() <= kAnchorLengths &&
         !search_.tables->WindowsFound();
}

std::vector<int> PairFinder::DeltaOrder() const {
  // Every agreeing pair of a delta that leaves an entry free is new, and
  // small overlaps agree most often: trying those deltas first finds an early
  // p0 soon, and the bound on p0 then prunes the remaining residue classes.
  std::vector<int> deltas(L_);
  std::iota(deltas.begin(), deltas.end(), 0);
  std::stable_sort(deltas.begin(), deltas.end(), [&](int x, int y) {
    const Overlap &ox = overlap_[x], &oy = overlap_[y];
    if (CoversAll(ox) != CoversAll(oy)) return !CoversAll(ox);
    return ox.size < oy.size;
  });
  return deltas;
}

const LengthContext& PairFinder::Tables() {
  std::call_once(tables_once_,
                 [this] { tables_.emplace(search_.c, search_.word[0], search_.word[1], L_); });
  return *tables_;
}

// Tries the pairs of delta among `meetings`, which name every candidate.
void PairFinder::FromMeetings(int delta, const MeetingSource& source) {
  const Overlap& o = overlap_[delta];
  ForEachMeetingOnResidue(*source.list, source.groups, L_, delta, n_, [&](const WindowMeeting& m) {
    const int p0 = m.p0, p1 = m.p1;
    if (!Open(p0, p1) || Excluded(o, p0, p1) || !Agree(search_, o, p0, p1)) return;
    Offer(p0, p1);
  });
}

// Tries the pairs of delta that `source` names, where it has a list;
// false where it has none or its aligned pairs took too long.
bool PairFinder::FromSource(int delta, const MeetingSource& source) {
  if (source.list == nullptr) return false;
  FromMeetings(delta, source);
  return source.aligned_run < 0 || FromAligned(delta, source.aligned_run);
}

// Tries the pairs of delta aligned on run a (see aligned_pairs.h); false
// where that took too long, the join then being the better road.
bool PairFinder::FromAligned(int delta, int a) {
  const Overlap& o = overlap_[delta];
  // Where the words differ on the run no pair agrees aligned on it, and
  // the L-step differences need not be built.
  const Overlap::Run& r = o.run[a];
  if (SameLetters(search_.word[0], r.j0, search_.word[1], r.j1) < r.n) return true;
  if (!steps_) steps_.emplace(search_.c, L_);
  // About one step per placement on any text whose differences are not
  // mostly one gram; past that the join.
  long budget = 2L * n_ + 4096;
  return ForEachAlignedPair(search_.word[0], search_.word[1], o, a, L_, first_p0_,
                            std::min(best_p0_, last0_), last1_, &*steps_, &budget,
                            [&](int p0, int p1) {
                              if (p0 > best_p0_ || (p0 == best_p0_ && p1 >= best_p1_)) return false;
                              if (after_ && p0 == after_->p0 && p1 <= after_->p1) return true;
                              if (Excluded(o, p0, p1)) return true;
                              assert(Agree(search_, o, p0, p1));
                              Offer(p0, p1);
                              return false;
                            });
}

std::optional<PlacementPair> PairFinder::Run() {
  MarkExplained();
  const PlacementClasses* classes = search_.tables != nullptr ? search_.tables->Classes() : nullptr;
  if (classes != nullptr && std::max(classes->classes(0), classes->classes(1)) > kMaxPairClasses) {
    classes = nullptr;
  }
  // The length phases: each serves the whole length where it applies.
  // Texts of at most 64 letters: placements as bits of one word.
  if (n_ <= kBitScanLetters && search_.direct_budget < 0) {
    MarkPhase(search_.trace, Phase::kBitScan);
    return ScanBits();
  }
  // Pair by pair in order while that is cheap: small cases end here, and so
  // do the many cases whose first new pair comes early.
  std::optional<PlacementPair> found;
  if (ScanInOrder(ScanBudget(classes), &found)) {
    MarkPhase(search_.trace, Phase::kOrderedScan);
    return found;
  }
  if (classes != nullptr) {
    MarkPhase(search_.trace, Phase::kPlacementClasses);
    return classes->FirstNewPair(L_, after_, explained0_, explained1_);
  }
  // The delta phases: each delta by the first that serves it. The anchors
  // serve every delta at once or none.
  std::vector<char> anchored;
  if (UseAnchors() && !FromAnchors(&anchored)) anchored.clear();
  std::vector<int> joined;  // the deltas no other phase served
  for (int delta : DeltaOrder()) {
    const Phase served = !anchored.empty() && anchored[delta] ? Phase::kAnchors : ServeDelta(delta);
    MarkPhase(search_.trace, served);
    if (served == Phase::kJoin) joined.push_back(delta);
  }
  // The join is complete on its own: the deltas it takes are joined last,
  // side by side where the search has a pool, and the first pair of all wins.
  JoinDeltas(joined);
  if (best_p0_ == INT_MAX) return std::nullopt;
  return PlacementPair{best_p0_, best_p1_};
}

// The delta phases in the order they are tried. Each either serves the
// delta (it has offered the delta's first open agreeing pair, if that comes
// before the best offered so far, or proved there is none) or declines it
// with nothing offered that is not an agreeing pair; a phase that would
// pass its budget declines. The first that serves wins; the join, which
// serves every delta, takes those all the others declined.
Phase PairFinder::ServeDelta(int delta) {
  struct DeltaPhase {
    Phase phase;
    bool (PairFinder::*serve)(int delta);
  };
  static constexpr DeltaPhase kPhases[] = {
      // Tests only: the difference lists before all else.
      {Phase::kDifferencesFirst, &PairFinder::ServedByDifferencesFirst},
      // Where window meetings cover the overlap they name every candidate,
      // with the pairs aligned on their run.
      {Phase::kMeetings, &PairFinder::ServedByMeetings},
      // Exact, and cheaper than the gram phase where it holds.
      {Phase::kRepeatShifts, &PairFinder::NoRepeatAtBothShifts},
      {Phase::kGrams, &PairFinder::FromGrams},
      {Phase::kLateMeetings, &PairFinder::ServedByLateMeetings},
      // A join costs some hundred steps a letter; a visit some tens.
      {Phase::kDifferences, &PairFinder::ServedByDifferences},
  };
  for (const DeltaPhase& p : kPhases) {
    if ((this->*p.serve)(delta)) return p.phase;
  }
  return Phase::kJoin;
}

bool PairFinder::ServedByDifferencesFirst(int delta) {
  return search_.differences_first && FromDifferences(delta, LONG_MAX);
}

bool PairFinder::ServedByMeetings(int delta) {
  return search_.tables != nullptr &&
         FromSource(delta, search_.tables->MeetingsFor(overlap_[delta]));
}

bool PairFinder::ServedByLateMeetings(int delta) {
  return search_.tables != nullptr &&
         FromSource(delta, search_.tables->LateMeetingsFor(overlap_[delta]));
}

bool PairFinder::ServedByDifferences(int delta) { return FromDifferences(delta, n_); }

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
