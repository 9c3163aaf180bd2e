#include "keysearch/grams/gram_windows.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace keysearch {
namespace {

// Distinct grams up to which a window's weight is summed over all of them;
// past it, over a sample of this many, scaled.
constexpr int kExactWeightGrams = 1024;
constexpr int kWeightSample = 512;

}  // namespace

GramWindows::GramWindows(std::string_view c, std::string_view word0, std::string_view word1,
                         long most_listed_pairs, bool many_grams)
    : c_(c),
      w_{word0, word1},
      padded_word_{Padded(word0), Padded(word1)},
      many_grams_allowed_(many_grams),
      most_listed_pairs_(most_listed_pairs) {
  diagonal_ = std::make_unique<Diagonal[]>(word0.size() + word1.size() - 1);
}

const GramGroups* GramWindows::Groups(int letters) {
  // Built on first need at the share of the case's mode; the tables of a
  // length tried (and given up) while choosing the mode are kept apart
  // from those built after it.
  const bool many = many_grams_;
  std::optional<GramGroups>& groups = (many ? many_groups_ : groups_)[letters];
  std::call_once((many ? many_groups_once_ : groups_once_)[letters], [&] {
    const size_t most = many ? c_.size() : c_.size() / kMaxGramShare;
    groups.emplace(c_, letters, static_cast<int>(most));
    (many ? many_groups_built_ : groups_built_)[letters].store(true, std::memory_order_release);
  });
  return groups->usable() ? &*groups : nullptr;
}

const GramGroups* GramWindows::BuiltGroups(int letters) const {
  for (const bool many : {false, true}) {
    const std::optional<GramGroups>& groups = (many ? many_groups_ : groups_)[letters];
    if ((many ? many_groups_built_ : groups_built_)[letters].load(std::memory_order_acquire) &&
        groups->usable()) {
      return &*groups;
    }
  }
  return nullptr;
}

int GramWindows::WindowLetters() {
  std::call_once(letters_once_, [&] {
    // The longest window is the most selective; the first length whose
    // grams are few enough to group is the one to use.
    for (int letters : {16, 14, 12, 8, 6}) {
      if (Groups(letters) != nullptr) {
        window_letters_ = letters;
        return;
      }
    }
    // Random text with a repetitive stretch: its grams are mostly
    // distinct at every length, yet the stretch meets a word cut from the
    // text at every position, so that the window meetings overflow. The
    // grams are grouped all the same, up to one per position: a gram that
    // stands once pairs with itself only aligned and is not listed, so a
    // window lists just the grams that meet something, and the heavy ones
    // are walked by residue.
    if (!many_grams_allowed_) return;
    many_grams_ = true;
    if (Groups(kLanes) != nullptr) window_letters_ = kLanes;
  });
  return window_letters_;
}

GramWindows::Estimated GramWindows::Weight(const GramGroups& g, Lanes difference,
                                           bool exact) const {
  const Lanes mask = LaneMask(g.letters());
  const int distinct = g.distinct();
  // Word 0 over gram a forces a - w0, word 1 over gram b forces b - w1:
  // they meet where b = a - (w0 - w1).
  // Where the words' letters are equal on the window every gram meets
  // itself, with no lookup (words nearly all of one letter have many such).
  const bool same = DifferingLanes(difference & mask, Lanes{}) == 0;
  Estimated sum;
  auto add = [&](int id0, Estimated* to) {
    const int id1 = same ? id0 : g.Find(Entries(g.Gram(id0), difference, mask));
    if (id1 < 0) return;
    to->weight += static_cast<long>(g.count(id0)) * g.count(id1);
    ++to->pairs;
  };
  // The grams at most positions weigh most: those are summed exactly, and
  // only the rest sampled, so that a sample never misses the heavy pairs.
  const int heavy = exact ? distinct : std::min(distinct, kWeightSample);
  for (int i = 0; i < heavy; ++i) add(g.ByCount(i), &sum);
  const int step = std::max(1, (distinct - heavy) / kWeightSample);
  Estimated sampled;
  for (int i = heavy; i < distinct; i += step) add(g.ByCount(i), &sampled);
  sum.weight += sampled.weight * step;
  sum.pairs += sampled.pairs * step;
  return sum;
}

GramWindows::DifferenceKey GramWindows::KeyOf(const GramGroups& g, Lanes difference) {
  DifferenceKey key{&g, {}};
  std::memcpy(key.second.data(), &difference, sizeof difference);
  return key;
}

GramWindows::Estimated GramWindows::WeightOf(const GramGroups& g, Lanes difference, bool exact) {
  const DifferenceKey key = KeyOf(g, difference);
  {
    std::lock_guard<std::mutex> lock(by_difference_mutex_);
    const auto it = estimated_.find(key);
    if (it != estimated_.end()) return it->second;
  }
  // Two threads may both weigh it: they find the same.
  const Estimated e = Weight(g, difference, exact);
  std::lock_guard<std::mutex> lock(by_difference_mutex_);
  estimated_.emplace(key, e);
  return e;
}

