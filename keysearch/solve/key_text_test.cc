#include "keysearch/solve/key_text.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "keysearch/cli/driver.h"

namespace keysearch {
namespace {

TEST(KeyTextTest, ShortestKeyTable) {
  const struct {
    const char *c, *plain, *key;
  } rows[] = {
      {"IFMMPXPSME", "HELLOWORLD", "B"},
      {"IGMNPYPTMF", "HELLOWORLD", "BC"},  // a length-4 key that repeats with period 2
      {"AB", "AB", "A"},
      {"AB", "ZA", "B"},
      {"ABCA", "AAAA", "ABC"},  // a period that does not divide the length
      {"Z", "A", "Z"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ShortestKey(row.c, row.plain), row.key) << row.c << " " << row.plain;
    EXPECT_EQ(DecryptWithLetters(row.c, row.key), row.plain) << row.c;
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether a shorter key than `key` decrypts c to the same plaintext.
bool ShorterKeyWorks(const std::string& c, const std::string& key) {
  const std::string plain = DecryptWithLetters(c, key);
  for (size_t p = 1; p < key.size(); ++p) {
    if (DecryptWithLetters(c, key.substr(0, p)) == plain) return true;
  }
  return false;
}

// Text encrypted under a random key with cribs cut from it, and random text:
// every KEY line decrypts the ciphertext to the plaintext it follows, no
// shorter key does, and it is no longer than K; without the KEY lines the output
// is the plain run's.
TEST(KeyTextTest, KeyLinesExplainTheirPlaintexts) {
  std::mt19937 rng(13);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int keys_seen = 0;
  for (int i = 0; i < 1500; ++i) {
    const int n = pick(1, 200), alphabet = pick(1, 26);
    std::string plain, shift, c(n, 'A');
    for (int q = 0; q < n; ++q) plain += static_cast<char>('A' + pick(0, alphabet - 1));
    const int key_len = pick(1, 10);
    for (int r = 0; r < key_len; ++r) shift += static_cast<char>(pick(0, 25));
    for (int q = 0; q < n; ++q)
      c[q] = static_cast<char>('A' + (plain[q] - 'A' + shift[q % key_len]) % 26);
    auto cut = [&] {
      const int len = pick(1, std::min(n, 15));
      return (pick(0, 4) == 0 ? c : plain).substr(pick(0, n - len), len);
    };
    CaseInput in;
    in.K = pick(1, 25);
    in.word[0] = cut();
    in.word[1] = cut();
    in.c = c;
    const Verdict v = Solve(in);
    const std::string plain_run = FormatCase(in, v, false);
    const std::vector<std::string> lines = Lines(FormatCase(in, v, true));
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> texts;  // the plaintexts in the order they stand
    size_t first_key = 1;
    if (lines[0].rfind("WYNIK ", 0) == 0) {
      texts.push_back(lines[0].substr(6));
    } else if (lines[0] == "ambiguous") {
      ASSERT_GE(lines.size(), 2u);
      const size_t space = lines[1].find(' ');
      texts.push_back(lines[1].substr(0, space));
      texts.push_back(lines[1].substr(space + 1));
      first_key = 2;
    } else {
      first_key = lines.size();
    }
    ASSERT_EQ(lines.size(), first_key + texts.size()) << plain_run;
    std::string without_keys;
    for (size_t l = 0; l < first_key; ++l) without_keys += lines[l] + "\n";
    for (size_t t = 0; t < texts.size(); ++t) {
      const std::string& line = lines[first_key + t];
      ASSERT_EQ(line.rfind("KEY ", 0), 0u) << line;
      const std::string key = line.substr(4);
      EXPECT_EQ(DecryptWithLetters(in.c, key), texts[t]) << line;
      EXPECT_FALSE(ShorterKeyWorks(in.c, key)) << key;
      EXPECT_LE(static_cast<long long>(key.size()), in.K) << key;
      ++keys_seen;
    }
    EXPECT_EQ(without_keys, plain_run);
  }
  EXPECT_GT(keys_seen, 1000);
}

}  // namespace
}  // namespace keysearch
