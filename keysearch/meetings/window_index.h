// The index behind the window meetings (window_matches.cc): the leading
// word's first windows at every placement, by digest, with the filters that
// answer most probes, and which text grams repeat.
// Not an interface: nothing but window_matches.cc and meeting_search.h
// include it.
#ifndef KEYSEARCH_MEETINGS_WINDOW_INDEX_H_
#define KEYSEARCH_MEETINGS_WINDOW_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace window_index {

// The leading word's first windows at every placement, bucketed by digest
// (a counting sort, so no per-entry allocation). A filter bit per digest
// answers most probes; the filter and the bucket starts are sized to stay in
// a core's cache, and each entry keeps 16 bits of its digest beside it, so a
// probe that passes the filter reads one short run of tags before any
// window is compared. Entry v stands for placement v / windows and offset
// v % windows.
class LeadIndex {
 public:
  // cls[t]: the window's letter class, the first window t' <= t with the
  // same letters. For each class k with own[k] set (the class of some probe
  // window), a filter of the windows of the other classes is kept too (see
  // MayContainOther).
  // Windows of more than kLanes letters take their last letters under
  // mask_hi (all zero for shorter ones); text and word are padded so.
  void Build(const char* text, const char* word, Lanes mask, Lanes mask_hi, int placements,
             int windows, const int* cls, const std::vector<char>& own);

  // Whether f's filter bit is set: 0 or 1, without a branch, so that a
  // loop over many probes keeps their memory reads in flight together.
  uint64_t MayContain(uint64_t f) const {
    const uint64_t b = FilterBit(f);
    return (filter_[b >> 6] >> (b & 63)) & 1;
  }

  // Whether some window of a class other than `own` may have digest f: 0
  // or 1, as MayContain (`own` marked in Build only): one load, however
  // many classes the word's windows fall into.
  uint64_t MayContainOther(uint64_t f, int own) const {
    const uint64_t b = FilterBit(f);
    return (other_[own][b >> 6] >> (b & 63)) & 1;
  }

  // Calls found(v) for every entry whose digest equals f in its bucket and
  // tag (a superset of the entries whose key is f's); returns the entries
  // read.
  template <typename Found>
  size_t Lookup(uint64_t f, Found&& found) const {
    const size_t bucket = BucketOf(f);
    const uint16_t tag = Tag(f);
    for (uint32_t i = start_[bucket], end = start_[bucket + 1]; i < end; ++i) {
      if (tag_[i] == tag) found(value_[i]);
    }
    return start_[bucket + 1] - start_[bucket];
  }
  int windows() const { return windows_; }

 private:
  // Three disjoint bit ranges of the digest, so that filter, bucket and tag
  // fail independently.
  uint64_t FilterBit(uint64_t f) const { return f >> (64 - filter_bits_); }
  size_t BucketOf(uint64_t f) const { return f & ((size_t{1} << bucket_bits_) - 1); }
  static uint16_t Tag(uint64_t f) { return static_cast<uint16_t>(f >> 16); }
  static void Set(std::vector<uint64_t>& bits, uint64_t b) {
    bits[b >> 6] |= uint64_t{1} << (b & 63);
  }

  template <bool kWide>
  void Fill(const char* text, const char* word, Lanes mask, Lanes mask_hi, int placements,
            const int* cls, const std::vector<int>& owns, std::vector<uint64_t>* digest);

  int windows_ = 1;
  int filter_bits_ = 9, bucket_bits_ = 4;
  std::vector<uint64_t> filter_;
  std::vector<std::vector<uint64_t>> other_;  // by probe class: the other classes' filter
  std::vector<uint32_t> start_;               // by bucket, into value_ and tag_
  std::vector<uint32_t> value_;
  std::vector<uint16_t> tag_;
};

// Whether the `letters` letters at each position of the text occur at some
// other position too (by digest: a collision only claims a repeat); the
// letters past the first kLanes under mask_hi, the text padded for them.
std::vector<char> Repeats(const std::string& text, int n, Lanes mask, Lanes mask_hi);

}  // namespace window_index
}  // namespace keysearch

#endif  // KEYSEARCH_MEETINGS_WINDOW_INDEX_H_
