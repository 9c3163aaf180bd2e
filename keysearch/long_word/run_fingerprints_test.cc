#include "keysearch/long_word/run_fingerprints.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace {

// The lane fingerprints of a case's table of folds, which serves every key
// length, are those computed for one length, at every placement and for
// words of up to one and of up to two lanes.
TEST(RunFingerprintsTest, LaneFoldsGiveTheLengthsFingerprints) {
  std::mt19937 rng(41);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 200; ++round) {
    const int n = pick(40, 3000), m = pick(1, 2 * kLanes);
    std::string c(n, 'A'), w(m, 'A');
    const int letters = pick(1, 26);
    for (char& ch : c) ch = static_cast<char>('A' + pick(0, letters - 1));
    for (char& ch : w) ch = static_cast<char>('A' + pick(0, letters - 1));
    std::vector<int> at;
    for (int q = 0; q + m <= n; ++q) {
      if (pick(0, 3) > 0) at.push_back(q);
    }
    const std::vector<uint64_t> folds = LaneRunFolds(Padded(c), w, m);
    ASSERT_EQ(folds.size(), static_cast<size_t>(n - m + 1));
    for (int L : {m + 1, pick(m + 1, 219)}) {
      ASSERT_EQ(LaneRunFingerprints(folds, L, at), LaneRunFingerprints(c, w, L, m, at))
          << "round " << round << " L " << L;
    }
  }
}

}  // namespace
}  // namespace keysearch
