#include "keysearch/long_word/full_word_pairs.h"

#include <algorithm>
#include <cassert>
#include <optional>

#include "keysearch/cipher/overlap.h"
#include "keysearch/grams/delta_source.h"
#include "keysearch/grams/gram_letters.h"
#include "keysearch/grams/gram_windows.h"
#include "keysearch/grams/residue_groups.h"
#include "keysearch/meetings/aligned_pairs.h"

namespace keysearch {
namespace {

// Where the candidates of one delta come from (delta_source.h), with
// what the long word's walks add to the choice.
struct PlannedSource {
  DeltaSource from;
  int aligned_run = -1;  // the run whose aligned pairs count too, if any
  // With the window, whether the majority letters refute some of its pairs
  // (gram_letters.h). Taken again for the walk, not kept: on some texts a
  // window's pairs run to tens of thousands, and a length has L deltas.
  bool refined = false;
  long weight = 0;  // with the window: the candidates it names, after the refinement
  bool served() const { return from.meetings.list != nullptr || from.window != nullptr; }
};

// The split of source's window pairs by their letters at overlap o into
// *out; false where none is refuted.
bool Refine(const PlannedSource& source, const Overlap& o, int L, std::string_view word0,
            std::string_view word1, CaseTables* tables, RefinedPairs* out) {
  const GramWindow& window = *source.from.window;
  const std::vector<LetterCheck> checks = LetterChecks(o, source.from.run, window, word0, word1);
  return RefineByLetters(tables->Letters(), window, window.pairs, checks, L, out);
}

// The source of overlap o (ChooseDeltaSource), with its window dropped
// where even after the majority letters it names past a walk's budget a
// residue.
PlannedSource SourceFor(const Overlap& o, int n, int L, std::string_view word0,
                        std::string_view word1, CaseTables* tables) {
  PlannedSource source;
  source.from = ChooseDeltaSource(tables, o, n, L);
  source.aligned_run = source.from.meetings.aligned_run;
  if (source.from.window == nullptr) return source;
  long weight = source.from.window->weight;
  RefinedPairs refined;
  if (WorthRefining(weight, n, L) && Refine(source, o, L, word0, word1, tables, &refined)) {
    weight = refined.weight;
    source.refined = true;
  }
  if (weight / L > WalkSteps(n, L)) {
    source.from.window = nullptr;
    return source;
  }
  source.weight = weight;
  source.aligned_run = source.from.run;
  return source;
}

// Marks the long word's placements that agree with some placement of the
// other, for one delta, pair by pair.
struct Marker {
  std::string_view c, word0, word1;
  const Overlap& o;
  int lw;  // the long word
  std::vector<char>* agreeing;
  // The letter the last pair of this delta failed on: pairs of one delta
  // on near-periodic text agree for long stretches and mostly fail where
  // one of the words breaks the period, which is the same letter for all.
  LetterPair hint{-1, -1};

  // Marks the long word's placement of the pair (p0, p1) where the pair
  // agrees on o and it is not marked yet. The cheap tests inline: on
  // near-periodic text most pairs end at the hint, tens of millions a case.
  void Mark(int p0, int p1) {
    char& m = (*agreeing)[lw == 0 ? p0 : p1];
    if (m) return;
    if (hint.j0 >= 0 &&
        EntriesDiffer(c[p0 + hint.j0], word0[hint.j0], c[p1 + hint.j1], word1[hint.j1])) {
      return;
    }
    Compare(p0, p1, &m);
  }

