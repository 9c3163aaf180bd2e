#include "keysearch/pair/pair_anchors.h"

#include <algorithm>
#include <climits>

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

bool AnchorPhase::Applies() const {
  return s_.search.tables != nullptr && s_.search.tables->PairLengths() <= kAnchorLengths &&
         !s_.search.tables->WindowsFound();
}

int AnchorPhase::Spacing() const {
  int shortest = INT_MAX;
  for (int delta = 0; delta < s_.L; ++delta) {
    shortest = std::min(shortest, LongestRun(s_.overlap[delta]));
  }
  return std::max(kAnchorLetters, shortest - kAnchorLetters + 1);
}

bool AnchorPhase::Serve(std::vector<char>* covered) {
  const int spacing = Spacing();
  // At most about three anchors per placement, so that the index stays a
  // few megabytes; closer anchors are for words that barely overlap, which
  // the other phases serve.
  if (3 * spacing < std::max(s_.len0, s_.len1)) return false;
  const int anchors = (s_.L + spacing - 1) / spacing;
  covered->assign(s_.L, 0);
  for (int delta = 0; delta < s_.L; ++delta) {
    (*covered)[delta] = LongestRun(s_.overlap[delta]) >= spacing + kAnchorLetters - 1;
  }
  s_.PadForLanes();
  const Lanes mask = LaneMask(kAnchorLetters);
  // Calls f(key) for each anchor that word a placed at p (residue s)
  // covers whole.
  auto for_anchors = [&](int a, int p, int s, auto&& f) {
    for (int k = 0; k < anchors; ++k) {
      int j = k * spacing - s;
      if (j < 0) j += s_.L;
      if (j + kAnchorLetters > (a == 0 ? s_.len0 : s_.len1)) continue;
      const Lanes e =
          Entries(LoadLanes(s_.lane_text() + p + j), LoadLanes(s_.lane_word(a) + j), mask);
      f(AnchorKey(k, e) & kKeyBits);
    }
  };
  std::vector<uint64_t> entries;
  entries.reserve(static_cast<size_t>(s_.last1 + 1) * (s_.len1 / spacing + 1));
  for (int p1 = 0, s = 0; p1 <= s_.last1; ++p1, s = s + 1 == s_.L ? 0 : s + 1) {
    for_anchors(1, p1, s,
                [&](uint64_t key) { entries.push_back(key | static_cast<uint32_t>(p1)); });
  }
  const AnchorIndex index(entries);
  entries = std::vector<uint64_t>();
  // On random text a probe meets only true partners; where many pairs share
  // anchors without agreeing (repetitive text) the other phases do better.
  long budget = 4L * s_.n + 4096;
  const FastMod mod(s_.L);  // a candidate's delta without a division
  const int lift = (s_.n / s_.L + 1) * s_.L;
  for (int p0 = s_.first_p0, s = s_.first_p0 % s_.L; p0 <= s_.p0_last() && budget >= 0;
       ++p0, s = s + 1 == s_.L ? 0 : s + 1) {
    const int min_p1 = s_.FirstP1(p0);
    for_anchors(0, p0, s, [&](uint64_t key) {
      index.ForKey(key, [&](int p1) {
        if (p1 < min_p1) return true;
        if (!s_.Before(p0, p1) || --budget < 0) return false;
        const Overlap& o = s_.overlap[mod(p1 - p0 + lift)];
        if (s_.Excluded(o, p0, p1) || !s_.Agree(o, p0, p1, &budget)) return true;
        s_.Offer(p0, p1);
        return false;  // later partners of this anchor come after it
      });
    });
  }
  return budget >= 0;
}

}  // namespace pair_search_internal
}  // namespace keysearch
