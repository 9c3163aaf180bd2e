#include "keysearch/pair_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "keysearch/overlap.h"
#include "keysearch/testing/random_text.h"
#include "keysearch/work_pool.h"

namespace keysearch {
namespace {

std::string Describe(const PairSearch& s) {
  return std::string(s.c) + " " + std::string(s.word[0]) + " " + std::string(s.word[1]) +
         " L=" + std::to_string(s.L);
}

// The fingerprint join must find exactly the pair that trying every pair in
// order finds, with and without a stored key and a starting pair.
TEST(PairSearchTest, JoinAgreesWithOrderedScan) {
  std::mt19937 rng(3);
  int found = 0, none = 0;
  for (int i = 0; i < 3000; ++i) {
    const int alphabet = 1 + rng() % 4;
    const int n = 2 + rng() % 150;
    const std::string c = Text(rng, n, alphabet);
    const int L = 2 + rng() % std::min(n - 1, 40);
    const std::string w0 = Text(rng, 1 + rng() % (L - 1), alphabet);
    const std::string w1 = Text(rng, 1 + rng() % (L - 1), alphabet);
    if (static_cast<int>(std::max(w0.size(), w1.size())) > n) continue;
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    PairSearch joined = direct;
    joined.direct_budget = 0;
    std::optional<PlacementPair> after;
    Key stored;
    const int mode = rng() % 3;
    if (mode > 0) {
      // Store the key of the first pair, as the first candidate of a length does.
      after = FirstNewPair(direct, std::nullopt, nullptr);
      if (!after) continue;
      bool has_free = false;
      stored = PairKey(direct, *after, false, &has_free);
      if (mode == 2) after.reset();  // a key stored at an earlier length
    }
    const Key* key = mode > 0 ? &stored : nullptr;
    // With the case's tables, as a case uses them: placement classes where a
    // word has few (as on these small texts), and window meetings otherwise.
    CaseTables tables(c, w0, w1, nullptr, kMaxClasses, 0), windows_only(c, w0, w1, nullptr, 0);
    // And the gram windows, which serve where meetings overflow, and the
    // anchors of a case with a single such length.
    CaseTables grams_only(c, w0, w1, nullptr, 0, 0);
    grams_only.SkipWindowMeetings();
    const int one_length = static_cast<int>(std::max(w0.size(), w1.size())) + 1;
    CaseTables anchors(c, w0, w1, nullptr, 0, 0, one_length);
    PairSearch classed = joined, windowed = joined, grammed = joined, anchored = joined,
               defaults = direct;
    classed.tables = &tables;
    windowed.tables = &windows_only;
    grammed.tables = &grams_only;
    anchored.tables = &anchors;
    defaults.direct_budget = -1;  // texts up to 64 letters: the bit scan
    const auto want = FirstNewPair(direct, after, key);
    for (const PairSearch* s : {&joined, &classed, &windowed, &grammed, &anchored, &defaults}) {
      const auto got = FirstNewPair(*s, after, key);
      ASSERT_EQ(want.has_value(), got.has_value()) << Describe(direct) << " mode " << mode;
      if (!want) continue;
      ASSERT_EQ(want->p0, got->p0) << Describe(direct) << " mode " << mode;
      ASSERT_EQ(want->p1, got->p1) << Describe(direct) << " mode " << mode;
    }
    ++(want ? found : none);
  }
  EXPECT_GT(found, 500);
  EXPECT_GT(none, 50);
}

// Repetitive text of two short blocks, where one window's gram pairs stand
// for many placement pairs of a residue and the other windows of the
// overlap test them first: the gram windows against the ordered scan.
TEST(PairSearchTest, GramChecksAgreeWithOrderedScan) {
  std::mt19937 rng(12);
  int found = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string blocks[2] = {Text(rng, 2 + rng() % 4, 3), Text(rng, 2 + rng() % 4, 3)};
    std::string c;
    while (c.size() < 2500) c += blocks[rng() % 2];
    auto cut = [&](int len) {
      std::string w = c.substr(rng() % (c.size() - len), len);
      if (rng() % 2) w[rng() % len] = static_cast<char>('A' + rng() % 3);
      return w;
    };
    const std::string w0 = cut(16 + rng() % 20), w1 = cut(16 + rng() % 20);
    const int longest = static_cast<int>(std::max(w0.size(), w1.size()));
    const int L = longest + 1 + static_cast<int>(rng() % (w0.size() + w1.size() - longest));
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    PairSearch grammed = direct;
    grammed.direct_budget = 0;
    CaseTables grams(c, w0, w1, nullptr, 0, 0);
    grams.SkipWindowMeetings();
    grammed.tables = &grams;
    const auto want = FirstNewPair(direct, std::nullopt, nullptr);
    const auto got = FirstNewPair(grammed, std::nullopt, nullptr);
    ASSERT_EQ(want.has_value(), got.has_value()) << Describe(direct);
    if (!want) continue;
    ++found;
    ASSERT_EQ(want->p0, got->p0) << Describe(direct);
    ASSERT_EQ(want->p1, got->p1) << Describe(direct);
  }
  EXPECT_GT(found, 5);
}

// Nearly constant texts (one letter, a few percent changed) and words cut
// from them: a window's gram pairs pair the constant gram with ones that
// differ from it, and the candidates come from two windows at once.
TEST(PairSearchTest, TwoWindowCandidatesAgreeWithOrderedScan) {
  std::mt19937 rng(15);
  int found = 0;
  for (int i = 0; i < 40; ++i) {
    std::string c(1500 + rng() % 1000, 'M');
    const int changes = static_cast<int>(c.size()) / (15 + rng() % 40);
    for (int k = 0; k < changes; ++k) c[rng() % c.size()] = static_cast<char>('A' + rng() % 26);
    auto cut = [&](int len) {
      std::string w = c.substr(rng() % (c.size() - len), len);
      for (int k = rng() % 3; k > 0; --k) w[rng() % len] = static_cast<char>('A' + rng() % 26);
      return w;
    };
    const std::string w0 = cut(20 + rng() % 40), w1 = cut(20 + rng() % 40);
    const int longest = static_cast<int>(std::max(w0.size(), w1.size()));
    const int L = longest + 1 + static_cast<int>(rng() % (w0.size() + w1.size() - longest));
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    PairSearch grammed = direct;
    grammed.direct_budget = 0;
    grammed.two_windows_always = i % 2 == 0;
    CaseTables grams(c, w0, w1, nullptr, 0, 0);
    grams.SkipWindowMeetings();
    grammed.tables = &grams;
    std::optional<PlacementPair> after;
    // Pair after pair, so that the pairs named only through one window's
    // light side against the other's come up too.
    for (int round = 0; round < 30; ++round) {
      const auto want = FirstNewPair(direct, after, nullptr);
      const auto got = FirstNewPair(grammed, after, nullptr);
      ASSERT_EQ(want.has_value(), got.has_value()) << Describe(direct);
      if (!want) break;
      ++found;
      ASSERT_EQ(want->p0, got->p0) << Describe(direct);
      ASSERT_EQ(want->p1, got->p1) << Describe(direct);
      after = want;
    }
  }
  EXPECT_GT(found, 100);
}

// A pair planted in a nearly constant text: word 0 differs from M at one
// shared letter and word 1 at another, far apart, and the text under the
// other word makes up for each. Windows over the first see word 0's gram
// constant and word 1's changed; those over the second the other way round:
// the pair is named only where one window's light side under one word
// meets the other window's under the other.
TEST(PairSearchTest, PlantedPairsNamedAcrossTwoWindows) {
  std::mt19937 rng(16);
  auto letter = [](int v) { return static_cast<char>('A' + (v % 26 + 26) % 26); };
  int planted = 0;
  for (int i = 0; i < 120; ++i) {
    const int n = 1500 + rng() % 1000, m0 = 40 + rng() % 20, m1 = 40 + rng() % 20;
    const int L = std::max(m0, m1) + 1 + static_cast<int>(rng() % 20), delta = rng() % L;
    const Overlap o = OverlapAt(delta, m0, m1, L);
    std::vector<std::pair<int, int>> shared;  // (letter of word 0, of word 1)
    for (int r = 0; r < o.runs; ++r) {
      for (int t = 0; t < o.run[r].n; ++t) shared.push_back({o.run[r].j0 + t, o.run[r].j1 + t});
    }
    if (shared.size() < 40) continue;
    std::string c(n, 'M');
    for (int k = n / 40; k > 0; --k) c[rng() % n] = letter(rng() % 26);
    std::string w0(m0, 'M'), w1(m1, 'M');
    const auto [ia, ja] = shared[rng() % 8];
    const auto [ib, jb] = shared[shared.size() - 1 - rng() % 8];
    w0[ia] = letter('M' - 'A' + 1 + rng() % 25);
    w1[jb] = letter('M' - 'A' + 1 + rng() % 25);
    const int p0 = rng() % (n - m0 + 1), s1 = (p0 + delta) % L;
    if (s1 > n - m1) continue;
    const int p1 = s1 + L * static_cast<int>(rng() % ((n - m1 - s1) / L + 1));
    for (const auto& [x, y] : shared) c[p0 + x] = c[p1 + y] = 'M';
    c[p1 + ja] = letter(2 * ('M' - 'A') - (w0[ia] - 'A'));
    c[p0 + ib] = letter(2 * ('M' - 'A') - (w1[jb] - 'A'));
    if (!Agree(c, w0, w1, o, p0, p1)) continue;  // the two texts crossed
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    PairSearch grammed = direct;
    grammed.direct_budget = 0;
    grammed.two_windows_always = true;
    CaseTables grams(c, w0, w1, nullptr, 0, 0);
    grams.SkipWindowMeetings();
    grammed.tables = &grams;
    // From just before the planted pair: it is the next one.
    if (p1 == 0) continue;
    const PlacementPair after{p0, p1 - 1};
    const auto want = FirstNewPair(direct, after, nullptr);
    const auto got = FirstNewPair(grammed, after, nullptr);
    ASSERT_TRUE(want.has_value() && got.has_value()) << Describe(direct);
    ASSERT_EQ(want->p0, p0) << Describe(direct);
    ASSERT_EQ(want->p1, p1) << Describe(direct);
    ASSERT_EQ(got->p0, p0) << Describe(direct);
    ASSERT_EQ(got->p1, p1) << Describe(direct);
    ++planted;
  }
  EXPECT_GT(planted, 40);
}

// Random text over three letters repeats its 12-letter grams so often that
// those windows overflow for words of one letter; the 16-letter windows
// take over. A pair planted on a copied stretch of text meets only there.
TEST(PairSearchTest, LongWindowsServeTextOfFewLetters) {
  std::mt19937 rng(17);
  int planted = 0;
  for (int i = 0; i < 8; ++i) {
    std::string c = Text(rng, 30000, 3);
    const int m0 = 95 + rng() % 10, m1 = 95 + rng() % 10, L = std::max(m0, m1) + 1 + rng() % 20;
    const std::string w0(m0, 'M'), w1(m1, 'M');
    const int delta = rng() % L;
    const Overlap o = OverlapAt(delta, m0, m1, L);
    if (LongestRun(o) < 30) continue;
    const int p0 = 1000 + rng() % 5000;
    const int p1 = 15000 + (p0 + delta - 15000 % L + L) % L;
    for (int r = 0; r < o.runs; ++r) {
      for (int t = 0; t < o.run[r].n; ++t) c[p1 + o.run[r].j1 + t] = c[p0 + o.run[r].j0 + t];
    }
    ASSERT_TRUE(Agree(c, w0, w1, o, p0, p1));
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    PairSearch fast = direct;
    fast.direct_budget = 0;
    CaseTables tables(c, w0, w1, nullptr, 0, 0);
    fast.tables = &tables;
    const PlacementPair after{p0, p1 - 1};
    const auto want = FirstNewPair(direct, after, nullptr);
    const auto got = FirstNewPair(fast, after, nullptr);
    ASSERT_TRUE(want && got) << "case " << i;
    EXPECT_EQ(want->p0, got->p0) << "case " << i;
    EXPECT_EQ(want->p1, got->p1) << "case " << i;
    EXPECT_TRUE(tables.WindowsOverflowed()) << "case " << i;
    ++planted;
  }
  EXPECT_GT(planted, 4);
}

// Words cut from one plaintext where they overlap in it, so that one run of
// their overlap stands on the same ciphertext letters (its windows meet at
// every placement) and the other, at least eight letters long, agrees
// through the key: found through the window meetings as by the ordered
// scan.
TEST(PairSearchTest, SameLetterPairsAreFound) {
  std::mt19937 rng(14);
  int found = 0;
  for (int i = 0; i < 300; ++i) {
    const int n = 200 + rng() % 200, L = 30 + rng() % 10;
    const std::string plain = Text(rng, n, 2 + rng() % 25), key = Text(rng, L, 26);
    std::string c = plain;
    for (int p = 0; p < n; ++p) {
      c[p] = static_cast<char>('A' + (plain[p] + key[p % L] - 2 * 'A') % 26);
    }
    // Word 1 starts delta letters into word 0, both L - 1 letters: the run
    // where they overlap in the text has L - 1 - delta letters, the wrapped
    // one delta - 1, at least eight.
    const int len0 = L - 1, len1 = L - 1, delta = 9 + rng() % 6;
    const int p0 = rng() % (n - delta - len1);
    const std::string w0 = plain.substr(p0, len0), w1 = plain.substr(p0 + delta, len1);
    PairSearch direct{c, {w0, w1}, L, 1L << 40};
    PairSearch windowed = direct;
    windowed.direct_budget = 0;
    CaseTables windows_only(c, w0, w1, nullptr, 0, 0);
    windowed.tables = &windows_only;
    const auto want = FirstNewPair(direct, std::nullopt, nullptr);
    const auto got = FirstNewPair(windowed, std::nullopt, nullptr);
    ASSERT_TRUE(want.has_value()) << Describe(direct);
    ASSERT_TRUE(got.has_value()) << Describe(direct);
    ASSERT_EQ(want->p0, got->p0) << Describe(direct);
    ASSERT_EQ(want->p1, got->p1) << Describe(direct);
    found += want->p1 - want->p0 == delta;
  }
  EXPECT_GT(found, 100);
}

// Every meeting of windows, by trying all placement pairs, for both window
// lengths and several strides, on small alphabets where windows meet often
// and on letters 13 apart, whose entries differ by exactly half the alphabet;
// all but the windows on the same letters, with the stretch of equal letters
// that tells where those agree.
TEST(WindowMatchesTest, AgreesWithAllPlacementPairs) {
  std::mt19937 rng(4);
  int meetings = 0;
  for (int i = 0; i < 400; ++i) {
    const int letters = i % 2 == 0 ? kWindowLetters : kShortWindowLetters;
    const int stride = 1 + i / 2 % 7;
    const int alphabet = 1 + rng() % 3;
    const int n = 30 + rng() % 60;
    std::string c = Text(rng, n, alphabet);
    std::string w0 = Text(rng, letters + rng() % 12, alphabet);
    const std::string w1 = Text(rng, letters + rng() % 12, alphabet);
    if (i % 5 == 0) {
      for (char& ch : c) ch = rng() % 2 ? 'A' : 'N';
      for (char& ch : w0) ch = rng() % 4 ? 'A' : 'N';
    }
    auto meet = [&](int q0, int j0, int q1, int j1) {
      for (int t = 0; t < letters; ++t) {
        if (ForcedEntry(c[q0 + t], w0[j0 + t]) != ForcedEntry(c[q1 + t], w1[j1 + t])) return false;
      }
      return true;
    };
    const int len[2] = {static_cast<int>(w0.size()), static_cast<int>(w1.size())};
    // Every third set lists only some offsets.
    std::vector<char> wanted[2];
    if (i % 3 == 1) {
      for (int lead = 0; lead < 2; ++lead) {
        for (int d = 0; d < len[1 - lead]; ++d) wanted[lead].push_back(rng() % 3 == 0);
      }
    }
    const WindowMatches got(c, w0, w1, size_t{1} << 30, nullptr, letters, stride, wanted);
    ASSERT_TRUE(got.usable());
    for (int lead = 0; lead < 2; ++lead) {
      for (int d = 0; d < len[1 - lead]; ++d) {
        const int t = got.Lead(d);
        if (!wanted[lead].empty() && !wanted[lead][d]) {
          ASSERT_EQ(got.Reach(lead, d), WindowMatches::kUnlisted);
          continue;
        }
        ASSERT_EQ(got.Reach(lead, d), t + letters);
        ASSERT_EQ((d + t) % stride, 0);
        ASSERT_LT(t, stride);
        std::vector<std::pair<int, int>> want, have;
        if (t + letters <= len[lead] && d + t + letters <= len[1 - lead]) {
          const int j0 = lead == 0 ? t : d + t, j1 = lead == 0 ? d + t : t;
          for (int p0 = 0; p0 + len[0] <= n; ++p0) {
            for (int p1 = 0; p1 + len[1] <= n; ++p1) {
              // Windows on the same letters are left to the aligned search.
              if (p0 + j0 != p1 + j1 && meet(p0 + j0, j0, p1 + j1, j1)) {
                want.push_back({p0, p1});
              }
            }
          }
        }
        for (const WindowMeeting& m : got.Meetings(lead, d)) have.push_back({m.p0, m.p1});
        const std::string_view lead_word = lead == 0 ? w0 : w1, other = lead == 0 ? w1 : w0;
        int same = 0;
        while (same < len[lead] && d + same < len[1 - lead] && lead_word[same] == other[d + same]) {
          ++same;
        }
        ASSERT_EQ(got.SameLetters(lead, d), same) << "lead " << lead << " d " << d;
        std::sort(want.begin(), want.end());
        std::sort(have.begin(), have.end());
        ASSERT_EQ(have, want) << c << " " << w0 << " " << w1 << " lead " << lead << " d " << d
                              << " stride " << stride;
        meetings += static_cast<int>(want.size());
      }
    }
  }
  EXPECT_GT(meetings, 1000);
  // Past its limit it gives up rather than list everything.
  EXPECT_FALSE(WindowMatches(std::string(200, 'A'), std::string(20, 'A'), std::string(20, 'A'), 100)
                   .usable());
}

// On threads the placements are probed in slices; the meetings are the same,
// in the same order.
TEST(WindowMatchesTest, SlicesGiveTheSameMeetings) {
  std::mt19937 rng(5);
  WorkPool pool(3);
  for (int i = 0; i < 6; ++i) {
    const int alphabet = 2 + i % 3;
    const std::string c = Text(rng, 5000 + rng() % 3000, alphabet);
    const std::string w0 = Text(rng, 20 + rng() % 60, alphabet);
    const std::string w1 = Text(rng, 20 + rng() % 60, alphabet);
    const int letters = i % 2 == 0 ? kWindowLetters : kShortWindowLetters;
    const int stride = i % 2 == 0 ? kWindowStride : kShortWindowStride;
    const WindowMatches one(c, w0, w1, size_t{1} << 30, nullptr, letters, stride);
    const WindowMatches sliced(c, w0, w1, size_t{1} << 30, &pool, letters, stride);
    ASSERT_TRUE(one.usable() && sliced.usable());
    size_t total = 0;
    for (int lead = 0; lead < 2; ++lead) {
      for (int d = 0; d < 80; ++d) {
        const auto& a = one.Meetings(lead, d);
        const auto& b = sliced.Meetings(lead, d);
        ASSERT_EQ(a.size(), b.size()) << "lead " << lead << " d " << d;
        for (size_t k = 0; k < a.size(); ++k) {
          ASSERT_EQ(a[k].p0, b[k].p0);
          ASSERT_EQ(a[k].p1, b[k].p1);
        }
        total += a.size();
      }
    }
    EXPECT_GT(total, 0u) << "case " << i;
  }
}

TEST(PairSearchTest, PairKeys) {
  // AB at 1 and CD at 3 in ABCD under L = 3: AB covers residues 1, 2 and CD
  // residue 0 (position 3); nothing is free.
  const PairSearch s{"ABCD", {"AB", "CD"}, 3};
  bool has_free = true;
  EXPECT_EQ(PairKey(s, {0, 2}, false, &has_free), Key({1, 1, 1}));
  EXPECT_FALSE(has_free);
  const PairSearch t{"ABCDE", {"A", "B"}, 4};
  EXPECT_EQ(PairKey(t, {0, 1}, false, &has_free), Key({1, 1, 0, 0}));
  EXPECT_TRUE(has_free);
  EXPECT_EQ(PairKey(t, {0, 1}, true, &has_free), Key({1, 1, 0, 1}));
}

}  // namespace
}  // namespace keysearch
