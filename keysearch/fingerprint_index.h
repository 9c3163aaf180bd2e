// A multimap from 64-bit fingerprints to int values that keeps, for each
// fingerprint, its values in insertion order. Storage is reused across
// Reset() calls, so the many small indexes of one search allocate once.
#ifndef KEYSEARCH_FINGERPRINT_INDEX_H_
#define KEYSEARCH_FINGERPRINT_INDEX_H_

#include <cstdint>
#include <vector>

namespace keysearch {

class FingerprintIndex {
 public:
  static constexpr int kNone = -1;

  // Empties the index and sizes it for about `expected` insertions.
  void Reset(int expected);

  // Appends `value` to the chain of `fp`.
  void Insert(uint64_t fp, int value);

  // The first entry of fp's chain, or kNone.
  int First(uint64_t fp) const;

  // The entry after `entry` in the same chain, or kNone.
  int Next(int entry) const { return next_[entry]; }

  int Value(int entry) const { return value_[entry]; }

 private:
  int Slot(uint64_t fp) const;

  uint64_t mask_ = 0;
  std::vector<uint64_t> key_;
  std::vector<int> head_;  // kNone marks an empty slot
  std::vector<int> tail_;
  std::vector<int> value_;
  std::vector<int> next_;
};

}  // namespace keysearch

#endif  // KEYSEARCH_FINGERPRINT_INDEX_H_
