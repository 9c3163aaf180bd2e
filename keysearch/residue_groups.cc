#include "keysearch/residue_groups.h"

#include <cassert>

namespace keysearch {

ResidueGroups::ResidueGroups(const GramGroups& g, int L) : g_(&g), words_((L + 63) / 64) {
  assert(L >= 1 && L <= kMaxLength);
  const int slots = g.slots();
  const int* pos = g.positions();
  const FastMod mod(L);
  residue_.assign(static_cast<size_t>(slots) + 16, 0);
  for (int i = 0; i < slots; ++i) residue_[i] = static_cast<uint8_t>(mod(pos[i]));
  residues_.assign(static_cast<size_t>(g.distinct()) * words_, 0);
  repeated_.assign(residues_.size(), 0);
  big_first_.assign(g.distinct(), -1);
  std::vector<int> count;
  for (int id = 0; id < g.distinct(); ++id) {
    uint64_t* set = &residues_[static_cast<size_t>(id) * words_];
    uint64_t* twice = &repeated_[static_cast<size_t>(id) * words_];
    const int begin = static_cast<int>(g.begin(id) - pos), end = static_cast<int>(g.end(id) - pos);
    uint64_t any_twice = 0;
    for (int k = begin; k < end; ++k) {
      const uint64_t bit = uint64_t{1} << (residue_[k] % 64);
      any_twice |= set[residue_[k] / 64] & bit;
      twice[residue_[k] / 64] |= set[residue_[k] / 64] & bit;
      set[residue_[k] / 64] |= bit;
    }
    if (any_twice != 0) repeating_.emplace_back(id, id);
    if (end - begin <= kSmallGroup) continue;
    // A counting sort by residue; positions stay ascending within one.
    big_first_[id] = static_cast<int>(big_start_.size());
    count.assign(L + 1, 0);
    for (int k = begin; k < end; ++k) ++count[residue_[k] + 1];
    const int base = static_cast<int>(big_position_.size());
    for (int r = 0; r < L; ++r) count[r + 1] += count[r];
    for (int r = 0; r <= L; ++r) big_start_.push_back(base + count[r]);
    big_position_.resize(base + end - begin);
    for (int k = begin; k < end; ++k) big_position_[base + count[residue_[k]]++] = pos[k];
  }
}

const ResidueGroups* ResidueTables::For(const GramGroups& g) {
  if (plain_ || L_ > ResidueGroups::kMaxLength || walked_ < 2L * g.slots()) return nullptr;
  for (const std::unique_ptr<ResidueGroups>& table : tables_) {
    if (&table->groups() == &g) return table.get();
  }
  tables_.push_back(std::make_unique<ResidueGroups>(g, L_));
  return tables_.back().get();
}

}  // namespace keysearch
