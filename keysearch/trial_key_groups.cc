#include "keysearch/trial_key_groups.h"

#include <algorithm>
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

// A digest of a key's L >= 16 bytes, sixteen at a time (the last block
// overlapping the one before it).
inline uint64_t KeyDigest(const char* key, int L) {
  uint64_t h = static_cast<uint64_t>(L) * 0x9E3779B97F4A7C15ull;
  auto mix = [&](int i) {
    uint64_t lo, hi;
    std::memcpy(&lo, key + i, 8);
    std::memcpy(&hi, key + i + 8, 8);
    h = (h ^ lo) * 0xC2B2AE3D27D4EB4Full + hi * 0x165667B19E3779F9ull;
    h ^= h >> 31;
  };
  int i = 0;
  for (; i + 16 <= L; i += 16) mix(i);
  if (i < L) mix(L - 16);
  return h ^ (h >> 29);
}

// Whether two keys of L >= 16 bytes are equal, sixteen bytes a step.
inline bool SameKey(const char* a, const char* b, int L) {
  auto same = [&](int i) {
    Lanes x, y;
    std::memcpy(&x, a + i, 16);
    std::memcpy(&y, b + i, 16);
    const Lanes d = x ^ y;
    uint64_t lo, hi;
    std::memcpy(&lo, &d, 8);
    std::memcpy(&hi, reinterpret_cast<const char*>(&d) + 8, 8);
    return (lo | hi) == 0;
  };
  int i = 0;
  for (; i + 16 <= L; i += 16) {
    if (!same(i)) return false;
  }
  return i == L || same(L - 16);
}

}  // namespace

TrialKeyGroups GroupTrialsByKey(std::string_view c, std::string_view w, int L,
                                const std::vector<int>& trials, bool give_up) {
  TrialKeyGroups out;
  out.group.resize(trials.size());
  // Open addressing over group numbers, at most half full (grown with the
  // groups: a length that gives up early holds no table for all its
  // trials); each group's digest beside it, so that a probe reads no key
  // unless the digests agree. The groups' keys are kept up to
  // kKeptKeyBytes; a later group's is written again from its first trial.
  std::vector<int> slot(64, -1);
  std::vector<uint64_t> digest;
  auto insert = [&](uint64_t d, int g) {
    size_t s = d & (slot.size() - 1);
    while (slot[s] >= 0) s = (s + 1) & (slot.size() - 1);
    slot[s] = g;
  };
  std::string kept;
  char key[kMaxKeyLength] = {}, other[kMaxKeyLength];
  size_t check = kGroupSample;
  for (size_t i = 0; i < trials.size(); ++i) {
    if (give_up && i == check) {
      if (4 * (i - out.first.size()) < i) {
        for (; i < trials.size(); ++i) {
          out.group[i] = static_cast<int>(out.first.size());
          out.first.push_back(static_cast<int>(i));
        }
        break;
      }
      check *= 2;
    }
    TrialKeyInto(c, w, trials[i], L, key);
    const uint64_t d = KeyDigest(key, std::max(L, 16));  // zeros past a short key
    for (size_t s = d & (slot.size() - 1);; s = (s + 1) & (slot.size() - 1)) {
      const int g = slot[s];
      if (g < 0) {
        out.group[i] = static_cast<int>(out.first.size());
        out.first.push_back(static_cast<int>(i));
        digest.push_back(d);
        slot[s] = out.group[i];
        if (kept.size() + L <= kKeptKeyBytes) {
          // Never doubled past the cap.
          if (kept.size() + L > kept.capacity()) {
            kept.reserve(std::min(kKeptKeyBytes, 2 * kept.capacity() + L));
          }
          kept.append(key, L);
        }
        if (2 * digest.size() > slot.size()) {
          slot.assign(2 * slot.size(), -1);
          for (size_t k = 0; k < digest.size(); ++k) insert(digest[k], static_cast<int>(k));
        }
        break;
      }
      if (digest[g] != d) continue;
      const char* first = other;
      if ((static_cast<size_t>(g) + 1) * L <= kept.size()) {
        first = &kept[static_cast<size_t>(g) * L];
      } else {
        TrialKeyInto(c, w, trials[out.first[g]], L, other);
      }
      if (L < 16 ? std::memcmp(key, first, L) == 0 : SameKey(key, first, L)) {
        out.group[i] = g;
        break;
      }
    }
  }
  return out;
}

size_t EstimateKeyGroups(std::string_view c, std::string_view w, int L,
                         const std::vector<int>& trials) {
  if (trials.size() <= kGroupSample) return GroupTrialsByKey(c, w, L, trials).first.size();
  // The first trials and trials spread over all, the larger estimate: a
  // text may repeat itself only where it starts, and a spread sample
  // meets each of a few large groups about as often as many small ones.
  std::vector<int> first(trials.begin(), trials.begin() + kGroupSample), spread;
  spread.reserve(kGroupSample);
  for (size_t i = 0; i < kGroupSample; ++i)
    spread.push_back(trials[i * trials.size() / kGroupSample]);
  const size_t groups = std::max(GroupTrialsByKey(c, w, L, first).first.size(),
                                 GroupTrialsByKey(c, w, L, spread).first.size());
  return (groups * trials.size() + kGroupSample - 1) / kGroupSample;
}

}  // namespace keysearch
