// Fingerprints of partial keys that are linear over Z/26.
//
// A partial key gives values in Z/26 to some residues r < kMaxKeyLength. Its
// fingerprint is the sum of value(r) * Rho(r) over the residues it gives,
// computed in (Z/2)^64 x (Z/13)^16, a group of exponent 26. Because the map is
// linear over Z/26, the key that a word forces at a placement splits into a
// ciphertext term and a word term, each with prefix sums, so any run of forced
// entries gets its fingerprint in O(1). Equal partial keys always have equal
// fingerprints; unequal ones collide rarely, and every caller confirms a match
// letter by letter, so collisions cost time, never correctness.
#ifndef KEYSEARCH_KEY_HASH_H_
#define KEYSEARCH_KEY_HASH_H_

#include <cstdint>
#include <cstring>

namespace keysearch {

// Largest key length whose residues have fingerprint weights. A case never
// needs a length above |W0| + |W1| + 1 <= 219.
constexpr int kMaxKeyLength = 256;

typedef uint8_t Lanes13 __attribute__((vector_size(16)));

struct ShiftHash {
  uint64_t z2 = 0;   // the value mod 2 of 64 independent linear forms
  Lanes13 z13 = {};  // the value mod 13 of 16 independent linear forms, one per byte

  friend ShiftHash operator+(const ShiftHash& a, const ShiftHash& b) {
    ShiftHash r;
    r.z2 = a.z2 ^ b.z2;
    const Lanes13 s = a.z13 + b.z13;       // lanes <= 24
    const Lanes13 t = s - Thirteen();      // wraps to >= 243 where s < 13
    r.z13 = Min(s, t);
    return r;
  }
  friend ShiftHash operator-(const ShiftHash& a, const ShiftHash& b) {
    ShiftHash r;
    r.z2 = a.z2 ^ b.z2;
    const Lanes13 d = a.z13 - b.z13;       // wraps to >= 244 where a < b
    const Lanes13 t = d + Thirteen();
    r.z13 = Min(d, t);
    return r;
  }
  friend bool operator==(const ShiftHash& a, const ShiftHash& b) {
    return a.z2 == b.z2 && std::memcmp(&a.z13, &b.z13, sizeof(Lanes13)) == 0;
  }

  // A 64-bit digest for hash tables; mixing the residue class in keeps
  // placements of different residues apart.
  uint64_t Fingerprint(uint64_t salt = 0) const {
    uint64_t lo, hi;
    std::memcpy(&lo, &z13, 8);
    std::memcpy(&hi, reinterpret_cast<const char*>(&z13) + 8, 8);
    uint64_t h = z2 ^ (lo * 0x9E3779B97F4A7C15ull) ^ (hi * 0xC2B2AE3D27D4EB4Full) ^
                 (salt * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
  }

 private:
  static Lanes13 Thirteen() {
    return Lanes13{13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13};
  }
  static Lanes13 Min(Lanes13 a, Lanes13 b) {
    const Lanes13 take_b = reinterpret_cast<Lanes13>(b < a);
    return (b & take_b) | (a & ~take_b);
  }
};

// The fingerprint of the one-entry partial key {r: v}, for v in 0..25.
const ShiftHash& Term(int r, int v);

}  // namespace keysearch

#endif  // KEYSEARCH_KEY_HASH_H_
