#include "keysearch/pair/pair_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>

#include "keysearch/cipher/overlap.h"
#include "keysearch/solve/work_pool.h"
#include "keysearch/testing/low_complexity_words.h"
#include "keysearch/testing/search_cases.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace {

// The fingerprint join must find exactly the pair that trying every pair in
// order finds, with and without a stored key and a starting pair, and with
// its deltas joined on several threads.
TEST(PairSearchTest, JoinAgreesWithOrderedScan) {
  std::mt19937 rng(3);
  WorkPool pool(3);
  int found = 0, none = 0;
  for (int i = 0; i < 3000; ++i) {
    const int alphabet = 1 + rng() % 4;
    const int n = 2 + rng() % 150;
    const std::string c = Text(rng, n, alphabet);
    const int L = 2 + rng() % std::min(n - 1, 40);
    const std::string w0 = Text(rng, 1 + rng() % (L - 1), alphabet);
    const std::string w1 = Text(rng, 1 + rng() % (L - 1), alphabet);
    if (static_cast<int>(std::max(w0.size(), w1.size())) > n) continue;
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    PairSearch joined = direct;
    joined.direct_budget = 0;
    std::optional<PlacementPair> after;
    Key stored;
    const int mode = rng() % 3;
    if (mode > 0) {
      // Store the key of the first pair, as the first candidate of a length does.
      after = FirstNewPair(direct, std::nullopt, nullptr);
      if (!after) continue;
      bool has_free = false;
      stored = PairKey(direct, *after, false, &has_free);
      if (mode == 2) after.reset();  // a key stored at an earlier length
    }
    const Key* key = mode > 0 ? &stored : nullptr;
    // With the case's tables, as a case uses them: placement classes where a
    // word has few (as on these small texts), and window meetings otherwise.
    CaseTables tables(c, w0, w1, nullptr, kMaxClasses, 0), windows_only(c, w0, w1, nullptr, 0);
    // And the gram windows, which serve where meetings overflow, and the
    // anchors of a case with a single such length.
    CaseTables grams_only(c, w0, w1, nullptr, 0, 0);
    grams_only.SkipWindowMeetings();
    const int one_length = static_cast<int>(std::max(w0.size(), w1.size())) + 1;
    CaseTables anchors(c, w0, w1, nullptr, 0, 0, one_length);
    PairSearch classed = joined, windowed = joined, grammed = joined, anchored = joined,
               defaults = direct, pooled = joined, class_joins = joined;
    pooled.pool = &pool;  // every delta joined, on several threads
    classed.tables = &tables;
    windowed.tables = &windows_only;
    grammed.tables = &grams_only;
    anchored.tables = &anchors;
    class_joins.tables = &tables;  // the classes joined delta by delta
    class_joins.class_joins_always = true;
    defaults.direct_budget = -1;  // texts up to 64 letters: the bit scan
    const auto want = FirstNewPair(direct, after, key);
    for (const PairSearch* s :
         {&joined, &classed, &windowed, &grammed, &anchored, &defaults, &pooled, &class_joins}) {
      const auto got = FirstNewPair(*s, after, key);
      ASSERT_EQ(want.has_value(), got.has_value()) << Describe(direct) << " mode " << mode;
      if (!want) continue;
      ASSERT_EQ(want->p0, got->p0) << Describe(direct) << " mode " << mode;
      ASSERT_EQ(want->p1, got->p1) << Describe(direct) << " mode " << mode;
    }
    ++(want ? found : none);
  }
  EXPECT_GT(found, 500);
  EXPECT_GT(none, 50);
}

