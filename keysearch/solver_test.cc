#include "keysearch/solver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "keysearch/brute_model.h"
#include "keysearch/placements.h"

namespace keysearch {
namespace {

CaseInput Case(long long K, std::string w0, std::string w1, std::string c) {
  CaseInput in;
  in.K = K;
  in.word[0] = std::move(w0);
  in.word[1] = std::move(w1);
  in.c = std::move(c);
  return in;
}

std::string Describe(const CaseInput& in) {
  return std::to_string(in.K) + " " + in.word[0] + " " + in.word[1] + " " + in.c;
}

TEST(SolverTest, DocumentedCases) {
  struct Row {
    long long K;
    const char *w0, *w1, *c;
    const char* want;
  };
  const Row rows[] = {
      {1, "HELLO", "WORLD", "IFMMPXPSME", "WYNIK HELLOWORLD\n"},
      // The key of length 2 and its doubling agree, so one verdict.
      {4, "HELLO", "WORLD", "IGMNPYPTMF", "WYNIK HELLOWORLD\n"},
      {1, "A", "A", "AB", "ambiguous\nZA AB\n"},
      {-3, "A", "A", "AB", "impossible\n"},
      {5, "HELLOWORLD", "A", "HELLO", "impossible\n"},
      {5, "HELLO", "LOW", "IFMMPXPSME", "ambiguous\nPBFOHELLOW HELLOWORLD\n"},
      {2, "A", "B", "AB", "ambiguous\nBA AB\n"},
      {3, "AB", "CD", "ABCD", "WYNIK ABCD\n"},
      {3, "AB", "B", "ABAB", "ambiguous\nBABA ABAB\n"},
      {3, "ABC", "B", "BCDB", "ambiguous\nCABC ABCA\n"},
      // Length 4 adds the pair (2, 0); lengths above the ciphertext add nothing.
      {2147483647, "AB", "CD", "ABCD", "ambiguous\nCDAB ABCD\n"},
      {1000, "A", "B", "AB", "ambiguous\nBA AB\n"},
      {1, "Q", "Z", "Q", "impossible\n"},
  };
  for (const Row& row : rows) {
    const CaseInput in = Case(row.K, row.w0, row.w1, row.c);
    EXPECT_EQ(FormatVerdict(Solve(in)), row.want) << Describe(in);
  }
}

// Random tiny cases over small alphabets, where the model enumerates keys.
CaseInput TinyCase(std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int alphabet = pick(1, 3);
  auto text = [&](int len) {
    std::string s;
    for (int i = 0; i < len; ++i) s += static_cast<char>('A' + pick(0, alphabet - 1));
    return s;
  };
  const int n = pick(1, 7);
  // Words mostly short enough to fit, now and then longer than the ciphertext.
  return Case(pick(-1, 4), text(pick(1, pick(0, 9) == 0 ? 8 : 4)), text(pick(1, 4)), text(n));
}

TEST(SolverTest, AgreesWithModelOnTinyCases) {
  std::mt19937 rng(20261221);
  int reached[3] = {0, 0, 0};  // verdict kinds seen
  for (int i = 0; i < 4000; ++i) {
    const CaseInput in = TinyCase(rng);
    const Verdict want = ModelSolve(in);
    const Verdict got = Solve(in);
    ++reached[static_cast<int>(want.kind)];
    ASSERT_EQ(FormatVerdict(got), FormatVerdict(want)) << Describe(in);
  }
  for (int kind = 0; kind < 3; ++kind) EXPECT_GT(reached[kind], 100) << "verdict kind " << kind;
}

TEST(SolverTest, ModelEnumerationMatchesEveryKey) {
  // The model lists keys through placements; on the smallest lengths compare
  // that with trying all 26^L keys outright.
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    const CaseInput in = TinyCase(rng);
    for (int L = 1; L <= std::min<int>(3, in.c.size()); ++L) {
      const std::set<Key> all = AllConsistentKeys(in, L);
      // The model's verdict at K = L must be explained by that set.
      CaseInput upto = in;
      upto.K = L;
      const Verdict v = ModelSolve(upto);
      if (v.kind == Verdict::Kind::kImpossible) {
        for (int l = 1; l <= L; ++l) EXPECT_TRUE(AllConsistentKeys(in, l).empty()) << Describe(in);
      }
      for (const Key& k : all) {
        const std::string text = generate(in.c, k);
        EXPECT_NE(text.find(in.word[0]), std::string::npos);
        EXPECT_NE(text.find(in.word[1]), std::string::npos);
      }
      if (v.kind == Verdict::Kind::kPlaintext) {
        for (int l = 1; l <= L; ++l) {
          for (const Key& k : AllConsistentKeys(in, l)) {
            EXPECT_EQ(generate(in.c, k), v.wynik) << Describe(in) << " L=" << l;
          }
        }
      }
    }
  }
}

// Larger cases built from a known encryption: both words are cut from the
// plaintext, so the true key is always consistent.
TEST(SolverTest, EncryptedPlaintextProperty) {
  std::mt19937 rng(99);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 1500; ++i) {
    const int n = pick(1, 400);
    const int alphabet = pick(1, 26);
    std::string plain;
    for (int q = 0; q < n; ++q) plain += static_cast<char>('A' + pick(0, alphabet - 1));
    const int key_len = pick(1, 12);
    Key key;
    for (int r = 0; r < key_len; ++r) key += static_cast<char>(pick(0, 25));
    std::string c(n, 'A');
    for (int q = 0; q < n; ++q) {
      c[q] = static_cast<char>('A' + (plain[q] - 'A' + key[q % key_len] + 25) % 26);
    }
    ASSERT_EQ(generate(c, key), plain);
    auto cut = [&] {
      const int len = pick(1, std::min(n, 20));
      return plain.substr(pick(0, n - len), len);
    };
    const CaseInput in = Case(pick(key_len, 30), cut(), cut(), c);
    const Verdict v = Solve(in);
    ASSERT_NE(v.kind, Verdict::Kind::kImpossible) << Describe(in);
    if (v.kind == Verdict::Kind::kPlaintext) {
      ASSERT_EQ(v.wynik, plain) << Describe(in);
      continue;
    }
    // Both reported plaintexts must be genuine decryptions at a tried length
    // and contain both words.
    for (const std::string* text : {&v.wynik, &v.rival}) {
      ASSERT_NE(text->find(in.word[0]), std::string::npos) << Describe(in);
      ASSERT_NE(text->find(in.word[1]), std::string::npos) << Describe(in);
      bool explained = false;
      for (int L = 1; L <= std::min<long long>(in.K, n) && !explained; ++L) {
        Key k(L, '\0');
        explained = true;
        for (int q = 0; q < n && explained; ++q) {
          const char e = static_cast<char>(ForcedEntry(c[q], (*text)[q]));
          if (q < L) k[q] = e;
          explained = k[q % L] == e;
        }
      }
      ASSERT_TRUE(explained) << Describe(in);
    }
    ASSERT_NE(v.wynik, v.rival);
  }
}

}  // namespace
}  // namespace keysearch
