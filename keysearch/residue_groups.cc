#include "keysearch/residue_groups.h"

#include <cassert>

namespace keysearch {

ResidueGroups::ResidueGroups(const GramGroups& g, int L) : g_(&g), words_((L + 63) / 64) {
  assert(L >= 1);
  const int slots = g.slots();
  const int* pos = g.positions();
  const FastMod mod(L);
  std::vector<int> residue(slots), count(L + 1, 0);
  for (int i = 0; i < slots; ++i) {
    residue[i] = mod(pos[i]);
    ++count[residue[i] + 1];
  }
  // Two stable counting sorts: the slots by residue, then those by group,
  // so that each group's positions come by residue and, within one,
  // ascending.
  for (int r = 0; r < L; ++r) count[r + 1] += count[r];
  std::vector<int> by_residue(slots);
  for (int i = 0; i < slots; ++i) by_residue[count[residue[i]]++] = i;
  std::vector<int> fill(g.distinct()), sorted_residue(slots);
  for (int id = 0; id < g.distinct(); ++id) fill[id] = static_cast<int>(g.begin(id) - pos);
  position_.resize(slots);
  for (int i : by_residue) {
    const int k = fill[g.IdAt(pos[i])]++;
    position_[k] = pos[i];
    sorted_residue[k] = residue[i];
  }
  residues_.assign(static_cast<size_t>(g.distinct()) * words_, 0);
  run_before_.resize(residues_.size());
  run_start_.reserve(static_cast<size_t>(slots) + 1);
  for (int id = 0; id < g.distinct(); ++id) {
    uint64_t* set = &residues_[static_cast<size_t>(id) * words_];
    int* before = &run_before_[static_cast<size_t>(id) * words_];
    const int begin = static_cast<int>(g.begin(id) - pos), end = static_cast<int>(g.end(id) - pos);
    int word = 0;
    for (int k = begin; k < end; ++k) {
      const int r = sorted_residue[k];
      if (k > begin && r == sorted_residue[k - 1]) continue;
      while (word <= r / 64) before[word++] = static_cast<int>(run_start_.size());
      run_start_.push_back(k);
      set[r / 64] |= uint64_t{1} << (r % 64);
    }
    while (word < words_) before[word++] = static_cast<int>(run_start_.size());
  }
  run_start_.push_back(slots);
}

}  // namespace keysearch
