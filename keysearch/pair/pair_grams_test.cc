// The gram phases of the pair search (pair_grams.cc, pair_anchored_grams.cc)
// on repetitive and nearly constant texts, against the ordered scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "keysearch/cipher/overlap.h"
#include "keysearch/pair/pair_search.h"
#include "keysearch/tables/case_tables.h"
#include "keysearch/testing/search_cases.h"

namespace keysearch {
namespace {

// `direct` with its ordered scan cut short, so that its candidates come
// from the gram windows of `grams`, whose window meetings are left out.
PairSearch ThroughGrams(const PairSearch& direct, CaseTables* grams) {
  grams->SkipWindowMeetings();
  PairSearch s = direct;
  s.direct_budget = 0;
  s.tables = grams;
  return s;
}

// The first `rounds` pairs of `direct` one after another, each from `other`
// too, for the same pair or none (failures name `label`); how many there
// were.
int SamePairs(const PairSearch& direct, const PairSearch& other, int rounds,
              const std::string& label) {
  std::optional<PlacementPair> after;
  for (int round = 0; round < rounds; ++round) {
    const auto want = FirstNewPair(direct, after, nullptr);
    const auto got = FirstNewPair(other, after, nullptr);
    EXPECT_EQ(want.has_value(), got.has_value()) << label;
    if (!want || !got) return round;
    EXPECT_EQ(want->p0, got->p0) << label;
    EXPECT_EQ(want->p1, got->p1) << label;
    if (want->p0 != got->p0 || want->p1 != got->p1) return round;
    after = want;
  }
  return rounds;
}

// Sets `changes` letters of *c, drawn at random, to random letters.
void Scatter(std::mt19937& rng, int changes, std::string* c) {
  for (int k = 0; k < changes; ++k) (*c)[rng() % c->size()] = static_cast<char>('A' + rng() % 26);
}

// A stretch of c of len letters with up to two of them changed.
std::string CutWithChanges(std::mt19937& rng, const std::string& c, int len) {
  std::string w = c.substr(rng() % (c.size() - len), len);
  for (int k = rng() % 3; k > 0; --k) w[rng() % len] = static_cast<char>('A' + rng() % 26);
  return w;
}

// Repetitive text of two short blocks, where one window's gram pairs stand
// for many placement pairs of a residue and the other windows of the
// overlap test them first: the gram windows against the ordered scan.
TEST(PairSearchTest, GramChecksAgreeWithOrderedScan) {
  std::mt19937 rng(12);
  int found = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string blocks[2] = {Text(rng, 2 + rng() % 4, 3), Text(rng, 2 + rng() % 4, 3)};
    std::string c;
    while (c.size() < 2500) c += blocks[rng() % 2];
    auto cut = [&](int len) {
      std::string w = c.substr(rng() % (c.size() - len), len);
      if (rng() % 2) w[rng() % len] = static_cast<char>('A' + rng() % 3);
      return w;
    };
    const std::string w0 = cut(16 + rng() % 20), w1 = cut(16 + rng() % 20);
    const int L = PairLength(rng, w0, w1);
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    CaseTables grams(c, w0, w1, nullptr, 0, 0);
    PairSearch grammed = ThroughGrams(direct, &grams);
    const auto want = FirstNewPair(direct, std::nullopt, nullptr);
    // The gram walk through groups ordered by residue (taken once a length
    // has walked about N positions) and the plain walk at every delta.
    for (bool plain : {false, true}) {
      grammed.plain_gram_walk = plain;
      const auto got = FirstNewPair(grammed, std::nullopt, nullptr);
      ASSERT_EQ(want.has_value(), got.has_value()) << Describe(direct) << " plain " << plain;
      if (!want) continue;
      found += plain ? 0 : 1;
      ASSERT_EQ(want->p0, got->p0) << Describe(direct) << " plain " << plain;
      ASSERT_EQ(want->p1, got->p1) << Describe(direct) << " plain " << plain;
    }
  }
  EXPECT_GT(found, 5);
}

// Nearly constant texts (one letter, a few percent changed) and words cut
// from them: a window's gram pairs pair the constant gram with ones that
// differ from it, and the candidates come from two windows at once.
TEST(PairSearchTest, TwoWindowCandidatesAgreeWithOrderedScan) {
  std::mt19937 rng(15);
  int found = 0;
  for (int i = 0; i < 40; ++i) {
    std::string c(1500 + rng() % 1000, 'M');
    const int changes = static_cast<int>(c.size()) / (15 + rng() % 40);
    Scatter(rng, changes, &c);
    const std::string w0 = CutWithChanges(rng, c, 20 + rng() % 40);
    const std::string w1 = CutWithChanges(rng, c, 20 + rng() % 40);
    const int L = PairLength(rng, w0, w1);
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    CaseTables grams(c, w0, w1, nullptr, 0, 0);
    PairSearch grammed = ThroughGrams(direct, &grams);
    grammed.two_windows_always = i % 2 == 0;
    // Pair after pair, so that the pairs named only through one window's
    // light side against the other's come up too.
    found += SamePairs(direct, grammed, 30, Describe(direct));
  }
  EXPECT_GT(found, 100);
}

// Noisy periodic texts, whose windows each list up to a pair per gram:
// with the listing capped (at nothing, at a few hundred pairs, or not at
// all on these sizes) the runs left without a window still find the pairs
// of the ordered scan, and the cap holds to within one window.
TEST(PairSearchTest, CappedGramListingAgreesWithOrderedScan) {
  std::mt19937 rng(31);
  int found = 0;
  long most_listed = 0;
  for (int i = 0; i < 30; ++i) {
    const std::string unit = Text(rng, 3 + rng() % 18, 26);
    std::string c;
    while (c.size() < 2000) c += unit;
    const int changes = static_cast<int>(c.size()) / (8 + rng() % 20);
    Scatter(rng, changes, &c);
    const std::string w0 = CutWithChanges(rng, c, 20 + rng() % 40);
    const std::string w1 = CutWithChanges(rng, c, 20 + rng() % 40);
    const int L = PairLength(rng, w0, w1);
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    for (const long cap : {0L, 200L, kMostListedPairs}) {
      CaseTables grams(c, w0, w1, nullptr, 0, 0);
      grams.CapGramPairs(cap);
      PairSearch grammed = ThroughGrams(direct, &grams);
      std::optional<PlacementPair> after;
      for (int round = 0; round < 10; ++round) {
        const auto want = FirstNewPair(direct, after, nullptr);
        const auto got = FirstNewPair(grammed, after, nullptr);
        ASSERT_EQ(want.has_value(), got.has_value()) << Describe(direct) << " cap " << cap;
        if (!want) break;
        found += cap == 0 ? 1 : 0;
        ASSERT_EQ(want->p0, got->p0) << Describe(direct) << " cap " << cap;
        ASSERT_EQ(want->p1, got->p1) << Describe(direct) << " cap " << cap;
        after = want;
      }
      const long listed = grams.Grams() != nullptr ? grams.Grams()->listed_pairs() : 0;
      if (cap == 0) {
        EXPECT_EQ(listed, 0) << Describe(direct);
      } else if (cap == 200) {
        EXPECT_LE(listed, 200 + static_cast<long>(c.size())) << Describe(direct);
      } else {
        most_listed = std::max(most_listed, listed);
      }
    }
  }
  EXPECT_GT(found, 20);
  EXPECT_GT(most_listed, 200);  // the cap of 200 did cut some case short
}

// Random text with one periodic stretch and a random stretch copied a
// multiple of the key length away: no length has few grams, so every
// length is grouped whole, and a gram at one position is not listed paired
// with itself. Word 0 is cut from the copied stretch and from elsewhere;
// word 1 either repeats part of word 0 (on that diagonal each gram of the
// copy pairs with itself, and meets its other position, on the same
// residue) or is cut from the periodic stretch with a letter changed (pairs
// of a gram at one position and one at many). The ordered scan's pairs,
// through the grams alone.
TEST(PairSearchTest, GramsOfMostlyDistinctTextAgreeWithOrderedScan) {
  std::mt19937 rng(41);
  int found = 0;
  for (int i = 0; i < 16; ++i) {
    // Past the first thousand placements, where the short ordered scan
    // that precedes the grams ends.
    const int n = 6000 + static_cast<int>(rng() % 3000), from = 1000;
    std::string c = Text(rng, n, 26);
    const int period = 1 + static_cast<int>(rng() % 30);
    const std::string unit = Text(rng, period, 26);
    for (int x = n / 2; x < n / 2 + n / 4; ++x) c[x] = unit[x % period];
    const std::string w0 = c.substr(from, 50 + rng() % 10) + c.substr(n - 40, 20);
    std::string w1;
    const int k = static_cast<int>(rng() % 10);
    if (i % 2 == 0) {
      // Its last letter changed, so that aligned pairs fail; the copy
      // below has it too.
      w1 = w0.substr(k, 20 + rng() % 20);
      w1.back() = static_cast<char>('A' + (w1.back() - 'A' + 1) % 26);
    } else {
      while (w1.size() < 60) w1 += unit;
      w1.resize(25 + rng() % 30);
      w1[rng() % w1.size()] = static_cast<char>('A' + rng() % 26);
    }
    const int L = PairLength(rng, w0, w1);
    const int to = from + L * (1000 / L + 1);
    c.replace(to, 100, c.substr(from, 100));
    if (i % 2 == 0) c[to + k + w1.size() - 1] = w1.back();
    const PairSearch direct{c, {w0, w1}, L, 1L << 40};
    CaseTables grams(c, w0, w1, nullptr, 0, 0);
    for (const bool plain : {false, true}) {
      PairSearch grammed = ThroughGrams(direct, &grams);
      grammed.plain_gram_walk = plain;  // the walk by residue and the plain one
      const std::string label =
          "case " + std::to_string(i) + " L=" + std::to_string(L) + (plain ? " plain" : "");
      const int pairs = SamePairs(direct, grammed, 10, label);
      found += plain ? 0 : pairs;
    }
    ASSERT_NE(grams.Grams(), nullptr) << "case " << i;
    EXPECT_TRUE(grams.Grams()->many_grams()) << "case " << i;
  }
  EXPECT_GT(found, 16);
}

// Periodic text with a few letters changed, a word of the period, and a
// word of two cuts that break it, with a pair planted on an overlap of two
// runs: a window's gram pairs each stand for every placement pair of one
// phase, and where no pair of a window of the other run can meet one at
// once it is left out. Through the grams alone, against the ordered scan.
TEST(PairSearchTest, PhaseNarrowedGramsAgreeWithOrderedScan) {
  std::mt19937 rng(43);
  int found = 0;
  for (int i = 0; i < 24; ++i) {
    // Short periods make every window stand for more candidates than a
    // delta may take, unless narrowed.
    const int period = static_cast<int>(i % 2 == 0 ? 2 + rng() % 4 : 3 + rng() % 30), n = 6000;
    const std::string unit = Text(rng, period, 26);
    std::string c;
    while (static_cast<int>(c.size()) < n) c += unit;
    c.resize(n);
    Scatter(rng, 5, &c);
    const std::string w0 = c.substr(1000 + rng() % period, 40 + rng() % 30);
    const std::string w1 =
        c.substr(2000, 20 + rng() % 20) + c.substr(3001 + rng() % 7, 20 + rng() % 20);
    const int L = PairLength(rng, w0, w1);
    Overlap o;
    int delta = 0;
    for (int tries = 0; tries < 1000 && o.runs < 2; ++tries) {
      delta = static_cast<int>(rng() % L);
      o = OverlapAt(delta, static_cast<int>(w0.size()), static_cast<int>(w1.size()), L);
    }
    const int p0 = 3500 + static_cast<int>(rng() % 1000);
    const int p1 = 4800 + (p0 + delta - 4800 % L + L) % L;
    for (int r = 0; r < o.runs; ++r) {  // word 1 there forces what word 0 does
      for (int t = 0; t < o.run[r].n; ++t) {
        const int j0 = o.run[r].j0 + t, j1 = o.run[r].j1 + t;
        c[p1 + j1] = static_cast<char>('A' + (c[p0 + j0] - w0[j0] + w1[j1] - 'A' + 52) % 26);
      }
    }
    const PairSearch direct{c, {w0, w1}, L, 1L << 40};
    CaseTables grams(c, w0, w1, nullptr, 0, 0);
    const PairSearch grammed = ThroughGrams(direct, &grams);
    found += SamePairs(direct, grammed, 6, "case " + std::to_string(i) + " L=" + std::to_string(L));
  }
  EXPECT_GE(found, 24);
}

// A pair planted in a nearly constant text: word 0 differs from M at one
// shared letter and word 1 at another, far apart, and the text under the
// other word makes up for each. Windows over the first see word 0's gram
// constant and word 1's changed; those over the second the other way round:
// the pair is named only where one window's light side under one word
// meets the other window's under the other.
TEST(PairSearchTest, PlantedPairsNamedAcrossTwoWindows) {
  std::mt19937 rng(16);
  auto letter = [](int v) { return static_cast<char>('A' + (v % 26 + 26) % 26); };
  int planted = 0;
  for (int i = 0; i < 120; ++i) {
    const int n = 1500 + rng() % 1000, m0 = 40 + rng() % 20, m1 = 40 + rng() % 20;
    const int L = std::max(m0, m1) + 1 + static_cast<int>(rng() % 20), delta = rng() % L;
    const Overlap o = OverlapAt(delta, m0, m1, L);
    std::vector<std::pair<int, int>> shared;  // (letter of word 0, of word 1)
    for (int r = 0; r < o.runs; ++r) {
      for (int t = 0; t < o.run[r].n; ++t) shared.push_back({o.run[r].j0 + t, o.run[r].j1 + t});
    }
    if (shared.size() < 40) continue;
    std::string c(n, 'M');
    for (int k = n / 40; k > 0; --k) c[rng() % n] = letter(rng() % 26);
    std::string w0(m0, 'M'), w1(m1, 'M');
    const auto [ia, ja] = shared[rng() % 8];
    const auto [ib, jb] = shared[shared.size() - 1 - rng() % 8];
    w0[ia] = letter('M' - 'A' + 1 + rng() % 25);
    w1[jb] = letter('M' - 'A' + 1 + rng() % 25);
    const int p0 = rng() % (n - m0 + 1), s1 = (p0 + delta) % L;
    if (s1 > n - m1) continue;
    const int p1 = s1 + L * static_cast<int>(rng() % ((n - m1 - s1) / L + 1));
    for (const auto& [x, y] : shared) c[p0 + x] = c[p1 + y] = 'M';
    c[p1 + ja] = letter(2 * ('M' - 'A') - (w0[ia] - 'A'));
    c[p0 + ib] = letter(2 * ('M' - 'A') - (w1[jb] - 'A'));
    if (!Agree(c, w0, w1, o, p0, p1)) continue;  // the two texts crossed
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    CaseTables grams(c, w0, w1, nullptr, 0, 0);
    PairSearch grammed = ThroughGrams(direct, &grams);
    grammed.two_windows_always = true;
    // From just before the planted pair: it is the next one.
    if (p1 == 0) continue;
    const PlacementPair after{p0, p1 - 1};
    const auto want = FirstNewPair(direct, after, nullptr);
    const auto got = FirstNewPair(grammed, after, nullptr);
    ASSERT_TRUE(want.has_value() && got.has_value()) << Describe(direct);
    ASSERT_EQ(want->p0, p0) << Describe(direct);
    ASSERT_EQ(want->p1, p1) << Describe(direct);
    ASSERT_EQ(got->p0, p0) << Describe(direct);
    ASSERT_EQ(got->p1, p1) << Describe(direct);
    ++planted;
  }
  EXPECT_GT(planted, 40);
}

}  // namespace
}  // namespace keysearch