// Texts of low complexity without a short period, whose words have few
// classes of placements: a Fibonacci word, a Thue-Morse word (each over two
// random letters, with a few letters changed) and a random block repeated,
// under cuts of them (one with a letter changed, at times). The class
// joins, taken from the first delta on and as the pair search takes them
// (once the other phases prove dearer), against the join alone, from the
// start, after the first pair, and with its key stored.
TEST(PairSearchTest, ClassJoinsAgreeWithTheJoinOnLowComplexityText) {
  std::mt19937 rng(47);
  int found = 0, none = 0, class_served = 0;
  for (int i = 0; i < 36; ++i) {
    const int n = 2100 + rng() % 4000;
    const char a = static_cast<char>('A' + rng() % 13), b = static_cast<char>('N' + rng() % 13);
    std::string c;
    switch (i % 3) {
      case 0: {
        std::string x(1, a), y = std::string(1, a) + b;  // Fibonacci: y, yx, yxy, ...
        while (static_cast<int>(y.size()) < n) {
          std::string next = y + x;
          x = std::move(y);
          y = std::move(next);
        }
        c = y.substr(0, n);
        break;
      }
      case 1:
        c = ThueMorseWord(n, a, b);
        break;
      default: {
        const std::string block = Text(rng, 100 + rng() % 200, 26);
        while (static_cast<int>(c.size()) < n) c += block;
        c.resize(n);
      }
    }
    for (int k = rng() % 4; k > 0; --k) c[rng() % n] = static_cast<char>('A' + rng() % 26);
    auto cut = [&](int len) { return c.substr(rng() % (n - len), len); };
    const std::string w0 = cut(20 + rng() % 60);
    std::string w1 = cut(10 + rng() % 60);
    if (rng() % 2) w1[rng() % w1.size()] = static_cast<char>('A' + rng() % 26);
    CaseTables tables(c, w0, w1);
    PhaseTrace trace;
    for (int round = 0; round < 3; ++round) {
      PairSearch joined{c, {w0, w1}, PairLength(rng, w0, w1), 0};
      PairSearch always = joined, adaptive = joined;
      always.tables = adaptive.tables = &tables;
      always.class_joins_always = true;
      always.trace = &trace;
      adaptive.direct_budget = -1;
      const auto first = FirstNewPair(joined, std::nullopt, nullptr);
      Key stored;
      if (first) {
        bool has_free = false;
        stored = PairKey(joined, *first, false, &has_free);
      }
      const struct {
        std::optional<PlacementPair> after;
        const Key* key;
      } modes[] = {
          {std::nullopt, nullptr}, {first, nullptr}, {first, &stored}, {std::nullopt, &stored}};
      for (const auto& m : modes) {
        if ((m.after || m.key) && !first) continue;
        const auto want = FirstNewPair(joined, m.after, m.key);
        for (const PairSearch* s : {&always, &adaptive}) {
          const auto got = FirstNewPair(*s, m.after, m.key);
          ASSERT_EQ(want.has_value(), got.has_value()) << Describe(joined) << " case " << i;
          if (!want) continue;
          ASSERT_EQ(want->p0, got->p0) << Describe(joined) << " case " << i;
          ASSERT_EQ(want->p1, got->p1) << Describe(joined) << " case " << i;
        }
        ++(want ? found : none);
      }
    }
    class_served += trace.served(Phase::kClassJoins) > 0;
  }
  EXPECT_GT(found, 40);
  EXPECT_GT(none, 3);
  EXPECT_GT(class_served, 20);  // the classes were few enough for the phase
}

// Words of one letter on random text over `alphabet` letters (where
// `block` > 0: five random blocks of that many letters, in random order):
// where the drawn overlap has a run of at least min_run letters, one pair
// planted on a copied stretch, which meets only there, searched with the
// case's tables from just before it against the ordered scan, and `served`
// (which tables took over) asked of the tables. Returns whether a pair was
// planted.
bool PlantedPairFound(std::mt19937& rng, int alphabet, int min_run,
                      bool (CaseTables::*served)() const, int i, int block = 0) {
  std::string c = Text(rng, 30000, alphabet);
  if (block > 0) {
    std::string blocks[5];
    for (std::string& b : blocks) b = Text(rng, block, alphabet);
    c.clear();
    while (c.size() < 30000) c += blocks[rng() % 5];
  }
  const int m0 = 95 + rng() % 10, m1 = 95 + rng() % 10, L = std::max(m0, m1) + 1 + rng() % 20;
  const std::string w0(m0, 'M'), w1(m1, 'M');
  const int delta = rng() % L;
  const Overlap o = OverlapAt(delta, m0, m1, L);
  if (LongestRun(o) < min_run) return false;
  const int p0 = 1000 + rng() % 5000;
  const int p1 = 15000 + (p0 + delta - 15000 % L + L) % L;
  for (int r = 0; r < o.runs; ++r) {
    for (int t = 0; t < o.run[r].n; ++t) c[p1 + o.run[r].j1 + t] = c[p0 + o.run[r].j0 + t];
  }
  EXPECT_TRUE(Agree(c, w0, w1, o, p0, p1)) << "case " << i;
  PairSearch direct{c, {w0, w1}, L, 1L << 40};
  PairSearch fast = direct;
  fast.direct_budget = 0;
  CaseTables tables(c, w0, w1, nullptr, 0, 0);
  fast.tables = &tables;
  const PlacementPair after{p0, p1 - 1};
  const auto want = FirstNewPair(direct, after, nullptr);
  const auto got = FirstNewPair(fast, after, nullptr);
  EXPECT_TRUE(want && got) << "case " << i;
  if (want && got) {
    EXPECT_EQ(want->p0, got->p0) << "case " << i;
    EXPECT_EQ(want->p1, got->p1) << "case " << i;
  }
  EXPECT_TRUE((tables.*served)()) << "case " << i;
  return true;
}

