#include "keysearch/grams/residue_groups.h"

#include <cassert>

namespace keysearch {

namespace {

// Sets bit r of set[] for each of the `count` residues r, and of twice[]
// for those met before (both zero on entry); returns whether any was.
// kWords: the sets' words where one or two, kept in registers (0: more).
template <int kWords>
bool SetsOf(const uint8_t* residue, int count, uint64_t* set, uint64_t* twice) {
  if constexpr (kWords == 1) {
    uint64_t s = 0, t = 0;
    for (int k = 0; k < count; ++k) {
      const uint64_t bit = uint64_t{1} << residue[k];
      t |= s & bit;
      s |= bit;
    }
    set[0] = s, twice[0] = t;
    return t != 0;
  } else if constexpr (kWords == 2) {
    uint64_t s0 = 0, s1 = 0, t0 = 0, t1 = 0;
    for (int k = 0; k < count; ++k) {
      const uint64_t bit = uint64_t{1} << (residue[k] % 64);
      const uint64_t low = residue[k] < 64 ? bit : 0, high = bit ^ low;
      t0 |= s0 & low, s0 |= low;
      t1 |= s1 & high, s1 |= high;
    }
    set[0] = s0, set[1] = s1, twice[0] = t0, twice[1] = t1;
    return (t0 | t1) != 0;
  } else {
    uint64_t any = 0;
    for (int k = 0; k < count; ++k) {
      const int w = residue[k] / 64;
      const uint64_t bit = uint64_t{1} << (residue[k] % 64), seen = set[w] & bit;
      any |= seen;
      twice[w] |= seen;
      set[w] |= bit;
    }
    return any != 0;
  }
}

}  // namespace

ResidueGroups::ResidueGroups(const GramGroups& g, int L) : g_(&g), words_((L + 63) / 64) {
  assert(L >= 1 && L <= kMaxLength);
  const int slots = g.slots();
  const int* pos = g.positions();
  const FastMod mod(L);
  residue_.assign(static_cast<size_t>(slots) + 16, 0);
  for (int i = 0; i < slots; ++i) residue_[i] = static_cast<uint8_t>(mod(pos[i]));
  const int singles = g.distinct() - g.repeated();
  own_rows_ = 2 * singles > g.distinct() ? g.repeated() : g.distinct();
  const int own = own_rows_;
  residues_.assign((static_cast<size_t>(own) + L) * words_, 0);
  for (int r = 0; r < L; ++r) {
    residues_[(static_cast<size_t>(own) + r) * words_ + r / 64] = uint64_t{1} << (r % 64);
  }
  repeated_.assign((static_cast<size_t>(own) + 1) * words_, 0);
  big_first_.assign(own, -1);
  // The large groups' tables at their final size up front: grown group by
  // group they were copied and cleared again and again.
  size_t big = 0, big_positions = 0;
  for (int id = 0; id < own; ++id) {
    if (g.count(id) > kSmallGroup) ++big, big_positions += g.count(id);
  }
  big_start_.reserve(big * (L + 1));
  big_position_.resize(big_positions);
  std::vector<int> count;
  for (int id = 0, base = 0; id < own; ++id) {  // the others share their residue's row
    const int begin = static_cast<int>(g.begin(id) - pos), end = static_cast<int>(g.end(id) - pos);
    uint64_t* set = &residues_[static_cast<size_t>(id) * words_];
    uint64_t* twice = &repeated_[static_cast<size_t>(id) * words_];
    if (end - begin <= kSmallGroup) {
      const bool any_twice = words_ == 1   ? SetsOf<1>(&residue_[begin], end - begin, set, twice)
                             : words_ == 2 ? SetsOf<2>(&residue_[begin], end - begin, set, twice)
                                           : SetsOf<0>(&residue_[begin], end - begin, set, twice);
      if (any_twice) repeating_.emplace_back(id, id);
      continue;
    }
    // A counting sort by residue; positions stay ascending within one. The
    // counts give the residue sets too, a residue at a time.
    big_first_[id] = static_cast<int>(big_start_.size());
    count.assign(L + 1, 0);
    for (int k = begin; k < end; ++k) ++count[residue_[k] + 1];
    bool any_twice = false;
    for (int r = 0; r < L; ++r) {
      const uint64_t bit = uint64_t{1} << (r % 64);
      if (count[r + 1] > 0) set[r / 64] |= bit;
      if (count[r + 1] > 1) twice[r / 64] |= bit, any_twice = true;
    }
    if (any_twice) repeating_.emplace_back(id, id);
    for (int r = 0; r < L; ++r) count[r + 1] += count[r];
    for (int r = 0; r <= L; ++r) big_start_.push_back(base + count[r]);
    for (int k = begin; k < end; ++k) big_position_[base + count[residue_[k]]++] = pos[k];
    base += end - begin;
  }
}

namespace {

// FirstSharing for sets of `words` words (0: words_ read at run time). A
// loop of its own, out of the walk that calls it, so that its few values
// stay in registers: most gram pairs share no residue, and this is all
// they cost. kSingles: some groups stand at one position, and their rows
// are found through their residue; else a group's rows are its id's.
template <int kWords, bool kSingles>
size_t FirstSharingOf(const ResidueGroups& by_residue, const uint64_t* residues,
                      const uint64_t* repeated, const std::pair<int, int>* pairs, size_t begin,
                      size_t end) {
  const size_t words = kWords > 0 ? kWords : by_residue.words();
  for (size_t k = begin; k < end; ++k) {
    const auto [id0, id1] = pairs[k];
    const uint64_t *set0, *set1;
    if constexpr (kSingles) {
      set0 = by_residue.SetOf(id0, id1);
      set1 = id0 == id1 ? set0 : by_residue.Residues(id1);
    } else {
      set0 = (id0 == id1 ? repeated : residues) + static_cast<size_t>(id0) * words;
      set1 = id0 == id1 ? set0 : residues + static_cast<size_t>(id1) * words;
    }
    uint64_t both = 0;
    for (size_t w = 0; w < words; ++w) both |= set0[w] & set1[w];
    if (both != 0) return k;
  }
  return end;
}

template <bool kSingles>
size_t FirstSharingFor(const ResidueGroups& by_residue, const uint64_t* residues,
                       const uint64_t* repeated, const std::pair<int, int>* pairs, size_t begin,
                       size_t end) {
  switch (by_residue.words()) {
    case 1:
      return FirstSharingOf<1, kSingles>(by_residue, residues, repeated, pairs, begin, end);
    case 2:
      return FirstSharingOf<2, kSingles>(by_residue, residues, repeated, pairs, begin, end);
    default:
      return FirstSharingOf<0, kSingles>(by_residue, residues, repeated, pairs, begin, end);
  }
}

}  // namespace

size_t ResidueGroups::FirstSharing(const std::pair<int, int>* pairs, size_t begin,
                                   size_t end) const {
  if (own_rows_ < g_->distinct()) {
    return FirstSharingFor<true>(*this, residues_.data(), repeated_.data(), pairs, begin, end);
  }
  return FirstSharingFor<false>(*this, residues_.data(), repeated_.data(), pairs, begin, end);
}

ResidueTables::PerGroups& ResidueTables::Of(const GramGroups& g) {
  for (PerGroups& entry : per_groups_) {
    if (entry.groups == &g) return entry;
  }
  per_groups_.push_back(PerGroups{&g, 0, nullptr});
  return per_groups_.back();
}

const ResidueGroups* ResidueTables::For(const GramGroups& g, long upcoming) {
  if (plain_ || L_ > ResidueGroups::kMaxLength) return nullptr;
  PerGroups& entry = Of(g);
  if (entry.table == nullptr && entry.walked + upcoming >= 2L * g.slots()) {
    entry.table = std::make_unique<ResidueGroups>(g, L_);
  }
  return entry.table.get();
}

void ResidueTables::Walked(const GramGroups& g, long steps) { Of(g).walked += steps; }

}  // namespace keysearch
