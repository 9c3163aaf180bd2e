#include "keysearch/pair/pair_grams.h"

#include <algorithm>
#include <climits>

#include "keysearch/grams/delta_source.h"

namespace keysearch {
namespace pair_search_internal {

GramPhase::WordBreaks GramPhase::BreaksOf(const Overlap& o) const {
  WordBreaks breaks;
  const std::string_view w0 = s_.search.word[0], w1 = s_.search.word[1];
  for (int i = 0; i < o.runs; ++i) {
    const Overlap::Run& r = o.run[i];
    for (int t = 1; t < r.n && breaks.count < WordBreaks::kMost; ++t) {
      const int j0 = r.j0 + t, j1 = r.j1 + t;
      if (w0[j0] - w1[j1] != w0[j0 - 1] - w1[j1 - 1]) {
        breaks.j0[breaks.count] = j0;
        breaks.j1[breaks.count++] = j1;
      }
    }
  }
  return breaks;
}

bool GramPhase::BreaksAgree(const WordBreaks& breaks, int p0, int p1) const {
  for (int k = 0; k < breaks.count; ++k) {
    const int j0 = breaks.j0[k], j1 = breaks.j1[k];
    if (EntriesDiffer(s_.search.c[p0 + j0], s_.search.word[0][j0], s_.search.c[p1 + j1],
                      s_.search.word[1][j1])) {
      return false;
    }
  }
  return true;
}

bool GramPhase::GramChecks(int delta, GramWindows* grams, const GramWindow& window, int run_index,
                           long budget, std::vector<AnchorWindow>* checks) {
  // Where a window's meetings stand for many pairs of a residue (repetitive
  // text), most of them fail elsewhere in the overlap: every other window
  // of both runs tests a candidate first, two loads each.
  if (window.weight / s_.L <= s_.n / 64) return false;
  const Overlap& o = s_.overlap[delta];
  OtherWindows(o, grams, window, checks);
  // Nearly constant text: two windows together name far fewer pairs.
  if (checks->empty() || window.partner.empty()) return false;
  const Overlap::Run& run = o.run[run_index];
  std::vector<AnchorWindow> all = *checks;
  all.push_back({&window, run.j0 + window.t, run.j1 + window.t});
  const long single = s_.search.two_windows_always ? LONG_MAX : window.weight / s_.L;
  return FromTwoWindows(delta, all, single, &budget);
}

void GramPhase::OtherWindows(const Overlap& o, GramWindows* grams, const GramWindow& window,
                             std::vector<AnchorWindow>* checks) {
  for (int i = 0; i < o.runs; ++i) {
    for (const GramWindow* w : grams->Checks(o.run[i])) {
      if (w != &window) checks->push_back({w, o.run[i].j0 + w->t, o.run[i].j1 + w->t});
    }
  }
}

bool GramPhase::PhasesNarrow(const GramWindow& window, const std::vector<AnchorWindow>& checks,
                             long most_tests) {
  // Periodic words over periodic text: where a word breaks the period the
  // runs' windows want different phases, and nearly every candidate of the
  // one window fails at the others (gram_phases.h).
  std::vector<const GramWindow*> others;
  for (const AnchorWindow& k : checks) others.push_back(k.window);
  return keysearch::PhasesNarrow(window, others, most_tests, &phases_);
}

GramPhase::GramWalk GramPhase::ChooseGramWalk(int delta, GramWindows* grams, long budget) {
  const Overlap& o = s_.overlap[delta];
  GramWalk walk;
  // Listed past the budget where the phases (PhasesNarrow) or the
  // majority letters (RefineLetters) may leave it few candidates.
  const GramWindow* window = GramSourceFor(s_.search.tables, o, s_.n, s_.L, &walk.run_index);
  if (window == nullptr) return walk;
  if (window->weight / s_.L > budget) {
    // Narrowing a window this heavy may cost about a join (noisy periodic
    // text): the text's difference pairs first, which one list serves at
    // every length, where a length visits few of them.
    if (differences_.ServeWithin(delta, s_.n / 4)) {
      walk.served = true;
      return walk;
    }
    long weight = window->weight;
    if (window->groups->strided()) {
      OtherWindows(o, grams, *window, &walk.checks);
      if (PhasesNarrow(*window, walk.checks, budget / 8)) {
        walk.only = &phases_.pairs;
        weight = phases_.weight;
      }
    }
    if (weight / s_.L > budget) {
      // Pairs whose letters agree at every check mostly end the walk at
      // their first candidates: the budget tells.
      const bool split = RefineLetters(o, walk.run_index, *window, walk.only);
      if ((refined_.weight - refined_.consistent) / s_.L > budget) return walk;
      if (split) walk.refined = &refined_;
    }
  } else {
    if (GramChecks(delta, grams, *window, walk.run_index, budget, &walk.checks)) {
      walk.served = true;
      return walk;
    }
    // Worth it where the window's pairs stand for many candidates each.
    const long most = window->weight / s_.L / 16;
    if (PhasesNarrow(*window, walk.checks, most)) walk.only = &phases_.pairs;
    // And the majority letters, where the walk would take many candidates.
    if (WorthRefining(window->weight, s_.n, s_.L) &&
        RefineLetters(o, walk.run_index, *window, walk.only)) {
      walk.refined = &refined_;
    }
  }
  walk.window = window;
  return walk;
}

bool GramPhase::RefineLetters(const Overlap& o, int run, const GramWindow& window,
                              const std::vector<std::pair<int, int>>* only) {
  const std::vector<LetterCheck> checks =
      LetterChecks(o, run, window, s_.search.word[0], s_.search.word[1]);
  return RefineByLetters(s_.search.tables->Letters(), window, only ? *only : window.pairs, checks,
                         s_.L, &refined_);
}

bool GramPhase::Serve(int delta) {
  GramWindows* grams = s_.search.tables != nullptr ? s_.search.tables->Grams() : nullptr;
  if (grams == nullptr) return false;
  const Overlap& o = s_.overlap[delta];
  // Past about a join's cost the groups are no cheaper (every pair of a
  // residue is a candidate).
  long budget = WalkSteps(s_.n, s_.L);
  // Served or not, the steps taken count towards the driver's choice.
  struct Spent {
    PairState& s;
    const long& budget;
    const long start;
    ~Spent() { s.steps_spent += start - budget; }
  } spent{s_, budget, budget};
  const GramWalk walk = ChooseGramWalk(delta, grams, budget);
  if (walk.served) {
    MarkPhase(s_.search.trace, Phase::kTwoWindows);
    return true;
  }
  if (walk.window == nullptr) return false;
  const GramWindow* window = walk.window;
  const Overlap::Run* run = &o.run[walk.run_index];
  auto p0_last = [this] { return s_.p0_last(); };
  // A candidate's letters under the window agree by construction: the
  // lanes beside it next, after the other windows' checks (two loads
  // each; fewer pass).
  s_.PadForLanes();
  const PairState::BesideWindow beside =
      s_.ChecksBeside(o, walk.run_index, window->t, window->groups->letters());
  // On periodic text the letters of a candidate's two placements mostly
  // differ alike along a run, and the pair fails where the words' letters
  // stop differing alike: those few offsets next.
  const WordBreaks breaks = BreaksOf(o);
  // The state through a local: the visit runs once a candidate.
  PairState& s = s_;
  const WindowTests windows(walk.checks);
  // The rest of a candidate's tests, out of line: few candidates reach
  // them.
  auto rest = [&](int p0, int p1) __attribute__((noinline)) {
    if (!beside.near.Agrees(p0, p1) || !beside.across.Agrees(p0, p1) ||
        (breaks.count > 0 && !BreaksAgree(breaks, p0, p1)) || s.Excluded(o, p0, p1) ||
        !s.Agree(o, p0, p1, &budget)) {
      return Next::kPartner;
    }
    s.Offer(p0, p1);
    return Next::kPlacement;
  };
  // The first tests in the walk's loop: on text of low complexity a walk
  // names tens of millions of candidates, nearly all failing at the first
  // window, where a call a candidate cost a fifth of its time.
  auto visit = [&](int p0, int p1) __attribute__((always_inline)) {
    --budget;  // a candidate costs a step even where a check drops it
    if (s.NotAfter(p0, p1)) return Next::kPartner;
    if (p0 == s.best_p0() && p1 >= s.best_p1()) return Next::kGroup;
    if (p1 < 0 || !windows.Pass(p0, p1)) return Next::kPartner;
    return rest(p0, p1);
  };
  if (!WalkRefined(by_residue_, *window, walk.refined, walk.only, *run, s_.L, s_.first_p0, p0_last,
                   s_.last1, chains_, &budget, visit)) {
    return false;
  }
  // The walk leaves out the pairs aligned on the run.
  if (!s_.OfferAligned(delta, walk.run_index)) return false;
  if (walk.refined != nullptr) MarkPhase(s_.search.trace, Phase::kRefinedLetters);
  return true;
}

}  // namespace pair_search_internal
}  // namespace keysearch
