#include "keysearch/pair/pair_state.h"

#include "keysearch/cipher/placements.h"

namespace keysearch {
namespace pair_search_internal {
namespace {

std::vector<Overlap> Overlaps(int len0, int len1, int L) {
  std::vector<Overlap> overlap(L);
  for (int delta = 0; delta < L; ++delta) overlap[delta] = OverlapAt(delta, len0, len1, L);
  return overlap;
}

// The letters next to a gram window that a candidate is tested on first.
constexpr int kNearLetters = kLanes;

}  // namespace

PairState::PairState(const PairSearch& the_search, std::optional<PlacementPair> the_after,
                     const Key* the_stored)
    : search(the_search),
      after(the_after),
      stored(the_stored),
      L(the_search.L),
      n(static_cast<int>(the_search.c.size())),
      len0(static_cast<int>(the_search.word[0].size())),
      len1(static_cast<int>(the_search.word[1].size())),
      last0(n - len0),
      last1(n - len1),
      first_p0(after ? after->p0 : 0),
      overlap(Overlaps(len0, len1, L)) {
  assert(len0 < L && len1 < L && L <= n && L <= kMaxKeyLength);
  if (stored == nullptr) return;
  const std::string text = generate(search.c, *stored);
  explained0_.assign(n, 0);
  explained1_.assign(n, 0);
  for (int p : Occurrences(text, search.word[0])) explained0_[p] = 1;
  for (int p : Occurrences(text, search.word[1])) explained1_[p] = 1;
}

bool PairState::OfferedPairHolds(int p0, int p1) const {
  if (!Open(p0, p1)) return false;
  const Overlap& o = overlap[((p1 - p0) % L + L) % L];
  return !Excluded(o, p0, p1) && AgreePlain(search.c, search.word[0], search.word[1], o, p0, p1);
}

bool PairState::OfferAligned(int delta, int a) {
  const Overlap& o = overlap[delta];
  // Where the words differ on the run no pair agrees aligned on it, and
  // the L-step differences need not be built.
  const Overlap::Run& r = o.run[a];
  if (SameLetters(search.word[0], r.j0, search.word[1], r.j1) < r.n) return true;
  if (!steps_) steps_.emplace(search.c, L);
  // About one step per placement on any text whose differences are not
  // mostly one gram; past that the join.
  long budget = 2L * n + 4096;
  return ForEachAlignedPair(search.word[0], search.word[1], o, a, L, first_p0, p0_last(), last1,
                            &*steps_, &budget, [&](int p0, int p1) {
                              if (!Before(p0, p1)) return false;
                              if (NotAfter(p0, p1) || Excluded(o, p0, p1)) return true;
                              assert(Agree(o, p0, p1));
                              Offer(p0, p1);
                              return false;
                            });
}

void PairState::PadForLanes() {
  if (!lane_text_.empty()) return;
  if (search.tables != nullptr) {
    lane_text_ = search.tables->PaddedText();
  } else {
    own_text_ = Padded(search.c);
    lane_text_ = own_text_;
  }
  for (int w = 0; w < 2; ++w) lane_word_[w] = Padded(search.word[w]);
}

const LengthContext& PairState::Tables() {
  std::call_once(tables_once_,
                 [this] { tables_.emplace(search.c, search.word[0], search.word[1], L); });
  return *tables_;
}

const uint64_t* PairState::ConstantKeys(Lanes word, Lanes mask) {
  if (DifferingLanes(mask, LaneMask(kLanes)) != 0) return nullptr;
  for (int i = 1; i < kLanes; ++i) {
    if (word[i] != word[0]) return nullptr;
  }
  std::vector<uint64_t>& keys = constant_keys_[word[0] - 'A'];
  std::call_once(constant_once_[word[0] - 'A'], [&] {
    keys.resize(n);
    for (int x = 0; x < n; ++x) keys[x] = Fold(Entries(LoadLanes(lane_text() + x), word, mask));
  });
  return keys.data();
}

PairState::BesideWindow PairState::ChecksBeside(const Overlap& o, int run, int t,
                                                int letters) const {
  const Overlap::Run& r = o.run[run];
  const int after_window = t + letters;
  const int near_begin = after_window < r.n ? after_window : std::max(0, t - kNearLetters);
  const int near_end = after_window < r.n ? std::min(r.n, after_window + kNearLetters) : t;
  const Overlap::Run* other = o.runs == 2 ? &o.run[1 - run] : nullptr;
  return {LaneCheck(*this, r.j0 + near_begin, r.j1 + near_begin, near_end - near_begin),
          LaneCheck(*this, other ? other->j0 : 0, other ? other->j1 : 0,
                    other ? std::min(other->n, kLanes) : 0)};
}

}  // namespace pair_search_internal
}  // namespace keysearch
