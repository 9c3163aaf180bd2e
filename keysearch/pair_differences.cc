// The difference phase of FirstNewPair: the candidates of a delta from the
// text's position pairs whose long grams differ as the words' letters do on
// a window of the overlap's longest run (see difference_pairs.h), one list
// for every length and every window that differs alike.
#include <algorithm>
#include <string_view>

#include "keysearch/difference_pairs.h"
#include "keysearch/pair_finder.h"

namespace keysearch {
namespace pair_search_internal {

bool PairFinder::FromDifferences(int delta) {
  if (search_.tables == nullptr) return false;
  const Overlap& o = overlap_[delta];
  int a = 0;
  for (int i = 1; i < o.runs; ++i) {
    if (o.run[i].n > o.run[a].n) a = i;
  }
  const Overlap::Run& r = o.run[a];
  const int letters = o.runs > 0 ? DifferenceLetters(r.n) : 0;
  if (letters == 0) return false;
  char differences[kMaxKeyLength];
  for (int i = 0; i < r.n; ++i) {
    differences[i] =
        static_cast<char>((search_.word[0][r.j0 + i] - search_.word[1][r.j1 + i] + 26) % 26);
  }
  // Of the run's windows the one whose differences come first in order:
  // periodic words then take the same window, and one list, wherever
  // their runs differ alike.
  const std::string_view all(differences, r.n);
  int t = 0;
  for (int u = 1; u + letters <= r.n; ++u) {
    if (all.substr(u, letters) < all.substr(t, letters)) t = u;
  }
  const DifferencePairs* pairs = search_.tables->Differences().For(all.substr(t, letters));
  if (pairs == nullptr) return false;
  const int at0 = r.j0 + t, at1 = r.j1 + t;
  pairs->ForEachAtMultiples(L_, n_, [&](int x, int y) {
    const int p0 = x - at0, p1 = y - at1;
    if (p0 < first_p0_ || p0 > std::min(best_p0_, last0_) || p1 < 0 || p1 > last1_) return;
    if (after_ && p0 == after_->p0 && p1 <= after_->p1) return;
    if (p0 == best_p0_ && p1 >= best_p1_) return;
    if (Excluded(o, p0, p1) || !Agree(search_, o, p0, p1)) return;
    Offer(p0, p1);
  });
  // The list leaves out the pairs on the same text (y = x), which meet
  // wherever the words' letters are equal on the window.
  return FromAligned(delta, a);
}

}  // namespace pair_search_internal
}  // namespace keysearch
