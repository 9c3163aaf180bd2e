#include "keysearch/util/fingerprint_index.h"

#include <algorithm>

namespace keysearch {

void FingerprintIndex::Reset(int expected) {
  size_t capacity = 16;
  while (capacity < 2 * static_cast<size_t>(std::max(expected, 1))) capacity *= 2;
  mask_ = capacity - 1;
  slot_.assign(capacity, Slot{0, kNone, kNone});
  value_.clear();
  next_.clear();
  value_.reserve(expected);
  next_.reserve(expected);
}

void FingerprintIndex::Grow() {
  std::vector<int> values = value_;
  std::vector<uint64_t> fps(values.size());
  for (const Slot& s : slot_) {
    for (int e = s.head; e != kNone; e = next_[e]) fps[e] = s.key;
  }
  Reset(static_cast<int>(values.size() * 2));
  for (size_t e = 0; e < values.size(); ++e) Insert(fps[e], values[e]);
}

}  // namespace keysearch
