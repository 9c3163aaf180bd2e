/*
 * Condenses windows of letters to digests and arranges them for fast probing. Build sizes the
 * tables, has Fill compute each digest once while setting filter bits and counting buckets, then
 * turns the counts into bucket starts and puts the entries in place. Repeats shares no state with
 * the index: it counts digests in a hash table of its own.
 */
#include "keysearch/meetings/window_index.h"

#include <algorithm>

namespace keysearch {
namespace window_index {

void LeadIndex::Build(const char* text, const char* word, Lanes mask, Lanes mask_hi, int placements,
                      int windows, const int* cls, const std::vector<char>& own) {
  windows_ = windows;
  const bool wide = !SameLanes(mask_hi, Lanes{});
  // The filter aims at 16 bits an entry and the buckets at 8 entries each, up to their caps:
  // 100000 entries give 21 filter bits and 14 bucket bits.
  const size_t entries = static_cast<size_t>(placements) * windows;
  while ((size_t{1} << filter_bits_) < 16 * entries && filter_bits_ < 22) ++filter_bits_;
  while ((size_t{8} << bucket_bits_) < entries && bucket_bits_ < 16) ++bucket_bits_;
  filter_.assign((size_t{1} << filter_bits_) / 64 + 1, 0);
  other_.assign(windows, {});
  std::vector<int> owns;
  for (int k = 0; k < windows; ++k) {
    if (k < static_cast<int>(own.size()) && own[k]) {
      other_[k].assign(filter_.size(), 0);
      owns.push_back(k);
    }
  }
  start_.assign((size_t{1} << bucket_bits_) + 1, 0);
  std::vector<uint64_t> digest(entries);
  if (wide) {
    Fill<true>(text, word, mask, mask_hi, placements, cls, owns, &digest);
  } else {
    Fill<false>(text, word, mask, mask_hi, placements, cls, owns, &digest);
  }
  // Fill counted bucket b at start_[b + 1], so the running sum leaves its first entry at start_[b]
  // and its end at start_[b + 1]: counts 2, 0, 3 stand as 0, 2, 0, 3 and become 0, 2, 2, 5.
  for (size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
  value_.resize(entries);
  tag_.resize(entries);
  // The cursors advance on a copy, since Lookup needs the starts intact.
  std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
  for (size_t v = 0; v < entries; ++v) {
    const uint32_t at = fill[BucketOf(digest[v])]++;
    value_[at] = static_cast<uint32_t>(v);
    tag_[at] = Tag(digest[v]);
  }
}

// The digests of every window into *digest, with the filters and the
// bucket counts.
template <bool kWide>
void LeadIndex::Fill(const char* text, const char* word, Lanes mask, Lanes mask_hi, int placements,
                     const int* cls, const std::vector<int>& owns, std::vector<uint64_t>* digest) {
  const int windows = windows_;
  uint64_t* out = digest->data();
  uint32_t* start = start_.data();
  for (int p = 0; p < placements; ++p) {
    for (int t = 0; t < windows; ++t) {
      const uint64_t f = kWide ? Fold(EntriesAt(text + p + t, word + t, mask, mask_hi))
                               : Fold(Entries(LoadLanes(text + p + t), LoadLanes(word + t), mask));
      out[static_cast<size_t>(p) * windows + t] = f;
      Set(filter_, FilterBit(f));
      for (int k : owns) {
        if (cls[t] != k) Set(other_[k], FilterBit(f));
      }
      ++start[BucketOf(f) + 1];
    }
  }
}

std::vector<char> Repeats(const std::string& text, int n, Lanes mask, Lanes mask_hi) {
  static const char kNone[2 * kLanes] = {};
  // At least twice as many slots as positions, so probing always reaches a free one; a power of
  // two, so the mask can wrap the index.
  size_t capacity = 16;
  while (capacity < 2 * static_cast<size_t>(n)) capacity *= 2;
  std::vector<uint64_t> key(capacity, 0);
  std::vector<uint8_t> count(capacity, 0);
  std::vector<size_t> slot(n);
  for (int x = 0; x < n; ++x) {
    // Against an all-zero word the entries are the letters themselves.
    const uint64_t f =
        Fold(EntriesAt(text.data() + x, kNone, mask, mask_hi)) | 1;  // 0 marks a free slot
    size_t i = f & (capacity - 1);
    while (key[i] != 0 && key[i] != f) i = (i + 1) & (capacity - 1);
    key[i] = f;
    // Stops at 2, which already tells a repeat, so the byte cannot overflow.
    if (count[i] < 2) ++count[i];
    slot[x] = i;
  }
  std::vector<char> repeat(n);
  // A second pass, as a first occurrence is known to repeat only once the later ones are counted.
  for (int x = 0; x < n; ++x) repeat[x] = count[slot[x]] > 1;
  return repeat;
}

}  // namespace window_index
}  // namespace keysearch
