#include "keysearch/pair/pair_differences.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>

#include "keysearch/tables/difference_pairs.h"

namespace keysearch {
namespace pair_search_internal {

namespace {

// Of the windows of `letters` in a run's differences, the one whose
// differences come first in order: periodic words then take the same
// window, and one list, wherever their runs differ alike.
int FirstWindow(std::string_view differences, int letters) {
  int t = 0;
  for (int u = 1; u + letters <= static_cast<int>(differences.size()); ++u) {
    if (differences.substr(u, letters) < differences.substr(t, letters)) t = u;
  }
  return t;
}

}  // namespace

bool DifferencePhase::ServeWithin(int delta, long most_visits) {
  if (s_.search.tables == nullptr) return false;
  const Overlap& o = s_.overlap[delta];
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
        static_cast<char>((s_.search.word[0][r.j0 + i] - s_.search.word[1][r.j1 + i] + 26) % 26);
  }
  const std::string_view all(differences, r.n);
  const int t = FirstWindow(all, letters);
  const size_t most_pairs =
      most_visits == LONG_MAX ? SIZE_MAX : static_cast<size_t>(most_visits) * s_.L;
  const DifferencePairs* pairs =
      s_.search.tables->Differences().For(all.substr(t, letters), most_pairs);
  if (pairs == nullptr || static_cast<long>(pairs->pairs() / s_.L) > most_visits) return false;
  s_.steps_spent += static_cast<long>(pairs->pairs() / s_.L);
  Visit(delta, a, t, letters, *pairs);
  // The list leaves out the pairs on the same text (y = x), which meet
  // wherever the words' letters are equal on the window.
  return s_.OfferAligned(delta, a);
}

void DifferencePhase::Visit(int delta, int run, int t, int letters, const DifferencePairs& pairs) {
  const Overlap& o = s_.overlap[delta];
  const int at0 = o.run[run].j0 + t, at1 = o.run[run].j1 + t;
  // A candidate agrees on the window; on periodic text it mostly agrees
  // along its run too and fails on the other run: that lane first, then
  // the letters next to the window.
  s_.PadForLanes();
  const PairState::BesideWindow beside = s_.ChecksBeside(o, run, t, letters);
  // The lists a length reads, few, each ordered once for it.
  auto order =
      std::find_if(orders_.begin(), orders_.end(),
                   [&](const DifferencePairs::ResidueOrder& k) { return k.list == &pairs; });
  if (order == orders_.end()) {
    orders_.emplace_back();
    pairs.OrderByResidue(s_.L, &orders_.back());
    order = orders_.end() - 1;
  }
  pairs.ForEachAtMultiples(*order, [&](int x, int y) {
    const int p0 = x - at0, p1 = y - at1;
    if (!s_.Open(p0, p1) || !beside.across.Agrees(p0, p1) || !beside.near.Agrees(p0, p1) ||
        s_.Excluded(o, p0, p1) || !s_.Agree(o, p0, p1)) {
      return;
    }
    s_.Offer(p0, p1);
  });
}

}  // namespace pair_search_internal
}  // namespace keysearch
