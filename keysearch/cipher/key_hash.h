// Fingerprints of partial keys that are linear over Z/26.
//
// A partial key gives values in Z/26 to some residues r < kMaxKeyLength. Its
// fingerprint is the sum of value(r) * Rho(r) over the residues it gives,
// computed in (Z/13)^12 x (Z/2)^32, a group of exponent 26. Because the map is
// linear over Z/26, the key that a word forces at a placement splits into a
// ciphertext term and a word term, each with prefix sums, so any run of forced
// entries gets its fingerprint in O(1). Equal partial keys always have equal
// fingerprints; unequal ones collide rarely, and every caller confirms a match
// letter by letter, so collisions cost time, never correctness.
#ifndef KEYSEARCH_CIPHER_KEY_HASH_H_
#define KEYSEARCH_CIPHER_KEY_HASH_H_

#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "keysearch/config.h"
#include "keysearch/util/lanes.h"

namespace keysearch {

// One 16-byte vector: bytes 0..11 hold 12 independent linear forms mod 13,
// bytes 12..15 hold 32 independent linear forms mod 2, one per bit. Keeping
// both in one register halves the prefix tables and their memory traffic.
struct ShiftHash {
  Lanes v = {};

  friend ShiftHash operator+(const ShiftHash& a, const ShiftHash& b) {
    const Lanes s = a.v + b.v;       // mod-13 lanes <= 24
    const Lanes t = s - Thirteen();  // wraps to >= 243 where s < 13
    return Blend(Min(s, t), a.v ^ b.v);
  }
  friend ShiftHash operator-(const ShiftHash& a, const ShiftHash& b) {
    const Lanes d = a.v - b.v;  // wraps to >= 244 where a < b
    const Lanes t = d + Thirteen();
    return Blend(Min(d, t), a.v ^ b.v);
  }
  friend bool operator==(const ShiftHash& a, const ShiftHash& b) {
    return std::memcmp(&a.v, &b.v, sizeof(Lanes)) == 0;
  }

  // A 64-bit digest for hash tables and filters; the salt keeps apart keys
  // that must not meet, such as placements of different residues.
  uint64_t Fingerprint(uint64_t salt = 0) const {
    uint64_t lo, hi;
    std::memcpy(&lo, &v, 8);
    std::memcpy(&hi, reinterpret_cast<const char*>(&v) + 8, 8);
    uint64_t h = (lo * 0x9E3779B97F4A7C15ull) ^ ((hi + salt) * 0xC2B2AE3D27D4EB4Full);
    return h ^ (h >> 29);
  }

 private:
  static Lanes Thirteen() {
    return Lanes{13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 0, 0, 0, 0};
  }
  static Lanes Min(Lanes a, Lanes b) { return MinBytes(a, b); }
  static ShiftHash Blend(Lanes mod13, Lanes mod2) {
    const Lanes low = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0};
    ShiftHash r;
    r.v = (mod13 & low) | (mod2 & ~low);
    return r;
  }
};

// The fingerprints of all one-entry partial keys.
struct TermTable {
  TermTable();
  ShiftHash term[kMaxKeyLength][26];
};

// Built during static initialization; nothing reads it before main.
extern const TermTable kTermTable;

// The ciphertext's part of the entry a capital c forces, (c - 'A' + 1) mod
// 26, without a division: Z wraps to 0. Sliding sums take two a step.
inline int CipherValue(char c) {
  const int v = c - 'A' + 1;
  return v == 26 ? 0 : v;
}

// The fingerprint of the one-entry partial key {r: v}, for v in 0..25.
// Inline: prefix tables call it once per ciphertext letter.
inline const ShiftHash& Term(int r, int v) { return kTermTable.term[r][v]; }

}  // namespace keysearch

#endif  // KEYSEARCH_CIPHER_KEY_HASH_H_
