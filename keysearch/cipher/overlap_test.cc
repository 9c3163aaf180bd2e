// Agree, AgreeLanes and AgreeUncounted against their one-letter-at-a-time
// reference, and the lane comparison under them against its plain form.
#include "keysearch/cipher/overlap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "keysearch/util/letter_lanes.h"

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

// The first `head` letters of o's first run, as an overlap of their own.
Overlap FirstLetters(const Overlap& o, int head) {
  Overlap first;
  if (o.runs == 0) return first;
  first.run[0] = {o.run[0].j0, o.run[0].j1, std::min(head, o.run[0].n)};
  first.runs = 1;
  first.size = first.run[0].n;
  return first;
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
    ASSERT_EQ(want, Agree(c, w0, w1, o, p0, p1)) << i;
    for (int head : {0, 1, 4}) {
      // A head is only passed where its letters are known to agree.
      if (head > 0 && !AgreePlain(c, w0, w1, FirstLetters(o, head), p0, p1)) continue;
      ASSERT_EQ(want, AgreeUncounted(c, w0, w1, o, p0, p1, head)) << i << " head=" << head;
      const LetterPair d = DifferingLetter(c, w0, w1, o, p0, p1, head);
      if (!want) {
        ASSERT_TRUE(EntriesDiffer(c[p0 + d.j0], w0[d.j0], c[p1 + d.j1], w1[d.j1])) << i;
      }
    }
    agreed += want ? 1 : 0;
    failed_late += !want && -want_work > 20 ? 1 : 0;
  }
  EXPECT_GT(agreed, 100);
  EXPECT_GT(failed_late, 100);
}

// Pairs made to agree on the whole overlap but for at most one letter, at
// every letter of runs of every length, near the text's end and the words'
// ends as well as inside them: no lane, masked or overlapping, skips one.
TEST(OverlapTest, OneDifferingLetterIsFoundAnywhere) {
  std::mt19937 rng(9);
  for (int i = 0; i < 4000; ++i) {
    const int len0 = 1 + rng() % 50, len1 = 1 + rng() % 50;
    const int L = std::max(len0, len1) + 1 + rng() % 30;
    std::string c(len0 + len1 + rng() % 40, 'A');
    for (char& ch : c) ch = static_cast<char>('A' + rng() % 26);
    std::string w0(len0, 'A'), w1(len1, 'A');
    for (char& ch : w0) ch = static_cast<char>('A' + rng() % 26);
    const Overlap o = OverlapAt(rng() % L, len0, len1, L);
    const int p0 = rng() % 2 ? c.size() - len0 : rng() % (c.size() - len0 + 1);
    const int p1 = rng() % 2 ? c.size() - len1 : rng() % (c.size() - len1 + 1);
    for (int k = 0; k < o.runs; ++k) {  // w1 forced to agree with w0 on the runs
      const Overlap::Run& r = o.run[k];
      for (int t = 0; t < r.n; ++t) {
        const int entry = c[p0 + r.j0 + t] - w0[r.j0 + t];
        w1[r.j1 + t] = static_cast<char>('A' + ((c[p1 + r.j1 + t] - 'A' - entry) % 26 + 26) % 26);
      }
    }
    int changed = -1, at_run = 0;
    if (o.size > 0 && rng() % 4 != 0) {
      int at = rng() % o.size;
      at_run = at < o.run[0].n ? 0 : 1;
      const Overlap::Run& r = o.run[at_run];
      if (at_run == 1) at -= o.run[0].n;
      changed = r.j1 + at;
      w1[changed] = static_cast<char>('A' + (w1[changed] - 'A' + 1 + rng() % 25) % 26);
    }
    const bool want = AgreePlain(c, w0, w1, o, p0, p1);
    ASSERT_EQ(want, Agree(c, w0, w1, o, p0, p1)) << i;
    ASSERT_EQ(want, AgreeLanes(c, w0, w1, o, p0, p1, 0)) << i;
    ASSERT_EQ(want, AgreeUncounted(c, w0, w1, o, p0, p1, 0)) << i;
    const LetterPair got = DifferingLetter(c, w0, w1, o, p0, p1, 0);
    ASSERT_EQ(want, got.j0 < 0) << i;
    if (!want) {  // exactly one letter was changed, so it is the one found
      ASSERT_EQ(got.j1, changed) << i;
      ASSERT_EQ(got.j0 - got.j1,
                (at_run == 0 ? o.run[0].j0 - o.run[0].j1 : o.run[1].j0 - o.run[1].j1))
          << i;
    }
  }
}

}  // namespace
}  // namespace keysearch
