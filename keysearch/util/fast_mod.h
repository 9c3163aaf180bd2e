// Residues and quotients by a fixed divisor through one multiplication.
#ifndef KEYSEARCH_UTIL_FAST_MOD_H_
#define KEYSEARCH_UTIL_FAST_MOD_H_

#include <cstdint>

namespace keysearch {

// p mod L by one multiplication (exact for every 32-bit p >= 0): the
// positions of a gram group are scattered, so no running residue helps.
struct FastMod {
  explicit FastMod(int L) : d(static_cast<uint64_t>(L)), m(~uint64_t{0} / d + 1) {}
  int operator()(int p) const {
    const uint64_t low = m * static_cast<uint64_t>(p);
    return static_cast<int>((static_cast<unsigned __int128>(low) * d) >> 64);
  }
  // p / L the same way: the high half of m * p (m wraps to 0 for L = 1).
  int Quotient(int p) const {
    if (d == 1) return p;
    return static_cast<int>((static_cast<unsigned __int128>(m) * static_cast<uint64_t>(p)) >> 64);
  }
  uint64_t d, m;
};

}  // namespace keysearch

#endif  // KEYSEARCH_UTIL_FAST_MOD_H_
