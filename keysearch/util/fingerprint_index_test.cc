#include "keysearch/util/fingerprint_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace keysearch {
namespace {

TEST(FingerprintIndexTest, ChainsKeepInsertionOrderAcrossGrowth) {
  FingerprintIndex index;
  index.Reset(1);
  for (int i = 0; i < 1000; ++i) index.Insert(i % 7, i);
  for (uint64_t fp = 0; fp < 7; ++fp) {
    int expect = static_cast<int>(fp);
    for (int e = index.First(fp); e != FingerprintIndex::kNone; e = index.Next(e)) {
      EXPECT_EQ(index.Value(e), expect);
      expect += 7;
    }
    EXPECT_GE(expect, 1000);
  }
  EXPECT_EQ(index.First(99), FingerprintIndex::kNone);
  index.Reset(4);
  EXPECT_EQ(index.First(3), FingerprintIndex::kNone);
}

// Resets reuse the slots of earlier generations, at sizes above and below
// the last: no chain may keep an entry of an earlier generation.
TEST(FingerprintIndexTest, ResetsForgetEveryEarlierGeneration) {
  FingerprintIndex index;
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const int expected = static_cast<int>(rng() % 300);
    const int inserts = static_cast<int>(rng() % 600);
    const uint64_t keys = 1 + rng() % 64;
    index.Reset(expected);
    std::map<uint64_t, std::vector<int>> model;
    for (int i = 0; i < inserts; ++i) {
      // Fingerprints whose low bits collide, as the probe start uses them.
      const uint64_t fp = (rng() % keys) << (round % 2 == 0 ? 0 : 20);
      index.Insert(fp, i);
      model[fp].push_back(i);
    }
    for (uint64_t k = 0; k < 64; ++k) {
      const uint64_t fp = k << (round % 2 == 0 ? 0 : 20);
      std::vector<int> chain;
      for (int e = index.First(fp); e != FingerprintIndex::kNone; e = index.Next(e)) {
        chain.push_back(index.Value(e));
      }
      const auto it = model.find(fp);
      EXPECT_EQ(chain, it == model.end() ? std::vector<int>() : it->second)
          << "round " << round << " fp " << fp;
    }
  }
}

}  // namespace
}  // namespace keysearch
