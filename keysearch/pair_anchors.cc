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

#include "keysearch/letter_lanes.h"
#include "keysearch/pair_finder.h"

namespace keysearch {
namespace pair_search_internal {
namespace {

constexpr int kAnchorLetters = 8;

uint64_t AnchorKey(int k, Lanes entries) {
  return Fold(entries) ^ (static_cast<uint64_t>(k + 1) * 0x9E3779B97F4A7C15ull);
}

}  // namespace

bool PairFinder::FromAnchors(std::vector<char>* covered) {
  // Anchors spaced by the shortest longest run, so that every delta is
  // covered when the words overlap everywhere, but no closer than eight.
  int shortest = INT_MAX;
  for (int delta = 0; delta < L_; ++delta) {
    shortest = std::min(shortest, LongestRun(overlap_[delta]));
  }
  const int spacing = std::max(kAnchorLetters, shortest - kAnchorLetters + 1);
  // At most about three anchors per placement, so that the index stays a
  // few megabytes; closer anchors are for words that barely overlap, which
  // the other phases serve.
  if (3 * spacing < std::max(len0_, len1_)) return false;
  const int anchors = (L_ + spacing - 1) / spacing;
  covered->assign(L_, 0);
  for (int delta = 0; delta < L_; ++delta) {
    (*covered)[delta] = LongestRun(overlap_[delta]) >= spacing + kAnchorLetters - 1;
  }
  if (lane_text_.empty()) {
    lane_text_ = Padded(search_.c);
    for (int w = 0; w < 2; ++w) lane_word_[w] = Padded(search_.word[w]);
  }
  const Lanes mask = LaneMask(kAnchorLetters);
  // Calls f(k, j) for each anchor k that a placement starting at residue s
  // of a word of `len` letters covers whole, j its offset in the word.
  auto for_anchors = [&](int s, int len, auto&& f) {
    for (int k = 0; k < anchors; ++k) {
      int j = k * spacing - s;
      if (j < 0) j += L_;
      if (j + kAnchorLetters <= len) f(k, j);
    }
  };
  // Word 1's anchors as (32-bit key, placement), counting-sorted by the
  // key's top bits into buckets, each in placement order: a probe reads its
  // bucket's start and one short run of entries, and building is two
  // sequential passes instead of a hash table's scattered inserts.
  std::vector<uint64_t> entries;
  entries.reserve(static_cast<size_t>(last1_ + 1) * (len1_ / spacing + 1));
  for (int p1 = 0, s = 0; p1 <= last1_; ++p1, s = s + 1 == L_ ? 0 : s + 1) {
    for_anchors(s, len1_, [&](int k, int j) {
      const Lanes e = Entries(LoadLanes(&lane_text_[p1 + j]), LoadLanes(&lane_word_[1][j]), mask);
      entries.push_back((AnchorKey(k, e) & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(p1));
    });
  }
  int bits = 8;
  while ((size_t{4} << bits) < entries.size() && bits < 18) ++bits;
  std::vector<int> start((size_t{1} << bits) + 1, 0);
  for (uint64_t e : entries) ++start[(e >> (64 - bits)) + 1];
  for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  std::vector<uint64_t> sorted(entries.size());
  {
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (uint64_t e : entries) sorted[fill[e >> (64 - bits)]++] = e;
  }
  entries = std::vector<uint64_t>();
  // On random text a probe meets only true partners; where many pairs share
  // anchors without agreeing (repetitive text) the other phases do better.
  long budget = 4L * n_ + 4096;
  for (int p0 = first_p0_, s = first_p0_ % L_; p0 <= std::min(best_p0_, last0_);
       ++p0, s = s + 1 == L_ ? 0 : s + 1) {
    const int min_p1 = after_ && p0 == after_->p0 ? after_->p1 + 1 : 0;
    for_anchors(s, len0_, [&](int k, int j) {
      const Lanes e = Entries(LoadLanes(&lane_text_[p0 + j]), LoadLanes(&lane_word_[0][j]), mask);
      const uint64_t key = AnchorKey(k, e) & 0xFFFFFFFF00000000ull;
      const size_t b = key >> (64 - bits);
      for (int x = start[b]; x < start[b + 1]; ++x) {
        if ((sorted[x] & 0xFFFFFFFF00000000ull) != key) continue;
        --budget;
        const int p1 = static_cast<int>(sorted[x] & 0xFFFFFFFFu);  // ascending in a bucket
        if (p1 < min_p1) continue;
        if (p0 == best_p0_ && p1 >= best_p1_) break;
        const Overlap& o = overlap_[((p1 - p0) % L_ + L_) % L_];
        if (Excluded(o, p0, p1) || !Agree(search_, o, p0, p1, &budget)) continue;
        Offer(p0, p1);
        break;
      }
    });
    if (budget < 0) return false;
  }
  return true;
}

}  // namespace pair_search_internal
}  // namespace keysearch
