// Pairs of placements that stand on the same ciphertext letters along one
// run of their overlap.
//
// Where both words are shorter than the key (or one is cut to it), a run of
// an overlap pairs word 0's letters from j0 with word 1's from j1 on shared
// residues, and for a pair (p0, p1) the run's two text positions differ by
// e = (p1 + j1) - (p0 + j0), a multiple of L. Where e = 0 the run is
// "aligned": both words read the same letters, so the run agrees exactly
// where the words' letters do, on any text. Window meetings there would
// name every placement (words sharing a stretch of letters, such as two
// words of one repeated letter, overflow any table of them), so the window
// tables leave them out and this finds those pairs instead: an overlap's
// other run then lies at e = +L or -L, and agrees exactly where the text's
// L-step differences c[x] - c[x + L] (StepDifferences) spell the words'
// differences along it.
// That is a string search, answered from an index of the differences'
// q-grams: about N steps to build per key length, and per run a lookup of
// its rarest q-gram (N / 26^4 positions on random text).
#ifndef KEYSEARCH_MEETINGS_ALIGNED_PAIRS_H_
#define KEYSEARCH_MEETINGS_ALIGNED_PAIRS_H_

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "keysearch/cipher/overlap.h"

namespace keysearch {

// The L-step differences of a text, StepDifferences(c, L): (c[x] - c[x + L])
// mod 26 for 0 <= x < N - L, with an index of their q-grams built on first
// need.
class StepGrams {
 public:
  // For ciphertext c, which must outlive this, and 1 <= L.
  StepGrams(std::string_view c, int L);

  // Calls found(x) for ascending x >= from, for every x where the n
  // differences from x equal pattern[0..n) (values 0..25, n >= 1), until
  // found returns false. Every position read takes one step from *budget;
  // returns false, at once, when it runs out.
  template <typename Found>
  bool ForEachMatch(const uint8_t* pattern, int n, int from, long* budget, Found&& found);

 private:
  static constexpr int kMaxGram = 4;
  struct Index {
    std::vector<uint32_t> start;  // by bucket, into pos
    std::vector<uint32_t> pos;    // positions, ascending within a bucket
  };
  static uint32_t Bucket(const uint8_t* d, int q);
  const Index& IndexOf(int q);

  std::vector<uint8_t> diff_;
  Index index_[kMaxGram + 1];  // by gram length; empty until needed
};

template <typename Found>
bool StepGrams::ForEachMatch(const uint8_t* pattern, int n, int from, long* budget, Found&& found) {
  assert(n >= 1);
  const int size = static_cast<int>(diff_.size());
  if (from < 0) from = 0;
  if (from + n > size) return true;
  const int q = std::min(n, kMaxGram);
  const Index& ix = IndexOf(q);
  // The rarest gram of the pattern picks the positions to try.
  int at = 0;
  uint32_t bucket = Bucket(pattern, q);
  for (int k = 1; k + q <= n; ++k) {
    const uint32_t b = Bucket(pattern + k, q);
    if (ix.start[b + 1] - ix.start[b] < ix.start[bucket + 1] - ix.start[bucket]) {
      bucket = b;
      at = k;
    }
  }
  const uint32_t* end = ix.pos.data() + ix.start[bucket + 1];
  const uint32_t* p =
      std::lower_bound(ix.pos.data() + ix.start[bucket], end, static_cast<uint32_t>(from + at));
  for (; p != end; ++p) {
    if (--*budget < 0) return false;
    const int x = static_cast<int>(*p) - at;
    if (x + n > size) break;  // so are the positions after it
    if (std::memcmp(diff_.data() + x, pattern, n) != 0) continue;
    if (!found(x)) return true;
  }
  return true;
}

// The length of the stretch on which w0 from j0 and w1 from j1 hold the
// same letters.
inline int SameLetters(std::string_view w0, int j0, std::string_view w1, int j1) {
  int k = 0;
  while (j0 + k < static_cast<int>(w0.size()) && j1 + k < static_cast<int>(w1.size()) &&
         w0[j0 + k] == w1[j1 + k]) {
    ++k;
  }
  return k;
}

// Calls visit(p0, p1) for ascending p0 from p0_begin to p0_last, with p1
// from 0 to p1_last, for every pair of overlap o (of key length L) that is
// aligned on run `a` and agrees on the whole overlap, until visit returns
// false. Each pair or position read takes one step from *budget; returns
// false, at once, when it runs out.
template <typename Visit>
bool ForEachAlignedPair(std::string_view w0, std::string_view w1, const Overlap& o, int a, int L,
                        int p0_begin, int p0_last, int p1_last, StepGrams* steps, long* budget,
                        Visit&& visit) {
  const Overlap::Run& ra = o.run[a];
  if (SameLetters(w0, ra.j0, w1, ra.j1) < ra.n) return true;  // the run never agrees aligned
  const int dd = ra.j0 - ra.j1;                               // p1 = p0 + dd
  const int lo = std::max(p0_begin, -dd), hi = std::min(p0_last, p1_last - dd);
  if (o.runs == 1) {
    for (int p0 = lo; p0 <= hi; ++p0) {
      if (--*budget < 0) return false;
      if (!visit(p0, p0 + dd)) break;
    }
    return true;
  }
  const Overlap::Run& rb = o.run[1 - a];
  // Word 0's letter at x = p0 + rb.j0 + k meets word 1's at x + e.
  const int e = dd + rb.j1 - rb.j0;
  assert(e == L || e == -L);
  // For e = L the differences from x spell w0 - w1; for e = -L those from
  // x - L spell w1 - w0.
  uint8_t pattern[256];
  assert(rb.n <= 256);
  for (int k = 0; k < rb.n; ++k) {
    const int v = w0[rb.j0 + k] - w1[rb.j1 + k];
    pattern[k] = static_cast<uint8_t>(((e > 0 ? v : -v) % 26 + 26) % 26);
  }
  const int shift = e > 0 ? -rb.j0 : L - rb.j0;  // p0 = x + shift
  return steps->ForEachMatch(pattern, rb.n, lo - shift, budget, [&](int x) {
    const int p0 = x + shift;
    return p0 <= hi && visit(p0, p0 + dd);
  });
}

}  // namespace keysearch

#endif  // KEYSEARCH_MEETINGS_ALIGNED_PAIRS_H_