// Random text over three letters repeats its 12-letter grams so often that
// those windows overflow for words of one letter; the 16-letter windows
// take over.
TEST(PairSearchTest, LongWindowsServeTextOfFewLetters) {
  std::mt19937 rng(17);
  int planted = 0;
  for (int i = 0; i < 8; ++i)
    planted += PlantedPairFound(rng, 3, 30, &CaseTables::LongWindowsFound, i);
  EXPECT_GT(planted, 4);
}

// Random binary text repeats even its 16-letter grams everywhere; the
// 32-letter windows, tried on a sample first (the text is several samples
// long), take over.
TEST(PairSearchTest, WideWindowsServeBinaryText) {
  std::mt19937 rng(29);
  int planted = 0;
  for (int i = 0; i < 6; ++i)
    planted += PlantedPairFound(rng, 2, 40, &CaseTables::WideWindowsFound, i);
  EXPECT_GT(planted, 3);
}

// Five 3-letter blocks in random order: the 16-letter grams are too many
// to group and too common to meet rarely, but the 32-letter ones seldom
// recur; the 32-letter windows take over.
TEST(PairSearchTest, WideWindowsServeShortBlocks) {
  std::mt19937 rng(31);
  int planted = 0;
  for (int i = 0; i < 6; ++i)
    planted += PlantedPairFound(rng, 11, 40, &CaseTables::WideWindowsFound, i, 3);
  EXPECT_GT(planted, 3);
}

// Heavy noise on a short period: the 12-letter windows of periodic words
// meet too often and the grams are too many to group, but the 16-letter
// windows meet rarely; once enough deltas of the case have joined, those
// name the candidates. Pairs planted on copied stretches meet only there;
// the join alone is the reference.
TEST(PairSearchTest, NoisyPeriodicTextAgreesWithTheJoin) {
  std::mt19937 rng(23);
  // Noisy periodic text whose 12-letter windows overflow, with planted
  // pairs on long runs; the longer text's period is longer.
  const struct { int n, period; } sizes[] = {{24000, 42}, {40000, 84}};
  for (const auto [n, length] : sizes) {
    const std::string period = Text(rng, length, 26);
    std::string c(n, 'A');
    for (int x = 0; x < n; ++x) c[x] = rng() % 5 == 0 ? Text(rng, 1, 26)[0] : period[x % length];
    // Periodic words, each with a letter off the period (the second led by
    // a run of one letter): fully periodic ones would meet too often on
    // 16 letters as well.
    std::string w0, w1(18, 'F');
    while (w0.size() < 95) w0 += "EIFG";
    while (w1.size() < 68) w1 += "GEIF";
    w0.resize(95);
    w1.resize(68);
    w0[44] = 'A';
    w1[25] = 'W';
    for (const int L : {110, 118}) {
      const int base = L == 110 ? n / 2 : n / 2 + 5000;
      Overlap o;
      int delta = 0;
      do {
        delta = rng() % L;
        o = OverlapAt(delta, 95, 68, L);
      } while (LongestRun(o) < 30);
      const int p0 = 1000 + rng() % 5000;
      const int p1 = base + (p0 + delta - base % L + L) % L;
      // Word 1's letters there force what word 0's do.
      for (int r = 0; r < o.runs; ++r) {
        for (int t = 0; t < o.run[r].n; ++t) {
          const int j0 = o.run[r].j0 + t, j1 = o.run[r].j1 + t;
          c[p1 + j1] = static_cast<char>('A' + (c[p0 + j0] - w0[j0] + w1[j1] - 'A' + 52) % 26);
        }
      }
      ASSERT_TRUE(Agree(c, w0, w1, o, p0, p1));
    }
    CaseTables tables(c, w0, w1, nullptr, 0, 0);
    int found = 0;
    for (const int L : {104, 110, 114, 118}) {
      const PairSearch joined{c, {w0, w1}, L, 0};
      PairSearch fast = joined;
      fast.tables = &tables;
      const auto want = FirstNewPair(joined, std::nullopt, nullptr);
      const auto got = FirstNewPair(fast, std::nullopt, nullptr);
      ASSERT_EQ(want.has_value(), got.has_value()) << "n " << n << " L " << L;
      if (!want) continue;
      EXPECT_EQ(want->p0, got->p0) << "n " << n << " L " << L;
      EXPECT_EQ(want->p1, got->p1) << "n " << n << " L " << L;
      ++found;
    }
    EXPECT_GE(found, 2) << "n " << n;
    EXPECT_TRUE(tables.WindowsOverflowed()) << "n " << n;
  }
}

