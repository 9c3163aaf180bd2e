// The two-window phase of FirstNewPair, for nearly constant text: there a
// window's meeting gram pairs pair the one heavy gram (the constant text)
// with light ones (a few letters changed), so listing the meetings of any
// single window names about N / L pairs per residue, most of which fail
// on the next window that differs. Two windows together name far fewer.
//
// Every gram pair of a window that has one light side (a gram at few
// positions) says: the pair meets here only if word 0's placement is one
// of the light positions, or word 1's is. If every pair of windows A and B
// has a light side, an agreeing pair has p0 light at A or p1 light at A,
// and likewise at B; so it is one of
//   p0 light at both (then any p1 of its residue),
//   p0 light at A and p1 light at B, or the other way round,
//   p1 light at both (then any p0 of its residue),
// which on text of k changes is about k^2 / L pairs per delta, plus N / L
// for each placement light at both windows (a word on its own letters).
#include <algorithm>
#include <climits>
#include <vector>

#include "keysearch/grams/gram_windows.h"
#include "keysearch/pair/pair_grams.h"

namespace keysearch {
namespace pair_search_internal {
namespace {

// One window (at offsets j0, j1 of the words) as an anchor: how many
// placements its light sides hold, and the few that are light under one
// word only, ascending.
struct Sides {
  long light0 = 0, light1 = 0;  // placements light under word 0 (1), about
  long both = 0;                // position pairs of the pairs light on both sides
  std::vector<int> lh0;         // p0 light under word 0 where word 1's gram is heavy
  std::vector<int> hl1;         // p1 light under word 1 where word 0's gram is heavy
};

class Anchor {
 public:
  Anchor(const GramWindow& w, int j0, int j1, int n, int last0, int last1)
      : w_(w),
        g_(*w.groups),
        j0_(j0),
        j1_(j1),
        last0_(last0),
        last1_(last1),
        light_(LightGrams(n)) {}

  // The window's sides (every pair of it has a light side); *budget pays
  // for what is read.
  Sides Summary(long* budget) const {
    Sides s;
    s.light0 = w_.light0;
    s.light1 = w_.light1;
    s.both = w_.both_light;
    for (const auto& [id0, id1] : w_.pairs) {
      const bool light0 = Light(id0), light1 = Light(id1);
      if (light0 && !light1) ForEachPlacement(id0, j0_, last0_, [&](int p) { s.lh0.push_back(p); });
      if (light1 && !light0) ForEachPlacement(id1, j1_, last1_, [&](int p) { s.hl1.push_back(p); });
    }
    *budget -= static_cast<long>(w_.pairs.size() + s.lh0.size() + s.hl1.size());
    std::sort(s.lh0.begin(), s.lh0.end());
    std::sort(s.hl1.begin(), s.hl1.end());
    return s;
  }

  // Whether placement p0 (p1) is on a light side under word 0 (1).
  bool Light0(int p0) const {
    const int id = g_.IdAt(p0 + j0_);
    return Light(id) && w_.partner[id] >= 0;
  }
  bool Light1(int p1) const {
    const int id = g_.IdAt(p1 + j1_);
    if (!Light(id)) return false;
    if (!indexed1_) {
      // The light grams under word 1 of the pairs, on first need.
      for (const auto& pair : w_.pairs) {
        if (Light(pair.second)) light_ids1_.push_back(pair.second);
      }
      std::sort(light_ids1_.begin(), light_ids1_.end());
      indexed1_ = true;
    }
    return std::binary_search(light_ids1_.begin(), light_ids1_.end(), id);
  }

  // Calls f(p) for every placement light under word a (0 or 1).
  template <typename F>
  void ForEachLight(int a, F&& f) const {
    for (const auto& [id0, id1] : w_.pairs) {
      const int id = a == 0 ? id0 : id1;
      if (Light(id)) ForEachPlacement(id, a == 0 ? j0_ : j1_, a == 0 ? last0_ : last1_, f);
    }
  }
  // The pairs light on both sides, as position ranges of their grams.
  template <typename F>
  void ForEachLightPair(F&& f) const {
    for (const auto& [id0, id1] : w_.pairs) {
      if (Light(id0) && Light(id1)) {
        const auto [b0, e0] = g_.Span(id0);
        const auto [b1, e1] = g_.Span(id1);
        f(b0, e0, b1, e1);
      }
    }
  }
  int j0() const { return j0_; }
  int j1() const { return j1_; }

