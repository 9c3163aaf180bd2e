#include "keysearch/long_word/trial_key_groups.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "keysearch/cipher/key_hash.h"
#include "keysearch/cipher/placements.h"
#include "keysearch/util/letter_lanes.h"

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
  auto same = [&](int i) { return SameLanes(LoadLanes(a + i), LoadLanes(b + i)); };
  int i = 0;
  for (; i + 16 <= L; i += 16) {
    if (!same(i)) return false;
  }
  return i == L || same(L - 16);
}

// One GroupTrialsByKey call: open addressing over group numbers, at most
// half full (grown with the groups: a length that gives up early holds no
// table for all its trials); each group's digest beside it, so that a
// probe reads no key unless the digests agree. The groups' keys are kept
// up to kKeptKeyBytes; a later group's is written again from its first
// trial.
class KeyGrouper {
 public:
  KeyGrouper(std::string_view c, std::string_view w, int L, const std::vector<int>& trials)
      : c_(c), w_(w), L_(L), trials_(trials) {
    out_.group.resize(trials.size());
  }

  TrialKeyGroups Run(bool give_up) {
    size_t check = kGroupSample;
    for (size_t i = 0; i < trials_.size(); ++i) {
      if (give_up && i == check) {
        if (4 * (i - out_.first.size()) < i) {
          // Every later trial a group of its own, in one pass.
          const size_t groups = out_.first.size();
          out_.first.resize(groups + (trials_.size() - i));
          for (size_t k = i; k < trials_.size(); ++k) {
            out_.group[k] = static_cast<int>(groups + (k - i));
            out_.first[groups + (k - i)] = static_cast<int>(k);
          }
          break;
        }
        check *= 2;
      }
      out_.group[i] = GroupOf(i);
    }
    return std::move(out_);
  }

 private:
  int NewGroup(size_t i) {
    out_.group[i] = static_cast<int>(out_.first.size());
    out_.first.push_back(static_cast<int>(i));
    return out_.group[i];
  }

  // Trial i's group, found by its key or made for it.
  int GroupOf(size_t i) {
    TrialKeyInto(c_, w_, trials_[i], L_, key_);
    const uint64_t d = KeyDigest(key_, std::max(L_, 16));  // zeros past a short key
    for (size_t s = d & (slot_.size() - 1);; s = (s + 1) & (slot_.size() - 1)) {
      const int g = slot_[s];
      if (g < 0) {
        const int made = NewGroup(i);
        slot_[s] = made;
        Keep(d);  // may move every slot
        return made;
      }
      if (digest_[g] != d) continue;
      const char* first = other_;
      if ((static_cast<size_t>(g) + 1) * L_ <= kept_.size()) {
        first = &kept_[static_cast<size_t>(g) * L_];
      } else {
        TrialKeyInto(c_, w_, trials_[out_.first[g]], L_, other_);
      }
      if (L_ < 16 ? std::memcmp(key_, first, L_) == 0 : SameKey(key_, first, L_)) return g;
    }
  }

  // Keeps the new group's digest d and key, growing the table past half.
  void Keep(uint64_t d) {
    digest_.push_back(d);
    if (kept_.size() + L_ <= kKeptKeyBytes) {
      // Never doubled past the cap.
      if (kept_.size() + L_ > kept_.capacity()) {
        kept_.reserve(std::min(kKeptKeyBytes, 2 * kept_.capacity() + L_));
      }
      kept_.append(key_, L_);
    }
    if (2 * digest_.size() <= slot_.size()) return;
    slot_.assign(2 * slot_.size(), -1);
    for (size_t g = 0; g < digest_.size(); ++g) {
      size_t s = digest_[g] & (slot_.size() - 1);
      while (slot_[s] >= 0) s = (s + 1) & (slot_.size() - 1);
      slot_[s] = static_cast<int>(g);
    }
  }

  std::string_view c_, w_;
  const int L_;
  const std::vector<int>& trials_;
  TrialKeyGroups out_;
  std::vector<int> slot_ = std::vector<int>(64, -1);
  std::vector<uint64_t> digest_;  // by group
  std::string kept_;
  char key_[kMaxKeyLength] = {}, other_[kMaxKeyLength];
};

}  // namespace

TrialKeyGroups GroupTrialsByKey(std::string_view c, std::string_view w, int L,
                                const std::vector<int>& trials, bool give_up) {
  return KeyGrouper(c, w, L, trials).Run(give_up);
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