// Periodic text under words of one letter: each run of a two-run overlap
// repeats at every multiple of the period, but the two runs stand a key
// length apart, at shifts that no pair has on both unless the text was
// copied there. The join's keys of each run's first letters, taken from the
// keys of a word's start where a run of kLanes letters or more starts it,
// must find the copied pair as the ordered scan does.
// Text repetitive in one stretch only, words half cut from it: a few of
// the 12-letter windows meet everywhere there and the rest rarely, and the
// grams are many at every length (here not grouped: where they are, they
// serve such text first, see GramsOfMostlyDistinctTextAgreeWithOrderedScan).
// The table is built again without the heavy
// probe windows and serves the rest; where both words open on the stretch
// (odd cases), every run opens on windows that meet everywhere, and the
// windows at the runs' ends serve. The join alone is the reference.
TEST(PairSearchTest, HeavyProbesDropOnTextRepetitiveInOneStretch) {
  std::mt19937 rng(37);
  for (int i = 0; i < 4; ++i) {
    const int n = 20000, head = 2400;
    const std::string period = Text(rng, 8, 26);
    std::string c = Text(rng, n, 26);
    for (int x = 0; x < head; ++x) c[x] = period[x % 8];
    const bool prefixes = i % 2 == 1;
    const std::string w0 = c.substr(100, prefixes ? 70 : 40) + c.substr(9000, prefixes ? 10 : 40);
    const std::string w1 = prefixes ? c.substr(301, 60) + c.substr(12000, 20)
                                    : c.substr(12000, 55) + c.substr(300, 25);
    int found = 0;
    for (const int L : {90, 97, 131}) {
      std::string planted = c;
      // Word 1 at p1 forces what word 0 at p0 does, on the overlap of one delta.
      const int delta = static_cast<int>(rng() % L);
      const Overlap o = OverlapAt(delta, 80, 80, L);
      const int p0 = 4000 + static_cast<int>(rng() % 4000);
      const int p1 = 14000 + (p0 + delta - 14000 % L + L) % L;
      for (int r = 0; r < o.runs; ++r) {
        for (int t = 0; t < o.run[r].n; ++t) {
          const int j0 = o.run[r].j0 + t, j1 = o.run[r].j1 + t;
          planted[p1 + j1] =
              static_cast<char>('A' + (planted[p0 + j0] - w0[j0] + w1[j1] - 'A' + 52) % 26);
        }
      }
      const PairSearch joined{planted, {w0, w1}, L, 0};
      PairSearch fast = joined;
      CaseTables planted_tables(planted, w0, w1, nullptr, 0, 0);
      planted_tables.GroupFewGramsOnly();  // else the grams serve, grouped whole
      fast.tables = &planted_tables;
      const auto want = FirstNewPair(joined, std::nullopt, nullptr);
      const auto got = FirstNewPair(fast, std::nullopt, nullptr);
      ASSERT_EQ(want.has_value(), got.has_value()) << "case " << i << " L " << L;
      EXPECT_TRUE(planted_tables.WindowsDroppedProbes()) << "case " << i << " L " << L;
      if (prefixes) {
        EXPECT_TRUE(planted_tables.EndWindowsFound()) << "case " << i << " L " << L;
      }
      if (!want) continue;
      EXPECT_EQ(want->p0, got->p0) << "case " << i << " L " << L;
      EXPECT_EQ(want->p1, got->p1) << "case " << i << " L " << L;
      ++found;
    }
    EXPECT_GE(found, 2) << "case " << i;
  }
}

