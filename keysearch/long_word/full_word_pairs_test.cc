// The long word's agreeing placements from the gram windows, against every
// pair compared letter by letter.
#include "keysearch/long_word/full_word_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "keysearch/cipher/overlap.h"
#include "keysearch/tables/case_tables.h"

namespace keysearch {
namespace {

// (*agreeing)[p] as AgreeingFromMeetings promises it, pair by pair.
std::vector<char> AgreeingPlainly(const std::string& c, const std::string& w0,
                                  const std::string& w1, int L) {
  const int n = static_cast<int>(c.size());
  const int len0 = std::min(static_cast<int>(w0.size()), L);
  const int len1 = std::min(static_cast<int>(w1.size()), L);
  const std::string cut0 = w0.substr(0, len0), cut1 = w1.substr(0, len1);
  const int lw = len0 == L ? 0 : 1;
  const int last0 = n - static_cast<int>(w0.size()), last1 = n - static_cast<int>(w1.size());
  std::vector<Overlap> by_delta;
  for (int delta = 0; delta < L; ++delta) by_delta.push_back(OverlapAt(delta, len0, len1, L));
  std::vector<char> agreeing((lw == 0 ? last0 : last1) + 1, 0);
  for (int p0 = 0; p0 <= last0; ++p0) {
    for (int p1 = 0; p1 <= last1; ++p1) {
      const Overlap& o = by_delta[((p1 - p0) % L + L) % L];
      if (AgreePlain(c, cut0, cut1, o, p0, p1)) agreeing[lw == 0 ? p0 : p1] = 1;
    }
  }
  return agreeing;
}

// Periodic text and words cut from it, one with a letter changed: the
// other word's placements in phase fail only at that letter, except at the
// few places where the text is changed to match there too. Through the gram
// windows those pairs come only from the exceptions of the majority letters
// (gram_letters.h), under either word as the long one.
TEST(FullWordPairsTest, BrokenCutsThroughGramsAgreeWithPlainPairs) {
  std::mt19937 rng(18);
  int served = 0, agreeing = 0;
  for (int i = 0; i < 150; ++i) {
    const int n = 800 + rng() % 1200, period = 2 + rng() % 11;
    std::string unit(period, 'A');
    for (char& ch : unit) ch = static_cast<char>('A' + rng() % 26);
    std::string c;
    while (static_cast<int>(c.size()) < n) c += unit;
    c.resize(n);
    for (int k = n / (100 + rng() % 300); k > 0; --k) {
      c[rng() % n] = static_cast<char>('A' + rng() % 26);
    }
    // The shorter word long enough that every overlap has a run of 16.
    const int L = 40 + rng() % 30;
    const int len[2] = {L + static_cast<int>(rng() % 10), 32 + static_cast<int>(rng() % (L - 33))};
    std::string w[2];
    int at[2];
    for (int a = 0; a < 2; ++a) {
      at[a] = rng() % (n - len[a]);
      w[a] = c.substr(at[a], len[a]);
    }
    const int broken = rng() % 2, j = rng() % std::min(len[broken], L);
    w[broken][j] = static_cast<char>('A' + (w[broken][j] - 'A' + 1 + rng() % 25) % 26);
    for (int planted = 0; planted < 6; ++planted) {
      const int p =
          at[broken] % period + period * static_cast<int>(rng() % ((n - len[broken]) / period));
      std::string under = c.substr(p, len[broken]);
      under[j] = w[broken][j];
      if (under == w[broken]) c[p + j] = w[broken][j];
    }
    if (rng() % 2) std::swap(w[0], w[1]);
    CaseTables grams(c, w[0], w[1], nullptr, 0, 0);
    grams.SkipWindowMeetings();
    std::vector<char> got;
    if (!AgreeingFromMeetings(c, w[0], w[1], L, &grams, &got)) continue;
    ++served;
    // Every delta here walks gram pairs, so some work is named, and a cap
    // below it gives up before any walk.
    std::vector<char> capped;
    MeetingBudget none;
    none.max_work = 0;
    ASSERT_FALSE(AgreeingFromMeetings(c, w[0], w[1], L, &grams, &capped, nullptr, none))
        << "case " << i;
    const std::vector<char> want = AgreeingPlainly(c, w[0], w[1], L);
    agreeing += static_cast<int>(std::count(want.begin(), want.end(), 1));
    ASSERT_EQ(got, want) << "case " << i << ": " << c << " " << w[0] << " " << w[1] << " L " << L;
  }
  EXPECT_GT(served, 60);
  EXPECT_GT(agreeing, 100);
}

}  // namespace
}  // namespace keysearch
