// The direct road of the long-word search, for few pairs of placements
// (short texts): each trial is compared with each of the other word's
// placements, or, where the other word (at most 64 letters) fits nearly
// everywhere, sought by shift-and over the trial's decryption, which reads
// every letter once.
//
// Applies where trials times the other word's fits are at most
// kDirectPairs; its cost is then at most kDirectPairs placement compares,
// or O(N) a trial by shift-and. It serves the whole length.
#ifndef KEYSEARCH_LONG_WORD_LONG_WORD_DIRECT_H_
#define KEYSEARCH_LONG_WORD_LONG_WORD_DIRECT_H_

#include <cstdint>
#include <vector>

#include "keysearch/long_word/long_word_state.h"

namespace keysearch {
namespace long_word_internal {

class DirectRoad {
 public:
  explicit DirectRoad(const LongWordState& s) : s_(s) {}

  // Whether the road applies to a length whose other word fits at
  // other_fits.
  bool Applies(const std::vector<int>& other_fits) const {
    return static_cast<long>(s_.trials.size()) * other_fits.size() <= kDirectPairs;
  }
  // The smallest `limit` consistent keys of the trials, ascending; marks
  // the road taken (direct or shift-and) in the trace.
  std::vector<Key> Serve(const std::vector<int>& other_fits, int limit);

 private:
  // Whether the other word at some q of other_fits forces trial i's
  // entries, trying them all (or by shift-and); its key lands in *key
  // where it does.
  bool ConsistentWithAny(size_t i, const std::vector<int>& other_fits, Key* key) const;
  // Whether the other word (at most 64 letters) occurs in the decryption
  // under trial i's key, by shift-and over the text: O(N) a trial, where
  // comparing it at each placement costs a few letters a placement more.
  bool OccursUnderTrial(size_t i) const;
  // Fills the tables shift-and reads: other_letters_, or on texts of at
  // most 64 letters text_at_ and residue_at_.
  void PrepareShiftAnd();
  // The same for the trial at p on a text of at most 64 letters: the
  // positions that decrypt to the word's first letter, as bits a residue
  // at a time, each then read on letter by letter.
  bool OccursUnderTrialBits(int p) const;

  const LongWordState& s_;
  bool shift_and_ = false;  // whether ConsistentWithAny calls OccursUnderTrial
  // For it on longer texts: bit j where the other word has that letter,
  // and again 26 on.
  uint64_t other_letters_[52] = {};
  // For it on texts of at most 64 letters (PrepareShiftAnd): bit x
  // where the text has letter v, and where x is r mod L.
  uint64_t text_at_[26], residue_at_[kMaxKeyLength];
};

}  // namespace long_word_internal
}  // namespace keysearch

#endif  // KEYSEARCH_LONG_WORD_LONG_WORD_DIRECT_H_
