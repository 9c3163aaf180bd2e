// What the phases of one FirstNewPair call share, and the contract every
// delta phase keeps. Each phase is a class of its own (pair_meetings.h,
// pair_shifts.h, pair_grams.h, pair_differences.h, pair_anchors.h,
// pair_join.h) that owns its scratch; this state holds only what several
// of them read: the search and the bounds on the pair sought, the overlaps
// by delta, the best pair offered so far with the one Offer every phase
// makes, and the tables more than one phase reads (the padded copies, the
// length's prefix tables, the L-step differences, the digests by text
// position). Not an interface: nothing outside pair/ includes it.
#ifndef KEYSEARCH_PAIR_PAIR_STATE_H_
#define KEYSEARCH_PAIR_PAIR_STATE_H_

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keysearch/cipher/length_context.h"
#include "keysearch/cipher/overlap.h"
#include "keysearch/config.h"
#include "keysearch/meetings/aligned_pairs.h"
#include "keysearch/pair/pair_search.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace pair_search_internal {

// A phase that serves the pair search delta by delta. Serve(delta) either
// serves the delta, returning true: it has offered the delta's first open
// agreeing pair where that comes before the best offered so far, or proved
// there is none; or it declines, returning false, having offered nothing
// that is not an agreeing open pair. A phase that would pass its budget
// declines. The join serves every delta, so a phase's decline loses
// nothing but the time it took; budgets are in steps, one step about one
// placement or candidate read or one letter compared (docs/design.md).
class DeltaPhase {
 public:
  virtual ~DeltaPhase() = default;
  virtual bool Serve(int delta) = 0;
};

class PairState {
 public:
  PairState(const PairSearch& search, std::optional<PlacementPair> after, const Key* stored);

  const PairSearch& search;
  const std::optional<PlacementPair> after;
  const Key* const stored;
  const int L, n, len0, len1, last0, last1, first_p0;
  const std::vector<Overlap> overlap;  // by delta
  // The steps the delta phases took so far (the gram walks, difference
  // visits and joins), which tell the driver whether the class phase
  // would be cheaper.
  long steps_spent = 0;

  int best_p0() const { return best_p0_; }
  int best_p1() const { return best_p1_; }
  // The last first placement still worth trying.
  int p0_last() const { return std::min(best_p0_, last0); }
  // Whether (p0, p1) comes before the best pair offered so far.
  bool Before(int p0, int p1) const { return p0 < best_p0_ || (p0 == best_p0_ && p1 < best_p1_); }
  // Whether (p0, p1) is at or before `after`, which the search is past.
  bool NotAfter(int p0, int p1) const { return after && p0 == after->p0 && p1 <= after->p1; }
  // The first p1 that may pair with p0: past `after` where p0 is its p0.
  int FirstP1(int p0) const { return after && p0 == after->p0 ? after->p1 + 1 : 0; }
  // Whether (p0, p1) may still be the pair to offer: within both words'
  // placements from first_p0, past `after`, and before the best found.
  bool Open(int p0, int p1) const {
    if (p0 < first_p0 || p0 > p0_last() || p1 < 0 || p1 > last1) return false;
    return !NotAfter(p0, p1) && (p0 != best_p0_ || p1 < best_p1_);
  }
  // Whether the words together force every entry at o.
  bool CoversAll(const Overlap& o) const { return stored != nullptr && len0 + len1 - o.size == L; }
  // Whether (p0, p1) forces exactly the stored key: no new candidate.
  bool Excluded(const Overlap& o, int p0, int p1) const {
    return CoversAll(o) && explained0_[p0] && explained1_[p1];
  }
  bool Explained0(int p0) const { return explained0_[p0] != 0; }
  bool Explained1(int p1) const { return explained1_[p1] != 0; }
  const std::vector<char>& explained0() const { return explained0_; }
  const std::vector<char>& explained1() const { return explained1_; }
  // Whether the pair's entries agree on o; *work pays for the letters read.
  bool Agree(const Overlap& o, int p0, int p1, long* work = nullptr) const {
    return keysearch::Agree(search.c, search.word[0], search.word[1], o, p0, p1, work);
  }
  // The one offer every phase makes: (p0, p1) becomes the best pair. In a
  // debug build it must agree letter by letter and be open, or be the best
  // pair already.
  void Offer(int p0, int p1) {
    assert((p0 == best_p0_ && p1 == best_p1_) || OfferedPairHolds(p0, p1));
    best_p0_ = p0;
    best_p1_ = p1;
  }
  // Offers the open pairs of delta aligned on run a (aligned_pairs.h),
  // which the meeting lists, gram walks and difference lists leave out;
  // false where that passed its budget of 2N + 4096 steps, the join then
  // being the better road.
  bool OfferAligned(int delta, int a);

