#include "keysearch/solve/case_lanes.h"

#include <gtest/gtest.h>

namespace keysearch {
namespace {

long Modeled(long n, int lanes) {
  return kBaseBytes + kTableBytesPerLetter * n +
         (lanes - 1) * (kLaneBaseBytes + kLaneBytesPerLetter * n);
}

// Every text length against the model the lanes are drawn from: a case
// takes the most threads that fit its budget, never fewer than one, and
// fewer as its text grows.
TEST(CaseLanesTest, TakesTheMostThreadsThatFitTheBudget) {
  for (int threads : {1, 2, 3, 8, 16, 64}) {
    int before = threads;
    for (long n = 1; n <= 100009; n += (n < 2000 ? 1 : 97)) {
      const int lanes = CaseLanes(static_cast<size_t>(n), threads);
      const std::string where = "n=" + std::to_string(n) + " threads=" + std::to_string(threads);
      ASSERT_GE(lanes, 1) << where;
      ASSERT_LE(lanes, threads) << where;
      ASSERT_LE(lanes, before) << where;
      if (lanes > 1) {
        ASSERT_LE(Modeled(n, lanes), kCaseBudget) << where;
      }
      if (lanes < threads) {
        ASSERT_GT(Modeled(n, lanes + 1), kCaseBudget) << where;
      }
      before = lanes;
    }
  }
  // The largest texts run on one thread; short ones on all.
  EXPECT_EQ(CaseLanes(100009, 16), 1);
  EXPECT_EQ(CaseLanes(2000, 16), 16);
  EXPECT_EQ(CaseLanes(0, 4), 4);
}

}  // namespace
}  // namespace keysearch