TEST(PairSearchTest, JoinOfTwoPeriodicRunsAgreesWithOrderedScan) {
  std::mt19937 rng(29);
  int shorter_runs = 0;  // pairs whose run at a word's start is short
  for (int i = 0; i < 60; ++i) {
    const int n = 4000, length = 20 + rng() % 30;
    const std::string period = Text(rng, length, 26);
    std::string c(n, 'A');
    for (int x = 0; x < n; ++x) c[x] = rng() % 50 == 0 ? Text(rng, 1, 26)[0] : period[x % length];
    // A letter off the rest in the middle of each word keeps most other
    // overlaps, which hold a middle, from agreeing on periodic text.
    std::string w0(60 + rng() % 30, 'E'), w1(50 + rng() % 30, 'E');
    w0[w0.size() / 2] = 'P';
    w1[w1.size() / 2] = 'T';
    const int L = PairLength(rng, w0, w1);
    Overlap o;
    int delta = 0;
    for (int tries = 0; tries < 100 && (o.runs < 2 || LongestRun(o) <= kLanes); ++tries) {
      delta = rng() % L;
      o = OverlapAt(delta, static_cast<int>(w0.size()), static_cast<int>(w1.size()), L);
    }
    if (o.runs < 2 || LongestRun(o) <= kLanes) continue;
    const int p0 = rng() % (n / 4), base = n / 2 + rng() % (n / 4);
    const int p1 = base + (p0 + delta - base % L + L) % L;
    for (int r = 0; r < o.runs; ++r) {
      for (int t = 0; t < o.run[r].n; ++t) {
        const int j0 = o.run[r].j0 + t, j1 = o.run[r].j1 + t;
        c[p1 + j1] = static_cast<char>('A' + (c[p0 + j0] - w0[j0] + w1[j1] - 'A' + 52) % 26);
      }
    }
    shorter_runs += std::min(o.run[0].n, o.run[1].n) < kLanes;
    const PairSearch direct{c, {w0, w1}, L, 1L << 40};
    PairSearch joined = direct;
    joined.direct_budget = 0;
    const auto want = FirstNewPair(direct, std::nullopt, nullptr);
    const auto got = FirstNewPair(joined, std::nullopt, nullptr);
    ASSERT_TRUE(want && got) << "case " << i << " L " << L;
    EXPECT_EQ(want->p0, got->p0) << "case " << i << " L " << L;
    EXPECT_EQ(want->p1, got->p1) << "case " << i << " L " << L;
  }
  EXPECT_GT(shorter_runs, 5);
}

