// Trials of the long-word search grouped by the key they force: trials
// with one key are consistent together or not at all, so a search that
// decides each group's first trial decides them all. Grouping is exact:
// keys are compared entry by entry, never by a digest alone.
#ifndef KEYSEARCH_LONG_WORD_TRIAL_KEY_GROUPS_H_
#define KEYSEARCH_LONG_WORD_TRIAL_KEY_GROUPS_H_

#include <string_view>
#include <vector>

#include "keysearch/config.h"

namespace keysearch {

struct TrialKeyGroups {
  // group[i]: the group of trial i, numbered in order of first appearance.
  std::vector<int> group;
  // first[g]: the index of group g's first trial.
  std::vector<int> first;
};

// Groups the placements `trials` of word w (at least L letters long, fitting
// at each) by TrialKey(c, w, p, L). O(|trials| * L), with the key's letters
// a vector step at a time; memory O(|trials|) and at most 1 MB of keys.
// With `give_up`, where fewer than one in four of the first k trials
// repeat an earlier key, for k = kGroupSample, 2 kGroupSample, 4
// kGroupSample, ..., every later trial is left a group of its own:
// grouping costs a key's letters a trial, more than it would spare the
// probes of the few repeats.
TrialKeyGroups GroupTrialsByKey(std::string_view c, std::string_view w, int L,
                                const std::vector<int>& trials, bool give_up = false);

// The groups GroupTrialsByKey(c, w, L, trials) finds, exactly for up to
// kGroupSample trials, past that estimated from the first kGroupSample:
// their groups a trial, times the trials.
size_t EstimateKeyGroups(std::string_view c, std::string_view w, int L,
                         const std::vector<int>& trials);

}  // namespace keysearch

#endif  // KEYSEARCH_LONG_WORD_TRIAL_KEY_GROUPS_H_
