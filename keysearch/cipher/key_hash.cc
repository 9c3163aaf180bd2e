#include "keysearch/cipher/key_hash.h"

namespace keysearch {

TermTable::TermTable() {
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
    uint8_t weight[16];
    for (int i = 0; i < 12; ++i) weight[i] = static_cast<uint8_t>(next() % 13);
    const uint64_t bits = next();
    for (int i = 12; i < 16; ++i) weight[i] = static_cast<uint8_t>(bits >> (8 * (i - 12)));
    // weight * m mod 13 for m = 0..12 by running sums: every process builds
    // this table before its first case, so it should cost little.
    uint8_t times[13][12];
    for (int i = 0; i < 12; ++i) times[0][i] = 0;
    for (int m = 1; m < 13; ++m) {
      for (int i = 0; i < 12; ++i) {
        const int sum = times[m - 1][i] + weight[i];
        times[m][i] = static_cast<uint8_t>(sum >= 13 ? sum - 13 : sum);
      }
    }
    for (int v = 0; v < 26; ++v) {
      uint8_t scaled[16];
      std::memcpy(scaled, times[v % 13], 12);
      for (int i = 12; i < 16; ++i) scaled[i] = (v & 1) ? weight[i] : 0;
      std::memcpy(&term[r][v].v, scaled, sizeof scaled);
    }
  }
}

const TermTable kTermTable;

}  // namespace keysearch