  // The rest of Mark: the whole overlap, letter by letter or in lanes.
  __attribute__((noinline)) void Compare(int p0, int p1, char* m) {
    const LetterPair differing = DifferingLetter(c, word0, word1, o, p0, p1, 0);
    if (differing.j0 < 0) {
      *m = 1;
    } else {
      hint = differing;
    }
  }
};

// The gram walk of one delta, the long word's placements outer (word 1's
// by the mirrored walk): a placement is settled once marked, so that one
// marked, or not wanted, ends its partners at once. False where the walk
// ran out of steps.
bool WalkForLongWord(const PlannedSource& source, const RefinedPairs* refined, const Overlap& o,
                     int L, int lw, int last0, int last1, int n, ResidueTables& by_residue,
                     ResidueChains& chains, Marker& marker, std::vector<char>* agreeing) {
  long budget = 4L * n + 64L * L;
  const Overlap::Run& r = o.run[source.from.run];
  const GramWindow& window = *source.from.window;
  if (lw == 0) {
    return WalkRefined(
        by_residue, window, refined, nullptr, r, L, 0, [&] { return last0; }, last1, chains,
        &budget,
        [&](int p0, int p1) {
          marker.Mark(p0, p1);
          return (*agreeing)[p0] ? Next::kPlacement : Next::kPartner;
        });
  }
  return WalkRefined<true>(
      by_residue, window, refined, nullptr, Overlap::Run{r.j1, r.j0, r.n}, L, 0,
      [&] { return last1; }, last0, chains, &budget,
      [&](int p1, int p0) {
        marker.Mark(p0, p1);
        return (*agreeing)[p1] ? Next::kPlacement : Next::kPartner;
      });
}

// The source of every delta of the length into *sources, and into
// *unserved (where given) the deltas left to the caller, as
// AgreeingFromMeetings says; false where a delta has no source and cannot
// be left, or the walks' work passes limits.max_work.
bool PlanSources(int n, int L, int len0, int len1, std::string_view cut0, std::string_view cut1,
                 CaseTables* tables, const MeetingBudget& limits,
                 std::vector<PlannedSource>* sources, std::vector<int>* unserved) {
  sources->assign(L, PlannedSource());
  std::vector<long> delta_work(L, 0);
  auto room = [&] { return unserved != nullptr && 4 * static_cast<int>(unserved->size()) < L; };
  for (int delta = 0; delta < L; ++delta) {
    PlannedSource& source = (*sources)[delta];
    source = SourceFor(OverlapAt(delta, len0, len1, L), n, L, cut0, cut1, tables);
    if (source.from.meetings.list != nullptr) {
      delta_work[delta] = static_cast<long>(source.from.meetings.list->size()) / L;
    } else if (source.from.window != nullptr) {
      delta_work[delta] = source.from.window->positions + source.weight / L;
    } else if (room()) {
      unserved->push_back(delta);
    } else {
      return false;
    }
  }
  // A window that would read more than a probe of every trial goes to the
  // probes, where the caller probes some deltas anyway or these spare more
  // than the probes' fixed cost: on periodic text a few deltas of a length
  // hold nearly all of its walks' work, and where the trials repeat a few
  // keys, nearly every delta costs more walked than probed.
  auto heavy = [&](int delta) {
    return (*sources)[delta].from.window != nullptr && delta_work[delta] > limits.probe_delta;
  };
  long spared = 0;
  for (int delta = 0; delta < L; ++delta) {
    if (heavy(delta)) spared += delta_work[delta] - limits.probe_delta;
  }
  const bool convert = unserved != nullptr && (!unserved->empty() || spared > limits.probe_fixed);
  for (int delta = 0; delta < L && convert; ++delta) {
    if (!heavy(delta)) continue;
    (*sources)[delta] = PlannedSource();
    delta_work[delta] = 0;
    unserved->push_back(delta);
  }
  long work = 0;
  for (const long w : delta_work) work += w;
  return work <= limits.max_work;
}

}  // namespace

bool AgreeingFromMeetings(std::string_view c, std::string_view word0, std::string_view word1, int L,
                          CaseTables* tables, std::vector<char>* agreeing,
                          const std::vector<int>* wanted, const MeetingBudget& limits,
                          std::vector<int>* unserved) {
  // The long word's first L letters force the whole key; past them a fit
  // repeats what they force, so they alone meet the other word.
  const int len0 = std::min(static_cast<int>(word0.size()), L);
  const int len1 = std::min(static_cast<int>(word1.size()), L);
  assert(std::max(len0, len1) == L && std::min(len0, len1) < L);
  const int n = static_cast<int>(c.size());
  const int lw = len0 == L ? 0 : 1;
  const std::string_view cut0 = word0.substr(0, len0), cut1 = word1.substr(0, len1);
  const int last0 = n - static_cast<int>(word0.size()), last1 = n - static_cast<int>(word1.size());
  std::vector<PlannedSource> sources;
  if (!PlanSources(n, L, len0, len1, cut0, cut1, tables, limits, &sources, unserved)) return false;
  // An entry not wanted starts marked: Mark then passes its pairs over.
  agreeing->assign(std::max((lw == 0 ? last0 : last1) + 1, 0), wanted != nullptr);
  if (wanted != nullptr) {
    for (int p : *wanted) (*agreeing)[p] = 0;
  }
  ResidueChains chains;
  RefinedPairs refined;            // of the delta walked
  ResidueTables by_residue(L);     // every delta of the length walks
  std::optional<StepGrams> steps;  // for the aligned pairs, on first need
  for (int delta = 0; delta < L; ++delta) {
    const Overlap o = OverlapAt(delta, len0, len1, L);
    Marker marker{c, word0, word1, o, lw, agreeing};
    const PlannedSource& source = sources[delta];
    if (!source.served()) continue;  // unserved
    if (source.from.meetings.list != nullptr) {
      ForEachMeetingOnResidue(*source.from.meetings.list, source.from.meetings.groups, L, delta, n,
                              [&](const WindowMeeting& m) {
                                if (m.p0 <= last0 && m.p1 <= last1) marker.Mark(m.p0, m.p1);
                              });
    } else {
      const bool split = source.refined && Refine(source, o, L, cut0, cut1, tables, &refined);
      if (!WalkForLongWord(source, split ? &refined : nullptr, o, L, lw, last0, last1, n,
                           by_residue, chains, marker, agreeing)) {
        return false;
      }
    }
    // Neither the meetings nor the gram walk list the pairs aligned on
    // their run; those agree there only where the words' letters do.
    const int a = source.aligned_run;
    if (a < 0 || SameLetters(cut0, o.run[a].j0, cut1, o.run[a].j1) < o.run[a].n) continue;
    if (!steps) steps.emplace(c, L);
    long budget = 2L * n + 4096;
    if (!ForEachAlignedPair(cut0, cut1, o, a, L, 0, last0, last1, &*steps, &budget,
                            [&](int p0, int p1) {
                              marker.Mark(p0, p1);
                              return true;
                            })) {
      return false;
    }
  }
  return true;
}

}  // namespace keysearch
