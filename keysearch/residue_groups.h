// The positions of every gram group of a text ordered by their residue
// modulo one key length, with each group's residues as a bit set.
//
// The gram walk (ForEachMeeting in gram_windows.h) pairs gram groups residue
// by residue: for each delta it chains one group's positions by residue and
// looks the other's up in the chains, two steps per position of both
// groups, though on most texts few residues hold positions of both. Where a
// key length walks many deltas most of that repeats, since the residues of
// a group depend only on the group and the length. This orders them once
// per length, O(positions + groups * L / 64), so that a gram pair costs a
// few word operations (the residues both groups hold) plus the positions
// on those residues (ForEachMeetingByResidue).
#ifndef KEYSEARCH_RESIDUE_GROUPS_H_
#define KEYSEARCH_RESIDUE_GROUPS_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "keysearch/gram_groups.h"

namespace keysearch {

// p mod L by one multiplication (exact for every 32-bit p >= 0): the
// positions of a gram group are scattered, so no running residue helps.
struct FastMod {
  explicit FastMod(int L) : d(static_cast<uint64_t>(L)), m(~uint64_t{0} / d + 1) {}
  int operator()(int p) const {
    const uint64_t low = m * static_cast<uint64_t>(p);
    return static_cast<int>((static_cast<unsigned __int128>(low) * d) >> 64);
  }
  uint64_t d, m;
};

class ResidueGroups {
 public:
  // For the groups of g (which must outlive this) and key length L >= 1.
  ResidueGroups(const GramGroups& g, int L);

  const GramGroups& groups() const { return *g_; }

  // The 64-bit words of a group's residue set: bit r of word r / 64 is set
  // where the group has a position of residue r.
  int words() const { return words_; }
  const uint64_t* Residues(int id) const { return &residues_[static_cast<size_t>(id) * words_]; }

  // The positions of group id whose residue is r, ascending; r must be in
  // the group's residue set.
  std::pair<const int*, const int*> Positions(int id, int r) const {
    const size_t w = static_cast<size_t>(id) * words_ + r / 64;
    const int k = run_before_[w] + Ones(residues_[w] & ((uint64_t{1} << (r % 64)) - 1));
    return {&position_[run_start_[k]], &position_[run_start_[k + 1]]};
  }

 private:
  const GramGroups* g_;
  int words_;
  // The set bits of v. Baseline x86-64 has no population count
  // instruction, and the library call for it costs several times this.
  static int Ones(uint64_t v) {
#ifdef __POPCNT__
    return __builtin_popcountll(v);
#else
    v -= (v >> 1) & 0x5555555555555555ull;
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((v * 0x0101010101010101ull) >> 56);
#endif
  }

  std::vector<uint64_t> residues_;  // by group, words_ each
  // Beside each word of residues_, the index of the group's first run on
  // one of its residues (see run_start_).
  std::vector<int> run_before_;
  // By group, then residue, then position.
  std::vector<int> position_;
  // Where each run of one group and residue starts in position_, group
  // after group and by residue within one, with the end of the last.
  std::vector<int> run_start_;
};

}  // namespace keysearch

#endif  // KEYSEARCH_RESIDUE_GROUPS_H_
