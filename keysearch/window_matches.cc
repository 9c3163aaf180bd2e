#include "keysearch/window_matches.h"

#include <atomic>
#include <cstdint>

#include "keysearch/fingerprint_index.h"
#include "keysearch/placements.h"
#include "keysearch/work_pool.h"

namespace keysearch {
namespace {

// The forced entries of a window, five bits each, packed into 60 bits: an
// exact key. The mix is a bijection, so equal digests mean equal windows.
constexpr uint64_t kKeyMask = (uint64_t{1} << (5 * kWindowLetters)) - 1;

uint64_t Mix(uint64_t k) {
  k ^= k >> 31;
  k *= 0x7FB5D329728EA185ull;
  k ^= k >> 27;
  k *= 0x81DADEF4BC2DD44Dull;
  return k ^ (k >> 33);
}

// Records the meetings of `other`'s windows at every offset, placed at
// p in [begin, end), with the first windows of `first` indexed in `index`.
// Returns false once the shared `room` runs out.
bool Meet(std::string_view c, std::string_view other, int begin, int end,
          const FingerprintIndex& index, const FingerprintFilter& filter, bool other_is_word0,
          std::vector<std::vector<WindowMeeting>>& by_offset, std::atomic<long>* room) {
  const int offsets = static_cast<int>(other.size()) - kWindowLetters + 1;
  by_offset.assign(offsets, {});
  for (int p = begin; p < end; ++p) {
    // Slide along the word: each step adds one letter's entry and drops one.
    uint64_t key = 0;
    for (int t = 0; t < kWindowLetters - 1; ++t) key = key << 5 | ForcedEntry(c[p + t], other[t]);
    for (int j = 0; j < offsets; ++j) {
      const int t = j + kWindowLetters - 1;
      key = (key << 5 | ForcedEntry(c[p + t], other[t])) & kKeyMask;
      const uint64_t fp = Mix(key);
      if (!filter.MayContain(fp)) continue;
      for (int e = index.First(fp); e != FingerprintIndex::kNone; e = index.Next(e)) {
        if (room->fetch_sub(1, std::memory_order_relaxed) <= 0) return false;
        const int q = p + j, first_q = index.Value(e);
        by_offset[j].push_back(other_is_word0 ? WindowMeeting{q, first_q}
                                              : WindowMeeting{first_q, q});
      }
    }
  }
  return true;
}

}  // namespace

WindowMatches::WindowMatches(std::string_view c, std::string_view word0, std::string_view word1,
                             size_t limit, WorkPool* pool) {
  const int n = static_cast<int>(c.size());
  const std::string_view word[2] = {word0, word1};
  std::atomic<long> room(static_cast<long>(limit));
  for (int first = 0; first < 2; ++first) {
    // Index the first window of one word at every placement, then slide the
    // other word's windows past it.
    const int last_first = n - static_cast<int>(word[first].size());
    FingerprintIndex index;
    FingerprintFilter filter;
    index.Reset(last_first + 1);
    filter.Reset((last_first + 1) / 4, 40, size_t{1} << 22);
    for (int q = 0; q <= last_first; ++q) {
      uint64_t key = 0;
      for (int t = 0; t < kWindowLetters; ++t)
        key = key << 5 | ForcedEntry(c[q + t], word[first][t]);
      index.Insert(Mix(key), q);
      filter.Add(Mix(key));
    }
    const int other = 1 - first;
    const int placements = n - static_cast<int>(word[other].size()) + 1;
    std::vector<std::vector<WindowMeeting>>& out = other == 0 ? with_first1_ : with_first0_;
    // Slices of the placements, merged in order, so that every list stays
    // in the order a single pass gives.
    const int slices = pool == nullptr || placements < 4096 ? 1 : 4 * pool->threads();
    std::vector<std::vector<std::vector<WindowMeeting>>> parts(slices);
    std::atomic<bool> full(false);
    auto slice = [&](int i) {
      const int begin = static_cast<int>(static_cast<long>(placements) * i / slices);
      const int end = static_cast<int>(static_cast<long>(placements) * (i + 1) / slices);
      if (!Meet(c, word[other], begin, end, index, filter, other == 0, parts[i], &room))
        full = true;
    };
    if (slices == 1) {
      slice(0);
    } else {
      pool->ParallelFor(slices, slice);
    }
    if (full) return;
    out = std::move(parts[0]);
    for (int i = 1; i < slices; ++i) {
      for (size_t j = 0; j < out.size(); ++j) {
        out[j].insert(out[j].end(), parts[i][j].begin(), parts[i][j].end());
      }
    }
  }
  usable_ = true;
}

}  // namespace keysearch
