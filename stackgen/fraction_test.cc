/*
 * Runs the fraction helpers on three integer types from one set of small values, which fit in 32
 * bits and so suit them all. The last test leaves the typed suite to follow an overflowed value
 * through the same helpers, since interpolation learns of an overflow only from the poison left in
 * its results.
 */
#include "stackgen/fraction.h"

#include <gtest/gtest.h>

#include "stackgen/big_int.h"
#include "stackgen/checked.h"

namespace stackgen {
namespace {

template <typename Int>
class FractionTest : public ::testing::Test {};
using IntTypes = ::testing::Types<Checked<int32_t>, Checked<int64_t>, BigInt>;
TYPED_TEST_SUITE(FractionTest, IntTypes);

TYPED_TEST(FractionTest, Helpers) {
  using Int = TypeParam;
  EXPECT_TRUE(nwd(Int(12), Int(18)) == Int(6));
  EXPECT_TRUE(nwd(Int(0), Int(5)) == Int(5));
  EXPECT_TRUE(nwd(Int(7), Int(0)) == Int(7));
  EXPECT_TRUE(nww(Int(4), Int(6)) == Int(12));
  EXPECT_TRUE(nww(Int(1), Int(9)) == Int(9));
  EXPECT_TRUE(nww(Int(5), Int(0)) == Int(0));
  EXPECT_TRUE(nww(Int(0), Int(0)) == Int(0));
}

TYPED_TEST(FractionTest, TermAddition) {
  using Int = TypeParam;
  // The rows pin the reduced form: 0/1 + 3/-6 gives -1/2 with the sign moved to the numerator,
  // -1/2 + 1/2 gives 0/1, and 5/6 - 7/10 = 4/30 gives 2/15.
  const struct {
    int numer, denom, t, d, want_numer, want_denom;
  } rows[] = {
      {0, 1, 3, -6, -1, 2}, {1, 2, 1, 2, 1, 1},    {1, 3, 0, 5, 1, 3},
      {-1, 2, 1, 2, 0, 1},  {5, 6, -7, 10, 2, 15},
  };
  for (const auto& row : rows) {
    Fraction<Int> f{Int(row.numer), Int(row.denom)};
    AddTerm(f, Int(row.t), Int(row.d));
    EXPECT_TRUE(f.numer == Int(row.want_numer) && f.denom == Int(row.want_denom))
        << row.numer << "/" << row.denom << " + " << row.t << "/" << row.d;
  }
}

TYPED_TEST(FractionTest, CommonDenominator) {
  using Int = TypeParam;
  Fraction<Int> a[3] = {{Int(1), Int(2)}, {Int(-1), Int(2)}, {Int(1), Int(1)}};
  EXPECT_TRUE(CommonDenominator(a, 3) == Int(2));
  // Numerators are rewritten in place over the returned 2, so 1/1 becomes 2.
  EXPECT_TRUE(a[0].numer == Int(1) && a[1].numer == Int(-1) && a[2].numer == Int(2));
  EXPECT_TRUE(CommonDenominator(a, 0) == Int(1));
}

TEST(CheckedTest, OverflowPoisons) {
  const Checked<int32_t> big(2147483647);
  EXPECT_TRUE((big + 1).poisoned());
  // The quotient would be 2^31, one above the largest int32_t.
  EXPECT_TRUE((Checked<int32_t>(INT32_MIN) / -1).poisoned());
  EXPECT_TRUE((Checked<int32_t>(1) / 0).poisoned());
  EXPECT_TRUE(((big + 1) - 5).poisoned());  // stays poisoned
  EXPECT_FALSE((big - 1).poisoned());
  // The remainder takes the sign of the dividend: -7 = -3 * 2 - 1.
  EXPECT_EQ((Checked<int64_t>(-7) % 2).value(), -1);
  // An overflowed value reads as zero; the helpers must not let it end a
  // loop and vanish.
  const Checked<int32_t> lost = Abs(Checked<int32_t>(INT32_MIN));
  EXPECT_TRUE(lost.poisoned());
  EXPECT_TRUE(nwd(lost, Checked<int32_t>(101)).poisoned());
  EXPECT_TRUE(nwd(Checked<int32_t>(101), lost).poisoned());
  // With a sound operand a zero makes the result 0, so the poison has to win over that case.
  EXPECT_TRUE(nww(lost, Checked<int32_t>(0)).poisoned());
  Fraction<Checked<int32_t>> f;
  AddTerm(f, Checked<int32_t>(INT32_MIN), Checked<int32_t>(101));
  // The poison may sit in either field, which is why TryChecked looks at both.
  EXPECT_TRUE(f.numer.poisoned() || f.denom.poisoned());
}

}  // namespace
}  // namespace stackgen