Lanes GramWindows::Difference(const Overlap::Run& r, int t, int letters) const {
  return Entries(LoadLanes(&padded_word_[0][r.j0 + t]), LoadLanes(&padded_word_[1][r.j1 + t]),
                 LaneMask(letters));
}

// The window lengths that are grouped: a run shorter than the longest
// (WindowLetters) gets the longest of these that fits, so that few tables
// serve every run.
constexpr int kGramLetters[] = {1, 2, 3, 4, 6, 8, 12};

void GramWindows::Estimate(const Overlap::Run& whole, Diagonal* d) {
  const int most = WindowLetters();
  if (most == 0) return;
  int letters = 0;
  for (int l : kGramLetters) {
    if (l <= std::min(whole.n, most)) letters = l;
  }
  if (whole.n >= most) letters = most;
  const GramGroups* g = Groups(letters);
  if (g == nullptr) return;
  // Windows half a window apart from the diagonal's start, and the last.
  const bool exact = g->distinct() <= kExactWeightGrams;
  const int step = std::max(1, letters / 2), last = whole.n - letters;
  for (int t = 0;; t = std::min(t + step, last)) {
    GramWindow window;
    window.t = t;
    window.groups = g;
    d->window.push_back(std::move(window));
    const Estimated e = WeightOf(*g, Difference(whole, t, letters) & LaneMask(letters), exact);
    d->estimate.push_back(e.weight);
    d->estimate_pairs.push_back(e.pairs);
    if (t == last) break;
  }
  d->listed = std::make_unique<std::once_flag[]>(d->window.size());
  d->ready = std::make_unique<std::atomic<bool>[]>(d->window.size());
}

void GramWindows::List(const Overlap::Run& whole, GramWindow* window) const {
  const GramGroups& g = *window->groups;
  const Lanes mask = LaneMask(g.letters());
  const Lanes d = Difference(whole, window->t, g.letters());
  if (g.distinct() <= kCheckGrams) window->partner.assign(g.distinct(), -1);
  const int light = LightGrams(c_.size());
  const bool same = DifferingLanes(d & mask, Lanes{}) == 0;  // as in Weight
  window->identity = true;
  for (int id0 = 0; id0 < g.distinct(); ++id0) {
    const int id1 = same ? id0 : g.Find(Entries(g.Gram(id0), d, mask));
    window->identity = window->identity && id1 == id0;
    if (id1 < 0) continue;
    if (!window->partner.empty()) window->partner[id0] = id1;
    // A gram at one position paired with itself meets only itself,
    // aligned, which every walk leaves out: on mostly distinct grams those
    // are nearly all the pairs (the two-window phase, which reads the
    // partners, keeps them).
    if (id1 == id0 && g.count(id0) == 1 && many_grams_) continue;
    window->pairs.emplace_back(id0, id1);
    const long weight = static_cast<long>(g.count(id0)) * g.count(id1);
    window->weight += weight;
    window->heaviest = std::max(window->heaviest, weight);
    window->positions += g.count(id0) + g.count(id1);
    const bool light0 = g.count(id0) <= light, light1 = g.count(id1) <= light;
    window->light_sided = window->light_sided && (light0 || light1);
    if (light0) window->light0 += g.count(id0);
    if (light1) window->light1 += g.count(id1);
    if (light0 && light1) window->both_light += static_cast<long>(g.count(id0)) * g.count(id1);
  }
  window->diagonal = whole.j1 - whole.j0;
  // Listed windows stay for the whole case, hundreds of them on noisy
  // periodic text: at their exact size they hold about a third less.
  window->pairs.shrink_to_fit();
}

void GramWindows::CopyListing(const GramWindow& from, GramWindow* to) {
  to->pairs = from.pairs;
  to->identity = from.identity;
  to->weight = from.weight;
  to->heaviest = from.heaviest;
  to->positions = from.positions;
  to->partner = from.partner;
  to->light_sided = from.light_sided;
  to->light0 = from.light0;
  to->light1 = from.light1;
  to->both_light = from.both_light;
}

GramWindows::Diagonal& GramWindows::DiagonalOf(const Overlap::Run& r, Overlap::Run* whole) {
  assert(r.j0 == 0 || r.j1 == 0);
  const int len0 = static_cast<int>(w_[0].size()), len1 = static_cast<int>(w_[1].size());
  *whole = Overlap::Run{r.j0, r.j1, std::min(len0 - r.j0, len1 - r.j1)};
  assert(r.n >= 1 && r.n <= whole->n);
  Diagonal& d = diagonal_[r.j0 - r.j1 + len1 - 1];
  std::call_once(d.once, [&] { Estimate(*whole, &d); });
  return d;
}

