#include "keysearch/tables/placement_classes.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "keysearch/cipher/placements.h"
#include "keysearch/solve/work_pool.h"
#include "keysearch/util/fast_mod.h"

namespace keysearch {
namespace {

constexpr uint64_t kWindowBase = 0x9E3779B97F4A7C15ull;  // odd, so invertible mod 2^64
constexpr uint64_t kRunBase = 0xD6E8FEB86659FD93ull;

uint64_t InverseOdd(uint64_t a) {
  uint64_t x = a;  // Newton's iteration doubles the correct low bits each step
  for (int i = 0; i < 6; ++i) x *= 2 - a * x;
  return x;
}

}  // namespace

PlacementClasses::PlacementClasses(std::string_view c, std::string_view word0,
                                   std::string_view word1, int max_classes, WorkPool* pool)
    : c_(c), w_{word0, word1} {
  const size_t longest = std::max(word0.size(), word1.size()) + 1;
  power_.resize(longest);
  inverse_power_.resize(longest);
  const uint64_t inverse = InverseOdd(kRunBase);
  power_[0] = inverse_power_[0] = 1;
  for (size_t t = 1; t < longest; ++t) {
    power_[t] = power_[t - 1] * kRunBase;
    inverse_power_[t] = inverse_power_[t - 1] * inverse;
  }
  if (pool == nullptr) {
    usable_ = Build(0, max_classes) && Build(1, max_classes);
    return;
  }
  bool built[2] = {false, false};
  pool->ParallelFor(2, [&](int a) { built[a] = Build(a, max_classes); });
  usable_ = built[0] && built[1];
}

bool PlacementClasses::Build(int a, int max_classes) {
  const std::string_view w = w_[a];
  const int m = static_cast<int>(w.size()), n = static_cast<int>(c_.size());
  Word& word = word_[a];
  if (m > n) return true;  // no placement at all
  word.class_of.assign(n - m + 1, -1);
  // A rolling hash of each placement's letters finds its class; letters are
  // compared in full, so classes are exact whatever the hash does.
  uint64_t top = 1;
  for (int t = 1; t < m; ++t) top *= kWindowBase;
  uint64_t h = 0;
  for (int t = 0; t < m; ++t) h = h * kWindowBase + static_cast<unsigned char>(c_[t]);
  // The last class with each hash, open addressing with room for every
  // class allowed (two slots a class); classes of one hash chain through
  // next_with_hash.
  size_t capacity = 16;
  while (capacity < 2 * static_cast<size_t>(max_classes) + 2) capacity *= 2;
  struct Slot {
    uint64_t hash;
    int last;  // -1: empty
  };
  std::vector<Slot> by_hash(capacity, Slot{0, -1});
  std::vector<int> next_with_hash;
  for (int x = 0;; ++x) {
    size_t i = (h ^ (h >> 29)) & (capacity - 1);
    while (by_hash[i].last >= 0 && by_hash[i].hash != h) i = (i + 1) & (capacity - 1);
    int k = by_hash[i].last;
    while (k >= 0 && std::memcmp(&c_[word.rep[k]], &c_[x], m) != 0) k = next_with_hash[k];
    if (k < 0) {
      k = static_cast<int>(word.rep.size());
      if (k >= max_classes) return false;
      next_with_hash.push_back(by_hash[i].last);
      by_hash[i] = Slot{h, k};
      word.rep.push_back(x);
    }
    word.class_of[x] = k;
    if (x == n - m) break;
    h = (h - static_cast<unsigned char>(c_[x]) * top) * kWindowBase +
        static_cast<unsigned char>(c_[x + m]);
  }
  // Each class's placements, ascending: counted, then filled in order.
  word.start.assign(word.rep.size() + 1, 0);
  for (const int k : word.class_of) ++word.start[k + 1];
  for (size_t k = 0; k < word.rep.size(); ++k) word.start[k + 1] += word.start[k];
  word.at.resize(word.class_of.size());
  std::vector<int> fill(word.start.begin(), word.start.end() - 1);
  for (int x = 0; x <= n - m; ++x) word.at[fill[word.class_of[x]]++] = x;
  // The prefix hashes serve only the class joins, which take words of few
  // classes: 3.5 MB for a word of 4096 classes and 106 letters, otherwise.
  const int classes = static_cast<int>(word.rep.size());
  if (classes > kClassPhaseClasses) return true;
  word.prefix.assign(static_cast<size_t>(classes) * (m + 1), 0);
  for (int k = 0; k < classes; ++k) {
    uint64_t* row = &word.prefix[static_cast<size_t>(k) * (m + 1)];
    for (int t = 0; t < m; ++t) {
      row[t + 1] = row[t] + (ForcedEntry(c_[word.rep[k] + t], w[t]) + 1) * power_[t];
    }
  }
  return true;
}

std::vector<int> PlacementClasses::FirstFitsPerResidue(int a, int L) const {
  // Whether a placement fits depends on its letters alone, so on its class:
  // one test per class, then each fitting class's first placement on each
  // residue, without a pass over the text.
  const std::string_view w = w_[a];
  const int m = static_cast<int>(w.size());
  const FastMod mod(L);
  std::vector<int> kept;
  std::vector<int> seen(L, -1);  // by residue, the last class that kept one there
  for (size_t k = 0; k < word_[a].rep.size(); ++k) {
    const char* at = &c_[word_[a].rep[k]];
    bool fits = true;
    for (int j = L; j < m && fits; ++j) {
      fits = ForcedEntry(at[j], w[j]) == ForcedEntry(at[j - L], w[j - L]);
    }
    if (!fits) continue;
    int distinct = 0;
    for (const int* x = word_[a].begin(static_cast<int>(k)); x != word_[a].end(static_cast<int>(k));
         ++x) {
      const int p = *x;
      int& s = seen[mod(p)];
      if (s == static_cast<int>(k)) continue;
      s = static_cast<int>(k);
      kept.push_back(p);
      if (++distinct == L) break;
    }
  }
  // Ascending. Where the classes keep most placements (every placement of
  // a word shorter than L fits, and on text of long period each class has
  // its placements on distinct residues), a bit per text position orders
  // them in O(N / 64 + kept), where a sort took O(kept log kept) a length.
  if (kept.size() <= kSortedFits) {
    std::sort(kept.begin(), kept.end());
    return kept;
  }
  std::vector<uint64_t> bits(c_.size() / 64 + 1, 0);
  for (int p : kept) bits[static_cast<size_t>(p) >> 6] |= uint64_t{1} << (p & 63);
  kept.clear();
  for (size_t i = 0; i < bits.size(); ++i) {
    for (uint64_t b = bits[i]; b != 0; b &= b - 1) {
      kept.push_back(static_cast<int>(i * 64) + __builtin_ctzll(b));
    }
  }
  return kept;
}

long PlacementClasses::KeptBound(int a, int L) const {
  long bound = 0;
  const Word& word = word_[a];
  for (size_t k = 0; k + 1 < word.start.size(); ++k) {
    bound += std::min<long>(L, word.start[k + 1] - word.start[k]);
  }
  return bound;
}

uint64_t PlacementClasses::RunHash(int a, int k, int j, int n) const {
  assert(!word_[a].prefix.empty());
  const uint64_t* row = &word_[a].prefix[static_cast<size_t>(k) * (w_[a].size() + 1)];
  return (row[j + n] - row[j]) * inverse_power_[j];
}

}  // namespace keysearch
