#include "keysearch/meetings/aligned_pairs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "keysearch/testing/search_cases.h"

namespace keysearch {
namespace {

// The string search over the L-step differences finds what a plain scan
// finds, from any start, for patterns shorter and longer than its grams.
TEST(StepGramsTest, MatchesAgreeWithScan) {
  std::mt19937 rng(11);
  int matches = 0;
  for (int i = 0; i < 300; ++i) {
    const int alphabet = 1 + rng() % 4;
    const std::string c = Text(rng, 20 + rng() % 400, alphabet);
    const int L = 1 + rng() % 30;
    if (L >= static_cast<int>(c.size())) continue;
    StepGrams steps(c, L);
    std::vector<uint8_t> diff;
    for (size_t x = 0; x + L < c.size(); ++x) diff.push_back((c[x] - c[x + L] + 26) % 26);
    for (int k = 0; k < 8; ++k) {
      const int n = 1 + rng() % 9;
      std::vector<uint8_t> pattern(n);
      // Half the patterns are cut from the differences, so that they occur.
      const int from_at = diff.size() > size_t(n) ? rng() % (diff.size() - n) : 0;
      for (int t = 0; t < n; ++t) {
        pattern[t] = k % 2 == 0 && diff.size() > size_t(n) ? diff[from_at + t] : rng() % 3;
      }
      const int from = static_cast<int>(rng() % (diff.size() + 2)) - 1;
      std::vector<int> want, got;
      for (int x = std::max(from, 0); x + n <= static_cast<int>(diff.size()); ++x) {
        if (std::equal(pattern.begin(), pattern.end(), diff.begin() + x)) want.push_back(x);
      }
      long budget = 1L << 40;
      ASSERT_TRUE(steps.ForEachMatch(pattern.data(), n, from, &budget, [&](int x) {
        got.push_back(x);
        return true;
      }));
      ASSERT_EQ(got, want) << c << " L=" << L << " n=" << n << " from " << from;
      matches += static_cast<int>(want.size());
      // A budget of one position stops at once wherever a second is read.
      long tiny = 1;
      const bool done =
          steps.ForEachMatch(pattern.data(), n, from, &tiny, [](int) { return true; });
      if (done) {
        EXPECT_LE(want.size(), 1u) << c << " L=" << L;
      }
    }
  }
  EXPECT_GT(matches, 1000);
}

// Every aligned pair that agrees, and no other, against trying every pair
// of placements: words of few letters over texts of few, so that words
// share letters and the text repeats.
TEST(AlignedPairsTest, AgreeWithAllPairs) {
  std::mt19937 rng(12);
  int pairs = 0;
  for (int i = 0; i < 1500; ++i) {
    const int alphabet = 1 + rng() % 3;
    const int n = 10 + rng() % 120;
    const std::string c = Text(rng, n, alphabet);
    const int L = 3 + rng() % std::min(n - 2, 30);
    const std::string w0 = Text(rng, 1 + rng() % (L - 1), alphabet);
    const std::string w1 = Text(rng, 1 + rng() % (L - 1), alphabet);
    const int len0 = static_cast<int>(w0.size()), len1 = static_cast<int>(w1.size());
    if (std::max(len0, len1) > n) continue;
    StepGrams steps(c, L);
    for (int delta = 0; delta < L; ++delta) {
      const Overlap o = OverlapAt(delta, len0, len1, L);
      for (int a = 0; a < o.runs; ++a) {
        const Overlap::Run& r = o.run[a];
        std::vector<std::pair<int, int>> want, got;
        for (int p0 = 0; p0 + len0 <= n; ++p0) {
          const int p1 = p0 + r.j0 - r.j1;
          if (p1 < 0 || p1 + len1 > n || ((p1 - p0) % L + L) % L != delta) continue;
          if (Agree(c, w0, w1, o, p0, p1)) want.push_back({p0, p1});
        }
        long budget = 1L << 40;
        ASSERT_TRUE(ForEachAlignedPair(w0, w1, o, a, L, 0, n - len0, n - len1, &steps, &budget,
                                       [&](int p0, int p1) {
                                         got.push_back({p0, p1});
                                         return true;
                                       }));
        ASSERT_EQ(got, want) << c << " " << w0 << " " << w1 << " L=" << L << " delta " << delta
                             << " run " << a;
        pairs += static_cast<int>(want.size());
      }
    }
  }
  EXPECT_GT(pairs, 1000);
}

}  // namespace
}  // namespace keysearch
