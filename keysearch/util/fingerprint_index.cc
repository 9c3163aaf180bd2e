#include "keysearch/util/fingerprint_index.h"

#include <algorithm>

namespace keysearch {

void FingerprintIndex::Reset(int expected) {
  size_t capacity = 16;
  while (capacity < 2 * static_cast<size_t>(std::max(expected, 1))) capacity *= 2;
  if (capacity > slot_.size()) slot_.assign(capacity, Slot());
  mask_ = capacity - 1;
  if (++generation_ == 0) {
    // A long batch can reset 2^32 times; stale stamps must not come back.
    for (Slot& slot : slot_) slot.generation = 0;
    generation_ = 1;
  }
  value_.clear();
  next_.clear();
  value_.reserve(expected);
  next_.reserve(expected);
}

void FingerprintIndex::Grow() {
  // Each entry goes back in, in order, under its chain's check, which is
  // its own check (the high half zero).
  const std::vector<int> values = value_;
  std::vector<uint64_t> fps(values.size());
  for (size_t i = 0; i <= mask_; ++i) {
    const Slot& s = slot_[i];
    if (s.generation != generation_) continue;
    for (int e = s.head; e != kNone; e = next_[e]) fps[e] = s.check;
  }
  Reset(static_cast<int>(values.size() * 2));
  for (size_t e = 0; e < values.size(); ++e) Insert(fps[e], values[e]);
}

}  // namespace keysearch
