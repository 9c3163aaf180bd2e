#include "keysearch/long_word/probed_trials.h"

#include <cstring>

#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace {

// How many of the n lanes (a multiple of kLanes) of a and b differ.
int CountDifferent(const uint8_t* a, const uint8_t* b, int n) {
  Lanes sum{};
  // A lane counts up to n / kLanes <= 255 differences before it would wrap.
  for (int i = 0; i < n; i += kLanes) {
    const Lanes ne = __builtin_convertvector(LoadLanes(reinterpret_cast<const char*>(a + i)) !=
                                                 LoadLanes(reinterpret_cast<const char*>(b + i)),
                                             Lanes);
    sum -= ne;  // 0xFF where they differ: one more
  }
  // Eight lanes of at most 16 each sum in one multiplication's top byte.
  uint64_t half[2];
  std::memcpy(half, &sum, sizeof half);
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  return static_cast<int>((half[0] * kOnes >> 56) + (half[1] * kOnes >> 56));
}

}  // namespace

ProbedTrials::ProbedTrials(int L, int span)
    : L_(L), span_(span), padded_((L + kLanes - 1) / kLanes * kLanes), key_(padded_, 0) {}

int ProbedTrials::Nearest(const uint8_t* key) {
  std::memcpy(key_.data(), key, L_);  // the padding stays zero in every copy
  // The trial that served last is tried first, and kept where it differs
  // on no more than one residue: the others could only save a probe or so.
  int best = -1, best_differ = L_ + 1;
  if (last_ >= 0) {
    best = last_;
    best_differ = CountDifferent(slots_[last_].key.data(), key_.data(), padded_);
  }
  for (int t = 0; t < used_ && best_differ > 1; ++t) {
    if (t == last_) continue;
    const int differ = CountDifferent(slots_[t].key.data(), key_.data(), padded_);
    if (best < 0 || differ < best_differ) best = t, best_differ = differ;
  }
  // Each differing residue changes at least one run.
  if (best < 0 || best_differ >= L_) return -1;
  last_ = best;
  return best;
}

int ProbedTrials::Differences(const Probed& slot) {
  differ_.clear();
  for (int i = 0; i < padded_; i += kLanes) {
    const Lanes ne =
        __builtin_convertvector(LoadLanes(reinterpret_cast<const char*>(slot.key.data() + i)) !=
                                    LoadLanes(reinterpret_cast<const char*>(key_.data() + i)),
                                Lanes);
    uint64_t half[2];
    std::memcpy(half, &ne, sizeof half);
    if ((half[0] | half[1]) == 0) continue;  // most chunks agree
    for (int j = 0; j < kLanes; ++j) {
      if (ne[j]) differ_.push_back(i + j);
    }
  }
  // The runs from r - span + 1 to r, over every r, as AnyRunMatches walks
  // them (a run reached both before and after the wrap counts twice).
  int runs = 0, covered = -span_;
  for (const int r : differ_) {
    runs += r - covered < span_ ? r - covered : span_;
    covered = r;
  }
  return runs;
}

void ProbedTrials::RememberUnmatched() {
  Probed& slot = slots_[next_];
  next_ = (next_ + 1) % kSlots;
  if (used_ < kSlots) ++used_;
  slot.key = key_;
  slot.matched.assign(L_, 0);
  slot.count = 0;
}

}  // namespace keysearch
