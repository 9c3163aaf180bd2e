#include "keysearch/grams/gram_groups.h"

#include <algorithm>
#include <cassert>
#include <numeric>
#include <string>

namespace keysearch {

GramGroups::GramGroups(std::string_view c, int letters, int max_distinct) : letters_(letters) {
  assert(letters >= 1 && letters <= kLanes);
  const int n = static_cast<int>(c.size()) - letters + 1;
  if (n <= 0) return;
  slots_.assign(1024, -1);
  mask_ = slots_.size() - 1;
  text_ = Padded(c);
  mask_lanes_ = LaneMask(letters);
  std::vector<int>& id_at = id_at_;
  id_at.resize(n);
  for (int x = 0; x < n; ++x) {
    const int id = Insert(GramAt(x), x);
    if (static_cast<int>(first_.size()) > max_distinct) {
      // Given up: an unusable table keeps nothing (a case may try five
      // gram lengths and keep the tables for its whole search).
      std::vector<int>().swap(slots_), std::vector<int>().swap(id_at_);
      std::vector<int>().swap(first_);
      std::vector<Lanes>().swap(building_);
      std::string().swap(text_);
      return;
    }
    id_at[x] = id;
  }
  std::vector<Lanes>().swap(building_);
  distinct_ = static_cast<int>(first_.size());
  RepeatedFirst();
  // Positions grouped by gram, each group ascending: a counting sort.
  for (size_t id = 0; id < first_.size(); ++id) start_[id + 1] += start_[id];
  positions_.resize(n);
  {
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (int x = 0; x < n; ++x) positions_[fill[id_at[x]]++] = x;
  }
  // About 16 bits per gram: a miss reads one word of it, mostly cached.
  int bits = 10;
  while ((size_t{1} << bits) < 16 * first_.size() && bits < 24) ++bits;
  filter_shift_ = 64 - bits;
  filter_.assign((size_t{1} << bits) / 64 + 1, 0);
  for (const int x : first_) {
    const uint64_t bit = Fold(GramAt(x)) >> filter_shift_;
    filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
  }
  // The grams at one position follow the repeated ones in start_, one
  // position each: only the repeated keep their entries.
  single_start_ = start_[repeated_];
  start_.resize(repeated_ + 1);
  start_.shrink_to_fit();
  first_.resize(repeated_);
  first_.shrink_to_fit();
  // A stable sort by count, descending: the grams at one position would
  // stay last, in id order, so only the repeated are sorted.
  by_count_.resize(repeated_);
  for (int id = 0; id < repeated_; ++id) by_count_[id] = id;
  std::stable_sort(by_count_.begin(), by_count_.end(),
                   [&](int x, int y) { return count(x) > count(y); });
  usable_ = true;
}

const std::vector<int>& GramGroups::Strides() const {
  assert(strided());
  std::call_once(strides_once_, [this] {
    stride_.assign(distinct(), 0);
    for (int id = 0; id < distinct(); ++id) {
      const int* p = begin(id);
      // On periodic text nearly every difference is a multiple already.
      int q = 0;
      for (int k = 1; k < count(id); ++k) {
        const int d = p[k] - p[0];
        if (q == 0 || d % q != 0) q = std::gcd(q, d);
      }
      stride_[id] = q;
    }
  });
  return stride_;
}

void GramGroups::RepeatedFirst() {
  const int distinct = static_cast<int>(first_.size());
  std::vector<int> count(distinct, 0);
  for (int id : id_at_) ++count[id];
  // Each kind keeps the order of first positions.
  std::vector<int> renamed(distinct);
  for (int id = 0; id < distinct; ++id) {
    if (count[id] > 1) renamed[id] = repeated_++;
  }
  for (int id = 0, next = repeated_; id < distinct; ++id) {
    if (count[id] == 1) renamed[id] = next++;
  }
  std::vector<int> first(distinct);
  start_.assign(distinct + 1, 0);
  for (int id = 0; id < distinct; ++id) {
    first[renamed[id]] = first_[id];
    start_[renamed[id] + 1] = count[id];
  }
  first_.swap(first);
  for (int& slot : slots_) {
    if (slot >= 0) slot = renamed[slot];
  }
  for (int& id : id_at_) id = renamed[id];
}

int GramGroups::Insert(Lanes gram, int x) {
  size_t i = Fold(gram) & mask_;
  for (; slots_[i] >= 0; i = (i + 1) & mask_) {
    if (SameLanes(building_[slots_[i]], gram)) return slots_[i];
  }
  const int id = static_cast<int>(first_.size());
  slots_[i] = id;
  first_.push_back(x);
  building_.push_back(gram);
  // At most half full, grown as grams come: the table is sized by the
  // text's grams, not by the limit.
  if (2 * first_.size() > slots_.size()) {
    slots_.assign(2 * slots_.size(), -1);
    mask_ = slots_.size() - 1;
    for (size_t k = 0; k < first_.size(); ++k) {
      size_t j = Fold(building_[k]) & mask_;
      while (slots_[j] >= 0) j = (j + 1) & mask_;
      slots_[j] = static_cast<int>(k);
    }
  }
  return id;
}

}  // namespace keysearch
