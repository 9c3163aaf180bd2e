// Sixteen bytes in one vector register (SSE2 on x86-64, plain code
// elsewhere), the unit in which letters, forced entries and fingerprints are
// handled a step at a time.
#ifndef KEYSEARCH_UTIL_LANES_H_
#define KEYSEARCH_UTIL_LANES_H_

#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace keysearch {

typedef uint8_t Lanes __attribute__((vector_size(16)));

// The bytewise minimum of a and b, plainly (every target).
inline Lanes MinBytesPlain(Lanes a, Lanes b) {
  const Lanes take_b = reinterpret_cast<Lanes>(b < a);
  return (b & take_b) | (a & ~take_b);
}

// The same, in one instruction where SSE2 is there (every x86-64); GCC
// makes eight of the plain form.
inline Lanes MinBytes(Lanes a, Lanes b) {
#ifdef __SSE2__
  return reinterpret_cast<Lanes>(
      _mm_min_epu8(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
  return MinBytesPlain(a, b);
#endif
}

}  // namespace keysearch

#endif  // KEYSEARCH_UTIL_LANES_H_
