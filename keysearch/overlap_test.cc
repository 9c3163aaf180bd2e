// Agree and AgreeLanes against their one-letter-at-a-time reference, and
// the lane comparison under them against its plain form.
#include "keysearch/overlap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "keysearch/letter_lanes.h"

namespace keysearch {
namespace {

TEST(OverlapTest, DifferingLanesAgreesWithPlainForm) {
  std::mt19937 rng(3);
  for (int i = 0; i < 10000; ++i) {
    Lanes a{}, b{};
    for (int k = 0; k < kLanes; ++k) {
      a[k] = static_cast<uint8_t>(rng());
      b[k] = rng() % 3 == 0 ? static_cast<uint8_t>(rng()) : a[k];
    }
    ASSERT_EQ(DifferingLanes(a, b), DifferingLanesPlain(a, b)) << i;
  }
}

// Periodic texts with a few letters changed and words cut from them, so
// that pairs agree for long stretches and fail anywhere along the runs,
// in lanes or between them: the answer and the letters counted match.
TEST(OverlapTest, AgreeMatchesPlainOnRepetitiveText) {
  std::mt19937 rng(5);
  int agreed = 0, failed_late = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string unit(1 + rng() % 12, 'A');
    for (char& ch : unit) ch = static_cast<char>('A' + rng() % 26);
    std::string c;
    while (c.size() < 400) c += unit;
    for (int k = rng() % 4; k > 0; --k) c[rng() % c.size()] = static_cast<char>('A' + rng() % 26);
    const int len0 = 1 + rng() % 60, len1 = 1 + rng() % 60;
    auto cut = [&](int len) {
      std::string w = c.substr(rng() % (c.size() - len), len);
      if (rng() % 2) w[rng() % len] = static_cast<char>('A' + rng() % 26);
      return w;
    };
    const std::string w0 = cut(len0), w1 = cut(len1);
    const int L = std::max(len0, len1) + 1 + rng() % 40;
    const Overlap o = OverlapAt(rng() % L, len0, len1, L);
    const int p0 = rng() % (c.size() - len0 + 1), p1 = rng() % (c.size() - len1 + 1);
    long want_work = 0, got_work = 0;
    const bool want = AgreePlain(c, w0, w1, o, p0, p1, &want_work);
    const bool got = Agree(c, w0, w1, o, p0, p1, &got_work);
    ASSERT_EQ(want, got) << i << " " << c << " " << w0 << " " << w1 << " L=" << L;
    ASSERT_EQ(want_work, got_work) << i;
    long lanes_work = 0;
    ASSERT_EQ(want, AgreeLanes(c, w0, w1, o, p0, p1, 0, &lanes_work)) << i;
    ASSERT_EQ(want_work, lanes_work) << i;
    agreed += want ? 1 : 0;
    failed_late += !want && -want_work > 20 ? 1 : 0;
  }
  EXPECT_GT(agreed, 100);
  EXPECT_GT(failed_late, 100);
}

}  // namespace
}  // namespace keysearch