const GramWindow* GramWindows::Listed(const Overlap::Run& whole, Diagonal& d, int i) {
  std::call_once(d.listed[i], [&] {
    GramWindow& window = d.window[i];
    // A window's gram pairs depend on its grams' length and the words'
    // differences on it alone: windows of periodic words on many diagonals
    // share them, and on mostly distinct grams a listing costs a lookup per
    // position.
    const int letters = window.groups->letters();
    const DifferenceKey key =
        KeyOf(*window.groups, Difference(whole, window.t, letters) & LaneMask(letters));
    const GramWindow* listed = nullptr;
    {
      std::lock_guard<std::mutex> lock(by_difference_mutex_);
      const auto it = by_difference_.find(key);
      if (it != by_difference_.end()) listed = it->second;
    }
    if (listed != nullptr) {
      CopyListing(*listed, &window);
      window.diagonal = whole.j1 - whole.j0;
    } else {
      List(whole, &window);
      std::lock_guard<std::mutex> lock(by_difference_mutex_);
      by_difference_.emplace(key, &window);
    }
    // The partners count too, two to a pair's bytes: on text of long runs
    // windows of few pairs but thousands of grams held three times the
    // pairs' bytes in them.
    const GramWindow& done = d.window[i];
    listed_pairs_.fetch_add(static_cast<long>(done.pairs.size() + (done.partner.size() + 1) / 2),
                            std::memory_order_relaxed);
    d.ready[i] = true;
  });
  return &d.window[i];
}

const GramWindow* GramWindows::ForOverlap(const Overlap& o, int* run, long most_weight) {
  const GramWindow* best = nullptr;
  for (int i = 0; i < o.runs; ++i) {
    const GramWindow* w = For(o.run[i], most_weight);
    if (w != nullptr && (best == nullptr || w->weight < best->weight)) best = w, *run = i;
  }
  return best;
}

std::vector<const GramWindow*> GramWindows::Checks(const Overlap::Run& r) {
  Overlap::Run whole;
  Diagonal& d = DiagonalOf(r, &whole);
  std::vector<const GramWindow*> checks;
  if (d.window.empty() || d.window[0].groups->distinct() > kCheckGrams) return checks;
  for (size_t i = 0; i < d.window.size(); ++i) {
    if (d.window[i].t + d.window[i].groups->letters() > r.n) continue;
    // Checks only cut candidates short: past the cap, fewer of them.
    if (Unlisted(d, static_cast<int>(i))) continue;
    checks.push_back(Listed(whole, d, static_cast<int>(i)));
  }
  return checks;
}

const GramWindow* GramWindows::For(const Overlap::Run& r, long most_weight) {
  Overlap::Run whole;
  Diagonal& d = DiagonalOf(r, &whole);
  // Of the windows inside r, the one that stands for the fewest pairs; but
  // one listed already where it stands for not many more, since listing
  // costs a lookup per gram and runs cut to many key lengths would each
  // list another.
  int best = -1, listed = -1;
  for (size_t i = 0; i < d.window.size(); ++i) {
    if (d.window[i].t + d.window[i].groups->letters() > r.n) continue;
    if (best < 0 || d.estimate[i] < d.estimate[best]) best = static_cast<int>(i);
    if (d.ready[i] && (listed < 0 || d.estimate[i] < d.estimate[listed])) {
      listed = static_cast<int>(i);
    }
  }
  // Listing costs a lookup per distinct gram: not for a window whose
  // caller would drop it (the estimate of a sampled weight may be off
  // either way; the margin keeps its errors from costing a listing the
  // caller would have used).
  if (best < 0) return nullptr;
  // Past that, still where the phases or the majority letters may leave
  // the window few of its candidates and its listing costs little: on
  // strided text, on mostly distinct text (a periodic stretch of random
  // text), and where its gram pairs are estimated few. Elsewhere, as on
  // nearly constant text, a window's pairs may be tens of thousands, and
  // listing past the caller's weight would soon spend the listing cap.
  if (d.estimate[best] / 2 > most_weight && d.estimate_pairs[best] > kFewPairs && !strided() &&
      !many_grams_) {
    return nullptr;
  }
  if (listed >= 0 && d.estimate[listed] <= 2 * d.estimate[best] + 64) best = listed;
  if (Unlisted(d, best)) {
    if (listed < 0) return nullptr;
    best = listed;
  }
  return Listed(whole, d, best);
}

const ChainedResidues& ResidueChains::Whole(const GramGroups& g, int id, int L,
                                            const FastMod& mod) {
  for (Kept& k : kept_) {
    if (k.groups == &g && k.id == id && k.L == L) return k.chains;
  }
  Kept& k = kept_[next_kept_];
  next_kept_ = (next_kept_ + 1) % kKept;
  k.groups = &g;
  k.id = id;
  k.L = L;
  k.chains.Chain(g.begin(id), g.count(id), L, mod);
  return k.chains;
}

}  // namespace keysearch
