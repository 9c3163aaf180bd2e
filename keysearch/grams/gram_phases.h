// Phases of gram windows on periodic text, and the pairs of a window they
// leave out.
//
// On text whose grams are few (GramGroups::strided), each gram's positions
// step by multiples of its stride, so a gram pair of a window meets only at
// placement pairs whose p1 - p0 is fixed modulo the gcd of the two strides:
// the pair's phase. A placement pair that agrees meets every window of its
// overlap's runs at once, so a pair of one window whose phase no pair of
// another window of the same overlap shares names no candidate. Where a
// word breaks the text's period, the runs on either side of the break want
// phases that never hold together, and nearly every pair of a window goes.
// Everything here is exact: it leaves out only pairs that cannot agree.
#ifndef KEYSEARCH_GRAMS_GRAM_PHASES_H_
#define KEYSEARCH_GRAMS_GRAM_PHASES_H_

#include <utility>
#include <vector>

#include "keysearch/grams/gram_windows.h"

namespace keysearch {

// `window`, its phases taken (empty where its groups are not strided);
// safe to call from several threads.
const GramWindow& WithPhases(const GramWindow& window);

// Whether a placement pair whose meeting on one window has p1 - p0 = a.r
// modulo a.m can meet some pair of window `other` too. Exact.
bool PhasesMeet(GramWindow::Phase a, const GramWindow& other);

// The pairs of a window that PhasesNarrow keeps, and the placement pairs
// they stand for.
struct PhaseNarrowing {
  std::vector<std::pair<int, int>> pairs;
  long weight = 0;
};

// Whether some pairs of `window` meet no pair of one of `others` (windows
// of the same overlap) at once, found in about most_tests steps at most;
// the pairs kept then into *kept. False, leaving *kept unspecified, where
// the window is not strided, nothing goes, or the tests would cost more.
bool PhasesNarrow(const GramWindow& window, const std::vector<const GramWindow*>& others,
                  long most_tests, PhaseNarrowing* kept);

}  // namespace keysearch

#endif  // KEYSEARCH_GRAMS_GRAM_PHASES_H_
