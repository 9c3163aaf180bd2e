#include "keysearch/long_word/probed_trials.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace keysearch {
namespace {

// Sequences of keys that mostly repeat a recent one with a few entries
// changed (here and there, or a few residues side by side, as where the
// long word's letters change), asked about by a run predicate that depends
// only on the run's entries: the learnt answer must always be the plain
// any-of over all runs.
TEST(ProbedTrialsTest, AgreesWithProbingEveryRun) {
  std::mt19937 rng(21);
  struct Shape {
    int L, span, alphabet;
    int side_by_side = 0;  // where set: changes on this many residues in a row
  };
  const Shape shapes[] = {{2, 1, 2},       {5, 2, 2},      {7, 6, 3},      {16, 3, 2},
                          {17, 4, 4},      {40, 5, 26},    {99, 6, 3},     {100, 17, 2},
                          {33, 32, 2},     {219, 9, 5},    {64, 1, 26},    {250, 40, 3},
                          {100, 18, 3, 5}, {80, 12, 2, 6}, {219, 30, 4, 3}};
  for (const Shape& shape : shapes) {
    const int L = shape.L, span = shape.span;
    // A run matches when a digest of its entries falls in a small set, so
    // that some keys have no matching run and others a few.
    auto run_matches = [&](const std::vector<uint8_t>& key, int r0) {
      uint64_t h = 1469598103934665603ull + static_cast<uint64_t>(r0);
      for (int j = 0; j < span; ++j) h = (h ^ key[(r0 + j) % L]) * 1099511628211ull;
      return h % (L + 2) == 0;
    };
    ProbedTrials probed(L, span);
    std::vector<std::vector<uint8_t>> recent(1, std::vector<uint8_t>(L, 0));
    int asked = 0, matched = 0, probes = 0;
    for (int t = 0; t < 4000; ++t) {
      std::vector<uint8_t> key = recent[rng() % recent.size()];
      const int changes = rng() % 8 == 0 ? L : rng() % 3;
      if (shape.side_by_side > 0 && changes < L) {
        const int from = rng() % L;
        for (int k = 0; k < shape.side_by_side; ++k)
          key[(from + k) % L] = static_cast<uint8_t>(rng() % shape.alphabet);
      } else {
        for (int k = 0; k < changes; ++k)
          key[rng() % L] = static_cast<uint8_t>(rng() % shape.alphabet);
      }
      bool want = false;
      for (int r0 = 0; r0 < L; ++r0) want = want || run_matches(key, r0);
      const bool got = probed.AnyRunMatches(key.data(), [&](int r0) {
        ++probes;
        return run_matches(key, r0);
      });
      ASSERT_EQ(got, want) << "L " << L << " span " << span << " trial " << t;
      ++asked;
      matched += want;
      recent.push_back(key);
      if (recent.size() > 6) recent.erase(recent.begin());
    }
    // Both answers occur, and near repeats cost fewer probes than L each;
    // changes side by side, which change few runs however long, less than
    // half.
    EXPECT_GT(matched, 0) << "L " << L;
    EXPECT_LT(matched, asked) << "L " << L;
    if (shape.side_by_side > 0) {
      EXPECT_LT(probes, static_cast<long>(asked) * L / 2) << "L " << L;
    } else if (2 * span < L) {
      EXPECT_LT(probes, static_cast<long>(asked) * L) << "L " << L;
    }
  }
}

}  // namespace
}  // namespace keysearch