  // The padded text and words that lane loads read (PadForLanes first:
  // made on first call, before any thread reads them).
  void PadForLanes();
  const char* lane_text() const { return lane_text_.data(); }
  const char* lane_word(int a) const { return lane_word_[a].data(); }
  // The length's prefix tables, built on first need once (the joins of
  // several threads may ask): O(N).
  const LengthContext& Tables();
  // Where `word` is kLanes copies of one letter and `mask` takes them all,
  // the digest of Entries(text at x, word, mask) for every text position x
  // (built on first need, once per letter); else nullptr. PadForLanes
  // first. Words nearly all of one letter join on repetitive text at many
  // deltas, and these digests depend on the text position alone; the
  // repeat shifts read any one letter's.
  const uint64_t* ConstantKeys(Lanes word, Lanes mask);

  // Whether a pair's entries agree on `letters` (at most a lane) from
  // offsets j0, j1 of the words: one compare of two lanes from the padded
  // copies (PadForLanes first). No letters: always.
  class LaneCheck {
   public:
    LaneCheck(const PairState& s, int j0, int j1, int letters)
        : mask_(LaneMask(letters)),
          u_(LoadLanes(s.lane_word(0) + j0)),
          v_(LoadLanes(s.lane_word(1) + j1)),
          a_(s.lane_text() + j0),
          b_(s.lane_text() + j1) {}
    bool Agrees(int p0, int p1) const {
      return DifferingLanes(Entries(LoadLanes(a_ + p0), u_, mask_),
                            Entries(LoadLanes(b_ + p1), v_, mask_)) == 0;
    }

   private:
    Lanes mask_, u_, v_;
    const char *a_, *b_;
  };
  // The lanes a candidate that agrees on a window of `letters` at offset t
  // of run `run` of o is tested on first: the letters next to the window
  // (after it, or before it at the run's end), which Agree would reach
  // only after the window's own, and the first lane of o's other run, where
  // a pair on periodic text mostly fails (none where o has one run).
  // PadForLanes first.
  struct BesideWindow {
    LaneCheck near, across;
  };
  BesideWindow ChecksBeside(const Overlap& o, int run, int t, int letters) const;

 private:
  bool OfferedPairHolds(int p0, int p1) const;

  // Placements that the stored key explains; a pair of two of them that
  // leaves nothing free forces the stored key and is no new candidate.
  std::vector<char> explained0_, explained1_;
  int best_p0_ = INT_MAX, best_p1_ = INT_MAX;
  std::optional<LengthContext> tables_;
  std::once_flag tables_once_, constant_once_[26];
  std::string_view lane_text_;  // the case's padded text, or own_text_
  std::string own_text_, lane_word_[2];
  std::vector<uint64_t> constant_keys_[26];  // by letter; see ConstantKeys
  std::optional<StepGrams> steps_;           // the L-step differences, on first need
};

}  // namespace pair_search_internal
}  // namespace keysearch

#endif  // KEYSEARCH_PAIR_PAIR_STATE_H_
