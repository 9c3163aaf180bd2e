#include "keysearch/gram_groups.h"

#include <cassert>
#include <string>

namespace keysearch {

GramGroups::GramGroups(std::string_view c, int letters, int max_distinct) : letters_(letters) {
  assert(letters >= 1 && letters <= kLanes);
  const int n = static_cast<int>(c.size()) - letters + 1;
  if (n <= 0) return;
  size_t capacity = 16;
  while (capacity < 2 * static_cast<size_t>(max_distinct) + 2) capacity *= 2;
  slots_.assign(capacity, -1);
  mask_ = capacity - 1;
  const std::string text = Padded(c);
  const Lanes mask = LaneMask(letters);
  const Lanes a = Lanes{} + 'A';
  std::vector<int> id_at(n);
  for (int x = 0; x < n; ++x) {
    const int id = Insert((LoadLanes(&text[x]) - a) & mask);
    if (static_cast<int>(grams_.size()) > max_distinct) return;
    id_at[x] = id;
  }
  // Positions grouped by gram, each group ascending: a counting sort.
  start_.assign(grams_.size() + 1, 0);
  for (int id : id_at) ++start_[id + 1];
  for (size_t id = 0; id < grams_.size(); ++id) start_[id + 1] += start_[id];
  positions_.resize(n);
  std::vector<int> fill(start_.begin(), start_.end() - 1);
  for (int x = 0; x < n; ++x) positions_[fill[id_at[x]]++] = x;
  usable_ = true;
}

int GramGroups::Insert(Lanes gram) {
  size_t i = Fold(gram) & mask_;
  for (; slots_[i] >= 0; i = (i + 1) & mask_) {
    if (SameLanes(grams_[slots_[i]], gram)) return slots_[i];
  }
  // Past max_distinct the caller stops, so the table never fills.
  slots_[i] = static_cast<int>(grams_.size());
  grams_.push_back(gram);
  return slots_[i];
}

}  // namespace keysearch