// Periodic text under a word of one letter and one of one letter but one:
// at most deltas both runs of the overlap stand on the same letters of
// both words, and a pair agrees only where the text repeats at both runs'
// shifts. Where the period divides the key length it does everywhere; with
// a pair planted (the text copied) at one delta it does there; otherwise
// nowhere, and the search may rule those deltas out from the text alone.
// Each way it must find the pairs the ordered scan finds.
TEST(PairSearchTest, TextRepeatShiftsAgreeWithOrderedScan) {
  std::mt19937 rng(37);
  int found = 0, reached = 0;
  for (int i = 0; i < 90; ++i) {
    const int n = 3000 + rng() % 1000, period = 5 + rng() % 60;
    const std::string unit = Text(rng, period, 26);
    std::string c(n, 'A');
    for (int x = 0; x < n; ++x) c[x] = unit[x % period];
    std::string w0(40 + rng() % 40, 'K'), w1(30 + rng() % 40, 'K');
    w0[rng() % w0.size()] = 'S';
    const int len0 = static_cast<int>(w0.size()), len1 = static_cast<int>(w1.size());
    int L = PairLength(rng, w0, w1);
    std::optional<PlacementPair> planted;
    if (i % 3 == 0) L = std::max(len0, len1) + 1 + period - (std::max(len0, len1) + 1) % period;
    // An even period and L an odd multiple of half of it: each gram stands
    // every other placement of a residue class, in chains long enough to
    // be summed by their steps, and a pair copied late in one must count.
    const bool halves = i % 4 == 3 && period % 2 == 0;
    if (halves) {
      const int half = period / 2, least = std::max(len0, len1) + 1;
      L = (least + half - 1) / half * half;
      if ((L / half) % 2 == 0) L += half;
    }
    if (i % 3 == 1 || halves) {
      // A pair copied at a delta whose two runs are on K alone, both long
      // or one of them short (the text then repeats the short one exactly
      // as far as it reaches, at the shift the pair puts it).
      const int least_run = i % 2 == 0 ? kLanes : 4;
      Overlap o;
      int delta = 0;
      for (int tries = 0; tries < 200; ++tries) {
        delta = rng() % L;
        o = OverlapAt(delta, len0, len1, L);
        bool plain = o.runs == 2 && std::min(o.run[0].n, o.run[1].n) >= least_run &&
                     (least_run == kLanes || std::min(o.run[0].n, o.run[1].n) < kLanes);
        for (int r = 0; plain && r < 2; ++r) {
          for (int t = 0; t < o.run[r].n; ++t) plain = plain && w0[o.run[r].j0 + t] == 'K';
        }
        if (plain) break;
        o.runs = 0;
      }
      if (o.runs == 2) {
        // Word 1's copy after word 0's placement or before it; or, with a
        // short run, on the same letters along that run (only the long one
        // is then copied).
        const bool later = rng() % 2 == 0;
        const int p0 = (later ? 0 : n / 2) + rng() % (n / 4);
        const int base = (later ? n / 2 : 0) + rng() % (n / 4);
        int p1 = base + (p0 + delta - base % L + L) % L;
        const int short_run = o.run[1].n < o.run[0].n ? 1 : 0;
        const int aligned = p0 + o.run[short_run].j0 - o.run[short_run].j1;
        if (least_run < kLanes && rng() % 2 == 0 && aligned >= 0 && aligned + len1 <= n) {
          p1 = aligned;
        }
        for (int r = 0; r < 2; ++r) {
          for (int t = 0; t < o.run[r].n; ++t) c[p1 + o.run[r].j1 + t] = c[p0 + o.run[r].j0 + t];
        }
        planted = PlacementPair{p0, p1};
      }
    }
    const PairSearch direct{c, {w0, w1}, L, 1L << 40};
    PairSearch joined = direct;
    joined.direct_budget = 0;
    // From just before the planted pair, where there is one, and from the
    // start.
    std::optional<PlacementPair> after = planted;
    if (after) --after->p1;
    for (int round = 0; round < 3; ++round) {
      const auto want = FirstNewPair(direct, after, nullptr);
      const auto got = FirstNewPair(joined, after, nullptr);
      ASSERT_EQ(want.has_value(), got.has_value()) << "case " << i << " L " << L;
      if (!want) break;
      ++found;
      ASSERT_EQ(want->p0, got->p0) << "case " << i << " L " << L;
      ASSERT_EQ(want->p1, got->p1) << "case " << i << " L " << L;
      if (planted && round == 0) {
        EXPECT_TRUE(want->p0 < planted->p0 || (want->p0 == planted->p0 && want->p1 <= planted->p1));
        reached += want->p0 == planted->p0 && want->p1 == planted->p1;
      }
      after = want;
    }
    if (planted) {
      // And from the start.
      const auto want = FirstNewPair(direct, std::nullopt, nullptr);
      const auto got = FirstNewPair(joined, std::nullopt, nullptr);
      ASSERT_EQ(want.has_value(), got.has_value()) << "case " << i << " L " << L;
      if (want) {
        EXPECT_EQ(want->p0, got->p0) << "case " << i << " L " << L;
        EXPECT_EQ(want->p1, got->p1) << "case " << i << " L " << L;
      }
    }
  }
  EXPECT_GT(found, 100);
  EXPECT_GT(reached, 3);  // the planted pair itself came next
}