 private:
  bool Light(int id) const { return g_.count(id) <= light_; }
  // Calls f(x - j) for the positions x of gram `id` that stand for a
  // placement from 0 to `last` of a word whose window is at offset j.
  template <typename F>
  void ForEachPlacement(int id, int j, int last, F&& f) const {
    for (auto [x, end] = g_.Span(id); x != end; ++x) {
      if (*x >= j && *x - j <= last) f(*x - j);
    }
  }

  const GramWindow& w_;
  const GramGroups& g_;
  const int j0_, j1_, last0_, last1_;
  const int light_;  // the most positions of a light gram
  mutable bool indexed1_ = false;
  mutable std::vector<int> light_ids1_;
};

// The candidates named through anchors a and b (see the top of this file):
// a's pairs light on both sides directly; its pairs light under word 0 only
// against b's light placements under word 1, or any partner where b is light
// under word 0 too; and the same the other way round.
class TwoWindowCandidates {
 public:
  TwoWindowCandidates(int L, int delta, int p0_lo, int p0_hi, int last1)
      : L_(L), delta_(delta), p0_lo_(p0_lo), p0_hi_(p0_hi), last1_(last1) {}

  // Names the candidates; false, leaving them incomplete, once they pass
  // `cap` (text where a placement light at both windows takes whole
  // residue classes, or where every gram is light).
  bool Collect(const Anchor& a, const Sides& sa, const Anchor& b, size_t cap) {
    cap_ = cap;
    a.ForEachLightPair([&](const int* x0, const int* x1, const int* y0, const int* y1) {
      ByResidue(y0, y1, a.j1());
      for (const int* x = x0; x != x1; ++x) Partners(*x - a.j0());
    });
    if (!sa.lh0.empty()) {
      Buckets(b, 1);
      for (int p0 : sa.lh0) Partners(p0);
      for (int p0 : sa.lh0) {
        if (b.Light0(p0)) AnyPartner(p0);
      }
    }
    if (!sa.hl1.empty()) {
      Buckets(b, 0);
      for (int p1 : sa.hl1) Placements(p1);
      for (int p1 : sa.hl1) {
        if (b.Light1(p1)) AnyPlacement(p1);
      }
    }
    return pairs_.size() <= cap_;
  }
  const std::vector<PlacementPair>& pairs() const { return pairs_; }

 private:
  bool In0(int p0) const { return p0 >= p0_lo_ && p0 <= p0_hi_; }
  bool In1(int p1) const { return p1 >= 0 && p1 <= last1_; }
  // Placements by residue: start_[s] .. start_[s + 1] into at_.
  template <typename ForEach>
  void Fill(ForEach&& for_each) {
    start_.assign(L_ + 1, 0);
    at_.clear();
    const FastMod mod(L_);  // residues of many placements: no division each
    for_each([&](int p) { ++start_[mod(p) + 1]; });
    for (int s = 0; s < L_; ++s) start_[s + 1] += start_[s];
    at_.resize(start_[L_]);
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for_each([&](int p) { at_[fill[mod(p)]++] = p; });
  }
  void ByResidue(const int* y0, const int* y1, int j1) {
    Fill([&](auto&& f) {
      for (const int* y = y0; y != y1; ++y) {
        if (In1(*y - j1)) f(*y - j1);
      }
    });
  }
  void Buckets(const Anchor& b, int a) {
    Fill([&](auto&& f) {
      b.ForEachLight(a, [&](int p) {
        if (a == 0 ? In0(p) : In1(p)) f(p);
      });
    });
  }
  // The filled p1 of p0's partner residue, and the filled p0 of p1's.
  void Partners(int p0) {
    if (!In0(p0)) return;
    const int s = (p0 + delta_) % L_;
    for (int k = start_[s]; k < start_[s + 1]; ++k) Add(p0, at_[k]);
  }
  void Placements(int p1) {
    if (!In1(p1)) return;
    const int s = ((p1 - delta_) % L_ + L_) % L_;
    for (int k = start_[s]; k < start_[s + 1]; ++k) Add(at_[k], p1);
  }
  void AnyPartner(int p0) {
    if (!In0(p0)) return;
    for (int p1 = (p0 + delta_) % L_; p1 <= last1_; p1 += L_) Add(p0, p1);
  }
  void AnyPlacement(int p1) {
    if (!In1(p1)) return;
    const int s0 = ((p1 - delta_) % L_ + L_) % L_;
    for (int p0 = p0_lo_ + ((s0 - p0_lo_) % L_ + L_) % L_; p0 <= p0_hi_; p0 += L_) Add(p0, p1);
  }

