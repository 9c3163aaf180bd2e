#include "keysearch/solve/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "keysearch/cipher/placements.h"
#include "keysearch/solve/work_pool.h"
#include "keysearch/testing/brute_model.h"
#include "keysearch/testing/search_cases.h"

namespace keysearch {
namespace {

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

// The tool's verdicts against every key of the small lengths, tried
// outright: "impossible" only when no length up to K has a consistent key;
// a plaintext only when a consistent key gives it and every consistent key
// gives the same; and each plaintext of an ambiguity from a consistent key.
TEST(SolverTest, VerdictsAreExplainedByEveryKey) {
  std::mt19937 rng(7);
  int kinds[3] = {0, 0, 0};
  for (int i = 0; i < 300; ++i) {
    const CaseInput in = TinyCase(rng);
    for (int L = 1; L <= std::min<int>(3, in.c.size()); ++L) {
      CaseInput upto = in;
      upto.K = L;
      const Verdict v = Solve(upto);
      ++kinds[static_cast<int>(v.kind)];
      std::set<std::string> texts;  // every consistent key's plaintext, lengths 1..L
      for (int l = 1; l <= L; ++l) {
        for (const Key& k : AllConsistentKeys(in, l)) texts.insert(generate(in.c, k));
      }
      switch (v.kind) {
        case Verdict::Kind::kImpossible:
          EXPECT_TRUE(texts.empty()) << Describe(upto);
          break;
        case Verdict::Kind::kPlaintext:
          EXPECT_EQ(texts, std::set<std::string>{v.wynik}) << Describe(upto);
          break;
        case Verdict::Kind::kAmbiguous:
          EXPECT_EQ(texts.count(v.wynik), 1u) << Describe(upto);
          EXPECT_EQ(texts.count(v.rival), 1u) << Describe(upto);
          EXPECT_NE(v.wynik, v.rival) << Describe(upto);
          break;
      }
    }
  }
  for (int kind = 0; kind < 3; ++kind) EXPECT_GT(kinds[kind], 20) << "verdict kind " << kind;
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

namespace keysearch {
namespace {

// Cases with long words (12 letters and more) over structured texts, whose
// key lengths run past both words: the full search (placement classes,
// window meetings, gram windows, joins) against the plain ordered pair scan at every
// length, on one thread and on four.
TEST(SolverTest, FastSearchAgreesWithPlainScan) {
  std::mt19937 rng(41);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  WorkPool pool(4);
  int reached[3] = {0, 0, 0};
  for (int i = 0; i < 400; ++i) {
    const int n = pick(50, 200);
    std::string c;
    const int shape = pick(0, 3);
    if (shape == 0) {  // periodic, or periodic with a few changed letters
      std::string unit;
      for (int k = pick(1, 7); k > 0; --k) unit += static_cast<char>('A' + pick(0, 3));
      while (static_cast<int>(c.size()) < n) c += unit;
      c.resize(n);
      for (int k = pick(0, 3); k > 0; --k) c[pick(0, n - 1)] = static_cast<char>('A' + pick(0, 25));
    } else if (shape == 1) {  // a few blocks in random order
      std::string blocks[3];
      for (std::string& b : blocks) {
        for (int k = pick(2, 6); k > 0; --k) b += static_cast<char>('A' + pick(0, 2));
      }
      while (static_cast<int>(c.size()) < n) c += blocks[pick(0, 2)];
      c.resize(n);
    } else {
      for (int q = 0; q < n; ++q) c += static_cast<char>('A' + pick(0, shape == 2 ? 1 : 25));
    }
    auto word = [&] {
      const int len = pick(12, std::min(30, n));
      std::string w = c.substr(pick(0, n - len), len);
      // Decrypted under a small shift, or one letter from fitting.
      const int shift = pick(0, 2) == 0 ? pick(0, 25) : 0;
      for (char& ch : w) ch = static_cast<char>('A' + (ch - 'A' + shift) % 26);
      if (pick(0, 2) == 0) w[pick(0, len - 1)] = static_cast<char>('A' + pick(0, 25));
      return w;
    };
    CaseInput in;
    in.c = c;
    in.word[0] = word();
    in.word[1] = word();
    const long long sum = static_cast<long long>(in.word[0].size() + in.word[1].size());
    in.K = pick(0, 1) ? sum + pick(-3, 1) : pick(1, static_cast<int>(sum) + 1);
    SearchMode plain, classes_always, grams;
    plain.plain_scan = true;
    classes_always.min_class_text = 0;
    grams.min_class_text = 0;
    grams.window_meetings = false;
    const std::string want = FormatVerdict(Solve(in, nullptr, plain));
    ASSERT_EQ(FormatVerdict(Solve(in)), want) << Describe(in);
    ASSERT_EQ(FormatVerdict(Solve(in, nullptr, classes_always)), want) << Describe(in);
    ASSERT_EQ(FormatVerdict(Solve(in, &pool, classes_always)), want) << Describe(in);
    ASSERT_EQ(FormatVerdict(Solve(in, &pool, grams)), want) << Describe(in);
    ++reached[static_cast<int>(Solve(in).kind)];
  }
  for (int kind = 0; kind < 3; ++kind) EXPECT_GT(reached[kind], 30) << "verdict kind " << kind;
}

// The threads a case takes: every one for short texts, kCaseThreads for the
// longest, fewer as the text grows, and their scratch within the budget
// wherever the case takes more than kCaseThreads.
TEST(SolverTest, CaseThreadsKeepTheirScratchWithinTheBudget) {
  for (int threads : {1, 2, 3, 4, 8, 16, 64}) {
    int before = threads;
    for (long n = 1; n <= 100009; n += (n < 2000 ? 1 : 97)) {
      const int t = CaseThreads(n, threads);
      const std::string where = "n=" + std::to_string(n) + " threads=" + std::to_string(threads);
      ASSERT_GE(t, std::min(threads, kCaseThreads)) << where;
      ASSERT_LE(t, threads) << where;
      ASSERT_LE(t, before) << where;
      if (t > kCaseThreads) {
        ASSERT_LE((t - 1) * (kLaneBaseBytes + kLaneBytesPerLetter * n), kCaseThreadBytes) << where;
      }
      before = t;
    }
  }
  EXPECT_EQ(CaseThreads(2000, 16), 16);
  EXPECT_EQ(CaseThreads(100009, 16), kCaseThreads);
  EXPECT_EQ(CaseThreads(100009, 2), 2);
  EXPECT_EQ(CaseThreads(5, 0), 1);
}

// Cases of every size spread their lengths over the pool: each against the
// same case on one thread. The texts are random with a periodic stretch,
// a long period, or long runs of one letter, where the lengths cost the
// most and their scratch is the largest.
TEST(SolverTest, CasesSpreadOverThePoolAgreeWithOneThread) {
  std::mt19937 rng(43);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  WorkPool pool(15);
  int reached[3] = {0, 0, 0};
  for (const int n : {3000, 30000, 100009}) {
    for (int i = 0; i < 6; ++i) {
      // Words cut from the stretch with a letter changed: they fit nowhere,
      // but nearly fit everywhere, so that every length is searched; or cut
      // from the text under a random shift, which one key of some length
      // may explain.
      std::string c;
      for (int q = 0; q < n; ++q) c += static_cast<char>('A' + pick(0, 25));
      int stretch = n / 2, from = pick(0, n - stretch);
      if (i % 3 == 0) {
        std::string unit;
        for (int k = pick(1, 5); k > 0; --k) unit += static_cast<char>('A' + pick(0, 2));
        for (int q = 0; q < stretch; ++q) c[from + q] = unit[q % unit.size()];
      } else if (i % 3 == 1) {
        const int period = pick(500, 2500);
        for (int q = period; q < n; ++q) c[q] = c[q - period];
        stretch = n, from = 0;
      } else {
        for (int q = 0; q < n;) {
          const int run = pick(50, 400);
          const char letter = static_cast<char>('A' + pick(0, 11));
          for (int t = 0; t < run && q < n; ++t) c[q++] = letter;
        }
        stretch = n, from = 0;
      }
      auto word = [&] {
        const int len = pick(12, 40);
        if (i % 2 == 0) {
          std::string w = c.substr(from + pick(0, stretch - len), len);
          w[pick(0, len - 1)] = 'Z';
          return w;
        }
        std::string w = c.substr(pick(0, n - len), len);
        const int shift = pick(0, 25);
        for (char& ch : w) ch = static_cast<char>('A' + (ch - 'A' + shift) % 26);
        return w;
      };
      CaseInput in = Case(0, word(), word(), c);
      // Up to the longer word's length (the long-word search at every
      // length), or past both.
      const size_t longer = std::max(in.word[0].size(), in.word[1].size());
      in.K = i < 3 ? static_cast<long long>(longer)
                   : static_cast<long long>(longer + in.word[0].size()) + pick(-4, 1);
      const Verdict alone = Solve(in);
      ++reached[static_cast<int>(alone.kind)];
      ASSERT_EQ(FormatVerdict(Solve(in, &pool)), FormatVerdict(alone))
          << n << ": " << in.K << " " << in.word[0] << " " << in.word[1];
    }
  }
  EXPECT_GT(reached[0] + reached[1], 0) << "no case ran every length";
  EXPECT_GT(reached[2], 0) << "no case was ambiguous";
}

}  // namespace
}  // namespace keysearch
