/*
 * Draws one pseudo-random weight per residue and tabulates its multiple by each letter value, so
 * that summing table entries stays linear over Z/26.
 */
#include "keysearch/key_hash.h"

#include <array>

namespace keysearch {
namespace {

struct TermTable {
  std::array<std::array<ShiftHash, 26>, kMaxKeyLength> term;

  TermTable() {
    // A fixed seed keeps runs reproducible; matches are confirmed exactly, so
    // nothing depends on the weights being secret.
    uint64_t state = 0x243F6A8885A308D3ull;
    auto next = [&state] {
      uint64_t z = (state += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      return z ^ (z >> 31);
    };
    for (int r = 0; r < kMaxKeyLength; ++r) {
      ShiftHash rho;
      rho.z2 = next();
      uint8_t lanes[16];
      for (uint8_t& lane : lanes) lane = static_cast<uint8_t>(next() % 13);
      for (int v = 0; v < 26; ++v) {
        ShiftHash& t = term[r][v];
        // Mod 2 only the parity of v counts: odd values keep the whole word, even ones cancel it.
        t.z2 = (v & 1) ? rho.z2 : 0;
        uint8_t scaled[16];
        // Lanes must end below 13, since ShiftHash's + and - correct by 13 only once; lane 7 with
        // v = 15 gives 7 * 2 % 13 = 1.
        for (int i = 0; i < 16; ++i) scaled[i] = static_cast<uint8_t>(lanes[i] * (v % 13) % 13);
        std::memcpy(&t.z13, scaled, sizeof scaled);
      }
    }
  }
};

}  // namespace

const ShiftHash& Term(int r, int v) {
  // Built on the first call; r and v index it unchecked.
  static const TermTable table;
  return table.term[r][v];
}

}  // namespace keysearch
