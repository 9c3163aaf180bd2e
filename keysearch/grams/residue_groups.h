// The residues of every gram group's positions modulo one key length, as a
// bit set per group.
//
// The gram walk (ForEachMeeting in gram_windows.h) pairs gram groups residue
// by residue: for each delta it chains one group's positions by residue and
// looks the other's up in the chains, two steps per position of both
// groups, though on most texts few residues hold positions of both. Where a
// key length walks many deltas most of that repeats, since the residues of
// a group depend only on the group and the length. This takes them once per
// length, O(positions + large groups * L), so that a gram pair costs a few
// word operations (the residues both groups hold) and a look at those
// residues' positions (ForEachMeetingByResidue).
#ifndef KEYSEARCH_GRAMS_RESIDUE_GROUPS_H_
#define KEYSEARCH_GRAMS_RESIDUE_GROUPS_H_

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "keysearch/grams/gram_groups.h"
#include "keysearch/util/fast_mod.h"

namespace keysearch {

class ResidueGroups {
 public:
  // Residues are kept in a byte each.
  static constexpr int kMaxLength = 255;
  // Groups up to this many positions are searched for a residue's
  // positions, sixteen at a step; larger ones keep theirs sorted by
  // residue, so that a small group met with a large one costs what the
  // small one holds.
  static constexpr int kSmallGroup = 64;

  // For the groups of g (which must outlive this) and key length L, 1 <= L
  // <= kMaxLength.
  ResidueGroups(const GramGroups& g, int L);

  const GramGroups& groups() const { return *g_; }

  // The 64-bit words of a group's residue set: bit r of word r / 64 is set
  // where the group has a position of residue r.
  int words() const { return words_; }
  const uint64_t* Residues(int id) const { return &residues_[Row(id) * words_]; }
  // The same for the residues where the group has two positions or more.
  const uint64_t* Repeated(int id) const {
    return &repeated_[static_cast<size_t>(std::min(id, own_rows_)) * words_];
  }
  // The groups with two positions or more on some residue, ascending, each
  // paired with itself.
  const std::vector<std::pair<int, int>>& RepeatingPairs() const { return repeating_; }

  // The first k in [begin, end) whose groups pairs[k] share a residue (a
  // group paired with itself: one where it stands twice), or end.
  size_t FirstSharing(const std::pair<int, int>* pairs, size_t begin, size_t end) const;
  // Of a pair's groups, the residue set to read: a group paired with itself
  // meets only itself, so only where it stands twice.
  const uint64_t* SetOf(int id, int other) const {
    return id == other ? Repeated(id) : Residues(id);
  }

  // The positions of group id whose residue is r, ascending: a range of
  // this table, or of `scratch` (kSmallGroup entries), which it fills.
  std::pair<const int*, const int*> Positions(int id, int r, int* scratch) const {
    if (id < own_rows_ && big_first_[id] >= 0) {
      const int* run = &big_start_[big_first_[id] + r];
      return {&big_position_[run[0]], &big_position_[run[1]]};
    }
    const auto [pos, pos_end] = g_->Span(id);
    const int count = static_cast<int>(pos_end - pos);
    const uint8_t* res = &residue_[pos - g_->positions()];
    int found = 0;
    for (int k = 0; k < count; k += 16) {
      uint32_t same = Same(res + k, static_cast<uint8_t>(r));
      // Bytes past the group are the next group's, or padding.
      if (count - k < 16) same &= (uint32_t{1} << (count - k)) - 1;
      for (; same != 0; same &= same - 1) scratch[found++] = pos[k + __builtin_ctz(same)];
    }
    return {scratch, scratch + found};
  }

 private:
  // Bit i set where p[i] is r, for i < 16.
  static uint32_t Same(const uint8_t* p, uint8_t r) {
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(r)))));
#else
    uint32_t same = 0;
    for (int i = 0; i < 16; ++i) same |= static_cast<uint32_t>(p[i] == r) << i;
    return same;
#endif
  }

  // The groups below own_rows_ have rows of their own: every group, or
  // where most stand at one position (mostly distinct text) only those at
  // two or more (the ids below g.repeated()). A group at one position then
  // shares the row of its residue's one bit, after them (and its repeated
  // set is the zero row after theirs): L rows stand for all of them.
  size_t Row(int id) const {
    if (id < own_rows_) return static_cast<size_t>(id);
    // Rows are short of the ids only where they stop at the repeated ones.
    return static_cast<size_t>(own_rows_) + residue_[g_->SingleSlot(id)];
  }

  const GramGroups* g_;
  int words_;
  int own_rows_;
  std::vector<uint64_t> residues_, repeated_;  // by row, words_ each
  std::vector<std::pair<int, int>> repeating_;
  std::vector<uint8_t> residue_;  // by slot of g, padded by 16 bytes
  // Groups of more than kSmallGroup positions: by id, where its L + 1
  // run starts begin in big_start_ (or -1 for a small group); the runs
  // index big_position_, which holds such groups' positions by residue.
  std::vector<int> big_first_, big_start_, big_position_;
};

// Which gram walk one key length takes, per gram length: the plain one
// until it has read twice as many positions of those grams as their table
// has (building the table costs about one such walk, so grams that a
// length walks only at a delta or two keep the plain walk; short runs
// choose windows of many gram lengths, few deltas each), then that table
// ordered by residue, built once.
class ResidueTables {
 public:
  // For key length L; `plain`: always the plain walk (tests hold the two
  // walks to the same result).
  explicit ResidueTables(int L, bool plain = false) : L_(L), plain_(plain) {}

  // The groups of g ordered by residue, or nullptr for the plain walk; for
  // a walk that may read up to `upcoming` positions plainly, which counts
  // as walked already (a single walk over heavy grams may read more than a
  // table holds, and run out of steps where the table would not).
  const ResidueGroups* For(const GramGroups& g, long upcoming = 0);

  // Counts steps that the plain walk took over the groups of g.
  void Walked(const GramGroups& g, long steps);

 private:
  const int L_;
  const bool plain_;
  // By gram length met: the steps walked plainly, and the table once built.
  struct PerGroups {
    const GramGroups* groups;
    long walked = 0;
    std::unique_ptr<ResidueGroups> table;
  };
  PerGroups& Of(const GramGroups& g);
  std::vector<PerGroups> per_groups_;
};

}  // namespace keysearch

#endif  // KEYSEARCH_GRAMS_RESIDUE_GROUPS_H_
