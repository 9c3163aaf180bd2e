/*
 * Builds, on first request for each gram length, a counting-sort index of the text's L-step
 * differences, from which ForEachMatch takes its candidate positions.
 */
#include "keysearch/meetings/aligned_pairs.h"

#include "keysearch/cipher/placements.h"

namespace keysearch {

StepGrams::StepGrams(std::string_view c, int L)
    : diff_(static_cast<size_t>(std::max(static_cast<int>(c.size()) - L, 0))) {
  StepDifferencesInto(c, L, reinterpret_cast<char*>(diff_.data()));
}

uint32_t StepGrams::Bucket(const uint8_t* d, int q) {
  uint32_t code = 0;
  for (int k = 0; k < q; ++k) code = code * 26 + d[k];
  // Up to three letters index directly; four fold into 2^16 buckets, whose
  // collisions the comparison of the whole pattern sorts out.
  return q < kMaxGram ? code : (code * 2654435761u) >> 16;
}

const StepGrams::Index& StepGrams::IndexOf(int q) {
  Index& ix = index_[q];
  // Once built, start has at least two entries, even for a text with no grams.
  if (!ix.start.empty()) return ix;
  const size_t buckets = q < kMaxGram ? size_t{1} << (5 * q) : size_t{1} << 16;
  ix.start.assign(buckets + 1, 0);
  const int grams = std::max(static_cast<int>(diff_.size()) - q + 1, 0);
  std::vector<uint32_t> bucket(grams);
  for (int x = 0; x < grams; ++x) {
    bucket[x] = Bucket(diff_.data() + x, q);
    ++ix.start[bucket[x] + 1];
  }
  // Counts sit one slot up, so bucket sizes 2, 0, 3 become starts 0, 2, 2, 5.
  for (size_t b = 1; b <= buckets; ++b) ix.start[b] += ix.start[b - 1];
  ix.pos.resize(grams);
  std::vector<uint32_t> fill(ix.start.begin(), ix.start.end() - 1);
  // Ascending x keeps each bucket sorted, which the lower_bound in ForEachMatch needs.
  for (int x = 0; x < grams; ++x) ix.pos[fill[bucket[x]]++] = static_cast<uint32_t>(x);
  return ix;
}

}  // namespace keysearch
