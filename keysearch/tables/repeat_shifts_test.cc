// The repeat shifts (repeat_shifts.h) from grouped grams and from digests
// alike, and never missing a shift at which a gram repeats.
#include "keysearch/tables/repeat_shifts.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "keysearch/grams/gram_groups.h"
#include "keysearch/testing/search_cases.h"

namespace keysearch {
namespace {

// Must not exceed the gram length RepeatShiftsByDigest assumes: it reads a digest at every
// position where such a gram fits, and the array below ends at n - kGram.
constexpr int kGram = 16;

// Random, periodic with letters changed, or built of a few random blocks.
std::string DrawText(std::mt19937& rng, int kind, int n) {
  if (kind == 0) return Text(rng, n, 1 + rng() % 26);
  if (kind == 1) {
    const std::string unit = Text(rng, 1 + rng() % 8, 26);
    std::string c;
    while (static_cast<int>(c.size()) < n) c += unit;
    c.resize(n);
    // Between none and a tenth of the letters are redrawn, so some texts stay exactly periodic.
    for (int k = static_cast<int>(rng() % (n / 10 + 1)); k > 0; --k) {
      c[rng() % n] = static_cast<char>('A' + rng() % 26);
    }
    return c;
  }
  // Blocks of unequal lengths in random order make a gram repeat at uneven steps, so a chain's gcd
  // can be smaller than its steps.
  std::vector<std::string> blocks(1 + rng() % 6);
  for (std::string& b : blocks) b = Text(rng, 3 + rng() % 40, 1 + rng() % 26);
  std::string c;
  while (static_cast<int>(c.size()) < n) c += blocks[rng() % blocks.size()];
  c.resize(n);
  return c;
}

TEST(RepeatShiftsTest, GroupsAndDigestsMarkEveryRepeat) {
  std::mt19937 rng(23);
  int marked = 0, emptied = 0;
  for (int i = 0; i < 600; ++i) {
    const int kind = i % 3, n = kGram + static_cast<int>(rng() % (i % 10 == 0 ? 20000 : 2500));
    const std::string c = DrawText(rng, kind, n);
    // Exact digests: a number per distinct gram.
    std::map<std::string, uint64_t> number;
    std::vector<uint64_t> digest(n - kGram + 1);
    for (int x = 0; x + kGram <= n; ++x) {
      // A new gram gets the count of grams before it, a known one keeps its number. These numbers
      // stay below 2^20, so g >> 20 is 0 and every probe starts at slot 0, leaving collisions to
      // linear probing.
      digest[x] = number.emplace(c.substr(x, kGram), number.size()).first->second;
    }
    const GramGroups groups(c, kGram, n);
    ASSERT_TRUE(groups.usable());
    const int L = 1 + static_cast<int>(rng() % 219);
    const std::vector<char> by_groups = RepeatShiftsByGroups(groups, n, L);
    // Empty results must match too: both ways charge the budget for the same pairs, whatever the
    // order.
    ASSERT_EQ(by_groups, RepeatShiftsByDigest(digest.data(), n, L))
        << "case " << i << " kind " << kind << " n=" << n << " L=" << L;
    if (by_groups.empty()) {
      ++emptied;
      continue;
    }
    const int span = n / L + 1;
    ASSERT_EQ(by_groups.size(), static_cast<size_t>(2 * span + 1));
    ASSERT_EQ(by_groups[span], 1);
    if (n > 3000) continue;
    for (int x = 0; x + kGram <= n; ++x) {
      for (int y = x + L; y + kGram <= n; y += L) {
        if (digest[x] != digest[y]) continue;
        // With n = 100 and L = 7, span is 15; a gram at 3 and 24 gives m = 3, entries 18 and 12.
        const int m = (y - x) / L;
        ASSERT_TRUE(by_groups[span + m] && by_groups[span - m])
            << "case " << i << " L=" << L << ": the gram at " << x << " repeats at " << y;
        ++marked;
      }
    }
  }
  // Keeps the test from passing with hardly any repeats checked or with half the cases undecided.
  EXPECT_GT(marked, 10000);
  EXPECT_LT(emptied, 300);
}

}  // namespace
}  // namespace keysearch
