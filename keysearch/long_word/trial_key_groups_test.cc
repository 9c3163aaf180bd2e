#include "keysearch/long_word/trial_key_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "keysearch/cipher/placements.h"

namespace keysearch {
namespace {

// Groups as a map of whole keys assigns them: numbered by first
// appearance, each naming its first trial.
void ExpectModelGroups(const std::string& c, const std::string& w, int L, const std::string& what) {
  const std::vector<int> trials = wynajdz(c, w, L);
  const TrialKeyGroups got = GroupTrialsByKey(c, w, L, trials);
  std::map<Key, int> number;
  std::vector<int> first;
  ASSERT_EQ(got.group.size(), trials.size()) << what;
  for (size_t i = 0; i < trials.size(); ++i) {
    const auto [at, added] = number.emplace(TrialKey(c, w, trials[i], L), first.size());
    if (added) first.push_back(static_cast<int>(i));
    ASSERT_EQ(got.group[i], at->second) << what << " trial " << i << " at " << trials[i];
  }
  EXPECT_EQ(got.first, first) << what;
}

// Periodic texts with a few letters changed under words of the period
// (a few keys, many trials each) and random ones (a key a trial), at
// lengths whose keys split at every residue.
TEST(TrialKeyGroupsTest, GroupsTrialsExactlyByKey) {
  std::mt19937 rng(23);
  for (int i = 0; i < 200; ++i) {
    const int period = 1 + static_cast<int>(rng() % 4), n = 200 + static_cast<int>(rng() % 2000);
    const int alphabet = i % 4 == 0 ? 26 : 3;
    std::string c(n, 'A');
    for (int p = 0; p < n; ++p) {
      c[p] = p >= period ? c[p - period] : static_cast<char>('A' + rng() % alphabet);
    }
    for (int k = static_cast<int>(rng() % 30); k > 0; --k) {
      c[rng() % n] = static_cast<char>('A' + rng() % alphabet);
    }
    if (alphabet == 26) {
      for (char& ch : c) ch = static_cast<char>('A' + rng() % 26);
    }
    const int L = 1 + static_cast<int>(rng() % 109);
    const int len = L + static_cast<int>(rng() % (110 - L));
    const int at = static_cast<int>(rng() % (n - len));
    const std::string w = c.substr(at, len);
    ExpectModelGroups(c, w, L, "case " + std::to_string(i) + " L " + std::to_string(L));
  }
}

// More groups than the kept keys hold: the later groups' keys are written
// again from their first trials.
TEST(TrialKeyGroupsTest, GroupsPastTheKeptKeys) {
  std::mt19937 rng(5);
  std::string c(30000, 'A');
  for (char& ch : c) ch = static_cast<char>('A' + rng() % 2);
  const std::string w = c.substr(100, 100);
  ExpectModelGroups(c, w, 100, "two letters");
}

// Giving up: where the first kGroupSample trials repeat few keys, every
// later trial is a group of its own, and the estimate scales their groups;
// where they repeat many, the groups are exact.
TEST(TrialKeyGroupsTest, GivesUpWhereTheFirstTrialsSeldomRepeat) {
  struct Row {
    const char* name;
    int period;  // 0: random text
    bool gives_up;
  };
  for (const Row& row : {Row{"random", 0, true}, Row{"period 3", 3, false}}) {
    std::mt19937 rng(9);
    std::string c(20000, 'A');
    for (size_t p = 0; p < c.size(); ++p) {
      c[p] = row.period > 0 && p >= static_cast<size_t>(row.period)
                 ? c[p - row.period]
                 : static_cast<char>('A' + rng() % 26);
    }
    for (int k = 0; k < 200; ++k) c[rng() % c.size()] = static_cast<char>('A' + rng() % 26);
    const int L = 40;
    const std::string w = c.substr(0, 60);
    const std::vector<int> trials = row.period > 0 ? wynajdz(c, w, L) : std::vector<int>();
    std::vector<int> all = trials;
    if (row.period == 0) {
      // A word as long as the key fits everywhere.
      for (int p = 0; p + L <= static_cast<int>(c.size()); ++p) all.push_back(p);
    }
    const std::string word = row.period > 0 ? w : c.substr(0, L);
    ASSERT_GT(all.size(), 2 * kGroupSample) << row.name;
    const TrialKeyGroups exact = GroupTrialsByKey(c, word, L, all);
    const TrialKeyGroups quick = GroupTrialsByKey(c, word, L, all, /*give_up=*/true);
    // The estimate takes the larger of the first trials' groups and those
    // of trials spread over all.
    const std::vector<int> sample(all.begin(), all.begin() + kGroupSample);
    std::vector<int> spread;
    for (size_t i = 0; i < kGroupSample; ++i) spread.push_back(all[i * all.size() / kGroupSample]);
    const size_t sampled = std::max(GroupTrialsByKey(c, word, L, sample).first.size(),
                                    GroupTrialsByKey(c, word, L, spread).first.size());
    EXPECT_EQ(EstimateKeyGroups(c, word, L, all),
              (sampled * all.size() + kGroupSample - 1) / kGroupSample)
        << row.name;
    if (!row.gives_up) {
      EXPECT_EQ(quick.group, exact.group) << row.name;
      EXPECT_LT(exact.first.size(), all.size() / 4) << row.name;
      continue;
    }
    for (size_t i = 0; i < all.size(); ++i) {
      if (i < kGroupSample) {
        ASSERT_EQ(quick.group[i], exact.group[i]) << row.name << " trial " << i;
      } else {
        ASSERT_EQ(quick.first[quick.group[i]], static_cast<int>(i)) << row.name << " trial " << i;
      }
    }
  }
}

}  // namespace
}  // namespace keysearch
