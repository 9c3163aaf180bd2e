#include "keysearch/tables/placement_classes.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>

#include "keysearch/cipher/placements.h"

namespace keysearch {
namespace {

// The fits that are the first of their class (equal text letters under the
// word) in their residue, by the definition: every placement tried.
std::vector<int> FirstFitsByDefinition(const std::string& c, const std::string& w, int L) {
  std::map<std::pair<std::string, int>, int> first;
  for (int p : wynajdz(c, w, L, StepDifferences(c, L))) {
    first.try_emplace({c.substr(p, w.size()), p % L}, p);
  }
  std::vector<int> kept;
  for (const auto& [key, p] : first) kept.push_back(p);
  std::sort(kept.begin(), kept.end());
  return kept;
}

// Periodic texts of short and long periods, some letters changed, words cut
// from them or not: few placements kept (sorted) and nearly all (ordered by
// a bit a position) alike, and the bound on their number holds.
TEST(PlacementClassesTest, FirstFitsPerResidueMatchTheirDefinition) {
  std::mt19937 rng(31);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 120; ++round) {
    const int period = pick(0, 1) ? pick(1, 8) : pick(200, 1200);
    std::string unit(period, 'A');
    for (char& ch : unit) ch = static_cast<char>('A' + pick(0, 25));
    const int n = pick(500, 6000);
    std::string c(n, 'A');
    for (int x = 0; x < n; ++x) c[x] = unit[x % period];
    for (int i = pick(0, 5); i > 0; --i) c[pick(0, n - 1)] = static_cast<char>('A' + pick(0, 25));
    std::string w[2];
    for (std::string& word : w) {
      const int m = pick(1, 109);
      word = c.substr(pick(0, n - m), m);
      if (pick(0, 2) == 0) word[pick(0, m - 1)] = static_cast<char>('A' + pick(0, 25));
    }
    const PlacementClasses classes(c, w[0], w[1], kMaxClasses);
    if (!classes.usable()) continue;
    for (int a = 0; a < 2; ++a) {
      for (int L : {1, pick(2, 40), pick(41, 219)}) {
        if (L > n) continue;
        const std::vector<int> got = classes.FirstFitsPerResidue(a, L);
        ASSERT_EQ(got, FirstFitsByDefinition(c, w[a], L))
            << "round " << round << " word " << a << " L " << L;
        ASSERT_LE(static_cast<long>(got.size()), classes.KeptBound(a, L)) << "round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace keysearch
