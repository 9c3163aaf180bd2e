// The meetings of a refuted gram pair (gram_letters.h), exactly those that
// every refuting check leaves: with A_k and B_k check k's exceptions of the
// pair's grams under word 0 and word 1, a meeting (x, y) of one residue is
// a candidate only where, for every k, x is in A_k or y is in B_k.
//
// On noisy periodic text each A_k or B_k holds some tenth of its gram's
// positions, and one check alone leaves x in A_k against every y of its
// residue. Each check more cuts the meetings by about that tenth again, so
// the walks enumerate the candidates of all checks at once, never one check's
// to be tested by the others: x in some A_k meets only the y in every B_j of
// the checks its x is not in, and the y in every B_k meet every x in no A_k.
#ifndef KEYSEARCH_GRAMS_REFUTED_WALKS_H_
#define KEYSEARCH_GRAMS_REFUTED_WALKS_H_

#include <algorithm>
#include <cstdint>
#include <vector>

#include "keysearch/grams/gram_groups.h"
#include "keysearch/grams/gram_windows.h"
#include "keysearch/grams/residue_groups.h"

namespace keysearch {
namespace gram_letters_internal {

// The exceptions of every check that refutes a pair, in one side's lists:
// a[k] of the gram under word 0, b[k] of the one under word 1.
struct CheckExceptions {
  static constexpr int kMost = 4;
  int count = 0;
  const std::vector<int>* a[kMost] = {};
  const std::vector<int>* b[kMost] = {};
};

// The calling thread's scratch for one walk at a time (CheckLists).
struct CheckListsScratch {
  static constexpr int kSets = 1 << CheckExceptions::kMost;
  // By text position: bit k where A_k holds it, bit kMost + k where B_k
  // does (B's only for three checks or more). Grown only; every bit set is
  // cleared before the walk returns.
  std::vector<uint8_t> in_checks;
  // The y in every B_k of a set of two or more checks (a set of one is
  // B_k itself).
  std::vector<int> in[kSets];
  ChainedResidues chains[kSets];
  bool chained[kSets] = {};
  std::vector<int> x_every;
};

// The candidates' positions by the checks they stand in: for each set T of
// checks, the y in every B_k of T (chained by residue on first need), and
// the checks that each x stands in. A byte per text position tells which
// checks a position stands in (a merge of the sorted lists had cost more
// than the walk it served), but for the y of two checks' one set: their
// lists' merge. Out of line (refuted_walks.cc): inlined into the walks, it
// cost them their own registers.
class CheckLists {
 public:
  // The lists ascending, as exceptions are, of positions below `positions`
  // (the grams' table's).
  CheckLists(const CheckExceptions& checks, int positions, int L, const FastMod& mod);
  // Clears every mark the constructor set.
  ~CheckLists();
  CheckLists(const CheckLists&) = delete;
  CheckLists& operator=(const CheckLists&) = delete;

  unsigned full() const { return full_; }
  // The y in every B_k of set t (non-empty).
  const std::vector<int>& In(unsigned t) const { return *in_[t]; }
  // Those of residue r, as a chain: index First(r), then next, into In(t).
  const ChainedResidues& ChainOf(unsigned t) {
    if (!s_.chained[t]) {
      const std::vector<int>& at = In(t);
      s_.chains[t].Chain(at.data(), static_cast<int>(at.size()), L_, mod_);
      s_.chained[t] = true;
    }
    return s_.chains[t];
  }
  // Calls f(x, mask) once for each x in some A_k, with bit k of mask set
  // where A_k holds it.
  template <typename F>
  void ForEachX(F&& f) const {
    ForEachOnce(checks_.a, 0, f);
  }
  // Whether x (a position of the grams' table) is in some A_k.
  bool InSomeA(int x) const { return (s_.in_checks[x] & full_) != 0; }
  // The x in every A_k, as the caller keeps them.
  std::vector<int>& x_every() { return s_.x_every; }

 private:
  static constexpr int kB = CheckExceptions::kMost;
  // Each position of lists[0, count) once, at the first list holding it.
  template <typename F>
  void ForEachOnce(const std::vector<int>* const* lists, int shift, F&& f) const {
    const uint8_t* in = s_.in_checks.data();
    for (int k = 0; k < checks_.count; ++k) {
      for (const int v : *lists[k]) {
        const unsigned mask = (in[v] >> shift) & full_;
        if ((mask & ((1u << k) - 1)) == 0) f(v, mask);
      }
    }
  }

