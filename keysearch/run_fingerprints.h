// Fingerprints of the runs of entries that a word forces, for the long-word
// search: a run of a word placed in the ciphertext (slid along the text, so
// that ascending placements cost O(1) each) must match the same residues of
// a trial key (from the key's own prefix sums, or, for runs of at most
// kLanes entries, straight from their bytes). Equal runs always have equal
// fingerprints; callers confirm matches letter by letter.
#ifndef KEYSEARCH_RUN_FINGERPRINTS_H_
#define KEYSEARCH_RUN_FINGERPRINTS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "keysearch/key_hash.h"
#include "keysearch/letter_lanes.h"
#include "keysearch/placements.h"

namespace keysearch {

// Fingerprints (prefix-sum kind) of the runs that w's first `span` letters
// (span <= L) force at the ascending placements `at`.
std::vector<uint64_t> RunFingerprints(std::string_view c, std::string_view w, int L, int span,
                                      const std::vector<int>& at);

// The fingerprints, of the RunFingerprints kind, of a whole key's cyclic
// runs of `span` entries for every starting residue r0 < L, from one prefix
// sum over the key written twice.
class KeyRuns {
 public:
  KeyRuns(const Key& key, int span);
  // The run of `span` entries from residue r0 (cyclic).
  uint64_t Fingerprint(int r0) const;

 private:
  int L_, span_;
  std::vector<ShiftHash> prefix_;
};

// Lane fingerprints of the runs that w's first `span` <= 2 * kLanes letters
// force at the placements `at` (ascending), to match LaneRuns.
std::vector<uint64_t> LaneRunFingerprints(std::string_view c, std::string_view w, int L, int span,
                                          const std::vector<int>& at);

// The fingerprints of a trial key's cyclic runs of `span` <= 2 * kLanes
// entries for every starting residue r0 < L, straight from the entries'
// bytes: the key written twice, and each run one load or two. Exact up to the digest, and a
// few instructions a run where prefix sums of hashes take dozens.
class LaneRuns {
 public:
  // The trial of word w (at least L letters) at p.
  LaneRuns(std::string_view c, std::string_view w, int p, int L, int span);
  uint64_t Fingerprint(int r0) const;

 private:
  int p_mod_, L_;
  bool two_;
  Lanes mask_, second_mask_;
  char bytes_[2 * kMaxKeyLength + 2 * kLanes] = {};
};

}  // namespace keysearch

#endif  // KEYSEARCH_RUN_FINGERPRINTS_H_
