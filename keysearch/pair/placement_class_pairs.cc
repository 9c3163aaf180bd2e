// The class pair search of PlacementClasses::FirstNewPair: whether two
// placements agree depends only on their classes, so each delta joins the
// classes by the keys of their overlap and then takes the first placement
// pair that a pair of agreeing classes offers on matching residues.
#include <algorithm>
#include <cassert>
#include <climits>

#include "keysearch/grams/residue_groups.h"
#include "keysearch/tables/placement_classes.h"

namespace keysearch {
namespace {

constexpr uint64_t kSecondRun = 0xA0761D6478BD642Full;  // keeps the two runs of an overlap apart

struct Best {
  int p0 = INT_MAX, p1 = INT_MAX;
  void Offer(int x, int y) {
    if (x < p0 || (x == p0 && y < p1)) p0 = x, p1 = y;
  }
  bool found() const { return p0 != INT_MAX; }
};

// A class of word 0 on more residues than this gets a residue table.
constexpr size_t kWalkResidues = 8;

}  // namespace

// The tables of one FirstNewPair call: the first placement of each class in
// each residue class, and the same over all classes for deltas without an
// overlap.
class PlacementClasses::Call {
 public:
  Call(const PlacementClasses& pc, int L, std::optional<PlacementPair> after,
       const std::vector<char>& explained0, const std::vector<char>& explained1)
      : pc_(pc), L_(L), after_(after), e0_(explained0), e1_(explained1) {}

  std::optional<PlacementPair> Run();

 private:
  bool Explained0(int x) const { return !e0_.empty() && e0_[x]; }
  bool Explained1(int y) const { return !e1_.empty() && e1_[y]; }
  void BuildTables();
  void NoOverlap(int delta, bool full);
  void WithOverlap(int delta, const Overlap& o, bool full);
  // Hashes word 1's classes by the key they force on o's runs (slots_,
  // key1_, chain1_); returns the table's size, a power of two.
  size_t IndexClasses1(const Overlap& o);
  // Offers the best placement pair of agreeing classes k0 and k1.
  void OfferClassPair(int k0, int k1, int delta, bool full);
  uint64_t Key(int a, int k, const Overlap& o) const;