  static inline thread_local CheckListsScratch scratch_;
  const CheckExceptions& checks_;
  const int L_;
  const FastMod& mod_;
  const unsigned full_;
  CheckListsScratch& s_;
  const std::vector<int>* in_[CheckListsScratch::kSets] = {};
};

// The candidates with x in some A_k but not every one: each such x against
// the y of its residue in every B_j of the checks it is not in. Keeps
// those in every A_k in lists.x_every(), for the caller to meet with every
// y of their residue. False where the budget ran out.
template <typename Meet>
bool MeetInSomeChecks(CheckLists& lists, const FastMod& mod, long* budget, Meet&& meet) {
  bool within = true;
  lists.ForEachX([&](int x, unsigned in) {
    if (!within) return;
    --*budget;
    const unsigned rest = lists.full() & ~in;
    if (rest == 0) {
      lists.x_every().push_back(x);
      return;
    }
    const ChainedResidues& by = lists.ChainOf(rest);
    const std::vector<int>& at = lists.In(rest);
    for (int k = by.First(mod(x)); k >= 0; k = by.next[k]) {
      --*budget;
      meet(x, at[k]);
    }
    within = *budget >= 0;
  });
  return within;
}

// Calls meet(x, y) for every candidate of pair (id0, id1) of the checks,
// each once, through the residue groups (a look per position of the
// checks' lists); where meet answers true for an x in every A_k, x meets
// no more of its residue's positions, which ascend. Every position touched
// takes a step from *budget; false where it runs out.
template <typename Meet>
bool ExceptionsByResidue(const ResidueGroups& by_residue, int id0, int id1,
                         const CheckExceptions& checks, int L, const FastMod& mod, long* budget,
                         Meet&& meet) {
  CheckLists lists(checks, by_residue.groups().slots(), L, mod);
  if (!MeetInSomeChecks(lists, mod, budget, meet)) return false;
  int scratch[ResidueGroups::kSmallGroup];
  // x in every A_k against every y of its residue.
  for (const int x : lists.x_every()) {
    const auto [y_begin, y_end] = by_residue.Positions(id1, mod(x), scratch);
    *budget -= y_end - y_begin;
    if (*budget < 0) return false;
    // The residue's positions ascend: once x is done with, so are they.
    for (const int* y = y_begin; y != y_end && !meet(x, *y); ++y) {
    }
  }
  // y in every B_k against every x of its residue in no A_k.
  for (const int y : lists.In(lists.full())) {
    const auto [x_begin, x_end] = by_residue.Positions(id0, mod(y), scratch);
    *budget -= 1 + (x_end - x_begin);
    if (*budget < 0) return false;
    for (const int* x = x_begin; x != x_end; ++x) {
      if (!lists.InSomeA(*x)) meet(*x, y);
    }
  }
  return true;
}

// The same without residue groups: the x in every A_k chained by residue
// and met by one scan of the other gram's positions, and the y in every
// B_k likewise by one scan of the first gram's.
template <typename Meet>
bool ExceptionsPlainly(const GramGroups& g, int id0, int id1, const CheckExceptions& checks, int L,
                       const FastMod& mod, ResidueChains& chains, long* budget, Meet&& meet) {
  CheckLists lists(checks, g.slots(), L, mod);
  if (!MeetInSomeChecks(lists, mod, budget, meet)) return false;
  const std::vector<int>& x_every = lists.x_every();
  if (!x_every.empty()) {
    *budget -= g.count(id1);
    if (*budget < 0) return false;
    chains.Chain(x_every.data(), static_cast<int>(x_every.size()), L, mod);
    for (auto [y, end] = g.Span(id1); y != end; ++y) {
      for (int k = chains.First(mod(*y)); k >= 0; k = chains.next[k]) meet(x_every[k], *y);
    }
  }
  const std::vector<int>& y_every = lists.In(lists.full());
  if (!y_every.empty()) {
    *budget -= static_cast<long>(y_every.size()) + g.count(id0);
    if (*budget < 0) return false;
    chains.Chain(y_every.data(), static_cast<int>(y_every.size()), L, mod);
    for (auto [x, end] = g.Span(id0); x != end; ++x) {
      const int first = chains.First(mod(*x));
      if (first < 0 || lists.InSomeA(*x)) continue;
      for (int k = first; k >= 0; k = chains.next[k]) meet(*x, y_every[k]);
    }
  }
  return true;
}

}  // namespace gram_letters_internal
}  // namespace keysearch

#endif  // KEYSEARCH_GRAMS_REFUTED_WALKS_H_
