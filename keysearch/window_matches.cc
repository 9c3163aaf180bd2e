#include "keysearch/window_matches.h"

#include <atomic>
#include <cstdint>
#include <optional>

#include "keysearch/fingerprint_index.h"
#include "keysearch/key_hash.h"
#include "keysearch/placements.h"
#include "keysearch/work_pool.h"

namespace keysearch {
namespace {

// The forced entries of a window, five bits each, packed into 60 bits: an
// exact key. The mix is a bijection, so equal digests mean equal windows.
uint64_t KeyMask(int letters) { return (uint64_t{1} << (5 * letters)) - 1; }

uint64_t Mix(uint64_t k) {
  k ^= k >> 31;
  k *= 0x7FB5D329728EA185ull;
  k ^= k >> 27;
  k *= 0x81DADEF4BC2DD44Dull;
  return k ^ (k >> 33);
}

// A bit per window key, set for every key indexed: most windows of the
// other word match none, and this answers them with one multiply and one
// bit, before the index is touched.
class KeyFilter {
 public:
  explicit KeyFilter(int keys) {
    while ((size_t{1} << bits_) < 32 * static_cast<size_t>(keys) && bits_ < 26) ++bits_;
    words_.assign((size_t{1} << bits_) / 64 + 1, 0);
  }
  void Add(uint64_t key) {
    const uint64_t b = Bit(key);
    words_[b >> 6] |= uint64_t{1} << (b & 63);
  }
  bool MayContain(uint64_t key) const {
    const uint64_t b = Bit(key);
    return (words_[b >> 6] >> (b & 63)) & 1;
  }
  const uint64_t* words() const { return words_.data(); }
  int shift() const { return 64 - bits_; }
  static constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

 private:
  uint64_t Bit(uint64_t key) const { return (key * kMultiplier) >> (64 - bits_); }
  int bits_ = 9;
  std::vector<uint64_t> words_;
};

// The entry that word w's letter t forces over ciphertext letter c, at
// [t * 32 + (c - 'A')]: one small table lookup in the sliding loop.
std::vector<uint8_t> EntryTable(std::string_view w) {
  std::vector<uint8_t> table(w.size() * 32, 0);
  for (size_t t = 0; t < w.size(); ++t) {
    for (int ch = 0; ch < 26; ++ch) {
      table[t * 32 + ch] = static_cast<uint8_t>(ForcedEntry(static_cast<char>('A' + ch), w[t]));
    }
  }
  return table;
}

// Records the meetings of `other`'s windows at every offset, placed at
// p in [begin, end), with the first windows of `first` indexed in `index`;
// `table` is EntryTable(other).
// Returns false once the shared `room` runs out.
bool Meet(std::string_view c, std::string_view other, const std::vector<uint8_t>& table,
          int letters, int begin, int end, const FingerprintIndex& index, const KeyFilter& filter,
          bool other_is_word0, std::vector<std::vector<WindowMeeting>>& by_offset,
          std::atomic<long>* room) {
  const int offsets = static_cast<int>(other.size()) - letters + 1;
  const uint64_t mask = KeyMask(letters);
  by_offset.assign(offsets, {});
  const uint8_t* entry = table.data() - 'A';  // entry[t * 32 + letter]
  const unsigned char* text = reinterpret_cast<const unsigned char*>(c.data());
  const uint64_t* bits = filter.words();
  const int shift = filter.shift();
  int hits[kMaxKeyLength];  // offsets whose window passed the filter
  for (int p = begin; p < end; ++p) {
    // Slide along the word: each step adds one letter's entry and drops one.
    // The loop only collects the rare offsets that pass the filter, so that
    // it keeps everything in registers.
    const unsigned char* at = text + p;
    uint64_t key = 0;
    for (int t = 0; t < letters - 1; ++t) key = key << 5 | entry[t * 32 + at[t]];
    int count = 0;
    uint64_t keys[kMaxKeyLength];
    for (int j = 0; j < offsets; ++j) {
      const int t = j + letters - 1;
      key = (key << 5 | entry[t * 32 + at[t]]) & mask;
      const uint64_t b = (key * KeyFilter::kMultiplier) >> shift;
      keys[count] = key;
      hits[count] = j;
      count += static_cast<int>((bits[b >> 6] >> (b & 63)) & 1);
    }
    for (int h = 0; h < count; ++h) {
      const int j = hits[h];
      for (int e = index.First(Mix(keys[h])); e != FingerprintIndex::kNone; e = index.Next(e)) {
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
                             size_t limit, WorkPool* pool, int letters)
    : letters_(letters) {
  const int n = static_cast<int>(c.size());
  const std::string_view word[2] = {word0, word1};
  // Direction `first`: the first window of word `first` indexed at every
  // placement, and the other word's windows slid past it.
  struct Direction {
    FingerprintIndex index;
    std::optional<KeyFilter> filter;
    std::vector<uint8_t> entries;  // EntryTable of the other word
    int placements = 0;            // of the other word
    std::vector<std::vector<std::vector<WindowMeeting>>> parts;
  } dir[2];
  auto build_index = [&](int first) {
    const int last_first = n - static_cast<int>(word[first].size());
    Direction& d = dir[first];
    d.filter.emplace(last_first + 1);
    d.index.Reset(last_first + 1);
    for (int q = 0; q <= last_first; ++q) {
      uint64_t key = 0;
      for (int t = 0; t < letters; ++t) {
        key = key << 5 | ForcedEntry(c[q + t], word[first][t]);
      }
      d.index.Insert(Mix(key), q);
      d.filter->Add(key);
    }
    d.placements = n - static_cast<int>(word[1 - first].size()) + 1;
    d.entries = EntryTable(word[1 - first]);
  };
  // Slices of the placements, merged in order, so that every list stays in
  // the order a single pass gives; both directions' slices run together.
  const int slices = pool == nullptr || n < 4096 ? 1 : 2 * pool->threads();
  std::atomic<long> room(static_cast<long>(limit));
  std::atomic<bool> full(false);
  auto slice = [&](int i) {
    const int first = i / slices, part = i % slices;
    Direction& d = dir[first];
    const int begin = static_cast<int>(static_cast<long>(d.placements) * part / slices);
    const int end = static_cast<int>(static_cast<long>(d.placements) * (part + 1) / slices);
    const int other = 1 - first;
    if (!Meet(c, word[other], d.entries, letters, begin, end, d.index, *d.filter, other == 0,
              d.parts[part], &room)) {
      full = true;
    }
  };
  for (Direction& d : dir) d.parts.resize(slices);
  if (pool == nullptr) {
    for (int first = 0; first < 2; ++first) build_index(first);
    for (int i = 0; i < 2 * slices; ++i) slice(i);
  } else {
    pool->ParallelFor(2, build_index);
    pool->ParallelFor(2 * slices, slice);
  }
  if (full) return;
  for (int first = 0; first < 2; ++first) {
    std::vector<std::vector<WindowMeeting>>& out = first == 1 ? with_first1_ : with_first0_;
    std::vector<std::vector<std::vector<WindowMeeting>>>& parts = dir[first].parts;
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