  const PlacementClasses& pc_;
  const int L_;
  const std::optional<PlacementPair> after_;
  const std::vector<char>& e0_;
  const std::vector<char>& e1_;
  // Per class of word 0: (placement, residue) of the first placement of each
  // residue from lo0 on, ascending; the classes in order of their first one.
  std::vector<std::vector<std::pair<int, int>>> firsts0_;
  std::vector<int> order0_;
  // For the classes of word 0 with many residues: [slot * L + residue], the
  // placement of firsts0_ there or -1; slot by class in first0_slot_ (-1:
  // none). A class of word 1 on fewer residues then looks its residues up
  // instead of walking all of the other's.
  std::vector<int> first0_at_, first0_slot_;
  // Per class of word 1: (placement, residue) of its first placement in
  // each residue, ascending by placement.
  std::vector<std::vector<std::pair<int, int>>> firsts1_;
  std::vector<int> first1_, first1_after_;  // [class * L + residue], -1 for none
  // Over all classes: any / unexplained placement, for deltas with no overlap.
  std::vector<int> any0_, free0_, any1_, free1_, any1_after_, free1_after_;
  std::vector<int> slots_, chain1_;
  std::vector<uint64_t> key1_;
  Best best_, special_;  // special_: pairs whose p0 is after->p0 itself
};

void PlacementClasses::Call::BuildTables() {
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

uint64_t PlacementClasses::Call::Key(int a, int k, const Overlap& o) const {
  uint64_t h = 0;
  for (int i = 0; i < o.runs; ++i) {
    const Overlap::Run& run = o.run[i];
    h = h * kSecondRun + pc_.RunHash(a, k, a == 0 ? run.j0 : run.j1, run.n);
  }
  return h;
}

void PlacementClasses::Call::NoOverlap(int delta, bool full) {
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
    if (x >= 0) best_.Offer(x, any1_[r1]);
    if (full && any0_[r0] >= 0 && free1_[r1] >= 0) best_.Offer(any0_[r0], free1_[r1]);
  }
}

size_t PlacementClasses::Call::IndexClasses1(const Overlap& o) {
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

void PlacementClasses::Call::OfferClassPair(int k0, int k1, int delta, bool full) {
  // The first placement of k0 (ascending) that has a partner is the best
  // this class pair offers. Where k1 is on fewer residues, it is found from
  // those: each holds one candidate, k0's first on the matching residue.
  if (first0_slot_[k0] >= 0 && firsts1_[k1].size() < firsts0_[k0].size()) {
    int best_x = -1, best_y = -1;
    for (const auto& [y, r1] : firsts1_[k1]) {
      const int r0 = r1 >= delta ? r1 - delta : r1 - delta + L_;
      const int x = first0_at_[first0_slot_[k0] * L_ + r0];
      if (x < 0 || x > best_.p0 || (best_x >= 0 && x > best_x)) continue;
      if (full && Explained0(x) && Explained1(y)) continue;
      best_x = x, best_y = y;
    }
    if (best_x >= 0) best_.Offer(best_x, best_y);
    return;
  }
  for (const auto& [x, r0] : firsts0_[k0]) {
    if (x > best_.p0) break;
    const int y = first1_[k1 * L_ + (r0 + delta) % L_];
    // A whole (class, residue) is explained or not, so no later y helps.
    if (y < 0 || (full && Explained0(x) && Explained1(y))) continue;
    best_.Offer(x, y);
    break;
  }
}

void PlacementClasses::Call::WithOverlap(int delta, const Overlap& o, bool full) {
  const size_t capacity = IndexClasses1(o);
  // Calls body(k1) for every class of word 1 that agrees with class k0.
  auto for_agreeing = [&](int k0, auto&& body) {
    const uint64_t h = Key(0, k0, o);
    size_t s = h & (capacity - 1);
    while (slots_[s] >= 0 && key1_[slots_[s]] != h) s = (s + 1) & (capacity - 1);
    for (int k1 = slots_[s]; k1 >= 0; k1 = chain1_[k1]) {
      if (!Agree(pc_.c_, pc_.w_[0], pc_.w_[1], o, pc_.word_[0].rep[k0], pc_.word_[1].rep[k1])) {
        continue;
      }
      body(k1);
    }
  };
  if (after_) {
    const int x = after_->p0, r1 = (x + delta) % L_;
    for_agreeing(pc_.word_[0].class_of[x], [&](int k1) {
      const int y = first1_after_[k1 * L_ + r1];
      if (y >= 0 && !(full && Explained0(x) && Explained1(y))) special_.Offer(x, y);
    });
  }
  if (special_.found()) return;
  for (int k0 : order0_) {
    if (firsts0_[k0][0].first > best_.p0) break;
    for_agreeing(k0, [&](int k1) { OfferClassPair(k0, k1, delta, full); });
  }
}

std::optional<PlacementPair> PlacementClasses::Call::Run() {
  BuildTables();
  const int len0 = static_cast<int>(pc_.w_[0].size()), len1 = static_cast<int>(pc_.w_[1].size());
  const bool stored = !e0_.empty();
  for (int delta = 0; delta < L_; ++delta) {
    const Overlap o = OverlapAt(delta, len0, len1, L_);
    const bool full = stored && len0 + len1 - o.size == L_;
    if (o.runs == 0) {
      NoOverlap(delta, full);
    } else {
      WithOverlap(delta, o, full);
    }
  }
  const Best& b = special_.found() ? special_ : best_;
  if (!b.found()) return std::nullopt;
  return PlacementPair{b.p0, b.p1};
}

std::optional<PlacementPair> PlacementClasses::FirstNewPair(
    int L, std::optional<PlacementPair> after, const std::vector<char>& explained0,
    const std::vector<char>& explained1) const {
  assert(static_cast<size_t>(L) > w_[0].size() && static_cast<size_t>(L) > w_[1].size());
  assert(static_cast<size_t>(L) <= c_.size());
  if (word_[0].rep.empty() || word_[1].rep.empty()) return std::nullopt;
  return Call(*this, L, after, explained0, explained1).Run();
}

}  // namespace keysearch