// Words cut from one plaintext where they overlap in it, so that one run of
// their overlap stands on the same ciphertext letters (its windows meet at
// every placement) and the other, at least eight letters long, agrees
// through the key: found through the window meetings as by the ordered
// scan.
TEST(PairSearchTest, SameLetterPairsAreFound) {
  std::mt19937 rng(14);
  int found = 0;
  for (int i = 0; i < 300; ++i) {
    const int n = 200 + rng() % 200, L = 30 + rng() % 10;
    const std::string plain = Text(rng, n, 2 + rng() % 25), key = Text(rng, L, 26);
    std::string c = plain;
    for (int p = 0; p < n; ++p) {
      c[p] = static_cast<char>('A' + (plain[p] + key[p % L] - 2 * 'A') % 26);
    }
    // Word 1 starts delta letters into word 0, both L - 1 letters: the run
    // where they overlap in the text has L - 1 - delta letters, the wrapped
    // one delta - 1, at least eight.
    const int len0 = L - 1, len1 = L - 1, delta = 9 + rng() % 6;
    const int p0 = rng() % (n - delta - len1);
    const std::string w0 = plain.substr(p0, len0), w1 = plain.substr(p0 + delta, len1);
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    PairSearch windowed = direct;
    windowed.direct_budget = 0;
    CaseTables windows_only(c, w0, w1, nullptr, 0, 0);
    windowed.tables = &windows_only;
    const auto want = FirstNewPair(direct, std::nullopt, nullptr);
    const auto got = FirstNewPair(windowed, std::nullopt, nullptr);
    ASSERT_TRUE(want.has_value()) << Describe(direct);
    ASSERT_TRUE(got.has_value()) << Describe(direct);
    ASSERT_EQ(want->p0, got->p0) << Describe(direct);
    ASSERT_EQ(want->p1, got->p1) << Describe(direct);
    found += want->p1 - want->p0 == delta;
  }
  EXPECT_GT(found, 100);
}

// The first pairs of `direct` (the ordered scan), from the start and then
// from each pair found, three at most, against each of `searches` on the
// same text, words and length; counts the pairs found, and `none` where
// there is no first one.
void ExpectPairsAsOrderedScan(const PairSearch& direct,
                              std::initializer_list<const PairSearch*> searches,
                              const std::string& what, int* found, int* none) {
  std::optional<PlacementPair> after;
  for (int next = 0; next < 3; ++next) {
    const auto want = FirstNewPair(direct, after, nullptr);
    for (const PairSearch* s : searches) {
      const auto got = FirstNewPair(*s, after, nullptr);
      ASSERT_EQ(want.has_value(), got.has_value()) << what << " L " << direct.L;
      if (!want) continue;
      ASSERT_EQ(want->p0, got->p0) << what << " L " << direct.L;
      ASSERT_EQ(want->p1, got->p1) << what << " L " << direct.L;
    }
    if (!want) {
      *none += next == 0;
      return;
    }
    ++*found;
    after = want;
  }
}

