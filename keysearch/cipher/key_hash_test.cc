#include "keysearch/cipher/key_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "keysearch/cipher/length_context.h"
#include "keysearch/long_word/run_fingerprints.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace {

ShiftHash Direct(const std::string& c, const std::string& w, int p, int u, int v, int L) {
  ShiftHash h;
  for (int j = u; j < v; ++j) h = h + Term((p + j) % L, ForcedEntry(c[p + j], w[j]));
  return h;
}

// The minimum the sums use, against the plain form, on every pair of bytes.
TEST(KeyHashTest, MinBytesAgreesWithPlainForm) {
  for (int a = 0; a < 256; ++a) {
    Lanes x{}, y{};
    for (int i = 0; i < 16; ++i) x[i] = static_cast<unsigned char>(a);
    for (int b = 0; b < 256; b += 16) {
      for (int i = 0; i < 16; ++i) y[i] = static_cast<unsigned char>(b + i);
      const Lanes fast = MinBytes(x, y), plain = MinBytesPlain(x, y);
      for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(fast[i], plain[i]) << a << " " << b + i;
        ASSERT_EQ(fast[i], std::min(a, b + i)) << a << " " << b + i;
      }
    }
  }
}

// The forced entries of every pair of capitals, sixteen words at a time,
// against (text - word) mod 26, and zero outside the mask.
TEST(KeyHashTest, EntriesAreDifferencesModTwentySix) {
  for (int t = 0; t < 26; ++t) {
    for (int w0 = 0; w0 < 26; w0 += 16) {
      Lanes text{}, word{};
      for (int i = 0; i < 16; ++i) {
        text[i] = static_cast<unsigned char>('A' + t);
        word[i] = static_cast<unsigned char>('A' + (w0 + i) % 26);
      }
      const Lanes got = Entries(text, word, LaneMask(13));
      for (int i = 0; i < 16; ++i) {
        const int want = i < 13 ? (t - (w0 + i) % 26 + 26) % 26 : 0;
        ASSERT_EQ(got[i], want) << t << " " << (w0 + i) % 26;
      }
    }
  }
}

TEST(KeyHashTest, GroupLaws) {
  std::mt19937 rng(1);
  for (int i = 0; i < 2000; ++i) {
    const ShiftHash a = Term(rng() % kMaxKeyLength, rng() % 26);
    const ShiftHash b = Term(rng() % kMaxKeyLength, rng() % 26);
    EXPECT_EQ((a + b) - b, a);
    EXPECT_EQ(a + b, b + a);
    EXPECT_EQ(a - a, ShiftHash());
  }
  // 26 copies of any term vanish; 13 copies of an odd term do not.
  ShiftHash sum;
  for (int i = 0; i < 26; ++i) sum = sum + Term(5, 1);
  EXPECT_EQ(sum, ShiftHash());
  sum = ShiftHash();
  for (int i = 0; i < 13; ++i) sum = sum + Term(5, 1);
  EXPECT_FALSE(sum == ShiftHash());
  // Values that agree mod 2 or mod 13 alone still differ.
  EXPECT_FALSE(Term(3, 0) == Term(3, 13));
  EXPECT_FALSE(Term(3, 1) == Term(3, 3));
}

TEST(KeyHashTest, PrefixFingerprintsMatchDirectSums) {
  std::mt19937 rng(2);
  auto text = [&rng](int len) {
    std::string s;
    for (int i = 0; i < len; ++i) s += static_cast<char>('A' + rng() % 26);
    return s;
  };
  for (int i = 0; i < 200; ++i) {
    const std::string c = text(60), w0 = text(1 + rng() % 20), w1 = text(1 + rng() % 20);
    const int L = 1 + rng() % 30;
    const LengthContext ctx(c, w0, w1, L);
    for (int t = 0; t < 50; ++t) {
      const int a = rng() % 2;
      const std::string& w = a == 0 ? w0 : w1;
      const int p = rng() % (c.size() - w.size() + 1);
      const int u = rng() % (w.size() + 1);
      const int v = u + rng() % (std::min<int>(w.size() - u, L) + 1);
      EXPECT_EQ(ctx.Forced(a, p, u, v), Direct(c, w, p, u, v, L));
      EXPECT_EQ(ctx.Forced(a, p, u, v).Fingerprint(), Direct(c, w, p, u, v, L).Fingerprint());
    }
  }
}

// A placement's prefix digest, computed a lane at a time with its residue
// carried across gaps shorter and longer than L, is that of the key
// entries it forces from that residue, as a trial's key holds them.
TEST(KeyHashTest, PrefixDigestsAreThoseOfTheForcedEntries) {
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    const int n = 40 + static_cast<int>(rng() % 300);
    std::string c(n, 'A'), w(17 + rng() % 20, 'A');
    for (char& ch : c) ch = static_cast<char>('A' + rng() % 26);
    for (char& ch : w) ch = static_cast<char>('A' + rng() % 26);
    if (static_cast<int>(w.size()) > n) continue;
    const int L = 1 + static_cast<int>(rng() % 120);
    std::vector<int> at;
    for (int q = static_cast<int>(rng() % 3); q + static_cast<int>(w.size()) <= n;
         q += 1 + static_cast<int>(rng() % (2 * L + 2))) {
      at.push_back(q);
    }
    const std::vector<uint64_t> digests = RunPrefixDigests(c, w, L, at);
    ASSERT_EQ(digests.size(), at.size());
    for (size_t k = 0; k < at.size(); ++k) {
      char entries[kLanes];
      for (int j = 0; j < kLanes; ++j)
        entries[j] = static_cast<char>(ForcedEntry(c[at[k] + j], w[j]));
      EXPECT_EQ(digests[k], RunPrefixDigest(entries, at[k] % L)) << "case " << i << " q " << at[k];
    }
  }
}

}  // namespace
}  // namespace keysearch
