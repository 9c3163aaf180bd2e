// Fingerprints of the runs of entries that a word forces, for the long-word
// search: a run of a word placed in the ciphertext (slid along the text, so
// that ascending placements cost O(1) each) must match the same residues of
// a trial key (from the key's own prefix sums, or, for runs of at most
// kLanes entries, straight from their bytes). Equal runs always have equal
// fingerprints; callers confirm matches letter by letter.
#ifndef KEYSEARCH_LONG_WORD_RUN_FINGERPRINTS_H_
#define KEYSEARCH_LONG_WORD_RUN_FINGERPRINTS_H_

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "keysearch/cipher/key_hash.h"
#include "keysearch/cipher/placements.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {

// Fingerprints (prefix-sum kind) of the runs that w's first `span` letters
// (span <= L) force at the ascending placements `at`.
std::vector<uint64_t> RunFingerprints(std::string_view c, std::string_view w, int L, int span,
                                      const std::vector<int>& at);

// The salt that keeps runs of different residues apart; a whole key has
// every residue, so it needs none.
inline uint64_t RunSalt(int r0, int span, int L) { return span == L ? 0 : r0 + 1; }

// The fingerprints, of the RunFingerprints kind, of a whole key's cyclic
// runs of `span` entries for every starting residue r0 < L, from one prefix
// sum over the key.
class KeyRuns {
 public:
  KeyRuns() = default;
  KeyRuns(const Key& key, int span) { Set(key, span); }
  // The runs of another key, in the same storage: trial after trial of one
  // length allocates once.
  void Set(const Key& key, int span);
  // The run of `span` entries from residue r0 (cyclic). Inline: a trial
  // probed one by one asks for up to L of them.
  uint64_t Fingerprint(int r0) const {
    const int end = r0 + span_;
    // The hashes form a group, so either sum is the run's exact hash.
    const ShiftHash run =
        end <= L_ ? prefix_[end] - prefix_[r0] : (prefix_[L_] - prefix_[r0]) + prefix_[end - L_];
    return run.Fingerprint(RunSalt(r0, span_, L_));
  }

 private:
  int L_ = 0, span_ = 0;
  std::vector<ShiftHash> prefix_;
};

// A digest of a run's first kLanes entries (bytes as in Key) from residue
// r0, for filters: a few instructions where a run's fingerprint takes
// dozens. Equal entries and residues give equal digests.
inline uint64_t RunPrefixDigest(const char* entries, int r0) {
  uint64_t low, high;
  std::memcpy(&low, entries, sizeof low);
  std::memcpy(&high, entries + sizeof low, sizeof high);
  return (low * 0x9E3779B97F4A7C15u) ^ (high * 0xC2B2AE3D27D4EB4Fu) ^
         (static_cast<uint64_t>(r0 + 1) * 0x165667B19E3779F9u);
}

// The RunPrefixDigest of the run that w (more than kLanes letters) forces
// at each of the ascending placements `at`.
std::vector<uint64_t> RunPrefixDigests(std::string_view c, std::string_view w, int L,
                                       const std::vector<int>& at);

// Lane fingerprints of the runs that w's first `span` <= 2 * kLanes letters
// force at the placements `at` (ascending), to match LaneRuns.
std::vector<uint64_t> LaneRunFingerprints(std::string_view c, std::string_view w, int L, int span,
                                          const std::vector<int>& at);

// The same fingerprints less their residue's salt, at every placement
// q = 0 .. |c| - |w| at once, from `padded`, the text as Padded(c) gives it
// (the case's own copy): they do not depend on the key length, so one table
// serves every length of a case.
std::vector<uint64_t> LaneRunFolds(std::string_view padded, std::string_view w, int span);

// LaneRunFingerprints(c, w, L, span, at) from LaneRunFolds(Padded(c), w, span).
std::vector<uint64_t> LaneRunFingerprints(const std::vector<uint64_t>& folds, int L,
                                          const std::vector<int>& at);

// The second lanes of a run of 17 to 32 entries get a digest of their own.
constexpr uint64_t kSecondLanes = 0xC2B2AE3D27D4EB4Full;

// Keeps apart lane runs that start on different residues: a lane run's
// fingerprint is its fold (LaneRunFolds) ^ ResidueSalt(its residue).
inline uint64_t ResidueSalt(int r) {
  return (static_cast<uint64_t>(r) + 1) * 0x9E3779B97F4A7C15ull;
}

// The fingerprints of a trial key's cyclic runs of `span` <= 2 * kLanes
// entries for every starting residue r0 < L, straight from the entries'
// bytes: the key written twice, and each run one load or two. Exact up to
// the digest, and a few instructions a run where prefix sums of hashes take
// dozens. One object serves trial after trial.
class LaneRuns {
 public:
  // Runs of span <= 2 * kLanes entries.
  LaneRuns(int L, int span);
  // The trial of a word at least L letters long at p, from padded copies
  // (see Padded) of the text and the word.
  void Set(const char* text, const char* word, int p);
  // The same from the text and word themselves, letter by letter: for a
  // few trials, where padded copies would cost more than they save.
  void Set(std::string_view c, std::string_view w, int p);
  // The trial's entries by residue, (text - word) mod 26: L of them.
  const uint8_t* ByResidue() const { return reinterpret_cast<const uint8_t*>(bytes_); }
  // Inline: the trials probed one by one ask for tens of millions a case
  // on text of long runs (90 million on keysearch_runs_broken), where a
  // call cost a fifth of each.
  uint64_t Fingerprint(int r0) const {
    uint64_t h = Fold(LoadLanes(bytes_ + r0) & mask_);
    if (two_) h ^= Fold(LoadLanes(bytes_ + r0 + kLanes) & second_mask_, kSecondLanes);
    return h ^ ResidueSalt(r0);
  }
  // Whether the word (padded) at q forces the trial's run from residue r0:
  // r0 is q's residue and the entries agree.
  bool Forces(int r0, const char* text, const char* word, int q) const;

 private:
  // Turns the entries by word offset of the trial at p to entries by residue.
  void ByResidue(const char* by_offset, int p);

  int L_;
  bool two_;
  Lanes mask_, second_mask_;
  char bytes_[2 * kMaxKeyLength + 2 * kLanes] = {};
};

}  // namespace keysearch

#endif  // KEYSEARCH_LONG_WORD_RUN_FINGERPRINTS_H_
