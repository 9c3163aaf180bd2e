#include "keysearch/trial_key_groups.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "keysearch/key_hash.h"
#include "keysearch/placements.h"

namespace keysearch {
namespace {

// The most bytes of group keys kept for the comparisons: the keys of a
// few thousand groups, where most trials repeat few keys.
constexpr size_t kKeptKeyBytes = size_t{1} << 20;

// A digest of a key's L bytes, eight at a time.
uint64_t KeyDigest(const char* key, int L) {
  uint64_t h = static_cast<uint64_t>(L) * 0x9E3779B97F4A7C15ull;
  int i = 0;
  for (; i + 8 <= L; i += 8) {
    uint64_t word;
    std::memcpy(&word, key + i, 8);
    h = (h ^ word) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, key + i, L - i);
  h = (h ^ tail) * 0x165667B19E3779F9ull;
  return h ^ (h >> 29);
}

}  // namespace

TrialKeyGroups GroupTrialsByKey(std::string_view c, std::string_view w, int L,
                                const std::vector<int>& trials) {
  TrialKeyGroups out;
  out.group.resize(trials.size());
  // Open addressing over group numbers, at most half full; each group's
  // digest beside it, so that a probe reads no key unless the digests
  // agree. The groups' keys are kept up to kKeptKeyBytes; a later group's
  // is written again from its first trial where asked.
  size_t size = 16;
  while (size < 2 * trials.size()) size *= 2;
  std::vector<int> slot(size, -1);
  std::vector<uint64_t> digest;
  std::string kept;
  char key[kMaxKeyLength], other[kMaxKeyLength];
  for (size_t i = 0; i < trials.size(); ++i) {
    TrialKeyInto(c, w, trials[i], L, key);
    const uint64_t d = KeyDigest(key, L);
    for (size_t s = d & (size - 1);; s = (s + 1) & (size - 1)) {
      const int g = slot[s];
      if (g < 0) {
        slot[s] = static_cast<int>(out.first.size());
        out.group[i] = slot[s];
        out.first.push_back(static_cast<int>(i));
        digest.push_back(d);
        if (kept.size() + L <= kKeptKeyBytes) kept.append(key, L);
        break;
      }
      if (digest[g] != d) continue;
      const char* first = other;
      if ((static_cast<size_t>(g) + 1) * L <= kept.size()) {
        first = &kept[static_cast<size_t>(g) * L];
      } else {
        TrialKeyInto(c, w, trials[out.first[g]], L, other);
      }
      if (std::memcmp(key, first, L) == 0) {
        out.group[i] = g;
        break;
      }
    }
  }
  return out;
}

}  // namespace keysearch
