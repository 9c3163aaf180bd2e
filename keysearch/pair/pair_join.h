// The join of the pair search: complete, the floor every other phase
// stands in front of. The placements of one residue class and its partner
// class are narrowed by filters on the letters of their overlap (lane keys
// of the longest run, of each run, or fingerprints of the whole overlap,
// each tried where the one before failed to filter), then matched through
// a small index and confirmed letter by letter. Every class pair is
// considered, so it serves every delta it is given.
//
// Cost: O(N) steps a delta, about 7 instructions a placement; the deltas
// it takes are joined last, side by side on the pool's idle threads where
// the search has a pool, and the first pair of all of them wins.
#ifndef KEYSEARCH_PAIR_PAIR_JOIN_H_
#define KEYSEARCH_PAIR_PAIR_JOIN_H_

#include <climits>
#include <cstdint>
#include <mutex>
#include <vector>

#include "keysearch/pair/pair_state.h"
#include "keysearch/util/fingerprint_index.h"

namespace keysearch {
namespace pair_search_internal {

class JoinPhase {
 public:
  explicit JoinPhase(PairState& s) : s_(s) {}

  // Joins every delta of `deltas` and offers the first pair found.
  void Serve(const std::vector<int>& deltas);

 private:
  // What the join's first filter keys on: the first kLanes letters of the
  // overlap's longest run, those of each of its runs, or the whole overlap.
  enum class JoinKeys { kLongestRun, kEachRun, kWholeOverlap };
  // The scratch of the join and the first pair it found, one per thread.
  struct JoinScratch {
    std::vector<uint64_t> fp0, fp1, candidate_fp;
    std::vector<int> candidates;
    FingerprintFilter in0, in1;
    FingerprintIndex any_p1, unexplained_p1;
    // The delta whose first letters last failed to filter, and the keys
    // that its residue classes start from since.
    int keys_delta = -1;
    JoinKeys delta_keys = JoinKeys::kLongestRun;
    int best_p0 = INT_MAX, best_p1 = INT_MAX;
    void Offer(int p0, int p1) {
      best_p0 = p0;
      best_p1 = p1;
    }
    // Sizes every buffer for residue classes of up to `count` placements,
    // so that the thread that joins with it allocates nothing (see
    // BuildTables).
    void Reserve(int count);
  };
  // The tables the joins of `deltas` may read, built on the calling thread:
  // the allocator keeps what a thread frees for that thread, so tables
  // built on the pool's threads, length after length, would stay on each.
  void BuildTables(const std::vector<int>& deltas);
  void JoinResidueClass(int delta, int s0, JoinScratch& j);
  void TryDirectly(int delta, int s0, int k0_begin, int count0, JoinScratch& j) const;
  void ProbeCandidates(int delta, int s0, int k0_begin, int count1, const uint64_t* fp0,
                       const uint64_t* fp1, bool whole_keys, JoinScratch& j);
  const uint64_t* LaneKeys(int a, const Overlap& o, bool each_run, int s, int k_begin, int count,
                           std::vector<uint64_t>& buffer);
  // The lane keys of word a's first kLanes letters for residue class s,
  // built on first need for every class: shared by every delta whose key
  // starts there.
  const uint64_t* WordStartKeys(int a, int s);
  void WholeOverlapKeys(int delta, int s0, int k0_begin, int count0, int count1,
                        const uint64_t** fp0, const uint64_t** fp1, JoinScratch& j);
  static void FilterCandidates(const uint64_t* fp0, int count0, const uint64_t* fp1, int count1,
                               JoinScratch& j);

  PairState& s_;
  std::once_flag start_once_[2];
  std::vector<uint64_t> start_keys_[2];
  std::vector<int> start_at_[2];
};

}  // namespace pair_search_internal
}  // namespace keysearch

#endif  // KEYSEARCH_PAIR_PAIR_JOIN_H_
