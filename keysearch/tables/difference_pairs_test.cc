#include "keysearch/tables/difference_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace keysearch {
namespace {

// A period of `period` letters over n letters with about one letter in
// `every` changed: its long grams repeat, though not everywhere.
std::string NoisyPeriod(std::mt19937& rng, int n, int period, int every) {
  std::string unit, c;
  for (int i = 0; i < period; ++i) unit += static_cast<char>('A' + rng() % 26);
  for (int i = 0; i < n; ++i) {
    c += rng() % every == 0 ? static_cast<char>('A' + rng() % 26) : unit[i % period];
  }
  return c;
}

// Every pair (x, y), x != y, whose grams differ by d, letter by letter.
std::set<std::pair<int, int>> PairsPlainly(const std::string& c, const std::string& d) {
  std::set<std::pair<int, int>> pairs;
  const int n = static_cast<int>(c.size()), g = static_cast<int>(d.size());
  for (int x = 0; x + g <= n; ++x) {
    for (int y = 0; y + g <= n; ++y) {
      bool same = x != y;
      for (int i = 0; same && i < g; ++i) same = (c[x + i] - c[y + i] + 26) % 26 == d[i];
      if (same) pairs.insert({x, y});
    }
  }
  return pairs;
}

std::string Padded(const std::string& c) { return c + std::string(kMostDifferenceLetters, 'A'); }

// Each list holds exactly the pairs that comparing every two positions
// finds, by multiples of every length, for zero differences (equal grams),
// those of two positions of the text (some pairs at least) and random
// ones (mostly none); and none past its room; with the plain digests made
// by the list or given.
TEST(DifferencePairsTest, ListsExactlyThePairsThatDifferSo) {
  std::mt19937 rng(7);
  int listed = 0, full = 0;
  for (int i = 0; i < 300; ++i) {
    const int n = 64 + rng() % 400;
    const std::string c = NoisyPeriod(rng, n, 1 + rng() % 3, 4 + rng() % 40);
    const int letters = std::min(n, DifferenceLetters(24 + rng() % 60));
    if (letters < kFewestDifferenceLetters) continue;
    std::string d(letters, '\0');
    const int kind = rng() % 3, x0 = rng() % (n - letters + 1), y0 = rng() % (n - letters + 1);
    for (int k = 0; k < letters; ++k) {
      if (kind == 1) d[k] = static_cast<char>((c[x0 + k] - c[y0 + k] + 26) % 26);
      if (kind == 2) d[k] = static_cast<char>(rng() % 26);
    }
    const std::set<std::pair<int, int>> want = PairsPlainly(c, d);
    const std::string padded = Padded(c);
    const size_t room = rng() % 2 ? want.size() : want.size() + rng() % 8;
    // Every other case from the text's plain digests made once, as a
    // table's lists share them.
    const std::vector<uint32_t> digests = DifferencePairs::PlainDigests(padded, n, letters);
    const std::vector<uint32_t>* plain = i % 2 ? &digests : nullptr;
    const auto pairs = DifferencePairs::Find(padded, n, d, room, 1 << 20, plain);
    ASSERT_TRUE(pairs) << "case " << i << " kind " << kind << " want " << want.size();
    ASSERT_EQ(pairs->pairs(), want.size()) << "case " << i;
    for (const int L : {1, 2, 3, 7, 24 + static_cast<int>(rng() % 100)}) {
      std::set<std::pair<int, int>> got, by_length;
      DifferencePairs::ResidueOrder order;
      pairs->OrderByResidue(L, &order);
      pairs->ForEachAtMultiples(order, [&](int x, int y) {
        EXPECT_TRUE(got.insert({x, y}).second) << "case " << i << " L " << L << " twice";
      });
      for (const auto& [x, y] : want) {
        if ((y - x) % L == 0) by_length.insert({x, y});
      }
      ASSERT_EQ(got, by_length) << "case " << i << " L " << L << " kind " << kind;
    }
    if (!want.empty()) {
      EXPECT_FALSE(DifferencePairs::Find(padded, n, d, want.size() - 1, 1 << 20, plain))
          << "case " << i;
      EXPECT_TRUE(DifferencePairs::Find(padded, n, d, room, pairs->positions(), plain))
          << "case " << i;
      EXPECT_FALSE(DifferencePairs::Find(padded, n, d, room, pairs->positions() - 1, plain))
          << "case " << i;
      ++full;
    }
    listed += !want.empty();
  }
  EXPECT_GT(listed, 100);
  EXPECT_GT(full, 100);
}

// A table builds a list on its second ask, once, hands out the same list
// for the same difference, and none once its room is spent.
TEST(DifferencePairsTest, TableKeepsListsWithinItsRoom) {
  static_assert(DifferenceTable::kAsksToBuild == 2, "the asks below");
  std::mt19937 rng(5);
  const std::string c = NoisyPeriod(rng, 400, 2, 12);
  const std::string zero(24, '\0');
  std::string one(24, '\0');  // as the grams at 0 and 1 differ: the other phase
  for (int i = 0; i < 24; ++i) one[i] = static_cast<char>((c[i] - c[i + 1] + 26) % 26);
  const std::string padded = Padded(c);
  const int n = static_cast<int>(c.size());
  const auto zero_list = DifferencePairs::Find(padded, n, zero, 1 << 20, 1 << 20);
  const auto one_list = DifferencePairs::Find(padded, n, one, 1 << 20, 1 << 20);
  ASSERT_TRUE(zero_list && one_list);
  ASSERT_EQ(zero_list->pairs(), PairsPlainly(c, zero).size());
  ASSERT_EQ(one_list->pairs(), PairsPlainly(c, one).size());
  ASSERT_GT(zero_list->pairs(), 0u);
  ASSERT_GT(one_list->pairs(), 0u);
  const size_t room = zero_list->positions() + one_list->positions();
  DifferenceTable roomy(c, room);
  EXPECT_EQ(roomy.For(zero), nullptr);
  EXPECT_EQ(roomy.kept(), 0);
  const DifferencePairs* first = roomy.For(zero);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->pairs(), zero_list->pairs());
  EXPECT_EQ(roomy.For(zero), first);
  EXPECT_EQ(roomy.For(one), nullptr);
  ASSERT_NE(roomy.For(one), nullptr);
  EXPECT_EQ(roomy.For(one)->pairs(), one_list->pairs());
  EXPECT_EQ(roomy.kept(), 2);
  DifferenceTable tight(c, room - 1);
  for (int ask = 0; ask < 3; ++ask) {
    EXPECT_EQ(tight.For(zero) != nullptr, ask > 0) << "ask " << ask;
    EXPECT_EQ(tight.For(one), nullptr) << "ask " << ask;
  }
  EXPECT_EQ(tight.kept(), 1);
}

