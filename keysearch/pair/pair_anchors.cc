// The anchor phase of FirstNewPair, for a case that has only a few lengths
// whose words are both shorter than the key: there the window meetings,
// found once for every length, cost more than they save.
//
// An anchor is a window of kAnchorLetters key entries at a fixed residue,
// one every `spacing` residues. Two placements that agree on a run at least
// spacing + kAnchorLetters - 1 letters long cover some anchor whole and
// force the same entries there, so indexing word 1's placements by the
// entries they force on each anchor they cover, and probing with word 0's,
// names every candidate of such a delta: O(N * |w| / spacing) steps for
// the length instead of a join per delta.
#include <algorithm>
#include <climits>

#include "keysearch/pair/pair_finder.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace pair_search_internal {
namespace {

constexpr int kAnchorLetters = 8;
constexpr uint64_t kKeyBits = 0xFFFFFFFF00000000ull;

uint64_t AnchorKey(int k, Lanes entries) {
  return Fold(entries) ^ (static_cast<uint64_t>(k + 1) * 0x9E3779B97F4A7C15ull);
}

// Word 1's anchors as (32-bit key, placement), counting-sorted by the key's
// top bits into buckets, each in placement order: a probe reads its
// bucket's start and one short run of entries, and building is two
// sequential passes instead of a hash table's scattered inserts.
class AnchorIndex {
 public:
  // From entries (key in the high half, placement in the low), placements
  // ascending.
  explicit AnchorIndex(const std::vector<uint64_t>& entries) {
    while ((size_t{4} << bits_) < entries.size() && bits_ < 18) ++bits_;
    start_.assign((size_t{1} << bits_) + 1, 0);
    for (uint64_t e : entries) ++start_[(e >> (64 - bits_)) + 1];
    for (size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
    sorted_.resize(entries.size());
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (uint64_t e : entries) sorted_[fill[e >> (64 - bits_)]++] = e;
  }

  // Calls f(p1) for the placements with `key` (kKeyBits only), ascending,
  // while f returns true.
  template <typename F>
  void ForKey(uint64_t key, F&& f) const {
    const size_t b = key >> (64 - bits_);
    for (int x = start_[b]; x < start_[b + 1]; ++x) {
      if ((sorted_[x] & kKeyBits) == key && !f(static_cast<int>(sorted_[x] & 0xFFFFFFFFu))) return;
    }
  }

 private:
  int bits_ = 8;
  std::vector<int> start_;
  std::vector<uint64_t> sorted_;
};

}  // namespace

int PairFinder::AnchorSpacing() const {
  int shortest = INT_MAX;
  for (int delta = 0; delta < L_; ++delta) {
    shortest = std::min(shortest, LongestRun(overlap_[delta]));
  }
  return std::max(kAnchorLetters, shortest - kAnchorLetters + 1);
}

bool PairFinder::FromAnchors(std::vector<char>* covered) {
  const int spacing = AnchorSpacing();
  // At most about three anchors per placement, so that the index stays a
  // few megabytes; closer anchors are for words that barely overlap, which
  // the other phases serve.
  if (3 * spacing < std::max(len0_, len1_)) return false;
  const int anchors = (L_ + spacing - 1) / spacing;
  covered->assign(L_, 0);
  for (int delta = 0; delta < L_; ++delta) {
    (*covered)[delta] = LongestRun(overlap_[delta]) >= spacing + kAnchorLetters - 1;
  }
  PadForLanes();
  const Lanes mask = LaneMask(kAnchorLetters);
  // Calls f(key) for each anchor that word a placed at p (residue s)
  // covers whole.
  auto for_anchors = [&](int a, int p, int s, auto&& f) {
    for (int k = 0; k < anchors; ++k) {
      int j = k * spacing - s;
      if (j < 0) j += L_;
      if (j + kAnchorLetters > (a == 0 ? len0_ : len1_)) continue;
      const Lanes e = Entries(LoadLanes(&lane_text_[p + j]), LoadLanes(&lane_word_[a][j]), mask);
      f(AnchorKey(k, e) & kKeyBits);
    }
  };
  std::vector<uint64_t> entries;
  entries.reserve(static_cast<size_t>(last1_ + 1) * (len1_ / spacing + 1));
  for (int p1 = 0, s = 0; p1 <= last1_; ++p1, s = s + 1 == L_ ? 0 : s + 1) {
    for_anchors(1, p1, s,
                [&](uint64_t key) { entries.push_back(key | static_cast<uint32_t>(p1)); });
  }
  const AnchorIndex index(entries);
  entries = std::vector<uint64_t>();
  // On random text a probe meets only true partners; where many pairs share
  // anchors without agreeing (repetitive text) the other phases do better.
  long budget = 4L * n_ + 4096;
  const FastMod mod(L_);  // a candidate's delta without a division
  const int lift = (n_ / L_ + 1) * L_;
  for (int p0 = first_p0_, s = first_p0_ % L_; p0 <= std::min(best_p0_, last0_) && budget >= 0;
       ++p0, s = s + 1 == L_ ? 0 : s + 1) {
    const int min_p1 = after_ && p0 == after_->p0 ? after_->p1 + 1 : 0;
    for_anchors(0, p0, s, [&](uint64_t key) {
      index.ForKey(key, [&](int p1) {
        if (p1 < min_p1) return true;
        if ((p0 == best_p0_ && p1 >= best_p1_) || --budget < 0) return false;
        const Overlap& o = overlap_[mod(p1 - p0 + lift)];
        if (Excluded(o, p0, p1) || !Agree(search_, o, p0, p1, &budget)) return true;
        Offer(p0, p1);
        return false;  // later partners of this anchor come after it
      });
    });
  }
  return budget >= 0;
}

}  // namespace pair_search_internal
}  // namespace keysearch
