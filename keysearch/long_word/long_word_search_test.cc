#include "keysearch/long_word/long_word_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>

#include "keysearch/long_word/full_word_pairs.h"
#include "keysearch/long_word/long_word_state.h"
#include "keysearch/long_word/trial_key_groups.h"

namespace keysearch {
namespace {

// Every trial key of every word at least L long, kept when both words occur
// under it: a direct transcription, slow but plain.
std::vector<Key> Direct(const std::string& c, const std::string& w0, const std::string& w1, int L,
                        int limit) {
  std::set<Key> keys, tried;
  for (const std::string* w : {&w0, &w1}) {
    if (static_cast<int>(w->size()) < L) continue;
    for (int p : wynajdz(c, *w, L)) {
      const Key k = TrialKey(c, *w, p, L);
      if (!tried.insert(k).second) continue;
      const std::string text = generate(c, k);
      if (text.find(w0) != std::string::npos && text.find(w1) != std::string::npos) keys.insert(k);
    }
  }
  std::vector<Key> smallest(keys.begin(), keys.end());
  if (static_cast<int>(smallest.size()) > limit) smallest.resize(limit);
  return smallest;
}

// Texts repeating at L or at another period with a few letters changed,
// and ascending fits with and without their partners L earlier, few (each
// compared directly) and many (through the text's breaks of the repeat):
// the placements kept are those no fit L earlier forces alike.
TEST(LongWordSearchTest, WithoutRepeatsMatchesPlainComparison) {
  std::mt19937 rng(13);
  int dropped = 0, kept = 0;
  for (int i = 0; i < 3000; ++i) {
    const int L = 1 + rng() % 110, period = rng() % 2 ? L : 1 + rng() % 40;
    std::string c(L + 1 + rng() % 600, 'A');
    for (size_t x = 0; x < c.size(); ++x) {
      c[x] = x >= static_cast<size_t>(period) && rng() % 16 != 0
                 ? c[x - period]
                 : static_cast<char>('A' + rng() % 4);
    }
    const int span = 1 + rng() % L, n = static_cast<int>(c.size());
    std::vector<int> fits;
    const int every = rng() % 3 == 0 ? 1 + rng() % 4 : 1 + rng() % 40;
    for (int p = 0; p + span <= n; ++p) {
      if (rng() % every == 0) fits.push_back(p);
    }
    std::vector<int> want;
    for (size_t k = 0; k < fits.size(); ++k) {
      const int p = fits[k];
      const bool earlier = std::binary_search(fits.begin(), fits.end(), p - L);
      if (earlier && c.compare(p - L, span, c, p, span) == 0) continue;
      want.push_back(p);
    }
    ASSERT_EQ(long_word_internal::WithoutRepeats(c, L, span, fits), want) << i << " " << c;
    dropped += static_cast<int>(fits.size() - want.size());
    kept += static_cast<int>(want.size());
  }
  EXPECT_GT(dropped, 1000);
  EXPECT_GT(kept, 1000);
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
    // Now and then runs of 17 to 32 entries, two lanes of fingerprint.
    const bool wide = rng() % 3 == 0;
    const int L = 1 + rng() % std::min(n, wide ? 40 : 12);
    const std::string w0 = text(1 + rng() % (wide ? 45 : 15), alphabet, 1 + rng() % 6);
    const std::string w1 = text(1 + rng() % (wide ? 45 : 15), alphabet, 1 + rng() % 6);
    if (static_cast<int>(std::max(w0.size(), w1.size())) < L) continue;
    const std::vector<Key> want = Direct(c, w0, w1, L, 2);
    nonempty += !want.empty();
    ASSERT_EQ(SmallestConsistentKeys(c, w0, w1, L, 2), want)
        << c << " " << w0 << " " << w1 << " " << L;
  }
  EXPECT_GT(nonempty, 300);
}

// A word at least L letters long against a shorter one: through the case's
// window meetings, and through its gram windows, the same keys come out as through the index, on
// texts long enough that placements are not simply compared pair by pair. Words are cut from the
// plaintext, sometimes with a letter changed, so that some lengths have consistent keys and others
// only near misses.
TEST(LongWordSearchTest, MeetingsGiveTheSameKeys) {
  std::mt19937 rng(9);
  int nonempty = 0;
  for (int i = 0; i < 400; ++i) {
    const int alphabet = 2 + rng() % 25;
    const int n = 150 + rng() % 1500;
    std::string plain(n, 'A');
    for (char& ch : plain) ch = static_cast<char>('A' + rng() % alphabet);
    // Often periodic with a few letters changed, so that a word longer
    // than the key fits nearly everywhere.
    if (rng() % 2) {
      const int period = 1 + rng() % 4;
      for (int p = period; p < n; ++p) {
        if (rng() % 50 != 0) plain[p] = plain[p - period];
      }
    }
    const int L = 5 + rng() % 30;
    const int key_length = rng() % 2 ? L : 1 + rng() % L;
    std::string key(key_length, 0);
    for (char& k : key) k = static_cast<char>(rng() % 26);
    std::string c = plain;
    for (int p = 0; p < n; ++p)
      c[p] = static_cast<char>('A' + (plain[p] - 'A' + key[p % key_length]) % 26);
    auto cut = [&](int len) {
      std::string w = plain.substr(rng() % (n - len + 1), len);
      if (rng() % 3 == 0) w[rng() % len] = static_cast<char>('A' + rng() % 26);
      return w;
    };
    std::string w0 = cut(L + (rng() % 2 ? 0 : static_cast<int>(rng() % 12))),
                w1 = cut(4 + rng() % (L - 4));
    if (rng() % 2) std::swap(w0, w1);
    CaseTables tables(c, w0, w1, nullptr, 0, 0), grams(c, w0, w1, nullptr, 0, 0);
    grams.SkipWindowMeetings();  // the gram windows instead
    const std::vector<Key> want = SmallestConsistentKeys(c, w0, w1, L, 2);
    nonempty += !want.empty();
    ASSERT_EQ(SmallestConsistentKeys(c, w0, w1, L, 2, nullptr, &tables), want)
        << "case " << i << ": " << w0 << " " << w1 << " L " << L;
    ASSERT_EQ(SmallestConsistentKeys(c, w0, w1, L, 2, nullptr, &grams), want)
        << "grams, case " << i << ": " << w0 << " " << w1 << " L " << L;
  }
  EXPECT_GT(nonempty, 100);
}

// Near-periodic text of a period of 3 under a word of the period with a
// letter changed and a shorter one of the period after a run of one
// letter: at lengths past the shorter word some deltas have windows that
// meet nearly everywhere, which the walks leave to one probe a trial, the
// runs' fingerprints from the length's prefix sums, each trial key once,
// through an index of the keys' runs or of the other word's.
TEST(LongWordSearchTest, ProbedDeltasGiveTheSameKeys) {
  std::mt19937 rng(17);
  int probed = 0, nonempty = 0;
  for (int i = 0; i < 60; ++i) {
    const int n = 1500 + static_cast<int>(rng() % 3000);
    const std::string unit = {static_cast<char>('A' + rng() % 8),
                              static_cast<char>('I' + rng() % 8),
                              static_cast<char>('Q' + rng() % 8)};
    std::string c(n, 'A');
    for (int p = 0; p < n; ++p) c[p] = unit[p % 3];
    for (int k = static_cast<int>(rng() % 20); k > 0; --k) {
      c[rng() % n] = static_cast<char>('A' + rng() % 26);
    }
    const int long_len = 40 + static_cast<int>(rng() % 30);
    const int short_len = 34 + static_cast<int>(rng() % 6);  // runs past the lanes
    const int phase = static_cast<int>(rng() % 3);
    std::string w0(long_len, 'A'), w1(short_len, unit[phase]);
    for (int j = 0; j < long_len; ++j) w0[j] = unit[(phase + j) % 3];
    if (rng() % 4 != 0) w0[rng() % long_len] = 'Z';
    for (int j = 2 + static_cast<int>(rng() % 6); j < short_len; ++j) w1[j] = unit[(phase + j) % 3];
    if (rng() % 2) std::swap(w0, w1);
    // Half the texts hold both words as they are (a key of zeros), so that
    // some trials agree.
    if (rng() % 2) {
      c.replace(rng() % (n - 100), w0.size(), w0);
      c.replace(rng() % (n - 100), w1.size(), w1);
    }
    CaseTables tables(c, w0, w1, nullptr, 0, 0);
    for (int L = short_len + 1; L <= long_len; L += 1 + static_cast<int>(rng() % 4)) {
      const std::vector<Key> want = SmallestConsistentKeys(c, w0, w1, L, 2);
      nonempty += !want.empty();
      for (ProbeIndex side :
           {ProbeIndex::kSmaller, ProbeIndex::kTrialRuns, ProbeIndex::kOtherRuns}) {
        ASSERT_EQ(SmallestConsistentKeys(c, w0, w1, L, 2, nullptr, &tables, side), want)
            << "case " << i << ": " << w0 << " " << w1 << " L " << L << " n " << n << " side "
            << static_cast<int>(side);
      }
      std::vector<char> agreeing;
      std::vector<int> unserved;
      MeetingBudget probe_all;
      probe_all.probe_delta = 0;
      const int lw = static_cast<int>(w0.size()) >= L ? 0 : 1;
      const std::vector<int> fits = wynajdz(c, lw == 0 ? w0 : w1, L);
      if (!fits.empty() &&
          AgreeingFromMeetings(c, w0, w1, L, &tables, &agreeing, &fits, probe_all, &unserved)) {
        probed += !unserved.empty();
      }
    }
  }
  EXPECT_GT(probed, 50);
  EXPECT_GT(nonempty, 10);
}

// Nearly periodic text, long enough that the trials are probed run by run:
// most trials differ from a recent one on a residue or two, which is where
// the search learns from the trials before (runs of up to 32 entries from
// their bytes, longer ones from prefix sums).
TEST(LongWordSearchTest, NearlyRepeatingTrialsGiveTheSameKeys) {
  std::mt19937 rng(10);
  int nonempty = 0;
  for (int i = 0; i < 160; ++i) {
    const int n = 1000 + rng() % 2000, period = 1 + rng() % 6, alphabet = 2 + rng() % 24;
    std::string c(n, 'A');
    for (int p = 0; p < n; ++p) {
      c[p] = p >= period && rng() % 60 != 0 ? c[p - period]
                                            : static_cast<char>('A' + rng() % alphabet);
    }
    const int L = 8 + rng() % 60;
    const int span = 1 + rng() % std::min(L - 1, 45);
    auto cut = [&](int len) {
      std::string w = c.substr(rng() % (n - len + 1), len);
      for (char& ch : w) ch = static_cast<char>('A' + (ch - 'A' + (i % 3 == 0 ? 0 : 5)) % 26);
      if (rng() % 3 == 0) w[rng() % len] = static_cast<char>('A' + rng() % 26);
      return w;
    };
    std::string w0 = cut(L + static_cast<int>(rng() % 8)), w1 = cut(span);
    if (rng() % 2) std::swap(w0, w1);
    const std::vector<Key> want = Direct(c, w0, w1, L, 2);
    nonempty += !want.empty();
    ASSERT_EQ(SmallestConsistentKeys(c, w0, w1, L, 2), want)
        << "case " << i << ": " << w0 << " " << w1 << " L " << L;
  }
  EXPECT_GT(nonempty, 30);
}

// Long runs of one letter under words cut from them: thousands of trials
// stand for a few dozen keys, far apart in the trials' order, and the index
// probes each key once. Both words shorter than the text's runs or
// spanning several, the shorter one past the lanes or within them.
TEST(LongWordSearchTest, RunsOfOneLetterGiveTheSameKeys) {
  std::mt19937 rng(29);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int nonempty = 0, repeating = 0;
  for (int i = 0; i < 80; ++i) {
    const int n = pick(1500, 4000), alphabet = pick(2, 6), longest = pick(20, 200);
    std::string c;
    while (static_cast<int>(c.size()) < n) {
      c += std::string(pick(10, longest), static_cast<char>('A' + pick(0, alphabet - 1)));
    }
    c.resize(n);
    const int L = pick(12, 60);
    auto cut = [&](int len) {
      std::string w = c.substr(pick(0, n - len), len);
      if (pick(0, 2) == 0) w[pick(0, len - 1)] = static_cast<char>('A' + pick(0, 25));
      return w;
    };
    std::string w0 = cut(L + pick(0, 10)), w1 = cut(pick(1, L - 1));
    if (pick(0, 1)) std::swap(w0, w1);
    const std::string& longer = w0.size() >= w1.size() ? w0 : w1;
    const std::vector<int> trials = wynajdz(c, longer, L);
    repeating += GroupTrialsByKey(c, longer, L, trials).first.size() * 8 < trials.size();
    const std::vector<Key> want = Direct(c, w0, w1, L, 2);
    nonempty += !want.empty();
    CaseTables tables(c, w0, w1, nullptr, 0, 0);
    ASSERT_EQ(SmallestConsistentKeys(c, w0, w1, L, 2), want)
        << "case " << i << ": " << w0 << " " << w1 << " L " << L;
    ASSERT_EQ(SmallestConsistentKeys(c, w0, w1, L, 2, nullptr, &tables), want)
        << "case " << i << " with tables: " << w0 << " " << w1 << " L " << L;
  }
  EXPECT_GT(repeating, 25);
  EXPECT_GT(nonempty, 20);
}

// One case's tables across all its long-word lengths, so that the index of
// the short word's placements by fold is built once and then serves the
// lengths whose trials have few runs: held to the plain enumeration on text
// of a long period (chains of one a period), random text, runs of one
// letter (long chains) and binary text, with short words of repeated
// letters too.
TEST(LongWordSearchTest, CaseFoldIndexGivesTheSameKeys) {
  std::mt19937 rng(31);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto letters = [&](int n, int alphabet) {
    std::string s(n, 'A');
    for (char& ch : s) ch = static_cast<char>('A' + pick(0, alphabet - 1));
    return s;
  };
  int served = 0;  // of the six of a long period, where the trials are few
  for (int i = 0; i < 24; ++i) {
    const int n = pick(3000, 5000);
    std::string c;
    switch (i % 4) {
      case 0: {  // a long period
        const std::string block = letters(pick(100, 300), 26);
        while (static_cast<int>(c.size()) < n) c += block;
        break;
      }
      case 1:
        c = letters(n, 26);
        break;
      case 2:
        while (static_cast<int>(c.size()) < n) c += std::string(pick(5, 80), letters(1, 4)[0]);
        break;
      default:
        c = letters(n, 2);
        break;
    }
    c.resize(n);
    const int longest = pick(30, 60);
    const std::string w0 = c.substr(pick(0, n - longest), longest);
    // Short words have many consistent keys, of which the two smallest are
    // kept: a run's placement missed shows as another key.
    std::string w1 = pick(0, 1) ? c.substr(pick(0, n - 12), pick(2, 12)) : letters(pick(2, 5), 26);
    if (pick(0, 2) == 0) w1[0] = static_cast<char>('A' + pick(0, 25));
    // Under a short key, so that a run's placements of one fold stand on
    // residues whose entries differ.
    const std::string key = letters(pick(1, 6), 26);
    for (int x = 0; x < n; ++x) {
      c[x] = static_cast<char>('A' + (c[x] - 'A' + key[x % key.size()] - 'A') % 26);
    }
    CaseTables tables(c, w0, w1, nullptr, 0, 0);
    PhaseTrace trace;
    for (int L = static_cast<int>(w1.size()) + 1; L <= longest; ++L) {
      const std::vector<Key> want = Direct(c, w0, w1, L, 2);
      ASSERT_EQ(
          SmallestConsistentKeys(c, w0, w1, L, 2, nullptr, &tables, ProbeIndex::kSmaller, &trace),
          want)
          << "case " << i << ": " << w0 << " " << w1 << " L " << L;
    }
    served += i % 4 == 0 && trace.served(Phase::kLongCaseFolds) > 0;
  }
  EXPECT_GE(served, 5);
}

}  // namespace
}  // namespace keysearch
