#include "keysearch/pair_search.h"

#include <gtest/gtest.h>

#include <random>

namespace keysearch {
namespace {

std::string Text(std::mt19937& rng, int len, int alphabet) {
  std::string s;
  for (int i = 0; i < len; ++i) s += static_cast<char>('A' + rng() % alphabet);
  return s;
}

std::string Describe(const PairSearch& s) {
  return std::string(s.c) + " " + std::string(s.word[0]) + " " + std::string(s.word[1]) +
         " L=" + std::to_string(s.L);
}

// The fingerprint join must find exactly the pair that trying every pair in
// order finds, with and without a stored key and a starting pair.
TEST(PairSearchTest, JoinAgreesWithOrderedScan) {
  std::mt19937 rng(3);
  int found = 0, none = 0;
  for (int i = 0; i < 3000; ++i) {
    const int alphabet = 1 + rng() % 4;
    const int n = 2 + rng() % 150;
    const std::string c = Text(rng, n, alphabet);
    const int L = 2 + rng() % std::min(n - 1, 40);
    const std::string w0 = Text(rng, 1 + rng() % (L - 1), alphabet);
    const std::string w1 = Text(rng, 1 + rng() % (L - 1), alphabet);
    if (static_cast<int>(std::max(w0.size(), w1.size())) > n) continue;
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    PairSearch joined = direct;
    joined.direct_budget = 0;
    std::optional<PlacementPair> after;
    Key stored;
    const int mode = rng() % 3;
    if (mode > 0) {
      // Store the key of the first pair, as the first candidate of a length does.
      after = FirstNewPair(direct, std::nullopt, nullptr);
      if (!after) continue;
      bool has_free = false;
      stored = PairKey(direct, *after, false, &has_free);
      if (mode == 2) after.reset();  // a key stored at an earlier length
    }
    const Key* key = mode > 0 ? &stored : nullptr;
    const auto want = FirstNewPair(direct, after, key);
    const auto got = FirstNewPair(joined, after, key);
    ASSERT_EQ(want.has_value(), got.has_value()) << Describe(direct) << " mode " << mode;
    if (want) {
      ++found;
      ASSERT_EQ(want->p0, got->p0) << Describe(direct) << " mode " << mode;
      ASSERT_EQ(want->p1, got->p1) << Describe(direct) << " mode " << mode;
    } else {
      ++none;
    }
  }
  EXPECT_GT(found, 500);
  EXPECT_GT(none, 50);
}

TEST(PairSearchTest, PairKeys) {
  // AB at 1 and CD at 3 in ABCD under L = 3: AB covers residues 1, 2 and CD
  // residue 0 (position 3); nothing is free.
  const PairSearch s{"ABCD", {"AB", "CD"}, 3};
  bool has_free = true;
  EXPECT_EQ(PairKey(s, {0, 2}, false, &has_free), Key({1, 1, 1}));
  EXPECT_FALSE(has_free);
  const PairSearch t{"ABCDE", {"A", "B"}, 4};
  EXPECT_EQ(PairKey(t, {0, 1}, false, &has_free), Key({1, 1, 0, 0}));
  EXPECT_TRUE(has_free);
  EXPECT_EQ(PairKey(t, {0, 1}, true, &has_free), Key({1, 1, 0, 1}));
}

}  // namespace
}  // namespace keysearch
