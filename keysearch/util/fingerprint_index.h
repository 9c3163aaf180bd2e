// A multimap from 64-bit fingerprints to int values that keeps, for each
// fingerprint, its values in insertion order, and a compact filter that
// answers most lookups of absent fingerprints without touching the map.
//
// Fingerprints are told apart by 32 bits of them (both halves folded), so
// that a slot is 16 bytes and a table of N placements stays within the
// cache's reach: two fingerprints equal there share a chain, about one
// pair in 2^32. Every caller confirms what it finds letter by letter, as
// it must for colliding fingerprints anyway.
#ifndef KEYSEARCH_UTIL_FINGERPRINT_INDEX_H_
#define KEYSEARCH_UTIL_FINGERPRINT_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace keysearch {

class FingerprintIndex {
 public:
  static constexpr int kNone = -1;

  // Empties the index and sizes it for about `expected` insertions. O(1)
  // where an earlier Reset made room for as many: slots carry the
  // generation that filled them, so the join's L * L residue classes a
  // length never clear memory.
  void Reset(int expected);

  // Appends `value` to the chain of `fp`; returns the chain's first entry
  // (which stays its first until the next Reset, growth or not). Inline:
  // indexing a length's placements inserts up to N, mostly onto chains
  // that exist.
  int Insert(uint64_t fp, int value) {
    const int entry = static_cast<int>(value_.size());
    value_.push_back(value);
    next_.push_back(kNone);
    Slot& slot = slot_[Find(fp)];
    int head = entry;
    if (slot.generation != generation_) {
      slot = Slot{Check(fp), entry, entry, generation_};
    } else {
      head = slot.head;
      next_[slot.tail] = entry;
      slot.tail = entry;
    }
    // Keep the load factor at or below one half: the expected count is a hint.
    if (value_.size() * 2 > mask_ + 1) Grow();
    return head;
  }

  // The first entry of fp's chain, or kNone.
  int First(uint64_t fp) const {
    const Slot& slot = slot_[Find(fp)];
    return slot.generation == generation_ ? slot.head : kNone;
  }

  // The entry after `entry` in the same chain, or kNone.
  int Next(int entry) const { return next_[entry]; }

  int Value(int entry) const { return value_[entry]; }

 private:
  // A slot's key and chain ends side by side, so that a lookup costs one
  // cache line, not one per field.
  struct Slot {
    uint32_t check = 0;  // Check(fp)
    int head = kNone, tail = kNone;
    unsigned generation = 0;  // live only where it is the index's
  };
  static uint32_t Check(uint64_t fp) {
    return static_cast<uint32_t>(fp) ^ static_cast<uint32_t>(fp >> 32);
  }
  size_t Find(uint64_t fp) const {
    // Fingerprints are already mixed, so the check's low bits serve as the
    // probe start (and Grow, which knows only the check, finds it again).
    const uint32_t check = Check(fp);
    size_t i = check & mask_;
    while (slot_[i].generation == generation_ && slot_[i].check != check) i = (i + 1) & mask_;
    return i;
  }
  // Doubles the table, reinserting every entry in order.
  void Grow();

  uint64_t mask_ = 0;
  unsigned generation_ = 0;
  std::vector<Slot> slot_;  // at least mask_ + 1; those past it unused
  std::vector<int> value_;
  std::vector<int> next_;
};

// A set of fingerprints that may wrongly answer yes but never wrongly no:
// one bit per fingerprint, taken from bits `shift` upwards.
class FingerprintFilter {
 public:
  // Empties the filter and sizes it for `expected` fingerprints at about 64
  // bits each, between 512 bits and `max_bits`.
  void Reset(int expected, int shift, size_t max_bits = size_t{1} << 16) {
    size_t bits = 512;
    while (bits < 64 * static_cast<size_t>(expected) && bits < max_bits) bits *= 2;
    mask_ = bits - 1;
    shift_ = shift;
    words_.assign(bits / 64, 0);
  }
  void Add(uint64_t fp) {
    const uint64_t b = (fp >> shift_) & mask_;
    words_[b >> 6] |= uint64_t{1} << (b & 63);
  }
  bool MayContain(uint64_t fp) const {
    const uint64_t b = (fp >> shift_) & mask_;
    return (words_[b >> 6] >> (b & 63)) & 1;
  }

 private:
  std::vector<uint64_t> words_;
  uint64_t mask_ = 0;
  int shift_ = 0;
};

}  // namespace keysearch

#endif  // KEYSEARCH_UTIL_FINGERPRINT_INDEX_H_