// On a long text the sample judges a list's pairs first: a caller that
// would take fewer gets none, and the list stays for one that takes it.
TEST(DifferencePairsTest, TableLeavesAListTooLongForACallerToTheNext) {
  std::mt19937 rng(9);
  const std::string c = NoisyPeriod(rng, 5 * 4096, 2, 4);
  const std::string zero(16, '\0');
  const auto list =
      DifferencePairs::Find(Padded(c), static_cast<int>(c.size()), zero, 1 << 30, 1 << 20);
  ASSERT_TRUE(list);
  ASSERT_GT(list->pairs(), 1000u);
  DifferenceTable table(c, c.size());
  for (int ask = 0; ask < 3; ++ask) EXPECT_EQ(table.For(zero, 100), nullptr) << "ask " << ask;
  EXPECT_EQ(table.kept(), 0);
  const DifferencePairs* kept = table.For(zero);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->pairs(), list->pairs());
  EXPECT_EQ(table.For(zero, 100), kept);
}

// Threads asking one table for the same differences at once (key lengths
// searched side by side) each get the one list, as one thread alone does.
TEST(DifferencePairsTest, TableServesThreadsAtOnce) {
  std::mt19937 rng(11);
  const std::string c = NoisyPeriod(rng, 3000, 2, 5);
  std::vector<std::string> differences;
  for (int k = 0; k < 6; ++k) {
    std::string d(24 + 8 * (k % 2), '\0');
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<char>(k < 2 ? 0 : (i + k) % 2);
    differences.push_back(d);
  }
  DifferenceTable alone(c, 1 << 20), shared(c, 1 << 20);
  std::vector<const DifferencePairs*> want;
  for (const std::string& d : differences) {
    alone.For(d);
    want.push_back(alone.For(d));
  }
  std::vector<std::vector<const DifferencePairs*>> got(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (const std::string& d : differences) got[t].push_back(shared.For(d));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t k = 0; k < differences.size(); ++k) {
    const DifferencePairs* list = shared.For(differences[k]);
    ASSERT_EQ(list != nullptr, want[k] != nullptr) << "difference " << k;
    if (list != nullptr) {
      EXPECT_EQ(list->pairs(), want[k]->pairs()) << "difference " << k;
    }
    for (int t = 0; t < 4; ++t) {
      for (int round = 0; round < 3; ++round) {
        const DifferencePairs* seen = got[t][round * differences.size() + k];
        EXPECT_TRUE(seen == nullptr || seen == list) << "difference " << k << " thread " << t;
      }
    }
  }
  EXPECT_EQ(alone.kept(), 4);  // k = 2, 4 and k = 3, 5 differ alike
  EXPECT_GT(want[0]->pairs(), 0u);
  EXPECT_EQ(shared.kept(), alone.kept());
}

}  // namespace
}  // namespace keysearch
