// The gram groups ordered by residue, and the gram walk through them
// against the plain walk that chains each pair's positions per delta.
#include "keysearch/grams/residue_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "keysearch/grams/gram_groups.h"
#include "keysearch/grams/gram_windows.h"
#include "keysearch/testing/search_cases.h"

namespace keysearch {
namespace {

struct Shape {
  const char* name;
  int alphabet;  // the text's letters, from A
  int letters;   // of a gram
  int block;     // repeat blocks of this many letters (0: random text)
};

const Shape kShapes[] = {
    {"two letters, 6-grams", 2, 6, 0},   {"two letters, 12-grams", 2, 12, 0},
    {"three letters, 8-grams", 3, 8, 0}, {"blocks of 5, 4-grams", 3, 4, 5},
    {"one letter, 6-grams", 1, 6, 0},    {"26 letters, 3-grams", 26, 3, 0},
};

std::string Draw(std::mt19937& rng, const Shape& shape, int n) {
  if (shape.block == 0) return Text(rng, n, shape.alphabet);
  const std::string blocks[2] = {Text(rng, shape.block, shape.alphabet),
                                 Text(rng, shape.block, shape.alphabet)};
  std::string c;
  while (static_cast<int>(c.size()) < n) c += blocks[rng() % 2];
  return c.substr(0, n);
}

// Residue and quotient by multiplication, against % and / for every
// length a case may try and positions up to the largest int.
TEST(ResidueGroupsTest, FastModMatchesDivision) {
  std::mt19937 rng(5);
  for (int L = 1; L <= ResidueGroups::kMaxLength; ++L) {
    const FastMod mod(L);
    for (int t = 0; t < 2000; ++t) {
      const int p = t < 4 ? std::vector<int>{0, 1, L, INT_MAX}[t]
                          : static_cast<int>(rng() % (t % 2 ? 200000u : 2147483648u));
      ASSERT_EQ(mod(p), p % L) << "L=" << L << " p=" << p;
      ASSERT_EQ(mod.Quotient(p), p / L) << "L=" << L << " p=" << p;
    }
  }
}

TEST(ResidueGroupsTest, PositionsAreEachGroupsOnOneResidue) {
  std::mt19937 rng(3);
  for (const Shape& shape : kShapes) {
    for (int L : {1, 2, 63, 64, 65, 130, 219, ResidueGroups::kMaxLength}) {
      const std::string c = Draw(rng, shape, 300 + static_cast<int>(rng() % 700));
      const GramGroups g(c, shape.letters, static_cast<int>(c.size()));
      ASSERT_TRUE(g.usable()) << shape.name;
      const ResidueGroups by_residue(g, L);
      for (int id = 0; id < g.distinct(); ++id) {
        for (int r = 0; r < L; ++r) {
          std::vector<int> want;
          for (const int* p = g.begin(id); p != g.end(id); ++p) {
            if (*p % L == r) want.push_back(*p);
          }
          const bool in_set = (by_residue.Residues(id)[r / 64] >> (r % 64)) & 1;
          ASSERT_EQ(in_set, !want.empty()) << shape.name << " L=" << L << " id=" << id;
          if (want.empty()) continue;
          int scratch[ResidueGroups::kSmallGroup];
          const auto [begin, end] = by_residue.Positions(id, r, scratch);
          ASSERT_EQ(std::vector<int>(begin, end), want) << shape.name << " L=" << L;
        }
      }
    }
  }
}

// Both walks over one window with random ranges, in either role of the
// words: the same pairs, each once (the order differs across residues, as
// ForEachMeetingByResidue says).
TEST(ResidueGroupsTest, WalksMeetWhatThePlainWalkMeets) {
  std::mt19937 rng(5);
  for (const Shape& shape : kShapes) {
    for (int trial = 0; trial < 30; ++trial) {
      const int n = 200 + static_cast<int>(rng() % 1500);
      const std::string c = Draw(rng, shape, n);
      const GramGroups g(c, shape.letters, n);
      ASSERT_TRUE(g.usable()) << shape.name;
      GramWindow window;
      window.groups = &g;
      window.t = static_cast<int>(rng() % 4);
      // Pairs as a window's would be: each gram with some gram, a few
      // with themselves; or, where the words are equal on the window,
      // every gram with itself.
      window.identity = trial % 3 == 0;
      for (int id0 = 0; id0 < g.distinct(); ++id0) {
        if (window.identity) {
          window.pairs.emplace_back(id0, id0);
          continue;
        }
        if (rng() % 3 == 0) continue;
        const int id1 = rng() % 4 == 0 ? id0 : static_cast<int>(rng() % g.distinct());
        window.pairs.emplace_back(id0, id1);
      }
      const Overlap::Run run{static_cast<int>(rng() % 5), static_cast<int>(rng() % 5), 30};
      const int L = 1 + static_cast<int>(rng() % 219);
      const int p0_begin = static_cast<int>(rng() % (n / 4));
      const int p0_last = n / 2 + static_cast<int>(rng() % (n / 2));
      const int p1_last = n / 2 + static_cast<int>(rng() % (n / 2));
      std::vector<std::pair<int, int>> plain, by_groups;
      ResidueChains chains;
      long budget = 1L << 40;
      ASSERT_TRUE(ForEachMeeting(
          window, run, L, p0_begin, [&] { return p0_last; }, p1_last, chains, &budget,
          [&](int p0, int p1) {
            plain.emplace_back(p0, p1);
            return Next::kPartner;
          }));
      const ResidueGroups by_residue(g, L);
      budget = 1L << 40;
      ASSERT_TRUE(ForEachMeetingByResidue(
          window, run, by_residue, p0_begin, [&] { return p0_last; }, p1_last, &budget,
          [&](int p0, int p1) {
            by_groups.emplace_back(p0, p1);
            return Next::kPartner;
          }));
      std::sort(plain.begin(), plain.end());
      std::sort(by_groups.begin(), by_groups.end());
      ASSERT_EQ(plain, by_groups) << shape.name << " trial " << trial << " L=" << L;
      // With the words' roles exchanged, both walks meet the same pairs
      // the other way round (word 1's placements have no lower bound, so
      // those below p0_begin are left out here).
      const Overlap::Run mirrored{run.j1, run.j0, run.n};
      std::vector<std::pair<int, int>> plain_mirrored, by_groups_mirrored;
      auto collect = [&](std::vector<std::pair<int, int>>* pairs) {
        return [pairs, p0_begin](int p1, int p0) {
          if (p0 >= p0_begin) pairs->emplace_back(p0, p1);
          return Next::kPartner;
        };
      };
      budget = 1L << 40;
      ASSERT_TRUE(ForEachMeeting<true>(
          window, mirrored, L, 0, [&] { return p1_last; }, p0_last, chains, &budget,
          collect(&plain_mirrored)));
      budget = 1L << 40;
      ASSERT_TRUE(ForEachMeetingByResidue<true>(
          window, mirrored, by_residue, 0, [&] { return p1_last; }, p0_last, &budget,
          collect(&by_groups_mirrored)));
      std::sort(plain_mirrored.begin(), plain_mirrored.end());
      std::sort(by_groups_mirrored.begin(), by_groups_mirrored.end());
      EXPECT_EQ(plain_mirrored, plain) << shape.name << " trial " << trial << " L=" << L;
      EXPECT_EQ(by_groups_mirrored, plain) << shape.name << " trial " << trial << " L=" << L;
    }
  }
}

// Light grams walked against heavy ones, one ResidueChains for every walk
// (so whole heavy chains are kept from one walk to the next, and replaced
// as the lengths and grams change): the plain walk's pairs in its order,
// against every pair of positions, whether the visitor takes every partner
// or only the first of each placement.
TEST(ResidueGroupsTest, KeptChainsWalkAsEveryPositionPairSays) {
  std::mt19937 rng(11);
  // Five one-letter stretches, the first at the text's start, so that its
  // heavy gram has positions before a run's j1.
  std::string c = Text(rng, 8000, 26);
  const int stretch[5][2] = {{0, 1500}, {2000, 3300}, {3500, 4700}, {5000, 6200}, {6500, 7700}};
  for (int s = 0; s < 5; ++s) {
    for (int i = stretch[s][0]; i < stretch[s][1]; ++i) c[i] = static_cast<char>('V' + s);
  }
  const int n = static_cast<int>(c.size());
  const GramGroups g(c, 4, n);
  ASSERT_TRUE(g.usable());
  std::vector<int> heavy, light;
  for (int id = 0; id < g.distinct(); ++id) {
    if (g.count(id) >= ResidueChains::kKeptPositions) heavy.push_back(id);
    if (g.count(id) <= 4) light.push_back(id);
  }
  ASSERT_EQ(heavy.size(), 5u);
  ResidueChains chains;
  for (int trial = 0; trial < 300; ++trial) {
    GramWindow window;
    window.groups = &g;
    window.t = static_cast<int>(rng() % 4);
    for (int k = 0; k < 40; ++k) {
      const int id0 = light[rng() % light.size()];
      const int id1 = k % 8 == 7 ? light[rng() % light.size()] : heavy[rng() % heavy.size()];
      window.pairs.emplace_back(id0, id1);
    }
    const Overlap::Run run{static_cast<int>(rng() % 6), static_cast<int>(rng() % 6), 30};
    const int L = 100 + static_cast<int>(rng() % 3);  // repeats, so kept chains serve
    const int p0_begin = static_cast<int>(rng() % (n / 4));
    const int p0_last = n / 2 + static_cast<int>(rng() % (n / 2));
    const int p1_last = n / 2 + static_cast<int>(rng() % (n / 2));
    const bool first_only = trial % 2 == 1;
    const int j0 = run.j0 + window.t, j1 = run.j1 + window.t;
    std::vector<std::pair<int, int>> want, got;
    for (const auto& [id0, id1] : window.pairs) {
      for (const int* x = g.begin(id0); x != g.end(id0); ++x) {
        if (*x - j0 < p0_begin || *x - j0 > p0_last) continue;
        for (const int* y = g.begin(id1); y != g.end(id1); ++y) {
          if (*y == *x || *y < j1 || *y - j1 > p1_last || *x % L != *y % L) continue;
          want.emplace_back(*x - j0, *y - j1);
          if (first_only) break;
        }
      }
    }
    long budget = 1L << 40;
    ASSERT_TRUE(ForEachMeeting(
        window, run, L, p0_begin, [&] { return p0_last; }, p1_last, chains, &budget,
        [&](int p0, int p1) {
          got.emplace_back(p0, p1);
          return first_only ? Next::kPlacement : Next::kPartner;
        }));
    ASSERT_EQ(got, want) << "trial " << trial << " L=" << L << " j1=" << j1;
  }
}

}  // namespace
}  // namespace keysearch
