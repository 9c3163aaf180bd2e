// The fast roads against the exact one: wherever the 128-bit or the modular
// road gives an answer, it is the exact procedure's, the modular road never
// fails on a case whose answer fits, and a coefficient it proves too large
// is one.
#include "stackgen/fast_interpolation.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "stackgen/interpolation.h"
#include "stackgen/modular_interpolation.h"

namespace stackgen {
namespace {

bool Fits(const BigInt& v) { return v >= BigInt(INT32_MIN) && v <= BigInt(INT32_MAX); }

TEST(FastInterpolationTest, AgreesWithTheExactProcedure) {
  std::mt19937_64 rng(17);
  int fast = 0, modular = 0, unrepresentable = 0, proven = 0;
  for (int i = 0; i < 20000; ++i) {
    const int n = 2 + static_cast<int>(rng() % 9);
    // Abscissas from a narrow, a middling or the whole 32-bit range; values
    // random, constant or on a line.
    const long long spans[] = {20, 3000, 1LL << 31};
    const long long span = spans[rng() % 3];
    std::set<int> xs;
    while (static_cast<int>(xs.size()) < n) {
      xs.insert(static_cast<int>(static_cast<long long>(rng() % (2 * span)) - span));
    }
    int x[10], y[10], k = 0;
    const int shape = static_cast<int>(rng() % 3);
    const int c = static_cast<int>(rng() % 2001) - 1000;
    for (int v : xs) {
      x[k] = v;
      y[k++] = shape == 0 ? static_cast<int>(rng()) : shape == 1 ? c : v;
    }
    std::string where;
    for (int j = 0; j < n; ++j) where += " " + std::to_string(x[j]) + "," + std::to_string(y[j]);
    const Polynomial exact = Interpolate(x, y, n);
    bool fits = Fits(exact.D);
    for (const BigInt& v : exact.numer) fits &= Fits(v);
    int32_t numer[10], D;
    const bool by_modular = InterpolateModular(x, y, n, numer, &D);
    ASSERT_EQ(by_modular, fits) << where;
    auto expect_exact = [&](const char* road) {
      ASSERT_EQ(BigInt(D), exact.D) << road << where;
      for (int j = 0; j < n; ++j) ASSERT_EQ(BigInt(numer[j]), exact.numer[j]) << road << where;
    };
    if (by_modular) {
      expect_exact("modular");
      ++modular;
    } else {
      ++unrepresentable;
    }
    const int large = LargeCoefficient(x, y, n);
    if (fits) {
      ASSERT_EQ(large, -1) << where;
    } else if (large >= 0) {
      // In lowest terms a / b, with |a| or b above 2^31.
      const BigInt g = BigInt::Gcd(exact.numer[large], exact.D);
      const BigInt a = exact.numer[large] / g, b = exact.D / g;
      const BigInt limit = BigInt(int64_t{1} << 31);
      ASSERT_TRUE(a > limit || -a > limit || b > limit) << "X^" << large << where;
      ++proven;
    }
    if (InterpolateFast(x, y, n, numer, &D)) {
      ASSERT_TRUE(fits) << where;
      expect_exact("128-bit");
      ++fast;
    }
  }
  EXPECT_GT(fast, 3000);
  EXPECT_GT(modular, 6000);
  EXPECT_GT(unrepresentable, 2000);
  EXPECT_GT(proven, unrepresentable / 2);
}

}  // namespace
}  // namespace stackgen
