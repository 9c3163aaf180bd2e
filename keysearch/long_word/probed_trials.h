// Whether any run of a trial key matches, learnt from the trials probed just
// before it. The long-word search asks of each trial key whether some run of
// `span` entries (from any residue r0, cyclic) matches a placement of the
// other word; the answer for one run depends only on the run's entries, so a
// trial whose key differs from a recent one's on a few residues needs to
// probe only the runs over those residues. On text that nearly repeats
// itself with a period dividing the key length, or with the long word's
// letters, consecutive trials differ on a residue or two, and a trial costs
// a few probes instead of L.
//
// Guarantee: AnyRunMatches(key, matches) is exactly whether matches(r0)
// holds for some r0 < L, provided matches(r0) is a function of the entries
// key[r0], ..., key[r0 + span - 1] (indices mod L) alone.
#ifndef KEYSEARCH_LONG_WORD_PROBED_TRIALS_H_
#define KEYSEARCH_LONG_WORD_PROBED_TRIALS_H_

#include <cstdint>
#include <vector>

namespace keysearch {

class ProbedTrials {
 public:
  // Trials of key length L whose runs are `span` entries long (span < L).
  ProbedTrials(int L, int span);

  // Whether matches(r0) holds for some r0 < L, for the L entries at key.
  template <typename Matches>
  bool AnyRunMatches(const uint8_t* key, Matches&& matches);

 private:
  // A trial whose every run is known: its key and which runs matched.
  struct Probed {
    std::vector<uint8_t> key;  // L entries, padded to whole lanes
    std::vector<uint8_t> matched;
    int count = 0;  // of matched runs
  };
  // Copies key into the padded scratch and returns the slot of a probed
  // trial near it: the one that served last where it differs on at most
  // one residue, else the one that differs on the fewest; or -1 where no
  // slot is known.
  int Nearest(const uint8_t* key);
  // Fills differ_ with the residues where slot's key and the scratch
  // differ, ascending, and returns how many runs cover one of them: the
  // probes that learning from the slot takes (at least L where it pays
  // no better than probing from scratch).
  int Differences(const Probed& slot);
  // Keeps the scratch key as a probed trial none of whose runs matched.
  void RememberUnmatched();

  static constexpr int kSlots = 4;  // the most recent trials, round robin
  // After kMisses trials in a row found no near one, one in kRetry looks.
  static constexpr int kMisses = 16, kRetry = 8;
  const int L_, span_, padded_;
  Probed slots_[kSlots];
  int used_ = 0, next_ = 0;
  int last_ = -1;             // the slot that served the last trial learnt
  int misses_ = 0;            // trials in a row that found no near one
  int skipped_ = 0;           // trials since the misses began that did not look
  std::vector<uint8_t> key_;  // scratch: the trial being asked about
  std::vector<int> differ_;   // scratch
};

template <typename Matches>
bool ProbedTrials::AnyRunMatches(const uint8_t* key, Matches&& matches) {
  // Where recent trials have been of no use (random text), only every
  // kRetry-th trial looks for a near one, so that such text pays little.
  const bool look = misses_ < kMisses || ++skipped_ % kRetry == 0;
  int near = look ? Nearest(key) : -1;
  // A trial that matches ends its probes from scratch at the match, but
  // on the lengths that probe many trials nearly none matches: learning
  // pays wherever it probes fewer runs than the L of a trial that does
  // not. The residues a trial's key differs on mostly lie together (where
  // the long word's letters change), so the runs they change are counted,
  // not bounded by span a residue.
  if (near >= 0 && Differences(slots_[near]) >= L_) near = -1;
  if (near < 0) {
    // From scratch, stopping at the first match; only a trial with no
    // match leaves every run known.
    for (int r0 = 0; r0 < L_; ++r0) {
      if (matches(r0)) return true;
    }
    if (look) {
      ++misses_;
      RememberUnmatched();
    }
    return false;
  }
  misses_ = 0;
  Probed& slot = slots_[near];
  // A residue r changes the runs from r - span + 1 to r; ascending residues
  // share most of them, and a run probed twice (where they wrap) just
  // learns the same answer again.
  int covered = -span_;
  for (int r : differ_) {
    for (int u = r - span_ + 1 > covered ? r - span_ + 1 : covered + 1; u <= r; ++u) {
      const int r0 = u < 0 ? u + L_ : u;
      const uint8_t now = matches(r0) ? 1 : 0;
      slot.count += now - slot.matched[r0];
      slot.matched[r0] = now;
    }
    covered = r;
  }
  // The slot now stands for this trial, whose every run is known.
  slot.key.swap(key_);
  return slot.count > 0;
}

}  // namespace keysearch

#endif  // KEYSEARCH_LONG_WORD_PROBED_TRIALS_H_
