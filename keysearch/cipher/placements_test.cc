#include "keysearch/cipher/placements.h"

#include <gtest/gtest.h>

#include <random>

namespace keysearch {
namespace {

Key Shifts(std::initializer_list<int> shifts) {
  Key k;
  for (int s : shifts) k += static_cast<char>((s + 1) % 26);
  return k;
}

TEST(PlacementsTest, Fits) {
  struct Row {
    const char *c, *w;
    int L;
    std::vector<int> want;
  };
  const Row rows[] = {
      {"IFMMPXPSME", "HELLO", 1, {0}},
      {"IFMMPXPSME", "WORLD", 1, {5}},
      {"QAB", "AB", 2, {0, 1}},
      {"IGMNPYPTMF", "HELLO", 4, {0, 5}},
      {"ABC", "XYZ", 3, {0}},  // exactly as long as the ciphertext
      {"AB", "ABC", 1, {}},    // longer than the ciphertext
      {"AAAAAA", "AA", 1, {0, 1, 2, 3, 4}},
      {"ABABAB", "AAAA", 2, {0, 1, 2}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(wynajdz(row.c, row.w, row.L), row.want) << row.c << " " << row.w << " " << row.L;
  }
}

// Low-entropy and random texts, words cut from them (often with a letter
// changed) and random ones, at lengths below and above the word's: the
// fits are exactly the placements where no two letters of the word one key
// length apart force different entries.
TEST(PlacementsTest, FitsMatchTheirDefinition) {
  std::mt19937 rng(17);
  int fits = 0;
  for (int i = 0; i < 600; ++i) {
    const int alphabet = 1 + rng() % (rng() % 2 ? 3 : 26), period = 1 + rng() % 8;
    std::string c(1000 + rng() % 3000, 'A');
    for (size_t x = 0; x < c.size(); ++x) {
      c[x] = x >= static_cast<size_t>(period) && rng() % 8 != 0
                 ? c[x - period]
                 : static_cast<char>('A' + rng() % alphabet);
    }
    const int len = 2 + rng() % 100;
    std::string w = c.substr(rng() % (c.size() - len), len);
    if (rng() % 2) w[rng() % len] = static_cast<char>('A' + rng() % 26);
    if (rng() % 4 == 0) {
      for (char& ch : w) ch = static_cast<char>('A' + rng() % alphabet);
    }
    // One case in five a length far below the word's: its differences
    // pattern is then longer than 64 letters.
    const int L = i % 5 == 0 && len > 66 ? 1 + rng() % (len - 65) : 1 + rng() % (len + 10);
    std::vector<int> want;
    for (int p = 0; p + len <= static_cast<int>(c.size()); ++p) {
      bool fit = true;
      for (int j = 0; j + L < len && fit; ++j) {
        fit = ForcedEntry(c[p + j], w[j]) == ForcedEntry(c[p + j + L], w[j + L]);
      }
      if (fit) want.push_back(p);
    }
    ASSERT_EQ(wynajdz(c, w, L), want) << i << " L=" << L << " " << w;
    fits += static_cast<int>(want.size());
  }
  EXPECT_GT(fits, 10000);
}

TEST(PlacementsTest, TrialKeysFollowAbsolutePositions) {
  EXPECT_EQ(TrialKey("IFMMPXPSME", "HELLO", 0, 1), Shifts({1}));
  EXPECT_EQ(TrialKey("IFMMPXPSME", "WORLD", 5, 1), Shifts({1}));
  // At position 1 the first letter of AB sets entry 1 and the second entry 0.
  EXPECT_EQ(TrialKey("QAB", "AB", 1, 2), Shifts({0, 0}));
  EXPECT_EQ(TrialKey("IGMNPYPTMF", "HELLO", 0, 4), Shifts({1, 2, 1, 2}));
  // At 5 only the first and last letters share an entry (both shift 17).
  EXPECT_EQ(TrialKey("IGMNPYPTMF", "HELLO", 5, 4), Shifts({1, 17, 11, 8}));
}

// Every key length, start residue and letter pair: entry (pos + j) mod L
// is the one letter j forces.
TEST(PlacementsTest, TrialKeysMatchTheirLetters) {
  std::mt19937 rng(17);
  for (int i = 0; i < 3000; ++i) {
    const int L = 1 + rng() % 110, pos = rng() % 300;
    std::string c(pos + L, 'A'), w(L, 'A');
    for (char& ch : c) ch = static_cast<char>('A' + rng() % 26);
    for (char& ch : w) ch = static_cast<char>('A' + rng() % 26);
    Key want(L, '\0');
    for (int j = 0; j < L; ++j)
      want[(pos + j) % L] = static_cast<char>(ForcedEntry(c[pos + j], w[j]));
    ASSERT_EQ(TrialKey(c, w, pos, L), want) << i << " L=" << L << " pos=" << pos;
  }
}

TEST(PlacementsTest, DecryptionInvertsTheKey) {
  EXPECT_EQ(generate("AB", Shifts({0})), "AB");
  EXPECT_EQ(generate("AB", Shifts({1})), "ZA");
  EXPECT_EQ(generate("IFMMPXPSME", Shifts({1})), "HELLOWORLD");
  EXPECT_EQ(generate("IGMNPYPTMF", Shifts({1, 2})), generate("IGMNPYPTMF", Shifts({1, 2, 1, 2})));
  for (int c = 'A'; c <= 'Z'; ++c) {
    for (int w = 'A'; w <= 'Z'; ++w) {
      const Key k(1, static_cast<char>(ForcedEntry(c, w)));
      EXPECT_EQ(generate(std::string(1, c), k), std::string(1, w));
    }
  }
}

// Random texts and keys of every length up to past the point where short
// keys are repeated, against the letter-by-letter form.
TEST(PlacementsTest, DecryptionMatchesPlainForm) {
  std::mt19937 rng(11);
  for (int i = 0; i < 2000; ++i) {
    std::string c(rng() % 2 ? rng() % 700 : 256 + rng() % 700, 'A');
    for (char& ch : c) ch = static_cast<char>('A' + rng() % 26);
    Key key(1 + rng() % 150, '\0');
    for (char& e : key) e = static_cast<char>(ForcedEntry('A' + rng() % 26, 'A' + rng() % 26));
    ASSERT_EQ(generate(c, key), GeneratePlain(c, key)) << i << " " << c << " L=" << key.size();
  }
}

TEST(PlacementsTest, Mod26) {
  EXPECT_EQ(mod26(2), 2);
  EXPECT_EQ(mod26(25), 25);
  EXPECT_EQ(mod26(26), 0);
  EXPECT_EQ(mod26(52), 0);
  EXPECT_EQ(mod26(99), 21);
}

TEST(PlacementsTest, Occurrences) {
  EXPECT_EQ(Occurrences("AAAA", "AA"), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Occurrences("ABCABD", "ABD"), (std::vector<int>{3}));
  EXPECT_EQ(Occurrences("AB", "ABC"), (std::vector<int>{}));
}

}  // namespace
}  // namespace keysearch