// Word 0 two cuts of a short period joined out of phase, word 1 a cut of
// it, over that period with letters changed: at most deltas one run of the
// overlap repeats everywhere and the other, in another phase, refutes
// nearly every pair, as a few changed letters may not. Lengths from past
// the longer word to past both, with the case's tables, from the start
// and from each pair found, against the ordered scan.
TEST(PairSearchTest, JoinedCutsOverNoisyPeriodsAgreeWithOrderedScan) {
  std::mt19937 rng(41);
  int found = 0, none = 0;
  for (int i = 0; i < 30; ++i) {
    const int period = 2 + rng() % 3, n = 1500 + rng() % 1000;
    std::string unit;
    while (static_cast<int>(unit.size()) < period) {
      const char letter = static_cast<char>('A' + rng() % 26);
      if (unit.find(letter) == std::string::npos) unit += letter;
    }
    auto cut = [&](int from, int len) {
      std::string w;
      for (int t = 0; t < len; ++t) w += unit[(from + t) % period];
      return w;
    };
    std::string c = cut(0, n);
    for (int k = n / (30 + rng() % 50); k > 0; --k) {
      c[rng() % n] = static_cast<char>('A' + rng() % 26);
    }
    const int a = 12 + rng() % 30, b = 12 + rng() % 40;
    const std::string w0 = cut(0, a) + cut(a + 1 + rng() % (period - 1), b);
    const std::string w1 = cut(rng() % period, 40 + rng() % 70);
    const int len0 = static_cast<int>(w0.size()), len1 = static_cast<int>(w1.size());
    // Without placement classes, as on a long text of this kind; and with
    // the text's difference pairs taken first wherever a run is long enough.
    CaseTables tables(c, w0, w1, nullptr, 0, 0), differences(c, w0, w1, nullptr, 0, 0);
    for (int round = 0; round < 5; ++round) {
      const int least = std::max(len0, len1) + 1;
      const int L = least + static_cast<int>(rng() % (len0 + len1 + 4 - least));
      const PairSearch direct{c, {w0, w1}, L, 1L << 40};
      PairSearch cased = direct;
      cased.direct_budget = 0;
      cased.tables = &tables;
      PairSearch differenced = cased;
      differenced.tables = &differences;
      differenced.differences_first = true;
      ExpectPairsAsOrderedScan(direct, {&cased, &differenced}, "case " + std::to_string(i), &found,
                               &none);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(found, 20);
  EXPECT_GT(none, 20);
}

// The joined family with a fifth of the letters changed and runs long
// enough for the difference pairs, which are then taken first at every
// delta: the same pairs as the ordered scan, from the start and from each
// pair found, and from lists that each serve many lengths.
TEST(PairSearchTest, DifferencePairsAgreeWithOrderedScan) {
  std::mt19937 rng(43);
  int found = 0, none = 0, kept = 0;
  for (int i = 0; i < 40; ++i) {
    const int period = 2 + rng() % 2, n = 1000 + rng() % 2000;
    const std::string unit = period == 2 ? "AB" : "BAF";
    auto cut = [&](int from, int len) {
      std::string w;
      for (int t = 0; t < len; ++t) w += unit[(from + t) % period];
      return w;
    };
    std::string c = cut(0, n);
    for (int k = n / (4 + rng() % 6); k > 0; --k)
      c[rng() % n] = static_cast<char>('A' + rng() % 26);
    const int a = 24 + rng() % 40, b = 24 + rng() % 40;
    const std::string w0 = cut(0, 30 + rng() % 80);
    const std::string w1 = cut(0, a) + cut(a + 1 + rng() % (period - 1), b);
    const int len0 = static_cast<int>(w0.size()), len1 = static_cast<int>(w1.size());
    CaseTables tables(c, w0, w1, nullptr, 0, 0);
    for (int round = 0; round < 6; ++round) {
      const int least = std::max(len0, len1) + 1;
      const int L = least + static_cast<int>(rng() % (len0 + len1 + 4 - least));
      const PairSearch direct{c, {w0, w1}, L, 1L << 40};
      PairSearch differenced = direct;
      differenced.direct_budget = 0;
      differenced.tables = &tables;
      differenced.differences_first = true;
      ExpectPairsAsOrderedScan(direct, {&differenced}, "case " + std::to_string(i), &found, &none);
      if (HasFatalFailure()) return;
    }
    kept += tables.Differences().kept();
  }
  EXPECT_GT(found, 20);
  EXPECT_GT(none, 20);
  EXPECT_GT(kept, 40);
}

TEST(PairSearchTest, PairKeys) {
  // AB at 1 and CD at 3 in ABCD under L = 3: AB covers residues 1, 2 and CD
  // residue 0 (position 3); nothing is free.
  const PairSearch s{"ABCD", {"AB", "CD"}, 3};
  bool has_free = true;
  EXPECT_EQ(PairKey(s, {0, 2}, false, &has_free), Key({1, 1, 1}));
  EXPECT_FALSE(has_free);
  const PairSearch t{"ABCDE", {"A", "B"}, 4};
  EXPECT_EQ(PairKey(t, {0, 1}, false, &has_free), Key({1, 1, 0, 0}));
  EXPECT_TRUE(has_free);
  EXPECT_EQ(PairKey(t, {0, 1}, true, &has_free), Key({1, 1, 0, 1}));
}

}  // namespace
}  // namespace keysearch
