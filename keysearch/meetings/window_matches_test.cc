#include "keysearch/meetings/window_matches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "keysearch/cipher/placements.h"
#include "keysearch/solve/work_pool.h"
#include "keysearch/testing/search_cases.h"

namespace keysearch {
namespace {

// Every meeting of windows, by trying all placement pairs, for windows of
// one vector and of two (the first full, the second full or partial) and
// several strides, on small alphabets where windows meet often
// and on letters 13 apart, whose entries differ by exactly half the alphabet;
// all but the windows on the same letters, with the stretch of equal letters
// that tells where those agree.
TEST(WindowMatchesTest, AgreesWithAllPlacementPairs) {
  std::mt19937 rng(4);
  int meetings = 0;
  for (int i = 0; i < 600; ++i) {
    const int kLetters[] = {kWindowLetters, kShortWindowLetters, kWideWindowLetters, 20};
    const int letters = kLetters[i % 4];
    const int stride = 1 + i / 4 % 7;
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
// in the same order, and so are the lists grouped by difference on the
// pool.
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
    WindowMatches one(c, w0, w1, size_t{1} << 30, nullptr, letters, stride);
    WindowMatches sliced(c, w0, w1, size_t{1} << 30, &pool, letters, stride);
    ASSERT_TRUE(one.usable() && sliced.usable());
    for (int grouped = 0; grouped < 2; ++grouped) {
      if (grouped == 1) {
        one.GroupByDifference();
        sliced.GroupByDifference(&pool);
      }
      size_t total = 0;
      for (int lead = 0; lead < 2; ++lead) {
        for (int d = 0; d < 80; ++d) {
          const auto& a = one.Meetings(lead, d);
          const auto& b = sliced.Meetings(lead, d);
          ASSERT_EQ(a.size(), b.size()) << "case " << i << " lead " << lead << " d " << d;
          for (size_t k = 0; k < a.size(); ++k) {
            ASSERT_EQ(a[k].p0, b[k].p0) << "case " << i;
            ASSERT_EQ(a[k].p1, b[k].p1) << "case " << i;
          }
          total += a.size();
        }
      }
      EXPECT_GT(total, 0u) << "case " << i;
    }
  }
}

// Read backwards, the table lists for each run that ends a word the
// meetings of the windows nearest that end, in the text's own placements:
// every pair of placements whose windows there force the same entries,
// but those on the same text letters; and it takes runs as they are.
TEST(WindowMatchesTest, FromEndsListsTheMeetingsAtTheRunsEnds) {
  std::mt19937 rng(7);
  int meetings = 0;
  for (int i = 0; i < 200; ++i) {
    const int alphabet = 1 + rng() % 3, n = 40 + rng() % 60;
    const std::string c = Text(rng, n, alphabet);
    const std::string w0 = Text(rng, kWindowLetters + rng() % 12, alphabet);
    const std::string w1 = Text(rng, kWindowLetters + rng() % 12, alphabet);
    const WindowMatches ends =
        WindowMatches::FromEnds(c, w0, w1, size_t{1} << 30, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(ends.usable());
    const std::string* word[2] = {&w0, &w1};
    const int len[2] = {static_cast<int>(w0.size()), static_cast<int>(w1.size())};
    for (int lead = 0; lead < 2; ++lead) {
      const int other = 1 - lead;
      for (int d = 0; d + kWindowLetters <= len[other]; ++d) {
        const int t = ends.Lead(d);
        if (t + d + kWindowLetters > len[other] || t + kWindowLetters > len[lead]) continue;
        // The windows' first letters, from the words' starts.
        const int a = len[lead] - t - kWindowLetters, b = len[other] - d - t - kWindowLetters;
        std::vector<std::pair<int, int>> want, have;
        for (int q = 0; q + len[lead] <= n; ++q) {
          for (int p = 0; p + len[other] <= n; ++p) {
            if (q + a == p + b) continue;  // on the same letters
            bool meet = true;
            for (int k = 0; k < kWindowLetters && meet; ++k) {
              meet = ForcedEntry(c[q + a + k], (*word[lead])[a + k]) ==
                     ForcedEntry(c[p + b + k], (*word[other])[b + k]);
            }
            if (meet) want.emplace_back(lead == 0 ? q : p, lead == 0 ? p : q);
          }
        }
        for (const WindowMeeting& m : ends.Meetings(lead, d)) have.emplace_back(m.p0, m.p1);
        std::sort(want.begin(), want.end());
        std::sort(have.begin(), have.end());
        ASSERT_EQ(have, want) << "case " << i << " lead " << lead << " d " << d;
        meetings += static_cast<int>(want.size());
        // The run that ends the lead word at offset d of the other's end.
        const int run_n = std::min(len[lead], len[other] - d);
        const Overlap::Run r = lead == 0 ? Overlap::Run{len[0] - run_n, len[1] - d - run_n, run_n}
                                         : Overlap::Run{len[0] - d - run_n, len[1] - run_n, run_n};
        int frame_lead = -1, frame_d = -1;
        ASSERT_TRUE(ends.Frame(r, &frame_lead, &frame_d));
        // At offset 0 both words end the run: led by word 1, as forwards.
        EXPECT_EQ(frame_lead, d == 0 ? 1 : lead);
        EXPECT_EQ(frame_d, d);
      }
    }
  }
  EXPECT_GT(meetings, 1000);
}

// Text repetitive in one stretch: with a limit per probe window, the heavy
// probes are dropped (their offsets list nothing and reach no run) and every
// other offset lists what the table without that limit lists; on threads
// the same probes drop.
TEST(WindowMatchesTest, ProbeLimitDropsOnlyHeavyProbes) {
  std::mt19937 rng(6);
  WorkPool pool(3);
  for (int i = 0; i < 4; ++i) {
    std::string c = Text(rng, 6000, 26);
    const std::string period = Text(rng, 3 + i, 26);
    for (int x = 0; x < 1500; ++x) c[x] = period[x % period.size()];
    const std::string w0 = c.substr(10, 30) + c.substr(3000, 30);
    const std::string w1 = c.substr(4000, 40) + c.substr(20, 24);
    const WindowMatches whole(c, w0, w1, size_t{1} << 30);
    const WindowMatches one(c, w0, w1, size_t{1} << 30, nullptr, kWindowLetters, kWindowStride,
                            nullptr, 0, 8000);
    const WindowMatches sliced(c, w0, w1, size_t{1} << 30, &pool, kWindowLetters, kWindowStride,
                               nullptr, 0, 8000);
    ASSERT_TRUE(whole.usable() && one.usable() && sliced.usable()) << "case " << i;
    ASSERT_TRUE(one.dropped_any()) << "case " << i;
    int kept = 0;
    for (int lead = 0; lead < 2; ++lead) {
      ASSERT_EQ(one.Dropped(lead), sliced.Dropped(lead)) << "case " << i << " lead " << lead;
      const int offsets = static_cast<int>((lead == 0 ? w1 : w0).size()) - kWindowLetters + 1;
      for (int d = 0; d < offsets; ++d) {
        const bool dropped = !one.Dropped(lead).empty() && one.Dropped(lead)[d];
        if (dropped) {
          EXPECT_TRUE(one.Meetings(lead, d).empty());
          EXPECT_EQ(one.Reach(lead, d), WindowMatches::kUnlisted);
          continue;
        }
        const auto& want = whole.Meetings(lead, d);
        const auto& have = one.Meetings(lead, d);
        ASSERT_EQ(have.size(), want.size()) << "case " << i << " lead " << lead << " d " << d;
        for (size_t k = 0; k < want.size(); ++k) {
          ASSERT_EQ(have[k].p0, want[k].p0);
          ASSERT_EQ(have[k].p1, want[k].p1);
        }
        EXPECT_EQ(sliced.Meetings(lead, d).size(), want.size());
        kept += !want.empty();
      }
    }
    EXPECT_GT(kept, 0) << "case " << i;
  }
}

}  // namespace
}  // namespace keysearch
