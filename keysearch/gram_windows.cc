#include "keysearch/gram_windows.h"

#include <algorithm>
#include <cassert>

namespace keysearch {
namespace {

// Distinct grams up to which a window's weight is summed over all of them;
// past it, over a sample of this many, scaled.
constexpr int kExactWeightGrams = 1024;
constexpr int kWeightSample = 512;

}  // namespace

GramWindows::GramWindows(std::string_view c, std::string_view word0, std::string_view word1)
    : c_(c), w_{word0, word1}, padded_word_{Padded(word0), Padded(word1)} {
  const size_t diagonals = word0.size() + word1.size() - 1;
  diagonal_once_ = std::make_unique<std::once_flag[]>(diagonals);
  diagonal_.resize(diagonals);
}

const GramGroups* GramWindows::Groups(int letters) {
  std::call_once(groups_once_[letters], [&] { groups_[letters].emplace(c_, letters, kMaxGrams); });
  return groups_[letters]->usable() ? &*groups_[letters] : nullptr;
}

int GramWindows::WindowLetters() {
  std::call_once(letters_once_, [&] {
    // The longest window is the most selective; the first length whose
    // grams are few enough to group is the one to use.
    for (int letters : {16, 12, 8, 6}) {
      if (Groups(letters) != nullptr) {
        window_letters_ = letters;
        return;
      }
    }
  });
  return window_letters_;
}

long GramWindows::Weight(const GramGroups& g, Lanes difference, bool exact) const {
  const Lanes mask = LaneMask(g.letters());
  const int distinct = g.distinct();
  const int step = exact ? 1 : std::max(1, distinct / kWeightSample);
  long weight = 0;
  for (int id0 = 0; id0 < distinct; id0 += step) {
    // Word 0 over gram a forces a - w0, word 1 over gram b forces b - w1:
    // they meet where b = a - (w0 - w1).
    const int id1 = g.Find(Entries(g.Gram(id0), difference, mask));
    if (id1 >= 0) weight += static_cast<long>(g.count(id0)) * g.count(id1);
  }
  return weight * step;
}

void GramWindows::Choose(const Overlap::Run& r, GramWindow* window) {
  const int most = WindowLetters();
  if (most == 0) return;
  const int letters = std::min(r.n, most);
  const GramGroups* g = Groups(letters);
  if (g == nullptr) return;
  const Lanes mask = LaneMask(letters);
  auto difference = [&](int t) {
    return Entries(LoadLanes(&padded_word_[0][r.j0 + t]), LoadLanes(&padded_word_[1][r.j1 + t]),
                   mask);
  };
  // Windows half a window apart, and the last one, and of those the one
  // whose meetings stand for the fewest pairs.
  const bool exact = g->distinct() <= kExactWeightGrams;
  const int step = std::max(1, letters / 2), last = r.n - letters;
  int best_t = 0;
  long best_weight = -1;
  for (int t = 0;; t = std::min(t + step, last)) {
    const long weight = Weight(*g, difference(t), exact);
    if (best_weight < 0 || weight < best_weight) best_t = t, best_weight = weight;
    if (t == last || best_weight == 0) break;
  }
  window->t = best_t;
  window->groups = g;
  const Lanes d = difference(best_t);
  for (int id0 = 0; id0 < g->distinct(); ++id0) {
    const int id1 = g->Find(Entries(g->Gram(id0), d, mask));
    if (id1 < 0) continue;
    window->pairs.emplace_back(id0, id1);
    window->weight += static_cast<long>(g->count(id0)) * g->count(id1);
  }
}

const GramWindow* GramWindows::For(const Overlap::Run& r) {
  assert(r.j0 == 0 || r.j1 == 0);
  assert(r.n ==
         std::min(static_cast<int>(w_[0].size()) - r.j0, static_cast<int>(w_[1].size()) - r.j1));
  const size_t diagonal = r.j0 - r.j1 + w_[1].size() - 1;
  std::call_once(diagonal_once_[diagonal], [&] {
    GramWindow window;
    Choose(r, &window);
    if (window.groups != nullptr) diagonal_[diagonal] = std::move(window);
  });
  return diagonal_[diagonal] ? &*diagonal_[diagonal] : nullptr;
}

}  // namespace keysearch
