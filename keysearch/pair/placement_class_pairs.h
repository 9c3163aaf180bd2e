// The class join of one key length (both words shorter than the key):
// whether two placements agree at a delta depends only on their classes
// (tables/placement_classes.h), so a delta joins the classes by the keys of
// their overlap, C0 + C1 keys, and then takes the first placement pair
// that a pair of agreeing classes offers on matching residues. Serves
// PlacementClasses::FirstNewPair (every delta at once) and the class phase
// of the pair search (pair_classes.h, delta by delta).
//
// A pair is new unless it leaves no entry free with both placements
// explained; the join finds the first new pair after `after` over the
// deltas it has joined, the same one that trying every pair of those
// deltas in order finds. Only where each word has at most kClassPhaseClasses
// classes (the prefix hashes of the runs' keys exist).
#ifndef KEYSEARCH_PAIR_PLACEMENT_CLASS_PAIRS_H_
#define KEYSEARCH_PAIR_PLACEMENT_CLASS_PAIRS_H_

#include <climits>
#include <optional>
#include <utility>
#include <vector>

#include "keysearch/tables/placement_classes.h"

namespace keysearch {

class PlacementClasses::LengthJoin {
 public:
  // The tables of length L: the first placement of each class in each
  // residue class, in O(N + L * (C0 + C1)) steps. The explained flags are
  // indexed by placement (empty: no key stored); pc and they must outlive
  // the join.
  LengthJoin(const PlacementClasses& pc, int L, std::optional<PlacementPair> after,
             const std::vector<char>& explained0, const std::vector<char>& explained1);

  // Joins delta, leaving out first placements past bound_p0 (pairs a
  // better one found elsewhere already beats). Each class keyed, each
  // class pair of equal keys and each residue tried takes a step from
  // *budget; false, with the delta's join cut short, where it ran out.
  // Every pair it keeps agrees letter by letter.
  bool Join(int delta, int bound_p0, long* budget);
  // The first new pair of the deltas joined so far.
  std::optional<PlacementPair> Best() const;

  // What building the tables costs, in steps.
  static long TableSteps(const PlacementClasses& pc, int L);

 private:
  struct Pair {
    int p0 = INT_MAX, p1 = INT_MAX;
    void Offer(int x, int y) {
      if (x < p0 || (x == p0 && y < p1)) p0 = x, p1 = y;
    }
    bool found() const { return p0 != INT_MAX; }
  };

  bool Explained0(int x) const { return !e0_.empty() && e0_[x]; }
  bool Explained1(int y) const { return !e1_.empty() && e1_[y]; }
  void BuildTables();
  void NoOverlap(int delta, bool full, int bound_p0);
  bool WithOverlap(int delta, const Overlap& o, bool full, int bound_p0, long* budget);
  // Hashes word 1's classes by the key they force on o's runs (slots_,
  // key1_, chain1_); returns the table's size, a power of two.
  size_t IndexClasses1(const Overlap& o);
  // Offers the best placement pair of classes k0 and k1 (of equal keys,
  // confirmed here before any pair is kept); false where the budget ran
  // out.
  bool OfferClassPair(int k0, int k1, int delta, const Overlap& o, bool full, int bound_p0,
                      long* budget);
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
  Pair best_, special_;  // special_: pairs whose p0 is after->p0 itself
};

}  // namespace keysearch

#endif  // KEYSEARCH_PAIR_PLACEMENT_CLASS_PAIRS_H_
