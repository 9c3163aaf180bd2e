#include "keysearch/long_word_search.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace keysearch {
namespace {

// Every trial key of every word at least L long, kept when both words occur
// under it: a direct transcription, slow but plain.
std::vector<Key> Direct(const std::string& c, const std::string& w0, const std::string& w1, int L,
                        int limit) {
  std::set<Key> keys;
  for (const std::string* w : {&w0, &w1}) {
    if (static_cast<int>(w->size()) < L) continue;
    for (int p : wynajdz(c, *w, L)) {
      const Key k = TrialKey(c, *w, p, L);
      const std::string text = generate(c, k);
      if (text.find(w0) != std::string::npos && text.find(w1) != std::string::npos) keys.insert(k);
    }
  }
  std::vector<Key> smallest(keys.begin(), keys.end());
  if (static_cast<int>(smallest.size()) > limit) smallest.resize(limit);
  return smallest;
}

TEST(LongWordSearchTest, AgreesWithDirectEnumeration) {
  std::mt19937 rng(8);
  auto text = [&rng](int len, int alphabet, int period) {
    // Periodic stretches make many placements fit and repeat their keys.
    std::string s;
    for (int i = 0; i < len; ++i) {
      s +=
          i >= period && rng() % 4 != 0 ? s[i - period] : static_cast<char>('A' + rng() % alphabet);
    }
    return s;
  };
  int nonempty = 0;
  for (int i = 0; i < 3000; ++i) {
    const int alphabet = 1 + rng() % 5;
    const int n = 1 + rng() % 200;
    const std::string c = text(n, alphabet, 1 + rng() % 6);
    const int L = 1 + rng() % std::min(n, 12);
    const std::string w0 = text(1 + rng() % 15, alphabet, 1 + rng() % 6);
    const std::string w1 = text(1 + rng() % 15, alphabet, 1 + rng() % 6);
    if (static_cast<int>(std::max(w0.size(), w1.size())) < L) continue;
    const std::vector<Key> want = Direct(c, w0, w1, L, 2);
    nonempty += !want.empty();
    ASSERT_EQ(SmallestConsistentKeys(c, w0, w1, L, 2), want)
        << c << " " << w0 << " " << w1 << " " << L;
  }
  EXPECT_GT(nonempty, 300);
}

}  // namespace
}  // namespace keysearch
