#include "keysearch/fingerprint_index.h"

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

size_t FingerprintIndex::Find(uint64_t fp) const {
  // Fingerprints are already mixed, so their low bits serve as the probe start.
  size_t i = fp & mask_;
  while (slot_[i].head != kNone && slot_[i].key != fp) i = (i + 1) & mask_;
  return i;
}

void FingerprintIndex::Insert(uint64_t fp, int value) {
  const int entry = static_cast<int>(value_.size());
  value_.push_back(value);
  next_.push_back(kNone);
  Slot& slot = slot_[Find(fp)];
  if (slot.head == kNone) {
    slot.key = fp;
    slot.head = entry;
  } else {
    next_[slot.tail] = entry;
  }
  slot.tail = entry;
  // Keep the load factor at or below one half: the expected count is a hint.
  if (value_.size() * 2 > mask_ + 1) {
    std::vector<int> values = value_;
    std::vector<uint64_t> fps(values.size());
    for (const Slot& s : slot_) {
      for (int e = s.head; e != kNone; e = next_[e]) fps[e] = s.key;
    }
    Reset(static_cast<int>(values.size() * 2));
    for (size_t e = 0; e < values.size(); ++e) Insert(fps[e], values[e]);
  }
}

int FingerprintIndex::First(uint64_t fp) const { return slot_[Find(fp)].head; }

}  // namespace keysearch
