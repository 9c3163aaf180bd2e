// The class join of one key length: each delta joins the classes by the
// keys of their overlap, then takes the first placement pair that a pair of
// classes of equal keys offers on matching residues, confirming the classes
// letter by letter before it keeps one.
#include "keysearch/pair/placement_class_pairs.h"

#include <algorithm>
#include <cassert>

#include "keysearch/grams/residue_groups.h"

namespace keysearch {
namespace {

constexpr uint64_t kSecondRun = 0xA0761D6478BD642Full;  // keeps the two runs of an overlap apart

// A class of word 0 on more residues than this gets a residue table.
constexpr size_t kWalkResidues = 8;

}  // namespace

PlacementClasses::LengthJoin::LengthJoin(const PlacementClasses& pc, int L,
                                         std::optional<PlacementPair> after,
                                         const std::vector<char>& explained0,
                                         const std::vector<char>& explained1)
    : pc_(pc), L_(L), after_(after), e0_(explained0), e1_(explained1) {
  assert(static_cast<size_t>(L) > pc.w_[0].size() && static_cast<size_t>(L) > pc.w_[1].size());
  assert(static_cast<size_t>(L) <= pc.c_.size());
  assert(!pc.word_[0].prefix.empty() || pc.word_[0].rep.empty());
  BuildTables();
}

long PlacementClasses::LengthJoin::TableSteps(const PlacementClasses& pc, int L) {
  // Each class's placements up to L a class, and the residue table of
  // word 1's classes (twice where a pair is sought after another).
  return pc.KeptBound(0, L) + pc.KeptBound(1, L) + 2L * L * pc.classes(1);
}

void PlacementClasses::LengthJoin::BuildTables() {
  const int lo0 = after_ ? after_->p0 + 1 : 0;
  const Word& w0 = pc_.word_[0];
  const Word& w1 = pc_.word_[1];
  std::vector<char> seen(L_, 0);
  const FastMod mod(L_);  // residues of many placements: no division each
  firsts0_.assign(w0.rep.size(), {});
  any0_.assign(L_, -1);
  free0_.assign(L_, -1);
  for (size_t k = 0; k < w0.rep.size(); ++k) {
    std::fill(seen.begin(), seen.end(), 0);
    int distinct = 0;
    const int *occ = w0.begin(static_cast<int>(k)), *occ_end = w0.end(static_cast<int>(k));
    for (auto it = std::lower_bound(occ, occ_end, lo0); it != occ_end; ++it) {
      const int r = mod(*it);
      if (seen[r]) continue;
      seen[r] = 1;
      firsts0_[k].push_back({*it, r});
      if (any0_[r] < 0 || *it < any0_[r]) any0_[r] = *it;
      if (!Explained0(*it) && (free0_[r] < 0 || *it < free0_[r])) free0_[r] = *it;
      if (++distinct == L_) break;
    }
    if (!firsts0_[k].empty()) order0_.push_back(static_cast<int>(k));
  }
  std::sort(order0_.begin(), order0_.end(),
            [&](int x, int y) { return firsts0_[x][0].first < firsts0_[y][0].first; });
  first0_slot_.assign(w0.rep.size(), -1);
  for (size_t k = 0; k < w0.rep.size(); ++k) {
    if (firsts0_[k].size() <= kWalkResidues) continue;
    first0_slot_[k] = static_cast<int>(first0_at_.size() / L_);
    first0_at_.resize(first0_at_.size() + L_, -1);
    for (const auto& [x, r] : firsts0_[k]) first0_at_[first0_slot_[k] * L_ + r] = x;
  }
  auto fill1 = [&](int lo, std::vector<int>& first, std::vector<int>& any, std::vector<int>& free) {
    first.assign(w1.rep.size() * L_, -1);
    any.assign(L_, -1);
    free.assign(L_, -1);
    for (size_t k = 0; k < w1.rep.size(); ++k) {
      const int *occ = w1.begin(static_cast<int>(k)), *occ_end = w1.end(static_cast<int>(k));
      int distinct = 0;
      for (auto it = std::lower_bound(occ, occ_end, lo); it != occ_end; ++it) {
        const int r = mod(*it);
        int& slot = first[k * L_ + r];
        if (slot >= 0) continue;
        slot = *it;
        if (lo == 0) firsts1_[k].push_back({*it, r});  // ascending, as occ is
        if (any[r] < 0 || *it < any[r]) any[r] = *it;
        if (!Explained1(*it) && (free[r] < 0 || *it < free[r])) free[r] = *it;
        // Later placements of a class on a filled residue are no one's
        // first: a class spread over the whole text stops after about L.
        if (++distinct == L_) break;
      }
    }
  };
  firsts1_.assign(w1.rep.size(), {});
  fill1(0, first1_, any1_, free1_);
  if (after_) fill1(after_->p1 + 1, first1_after_, any1_after_, free1_after_);
}

uint64_t PlacementClasses::LengthJoin::Key(int a, int k, const Overlap& o) const {
  uint64_t h = 0;
  for (int i = 0; i < o.runs; ++i) {
    const Overlap::Run& run = o.run[i];
    h = h * kSecondRun + pc_.RunHash(a, k, a == 0 ? run.j0 : run.j1, run.n);
  }
  return h;
}

void PlacementClasses::LengthJoin::NoOverlap(int delta, bool full, int bound_p0) {
  // Every pair of this delta agrees; only the explained pairs drop out.
  if (after_) {
    const int x = after_->p0, r1 = (x + delta) % L_;
    const int y = full && Explained0(x) ? free1_after_[r1] : any1_after_[r1];
    if (y >= 0) special_.Offer(x, y);
  }
  if (special_.found()) return;
  for (int r0 = 0; r0 < L_; ++r0) {
    const int r1 = (r0 + delta) % L_;
    if (any1_[r1] < 0) continue;
    // Pairs with an unexplained first placement, or an unexplained second.
    const int x = full ? free0_[r0] : any0_[r0];
    if (x >= 0 && x <= bound_p0) best_.Offer(x, any1_[r1]);
    if (full && any0_[r0] >= 0 && any0_[r0] <= bound_p0 && free1_[r1] >= 0) {
      best_.Offer(any0_[r0], free1_[r1]);
    }
  }
}

size_t PlacementClasses::LengthJoin::IndexClasses1(const Overlap& o) {
  const int classes1 = static_cast<int>(pc_.word_[1].rep.size());
  size_t capacity = 16;
  while (capacity < 2 * static_cast<size_t>(classes1)) capacity *= 2;
  // One slot per distinct key, holding the chain of classes with it: on
  // nearly constant text most classes share the overlap's key, and one
  // slot each would make a run of slots that every probe walks.
  slots_.assign(capacity, -1);
  key1_.resize(classes1);
  chain1_.assign(classes1, -1);
  for (int k = 0; k < classes1; ++k) {
    key1_[k] = Key(1, k, o);
    size_t s = key1_[k] & (capacity - 1);
    while (slots_[s] >= 0 && key1_[slots_[s]] != key1_[k]) s = (s + 1) & (capacity - 1);
    chain1_[k] = slots_[s];  // the chain descends; its order does not matter
    slots_[s] = k;
  }
  return capacity;
}

bool PlacementClasses::LengthJoin::OfferClassPair(int k0, int k1, int delta, const Overlap& o,
                                                  bool full, int bound_p0, long* budget) {
  // The first placement of k0 (ascending) that has a partner is the best
  // this class pair offers. Where k1 is on fewer residues, it is found from
  // those: each holds one candidate, k0's first on the matching residue.
  int best_x = -1, best_y = -1;
  const int bound = std::min(bound_p0, best_.p0);
  if (first0_slot_[k0] >= 0 && firsts1_[k1].size() < firsts0_[k0].size()) {
    *budget -= static_cast<long>(firsts1_[k1].size());
    for (const auto& [y, r1] : firsts1_[k1]) {
      const int r0 = r1 >= delta ? r1 - delta : r1 - delta + L_;
      const int x = first0_at_[first0_slot_[k0] * L_ + r0];
      if (x < 0 || x > bound || (best_x >= 0 && x > best_x)) continue;
      if (full && Explained0(x) && Explained1(y)) continue;
      best_x = x, best_y = y;
    }
  } else {
    for (const auto& [x, r0] : firsts0_[k0]) {
      --*budget;
      if (x > bound) break;
      const int y = first1_[k1 * L_ + (r0 + delta) % L_];
      // A whole (class, residue) is explained or not, so no later y helps.
      if (y < 0 || (full && Explained0(x) && Explained1(y))) continue;
      best_x = x, best_y = y;
      break;
    }
  }
  if (best_x < 0 || (best_x == best_.p0 && best_y >= best_.p1)) return *budget >= 0;
  // Equal keys: the classes' letters decide, once, where a pair would be
  // kept.
  if (Agree(pc_.c_, pc_.w_[0], pc_.w_[1], o, pc_.word_[0].rep[k0], pc_.word_[1].rep[k1], budget)) {
    best_.Offer(best_x, best_y);
  }
  return *budget >= 0;
}

bool PlacementClasses::LengthJoin::WithOverlap(int delta, const Overlap& o, bool full, int bound_p0,
                                               long* budget) {
  const size_t capacity = IndexClasses1(o);
  *budget -= pc_.classes(1);
  // Calls body(k1) for every class of word 1 whose key equals class k0's;
  // false where body ran out of budget.
  auto for_equal_keys = [&](int k0, auto&& body) {
    const uint64_t h = Key(0, k0, o);
    size_t s = h & (capacity - 1);
    while (slots_[s] >= 0 && key1_[slots_[s]] != h) s = (s + 1) & (capacity - 1);
    for (int k1 = slots_[s]; k1 >= 0; k1 = chain1_[k1]) {
      if (!body(k1)) return false;
    }
    return true;
  };
  if (after_) {
    const int x = after_->p0, r1 = (x + delta) % L_;
    const int k0 = pc_.word_[0].class_of[x];
    const bool within = for_equal_keys(k0, [&](int k1) {
      --*budget;
      const int y = first1_after_[k1 * L_ + r1];
      if (y < 0 || (full && Explained0(x) && Explained1(y))) return *budget >= 0;
      if ((!special_.found() || y < special_.p1) &&
          Agree(pc_.c_, pc_.w_[0], pc_.w_[1], o, pc_.word_[0].rep[k0], pc_.word_[1].rep[k1],
                budget)) {
        special_.Offer(x, y);
      }
      return *budget >= 0;
    });
    if (!within) return false;
  }
  if (special_.found()) return true;
  for (int k0 : order0_) {
    if (firsts0_[k0][0].first > std::min(bound_p0, best_.p0)) break;
    --*budget;
    if (!for_equal_keys(k0, [&](int k1) {
          --*budget;
          return OfferClassPair(k0, k1, delta, o, full, bound_p0, budget);
        })) {
      return false;
    }
    if (*budget < 0) return false;
  }
  return true;
}

bool PlacementClasses::LengthJoin::Join(int delta, int bound_p0, long* budget) {
  const int len0 = static_cast<int>(pc_.w_[0].size()), len1 = static_cast<int>(pc_.w_[1].size());
  const Overlap o = OverlapAt(delta, len0, len1, L_);
  const bool full = !e0_.empty() && len0 + len1 - o.size == L_;
  if (o.runs == 0) {
    *budget -= L_;
    NoOverlap(delta, full, bound_p0);
    return *budget >= 0;
  }
  return WithOverlap(delta, o, full, bound_p0, budget);
}

std::optional<PlacementPair> PlacementClasses::LengthJoin::Best() const {
  const Pair& b = special_.found() ? special_ : best_;
  if (!b.found()) return std::nullopt;
  return PlacementPair{b.p0, b.p1};
}

std::optional<PlacementPair> PlacementClasses::FirstNewPair(
    int L, std::optional<PlacementPair> after, const std::vector<char>& explained0,
    const std::vector<char>& explained1) const {
  if (word_[0].rep.empty() || word_[1].rep.empty()) return std::nullopt;
  LengthJoin join(*this, L, after, explained0, explained1);
  long unbounded = LONG_MAX;
  for (int delta = 0; delta < L; ++delta) join.Join(delta, INT_MAX, &unbounded);
  return join.Best();
}

}  // namespace keysearch
