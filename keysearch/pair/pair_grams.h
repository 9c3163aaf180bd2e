// The gram phase of the pair search, for low-entropy text: the candidates
// of a delta come from the gram pairs that meet on one window of its
// overlap (grams/gram_windows.h), matched residue by residue, each tested
// first on the other windows, the letters beside the window and the
// offsets where the words break their period, then confirmed letter by
// letter. Before the walk it may serve the delta otherwise:
//   - beside a window too heavy for the budget, by the difference lists
//     with a quarter of their usual budget;
//   - on nearly constant text, by two windows at once
//     (pair_anchored_grams.cc, marked kTwoWindows);
// and it narrows the walk where the windows' phases (grams/gram_phases.h)
// or the majority letters (grams/gram_letters.h, marked kRefinedLetters)
// refute some of the window's pairs.
//
// Budget: 2N + 64L steps a delta, one a candidate walked or letter
// compared, plus the aligned pairs' 2N + 4096. Declines where the text has
// no grams, no window serves the overlap within the budget, or the walk
// passes it.
#ifndef KEYSEARCH_PAIR_PAIR_GRAMS_H_
#define KEYSEARCH_PAIR_PAIR_GRAMS_H_

#include <utility>
#include <vector>

#include "keysearch/grams/gram_letters.h"
#include "keysearch/grams/gram_phases.h"
#include "keysearch/grams/gram_windows.h"
#include "keysearch/grams/residue_groups.h"
#include "keysearch/pair/pair_differences.h"
#include "keysearch/pair/pair_state.h"

namespace keysearch {
namespace pair_search_internal {

class GramPhase : public DeltaPhase {
 public:
  // `differences` serves the deltas of windows too heavy to walk.
  GramPhase(PairState& s, DifferencePhase& differences)
      : s_(s), differences_(differences), by_residue_(s.L, s.search.plain_gram_walk) {}

  bool Serve(int delta) override;

 private:
  // The first offsets of overlap o's runs (as offsets of each word) where
  // the words' letters stop differing as they did at the offset before.
  struct WordBreaks {
    static constexpr int kMost = 4;
    int count = 0;
    int j0[kMost], j1[kMost];
  };
  WordBreaks BreaksOf(const Overlap& o) const;
  // Whether p0 and p1 agree at each of `breaks`.
  bool BreaksAgree(const WordBreaks& breaks, int p0, int p1) const;
  // A gram window at offsets j0, j1 of the words, with its partners.
  struct AnchorWindow {
    const GramWindow* window;
    int j0, j1;
  };
  // The other windows of delta's runs, into *checks, where `window` (of run
  // run_index) stands for many pairs of a residue; whether the two-window
  // phase then served delta within `budget`.
  bool GramChecks(int delta, GramWindows* grams, const GramWindow& window, int run_index,
                  long budget, std::vector<AnchorWindow>* checks);
  // The window a delta's gram walk takes, the other windows that test its
  // candidates first, and the pairs it walks.
  struct GramWalk {
    bool served = false;                 // another road served the delta
    const GramWindow* window = nullptr;  // none: the grams do not serve it
    int run_index = 0;
    std::vector<AnchorWindow> checks;
    const std::vector<std::pair<int, int>>* only = nullptr;  // else every pair
    // Where the majority letters leave out pairs of those: the ones walked.
    const RefinedPairs* refined = nullptr;
  };
  GramWalk ChooseGramWalk(int delta, GramWindows* grams, long budget);
  // Whether the majority letters of window's heavy grams at o's letters
  // refute some of its pairs (or of *only): those walked then into
  // refined_.
  bool RefineLetters(const Overlap& o, int run, const GramWindow& window,
                     const std::vector<std::pair<int, int>>* only);
  // The windows of o's runs but `window`, each with its partners, into
  // *checks (none on text of more than kCheckGrams grams).
  static void OtherWindows(const Overlap& o, GramWindows* grams, const GramWindow& window,
                           std::vector<AnchorWindow>* checks);
  // Whether some pairs of `window` can meet no pair of one of `checks` at
  // once (see PhasesMeet), found in at most about most_tests steps; the
  // others then into phases_.
  bool PhasesNarrow(const GramWindow& window, const std::vector<AnchorWindow>& checks,
                    long most_tests);
  // The candidates of delta through two of `windows` at once, where that
  // costs well below `single`, the pairs one window names; false where it
  // does not pay or took too long (pair_anchored_grams.cc).
  bool FromTwoWindows(int delta, const std::vector<AnchorWindow>& windows, long single,
                      long* budget);
  // Whether p0 and p1 meet on each of `windows` (Pass), with each window's
  // tables looked up once a walk, not once a candidate: three loads a
  // window where a walk names tens of millions of candidates (Thue-Morse
  // text), most failing at the first.
  class WindowTests {
   public:
    explicit WindowTests(const std::vector<AnchorWindow>& windows) {
      for (const AnchorWindow& k : windows) {
        const GramGroups& g = *k.window->groups;
        tests_.push_back({g.IdsFrom(k.j0), g.IdsFrom(k.j1), k.window->partner.data()});
      }
    }
    bool Pass(int p0, int p1) const {
      for (const Test& t : tests_) {
        if (t.partner[t.ids0[p0]] != t.ids1[p1]) return false;
      }
      return true;
    }

   private:
    struct Test {
      const int *ids0, *ids1, *partner;
    };
    std::vector<Test> tests_;
  };

  PairState& s_;
  DifferencePhase& differences_;
  ResidueChains chains_;      // scratch of the walk
  ResidueTables by_residue_;  // the groups by residue, on need
  PhaseNarrowing phases_;     // a window's pairs left by PhasesNarrow
  RefinedPairs refined_;      // a window's pairs split by RefineLetters
};

}  // namespace pair_search_internal
}  // namespace keysearch

#endif  // KEYSEARCH_PAIR_PAIR_GRAMS_H_
