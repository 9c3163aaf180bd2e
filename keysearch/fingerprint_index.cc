#include "keysearch/fingerprint_index.h"

#include <algorithm>

namespace keysearch {

void FingerprintIndex::Reset(int expected) {
  size_t capacity = 16;
  while (capacity < 2 * static_cast<size_t>(std::max(expected, 1))) capacity *= 2;
  mask_ = capacity - 1;
  key_.resize(capacity);
  head_.assign(capacity, kNone);
  tail_.resize(capacity);
  value_.clear();
  next_.clear();
}

int FingerprintIndex::Slot(uint64_t fp) const {
  // Fingerprints are already mixed, so their low bits serve as the probe start.
  size_t i = fp & mask_;
  while (head_[i] != kNone && key_[i] != fp) i = (i + 1) & mask_;
  return static_cast<int>(i);
}

void FingerprintIndex::Insert(uint64_t fp, int value) {
  const int entry = static_cast<int>(value_.size());
  value_.push_back(value);
  next_.push_back(kNone);
  const int slot = Slot(fp);
  if (head_[slot] == kNone) {
    key_[slot] = fp;
    head_[slot] = entry;
  } else {
    next_[tail_[slot]] = entry;
  }
  tail_[slot] = entry;
  // Keep the load factor at or below one half: the expected count is a hint.
  if (value_.size() * 2 > mask_ + 1) {
    std::vector<int> values = value_;
    std::vector<uint64_t> fps(values.size());
    for (size_t s = 0; s <= mask_; ++s) {
      for (int e = head_[s]; e != kNone; e = next_[e]) fps[e] = key_[s];
    }
    Reset(static_cast<int>(values.size() * 2));
    for (size_t e = 0; e < values.size(); ++e) Insert(fps[e], values[e]);
  }
}

int FingerprintIndex::First(uint64_t fp) const {
  const int slot = Slot(fp);
  return head_[slot];
}

}  // namespace keysearch
