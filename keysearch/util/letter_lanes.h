// Forced entries of up to sixteen letters at once, one per byte of a Lanes
// vector (one SSE2 register on x86-64, plain code elsewhere). The entries
// themselves are the key of a window: equal keys are equal windows, with no
// hash in between; Fold digests a key for filters and tables.
#ifndef KEYSEARCH_UTIL_LETTER_LANES_H_
#define KEYSEARCH_UTIL_LETTER_LANES_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "keysearch/cipher/key_hash.h"
#include "keysearch/config.h"

namespace keysearch {

// Sixteen bytes from p; the caller keeps them in bounds (see Padded).
inline Lanes LoadLanes(const char* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A copy of s with kLanes bytes after it, so that a load at any letter of s
// stays in bounds.
inline std::string Padded(std::string_view s) { return std::string(s) + std::string(kLanes, 'A'); }

// The first n lanes set (n <= kLanes).
inline Lanes LaneMask(int n) {
  Lanes m{};
  for (int i = 0; i < n; ++i) m[i] = 0xFF;
  return m;
}

// The last n lanes set (n <= kLanes), from a table: for per-pair tests.
inline Lanes HighLaneMask(int n) {
  alignas(16) static constexpr unsigned char kHalves[2 * kLanes] = {
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return LoadLanes(reinterpret_cast<const char*>(kHalves) + n);
}

// The entries that word letters force over text letters, lane by lane, as
// (text - word) mod 26: the forced entry minus one, which compares the same.
// Lanes outside `mask` are zero.
inline Lanes Entries(Lanes text, Lanes word, Lanes mask) {
  const Lanes r = text + 26 - word;  // 1..51 for capitals
  // Below 26, r - 26 wraps past r: the minimum folds r once, in two
  // instructions where the compare takes GCC six.
  return MinBytes(r, r - 26) & mask;
}

inline bool SameLanes(Lanes a, Lanes b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Bit i set where lanes i of a and b differ, plainly (every target).
inline unsigned DifferingLanesPlain(Lanes a, Lanes b) {
  unsigned bits = 0;
  for (int i = 0; i < kLanes; ++i) bits |= static_cast<unsigned>(a[i] != b[i]) << i;
  return bits;
}

// The same in two instructions where SSE2 is there (every x86-64).
inline unsigned DifferingLanes(Lanes a, Lanes b) {
#ifdef __SSE2__
  const __m128i same = _mm_cmpeq_epi8(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b));
  return static_cast<unsigned>(_mm_movemask_epi8(same)) ^ 0xFFFFu;
#else
  return DifferingLanesPlain(a, b);
#endif
}

// Bit i set where c[i] == c[i + shift], for i < count <= 64: the letters
// that repeat `shift` later, a lane at a time where count is a whole 64.
inline uint64_t SameAhead(const char* c, int shift, int count) {
  uint64_t same = 0;
  if (count == 64) {
    for (int k = 0; k < 64; k += kLanes) {
      const unsigned differ = DifferingLanes(LoadLanes(c + k), LoadLanes(c + shift + k));
      same |= static_cast<uint64_t>(~differ & 0xFFFFu) << k;
    }
    return same;
  }
  for (int i = 0; i < count; ++i) same |= static_cast<uint64_t>(c[i] == c[shift + i]) << i;
  return same;
}

// A 64-bit digest of a key, mixed in every bit range; `seed` (odd) gives
// independent digests for keys that are combined.
inline uint64_t Fold(Lanes k, uint64_t seed = 0xD6E8FEB86659FD93ull) {
  uint64_t lo, hi;
  std::memcpy(&lo, &k, 8);
  std::memcpy(&hi, reinterpret_cast<const char*>(&k) + 8, 8);
  const uint64_t h = (lo ^ (hi * 0x9E3779B97F4A7C15ull)) * seed;
  return h ^ (h >> 29);
}

// The entries of a window of up to 2 * kLanes letters, as two vectors (the
// second zero for windows of at most kLanes letters), and their digest:
// for such short windows the same as Fold of the first.
struct WideEntries {
  Lanes lo, hi;
};

inline WideEntries EntriesAt(const char* text, const char* word, Lanes mask_lo, Lanes mask_hi) {
  return {Entries(LoadLanes(text), LoadLanes(word), mask_lo),
          Entries(LoadLanes(text + kLanes), LoadLanes(word + kLanes), mask_hi)};
}

inline bool SameLanes(const WideEntries& a, const WideEntries& b) {
  return SameLanes(a.lo, b.lo) && SameLanes(a.hi, b.hi);
}

// Fold of the second vector is zero where it is all zero.
inline uint64_t Fold(const WideEntries& k) {
  return Fold(k.lo) ^ Fold(k.hi, 0x9FB21C651E98DF25ull);
}

}  // namespace keysearch

#endif  // KEYSEARCH_UTIL_LETTER_LANES_H_
