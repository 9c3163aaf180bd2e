// Trials of the long-word search grouped by the key they force: trials
// with one key are consistent together or not at all, so a search that
// decides each group's first trial decides them all. Grouping is exact:
// keys are compared entry by entry, never by a digest alone.
#ifndef KEYSEARCH_TRIAL_KEY_GROUPS_H_
#define KEYSEARCH_TRIAL_KEY_GROUPS_H_

#include <string_view>
#include <vector>

namespace keysearch {

struct TrialKeyGroups {
  // group[i]: the group of trial i, numbered in order of first appearance.
  std::vector<int> group;
  // first[g]: the index of group g's first trial.
  std::vector<int> first;
};

// Groups the placements `trials` of word w (at least L letters long, fitting
// at each) by TrialKey(c, w, p, L). O(|trials| * L), with the key's letters
// a vector step at a time; memory O(|trials|), no key is kept.
TrialKeyGroups GroupTrialsByKey(std::string_view c, std::string_view w, int L,
                                const std::vector<int>& trials);

}  // namespace keysearch

#endif  // KEYSEARCH_TRIAL_KEY_GROUPS_H_
