// The gram groups against the grams read off the text position by
// position, on text of few grams, of mostly distinct ones (most ids at one
// position, kept without entries of their own) and of both.
#include "keysearch/grams/gram_groups.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "keysearch/testing/search_cases.h"

namespace keysearch {
namespace {

Lanes GramOf(const std::string& c, int x, int letters) {
  Lanes gram{};
  for (int i = 0; i < letters; ++i) gram[i] = static_cast<char>(c[x + i] - 'A');
  return gram;
}

TEST(GramGroupsTest, GroupsEveryPositionUnderItsGram) {
  std::mt19937 rng(5);
  struct Row {
    const char* name;
    int alphabet;
    int stretch;  // letters of a period-3 stretch in the middle (0: none)
  };
  const Row rows[] = {{"random", 26, 0},
                      {"random with a stretch", 26, 700},
                      {"two letters", 2, 0},
                      {"one letter", 1, 0},
                      {"mostly a stretch", 26, 1500}};
  for (const Row& row : rows) {
    for (int letters : {1, 3, 6, 12, 16}) {
      std::string c = Text(rng, 1800 + static_cast<int>(rng() % 400), row.alphabet);
      for (int i = 0; i < row.stretch; ++i) c[100 + i] = "BGG"[i % 3];
      const std::string where = std::string(row.name) + ", " + std::to_string(letters) + " letters";
      const GramGroups g(c, letters, static_cast<int>(c.size()));
      ASSERT_TRUE(g.usable()) << where;
      const int n = static_cast<int>(c.size()) - letters + 1;
      // The model: each distinct gram with its positions, ascending.
      std::map<std::string, std::vector<int>> model;
      for (int x = 0; x < n; ++x) model[c.substr(x, letters)].push_back(x);
      ASSERT_EQ(g.distinct(), static_cast<int>(model.size())) << where;
      int repeated = 0;
      for (const auto& [gram, at] : model) repeated += at.size() > 1;
      ASSERT_EQ(g.repeated(), repeated) << where;
      for (int x = 0; x < n; ++x) {
        const int id = g.IdAt(x);
        const std::vector<int>& want = model[c.substr(x, letters)];
        ASSERT_EQ(std::vector<int>(g.begin(id), g.end(id)), want) << where << " x=" << x;
        const auto [span_begin, span_end] = g.Span(id);
        ASSERT_EQ(std::vector<int>(span_begin, span_end), want) << where << " x=" << x;
        ASSERT_EQ(g.count(id), static_cast<int>(want.size())) << where;
        ASSERT_EQ(id<g.repeated(), want.size()> 1) << where << " id=" << id;
        ASSERT_TRUE(SameLanes(g.Gram(id), GramOf(c, x, letters))) << where << " id=" << id;
        ASSERT_EQ(g.Find(GramOf(c, x, letters)), id) << where;
        if (id >= g.repeated()) {
          ASSERT_EQ(g.positions()[g.SingleSlot(id)], x) << where;
        }
      }
      // By count: every id once, counts not rising.
      std::vector<int> seen(g.distinct(), 0);
      for (int i = 0; i < g.distinct(); ++i) {
        const int id = g.ByCount(i);
        ASSERT_GE(id, 0) << where;
        ASSERT_LT(id, g.distinct()) << where;
        ASSERT_EQ(seen[id]++, 0) << where << " id=" << id;
        if (i > 0) {
          ASSERT_LE(g.count(id), g.count(g.ByCount(i - 1))) << where << " i=" << i;
        }
      }
      // A gram the text lacks is not found.
      if (row.alphabet < 26) {
        Lanes absent{};
        absent[0] = 25;
        ASSERT_EQ(g.Find(absent), -1) << where;
      }
    }
  }
}

}  // namespace
}  // namespace keysearch
