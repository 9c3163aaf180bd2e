/*
 * Checks BigInt arithmetic from three sides: literal results at the 32-bit, 64-bit and limb
 * boundaries, random agreement with the built-in __int128, and algebraic identities on values far
 * too wide for that type. The random tests use fixed seeds, so a failing input comes back on every
 * run.
 */
#include "stackgen/big_int.h"

#include <gtest/gtest.h>

#include <random>

namespace stackgen {
namespace {

// Expected values go through the same FromInt128 and ToString as actual ones, so comparisons made
// with it test the arithmetic alone. Printing itself is pinned by the literal strings in Edges.
std::string Str(__int128 v) { return BigInt::FromInt128(v).ToString(); }

TEST(BigIntTest, Edges) {
  EXPECT_EQ(BigInt(0).ToString(), "0");
  EXPECT_EQ((-BigInt(0)).ToString(), "0");
  EXPECT_FALSE((-BigInt(0)).IsNegative());
  EXPECT_EQ(BigInt(INT32_MIN).ToString(), "-2147483648");
  EXPECT_EQ(BigInt(INT64_MIN).ToString(), "-9223372036854775808");
  EXPECT_EQ((-BigInt(INT64_MIN)).ToString(), "9223372036854775808");
  EXPECT_EQ(BigInt(INT64_MIN).ToInt64(), INT64_MIN);
  EXPECT_FALSE((-BigInt(INT64_MIN)).ToInt64().has_value());
  // Carries across limbs, both ways.
  EXPECT_EQ((BigInt(0xFFFFFFFFLL) + 1).ToString(), "4294967296");
  EXPECT_EQ((BigInt(4294967296LL) - 1).ToString(), "4294967295");
  EXPECT_EQ((BigInt(1) - BigInt(4294967296LL)).ToString(), "-4294967295");
  EXPECT_EQ((BigInt(INT64_MAX) * BigInt(INT64_MAX)).ToString(),
            "85070591730234615847396907784232501249");
  // Truncating division: the remainder takes the dividend's sign.
  const struct {
    // Each row satisfies a = q * b + r; for -7 and 2 that is -3 * 2 - 1. The fields are 64 bits
    // wide because INT32_MIN / -1 gives 2147483648.
    int64_t a, b, q, r;
  } rows[] = {{7, 2, 3, 1},    {-7, 2, -3, -1}, {7, -2, -3, 1},
              {-7, -2, 3, -1}, {0, 5, 0, 0},    {INT32_MIN, -1, 2147483648LL, 0},
              {5, 7, 0, 5},    {-5, 7, 0, -5}};
  for (const auto& row : rows) {
    EXPECT_EQ(BigInt(row.a) / BigInt(row.b), BigInt(row.q)) << row.a << "/" << row.b;
    EXPECT_EQ(BigInt(row.a) % BigInt(row.b), BigInt(row.r)) << row.a << "%" << row.b;
  }
  EXPECT_TRUE(BigInt(-3) < BigInt(2));
  EXPECT_TRUE(BigInt(-3) < BigInt(-2));
  EXPECT_TRUE(BigInt(4294967296LL) > BigInt(4294967295LL));
  // gcd and lcm with zero.
  EXPECT_EQ(BigInt::Gcd(0, 0), BigInt(0));
  EXPECT_EQ(BigInt::Gcd(0, -12), BigInt(12));
  EXPECT_EQ(BigInt::Gcd(18, 0), BigInt(18));
  EXPECT_EQ(BigInt::Gcd(int64_t{1} << 40, int64_t{3} << 38), BigInt(int64_t{1} << 38));
}

TEST(BigIntTest, AgreesWithInt128) {
  std::mt19937_64 rng(5);
  // The arithmetic right shift leaves a signed number of the given width, from -2^(bits-1) to
  // 2^(bits-1) - 1, so small widths often give zero.
  auto value = [&rng](int bits) {
    const __int128 v = (static_cast<__int128>(rng()) << 64 | rng()) >> (128 - bits);
    return rng() % 2 ? v : -v;
  };
  for (int i = 0; i < 20000; ++i) {
    // At most 62 bits each keeps the product within 2^122, so the __int128 reference cannot
    // overflow.
    const __int128 a = value(1 + rng() % 62), b = value(1 + rng() % 62);
    EXPECT_EQ((BigInt::FromInt128(a) + BigInt::FromInt128(b)).ToString(), Str(a + b));
    EXPECT_EQ((BigInt::FromInt128(a) - BigInt::FromInt128(b)).ToString(), Str(a - b));
    EXPECT_EQ((BigInt::FromInt128(a) * BigInt::FromInt128(b)).ToString(), Str(a * b));
    const __int128 wide = value(1 + rng() % 126), narrow = value(1 + rng() % 100);
    if (narrow != 0) {
      EXPECT_EQ((BigInt::FromInt128(wide) / BigInt::FromInt128(narrow)).ToString(),
                Str(wide / narrow));
      EXPECT_EQ((BigInt::FromInt128(wide) % BigInt::FromInt128(narrow)).ToString(),
                Str(wide % narrow));
    }
  }
}

TEST(BigIntTest, DivisionIdentityOnLargeValues) {
  std::mt19937_64 rng(6);
  auto big = [&rng](int limbs) {
    BigInt v = 0;
    // Appends 32 random bits per round as the next lower base-2^32 digit; 40 rounds give up to
    // 1280 bits.
    for (int i = 0; i < limbs; ++i) v = v * BigInt(int64_t{1} << 32) + BigInt(rng() >> 32);
    return rng() % 2 ? v : -v;
  };
  for (int i = 0; i < 3000; ++i) {
    const BigInt a = big(1 + rng() % 40), b = big(1 + rng() % 20);
    if (b.IsZero()) continue;
    // Binary gcd against Euclid's loop.
    BigInt x = a.IsNegative() ? -a : a, y = b.IsNegative() ? -b : b;
    while (!y.IsZero()) {
      const BigInt t = x % y;
      x = y;
      y = t;
    }
    ASSERT_EQ(BigInt::Gcd(a, b), x);
    const BigInt q = a / b, r = a % b;
    ASSERT_EQ(q * b + r, a);
    const BigInt abs_r = r.IsNegative() ? -r : r, abs_b = b.IsNegative() ? -b : b;
    // The identity alone would also accept q = 0 and r = a. The bound on |r| and the sign rule
    // leave a single valid pair.
    ASSERT_TRUE(abs_r < abs_b);
    ASSERT_TRUE(r.IsZero() || r.IsNegative() == a.IsNegative());
  }
}

}  // namespace
}  // namespace stackgen