  // Keeps a candidate while there are not too many.
  void Add(int p0, int p1) {
    if (pairs_.size() <= cap_) pairs_.push_back({p0, p1});
  }

  const int L_, delta_, p0_lo_, p0_hi_, last1_;
  size_t cap_ = 0;
  std::vector<int> start_, at_;
  std::vector<PlacementPair> pairs_;
};

// What naming candidates through anchor a and then b costs, roughly (a's
// summary sa, b's sb).
long NamingCost(const Sides& sa, const Sides& sb, const Anchor& b, int L, int last0, int last1) {
  // b's light placements are bucketed by residue for a's one-sided ones.
  long cost = sa.light0 + sa.light1 + 4L * L + (sa.lh0.empty() ? 0 : sb.light1) +
              (sa.hl1.empty() ? 0 : sb.light0) +
              (sa.both + static_cast<long>(sa.lh0.size()) * sb.light1 +
               static_cast<long>(sa.hl1.size()) * sb.light0) /
                  L;
  // A placement light at both takes a whole residue class of partners.
  for (int p0 : sa.lh0) cost += b.Light0(p0) ? last1 / L + 1 : 0;
  for (int p1 : sa.hl1) cost += b.Light1(p1) ? last0 / L + 1 : 0;
  return cost;
}

}  // namespace

bool GramPhase::FromTwoWindows(int delta, const std::vector<AnchorWindow>& windows, long single,
                               long* budget) {
  // Naming costs at least a window's light placements: past a quarter of
  // the single window's meetings it does not pay. Of the windows under
  // that, the few with the fewest light placements are considered.
  constexpr size_t kConsidered = 3;
  std::vector<const AnchorWindow*> picked;
  for (const AnchorWindow& w : windows) {
    const GramWindow& g = *w.window;
    if (g.light_sided && g.light0 + g.light1 <= single / 4) picked.push_back(&w);
  }
  auto light = [](const AnchorWindow* w) { return w->window->light0 + w->window->light1; };
  std::sort(picked.begin(), picked.end(),
            [&](const AnchorWindow* x, const AnchorWindow* y) { return light(x) < light(y); });
  if (picked.size() > kConsidered) picked.resize(kConsidered);
  std::vector<Anchor> anchors;
  std::vector<Sides> sides;
  for (const AnchorWindow* w : picked) {
    anchors.emplace_back(*w->window, w->j0, w->j1, s_.n, s_.last0, s_.last1);
    sides.push_back(anchors.back().Summary(budget));
    if (*budget < 0) return false;
  }
  // The ordered pair of anchors that names the fewest candidates, roughly:
  // one-sided placements of a against b's light ones, per residue.
  int best_a = -1, best_b = -1;
  long best = LONG_MAX;
  for (size_t a = 0; a < sides.size(); ++a) {
    for (size_t b = 0; b < sides.size(); ++b) {
      if (a == b) continue;
      const long cost = NamingCost(sides[a], sides[b], anchors[b], s_.L, s_.last0, s_.last1);
      if (cost < best) best = cost, best_a = static_cast<int>(a), best_b = static_cast<int>(b);
    }
  }
  // Worth it only well below what the single window's meetings cost:
  // where every gram is light the two come to the same pairs.
  if (best_a < 0 || best > *budget || best > single / 4) return false;
  TwoWindowCandidates named(s_.L, delta, s_.first_p0, s_.p0_last(), s_.last1);
  *budget -= best;
  if (!named.Collect(anchors[best_a], sides[best_a], anchors[best_b], *budget)) return false;
  *budget -= static_cast<long>(named.pairs().size());
  // In any order: each candidate that beats the best so far is tried.
  const Overlap& o = s_.overlap[delta];
  const WindowTests tests(windows);
  for (const PlacementPair& c : named.pairs()) {
    if (!s_.Before(c.p0, c.p1)) continue;
    if (s_.NotAfter(c.p0, c.p1)) continue;
    if (!tests.Pass(c.p0, c.p1) || s_.Excluded(o, c.p0, c.p1) || !s_.Agree(o, c.p0, c.p1, budget)) {
      continue;
    }
    s_.Offer(c.p0, c.p1);
  }
  return *budget >= 0;
}

}  // namespace pair_search_internal
}  // namespace keysearch
