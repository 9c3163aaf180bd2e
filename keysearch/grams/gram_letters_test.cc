// The majority letters' refinement of a gram window (gram_letters.h): the
// pairs it walks, whole or through their exceptions, name every placement
// pair that agrees, on near-periodic texts where it refutes most of them.
#include "keysearch/grams/gram_letters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "keysearch/cipher/overlap.h"
#include "keysearch/grams/gram_windows.h"
#include "keysearch/grams/residue_groups.h"
#include "keysearch/testing/search_cases.h"

namespace keysearch {
namespace {

// Text of a period of `period` letters, `changes` of them set at random.
std::string NoisyPeriod(std::mt19937& rng, int n, int period, int changes) {
  const std::string unit = Text(rng, period, 26);
  std::string c;
  while (static_cast<int>(c.size()) < n) c += unit;
  c.resize(n);
  for (int k = 0; k < changes; ++k) c[rng() % n] = static_cast<char>('A' + rng() % 26);
  return c;
}

struct Case {
  std::string c, w0, w1;
  int L, delta;
};

// Every pair (p0, p1) of the delta that agrees on the overlap and is not
// aligned on run `run` (p0 + j0 = p1 + j1 there: the aligned search's).
std::set<std::pair<int, int>> Agreeing(const Case& k, const Overlap& o, int run) {
  std::set<std::pair<int, int>> pairs;
  const int n = static_cast<int>(k.c.size());
  const int last0 = n - static_cast<int>(k.w0.size()), last1 = n - static_cast<int>(k.w1.size());
  for (int p0 = 0; p0 <= last0; ++p0) {
    for (int p1 = (p0 + k.delta) % k.L; p1 <= last1; p1 += k.L) {
      if (p0 + o.run[run].j0 == p1 + o.run[run].j1) continue;
      if (AgreePlain(k.c, k.w0, k.w1, o, p0, p1)) pairs.insert({p0, p1});
    }
  }
  return pairs;
}

// Periodic text and two words cut from it, one of them with a letter
// changed: its placements in phase fail only at that letter, except where
// the text is changed to match there too, as this plants at a few of them.
// Those agree only through the exceptions of the majority letters.
TEST(GramLettersTest, RefinedWalkNamesEveryAgreeingPair) {
  std::mt19937 rng(31);
  int refined = 0, agreeing = 0, left_out = 0, twice = 0, filtered = 0;
  for (int i = 0; i < 3000 && (refined < 80 || twice < 20 || filtered < 30); ++i) {
    const int n = 1500 + rng() % 1500, period = 2 + rng() % 11;
    Case k;
    k.c = NoisyPeriod(rng, n, period, n / (100 + rng() % 400));
    const int len[2] = {20 + static_cast<int>(rng() % 30), 20 + static_cast<int>(rng() % 30)};
    std::string w[2];
    int at[2];
    for (int a = 0; a < 2; ++a) {
      at[a] = rng() % (n - len[a]);
      w[a] = k.c.substr(at[a], len[a]);
    }
    const int broken = rng() % 2, j = rng() % len[broken];
    w[broken][j] = static_cast<char>('A' + (w[broken][j] - 'A' + 1 + rng() % 25) % 26);
    // Or the word's letters before j cut a letter later in the text, out
    // of phase with the rest: every letter of that part may refute.
    const bool shifted = i % 3 == 2 && at[broken] + j + 1 <= n;
    if (shifted) w[broken].replace(0, j, k.c, at[broken] + 1, j);
    for (int planted = 0; planted < 8 && !shifted; ++planted) {
      const int p =
          at[broken] % period + period * static_cast<int>(rng() % ((n - len[broken]) / period));
      // In phase with the cut where the word stands whole in the text.
      if (k.c.compare(p, len[broken], w[broken]) != 0) {
        std::string under = k.c.substr(p, len[broken]);
        under[j] = w[broken][j];
        if (under == w[broken]) k.c[p + j] = w[broken][j];
      }
    }
    k.w0 = w[0];
    k.w1 = w[1];
    k.L = PairLength(rng, k.w0, k.w1);
    k.delta = rng() % k.L;
    const int len0 = static_cast<int>(k.w0.size()), len1 = static_cast<int>(k.w1.size());
    const Overlap o = OverlapAt(k.delta, len0, len1, k.L);
    GramWindows grams(k.c, k.w0, k.w1);
    if (!grams.usable()) continue;
    // The run whose window stands for the most pairs: every agreeing pair
    // meets each window of its runs, and the one without the changed
    // letter is the one its majority letters refute.
    int run = 0;
    const GramWindow* window = nullptr;
    for (int r = 0; r < o.runs; ++r) {
      const GramWindow* on = grams.For(o.run[r]);
      if (on != nullptr && (window == nullptr || on->weight > window->weight)) window = on, run = r;
    }
    if (window == nullptr) continue;
    GramLetters letters(k.c);
    RefinedPairs pairs;
    // Three cases in four take filters wherever a third check refutes (these
    // texts are too short for many meetings a position).
    if (!RefineByLetters(letters, *window, window->pairs, LetterChecks(o, run, *window, k.w0, k.w1),
                         k.L, &pairs, i % 4 == 0 ? kFilteredMeetings : 0)) {
      continue;
    }
    ++refined;
    const std::set<std::pair<int, int>> want = Agreeing(k, o, run);
    agreeing += static_cast<int>(want.size());
    // Through the plain walk and through groups ordered by residue.
    for (bool plain : {true, false}) {
      ResidueTables tables(k.L);
      if (!plain) tables.Walked(*window->groups, 1L << 40);
      ResidueChains chains;
      std::set<std::pair<int, int>> named;
      long budget = 1L << 40;
      auto visit = [&](int p0, int p1) {
        named.insert({p0, p1});
        return Next::kPartner;
      };
      auto last0 = [&] { return n - len0; };
      const Overlap::Run& r = o.run[run];
      ASSERT_TRUE(WalkMeetings(tables, *window, r, k.L, 0, last0, n - len1, chains, &budget, visit,
                               &pairs.kept));
      for (const RefinedPairs::Refuted& pair : pairs.refuted) {
        ASSERT_TRUE(WalkExceptions(tables, pair, *window, r, k.L, 0, last0, n - len1, chains,
                                   &budget, visit));
        // Exactly the pair's meetings with x among a check's exceptions or
        // y among them, for each check: the first, the second where it is
        // refuted twice, and each filter.
        twice += pair.why.second0 != nullptr;
        filtered += pair.why.filters > 0;
        const int j0 = r.j0 + window->t, j1 = r.j1 + window->t;
        auto among = [](const std::vector<int>* e, int v) {
          return std::binary_search(e->begin(), e->end(), v);
        };
        std::set<std::pair<int, int>> want_pair, got_pair;
        const std::vector<std::pair<int, int>> one = {{pair.id0, pair.id1}};
        ASSERT_TRUE(WalkMeetings(
            tables, *window, r, k.L, 0, last0, n - len1, chains, &budget,
            [&](int p0, int p1) {
              const int x = p0 + j0, y = p1 + j1;
              bool passes = among(pair.why.exceptions0, x) || among(pair.why.exceptions1, y);
              if (pair.why.second0 != nullptr) {
                passes = passes && (among(pair.why.second0, x) || among(pair.why.second1, y));
              }
              for (int f = 0; f < pair.why.filters; ++f) {
                passes = passes && (among(pair.why.filter0[f], x) || among(pair.why.filter1[f], y));
              }
              if (passes) want_pair.insert({p0, p1});
              return Next::kPartner;
            },
            &one));
        ASSERT_TRUE(WalkExceptions(
            tables, pair, *window, r, k.L, 0, last0, n - len1, chains, &budget,
            [&](int p0, int p1) {
              EXPECT_TRUE(got_pair.insert({p0, p1}).second) << "named twice: " << p0 << "," << p1;
              return Next::kPartner;
            }));
        ASSERT_EQ(got_pair, want_pair)
            << k.c << " " << k.w0 << " " << k.w1 << " L=" << k.L << " delta=" << k.delta;
        // And the same walked with the words' roles swapped.
        RefinedPairs just_this;
        just_this.refuted = {pair};
        std::set<std::pair<int, int>> mirrored;
        ASSERT_TRUE(WalkRefined<true>(
            tables, *window, &just_this, nullptr, Overlap::Run{r.j1, r.j0, r.n}, k.L, 0,
            [&] { return n - len1; }, n - len0, chains, &budget,
            [&](int p1, int p0) {
              mirrored.insert({p0, p1});
              return Next::kPartner;
            }));
        ASSERT_EQ(mirrored, want_pair)
            << k.c << " " << k.w0 << " " << k.w1 << " L=" << k.L << " delta=" << k.delta;
      }
      for (const auto& [p0, p1] : want) {
        ASSERT_TRUE(named.count({p0, p1}))
            << k.c << " " << k.w0 << " " << k.w1 << " L=" << k.L << " delta=" << k.delta << " pair "
            << p0 << "," << p1 << (plain ? " plain" : " by residue");
      }
      // Against the window's every pair.
      std::set<std::pair<int, int>> all;
      ASSERT_TRUE(WalkMeetings(
          tables, *window, r, k.L, 0, last0, n - len1, chains, &budget,
          [&](int p0, int p1) {
            all.insert({p0, p1});
            return Next::kPartner;
          },
          nullptr));
      left_out += static_cast<int>(all.size() - named.size());
    }
  }
  EXPECT_GE(refined, 40);
  EXPECT_GE(twice, 20);     // refuted by two checks
  EXPECT_GE(filtered, 30);  // and by more
  EXPECT_GT(agreeing, 20);
  EXPECT_GT(left_out, 0);  // the refinement left candidates out
}

// Light grams' letters come from a cache that one entry may hold for
// several grams in turn: asked for far more grams and offsets than it
// holds, twice in another order, they are still exactly the letter every
// position reads (or none).
TEST(GramLettersTest, LightLettersAreEveryPositionsLetter) {
  std::mt19937 rng(7);
  const std::string c = NoisyPeriod(rng, 30000, 5, 3000);
  GramGroups g(c, 12, static_cast<int>(c.size()));
  ASSERT_TRUE(g.usable());
  GramLetters letters(c);
  struct Ask {
    int id, offset;
    char want;
  };
  std::vector<Ask> asks;
  for (int id = 0; id < g.distinct(); ++id) {
    if (g.count(id) >= GramLetters::kFewestPositions) continue;
    for (const int offset : {-40, -1, 12, 13, 30, 90}) {
      char want = 0;
      bool same = true;
      for (const int* x = g.begin(id); x != g.end(id); ++x) {
        const int at = *x + offset;
        const char got = at >= 0 && at < static_cast<int>(c.size()) ? c[at] : '?';
        if (got == '?' || (want != 0 && got != want)) same = false;
        want = got;
      }
      asks.push_back({id, offset, same ? want : '\0'});
    }
  }
  ASSERT_GT(asks.size(), 4 * size_t{8192});
  for (int round = 0; round < 2; ++round) {
    std::shuffle(asks.begin(), asks.end(), rng);
    for (const Ask& a : asks) {
      ASSERT_EQ(letters.Sampled(g, a.id, a.offset), a.want)
          << "gram " << a.id << " offset " << a.offset << " round " << round;
    }
  }
}

}  // namespace
}  // namespace keysearch
