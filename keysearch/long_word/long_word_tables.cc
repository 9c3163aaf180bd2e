#include "keysearch/long_word/long_word_tables.h"

#include "keysearch/long_word/full_word_pairs.h"

namespace keysearch {
namespace long_word_internal {

bool TablesRoad::Serve(const std::vector<int>& other_fits, std::vector<char>* agreeing) {
  // Past 4N trial runs the meetings pay even if this length builds them;
  // past N wherever the case has tables: that many runs come only from
  // repetitive text, where the meetings overflow and the gram windows
  // serve (their majority letters leave a broken word few candidates),
  // and a length that builds them first spares every later one the index
  // of the other word at every position.
  const long runs = static_cast<long>(s_.trials.size()) * s_.L, n = static_cast<long>(s_.c.size());
  const bool many = static_cast<int>(s_.word[s_.lw].size()) == s_.L || runs > n;
  if (!many) return false;
  // Where the walks would read more than the index and the trials' probes
  // (a long periodic stretch under a word cut from it, each delta walking
  // its heavy gram, against a short word that fits nearly everywhere), the
  // index serves: about 1.5 against 3.4 ms a length there, from L = 50 on.
  MeetingBudget budget;
  budget.max_work = static_cast<long>(other_fits.size()) + runs;
  // Deltas left to probes only where the runs are longer than the lanes
  // and the trials' runs far more than the other word's placements: there
  // the index probes every run of a trial from prefix sums, dearly, and
  // the walks of every other delta cost less; elsewhere the index costs
  // little more than the probes would. A probe serves every trial of its
  // key, and on periodic text under a word cut from its period the trials
  // repeat a few hundred keys: the keys of the first trials are counted
  // first, and all of them only where some delta is probed.
  const bool probes = !s_.lanes && runs > 8 * static_cast<long>(other_fits.size());
  if (probes) {
    const size_t keys = EstimateKeyGroups(s_.c, s_.word[s_.lw], s_.L, s_.trials);
    budget.probe_delta = kProbeWork * static_cast<long>(keys);
    budget.probe_fixed = kProbeFixed * static_cast<long>(other_fits.size());
  }
  std::vector<int> unserved;
  if (!AgreeingFromMeetings(s_.c, s_.word[0], s_.word[1], s_.L, s_.tables, agreeing, &s_.trials,
                            budget, probes ? &unserved : nullptr)) {
    return false;
  }
  // The deltas no walk served take one probe a key each, not the whole
  // trial: on periodic text under periodic words the trials' runs are long
  // and change from one trial to the next, and probing every run of every
  // trial had cost 0.5 s.
  if (!unserved.empty()) {
    MarkPhase(s_.trace, Phase::kLongKeyProbes);
    const TrialKeyGroups groups =
        GroupTrialsByKey(s_.c, s_.word[s_.lw], s_.L, s_.trials, /*give_up=*/true);
    ProbeUnserved(other_fits, groups, unserved, agreeing);
  }
  return true;
}

}  // namespace long_word_internal
}  // namespace keysearch
