#include "keysearch/pair_search.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <numeric>
#include <optional>
#include <string>

#include "keysearch/fingerprint_index.h"
#include "keysearch/letter_lanes.h"
#include "keysearch/overlap.h"

namespace keysearch {
namespace {

bool Agree(const PairSearch& search, const Overlap& o, int p0, int p1, long* work = nullptr) {
  return keysearch::Agree(search.c, search.word[0], search.word[1], o, p0, p1, work);
}

// The fingerprints of the entries that word a forces on overlap o, for the
// placements p = s + k * L of one residue class, k counted from k_begin.
// Each run end is one ordered stream through the class-major prefix table,
// so no placement costs a division.
class ClassSweep {
 public:
  ClassSweep(const LengthContext& ctx, const Overlap& o, int a, int s, int k_begin)
      : runs_(o.runs) {
    const int p = s + k_begin * ctx.L();
    for (int i = 0; i < o.runs; ++i) {
      const int j = a == 0 ? o.run[i].j0 : o.run[i].j1;
      word_part_ = word_part_ + ctx.WordPart(a, s, j, j + o.run[i].n);
      hi_[i] = ctx.CipherPrefixStride(p + j + o.run[i].n);
      lo_[i] = ctx.CipherPrefixStride(p + j);
    }
  }

  // The fingerprint of placement k_begin + k.
  uint64_t operator[](int k) const {
    ShiftHash h = word_part_;
    for (int i = 0; i < runs_; ++i) h = h + (hi_[i][k] - lo_[i][k]);
    return h.Fingerprint();
  }

  // The fingerprints of placements k_begin + [0, count) into out.
  void Fill(int count, std::vector<uint64_t>& out) const {
    out.resize(count);
    if (runs_ == 0) {
      std::fill(out.begin(), out.end(), word_part_.Fingerprint());
    } else if (runs_ == 1) {
      for (int k = 0; k < count; ++k) out[k] = (word_part_ + (hi_[0][k] - lo_[0][k])).Fingerprint();
    } else {
      for (int k = 0; k < count; ++k) {
        out[k] = (word_part_ + (hi_[0][k] - lo_[0][k]) + (hi_[1][k] - lo_[1][k])).Fingerprint();
      }
    }
  }

 private:
  int runs_;
  ShiftHash word_part_;
  const ShiftHash* hi_[2] = {nullptr, nullptr};
  const ShiftHash* lo_[2] = {nullptr, nullptr};
};

// A small multimap from fingerprints to the placements of one residue class,
// each chain ascending. Reset is O(1): slots carry the generation that filled
// them, so the L*L tables of a length never clear memory.
class ClassIndex {
 public:
  void Reset(int expected) {
    size_t capacity = 16;
    while (capacity < 2 * static_cast<size_t>(expected)) capacity *= 2;
    if (capacity > slots_.size()) slots_.assign(capacity, Slot());
    mask_ = capacity - 1;
    if (++generation_ == 0) {
      // A long batch can reset 2^32 times; stale stamps must not come back.
      for (Slot& slot : slots_) slot.generation = 0;
      generation_ = 1;
    }
    values_.clear();
    next_.clear();
  }
  void Insert(uint64_t fp, int value) {
    Slot& slot = Find(fp);
    const int entry = static_cast<int>(values_.size());
    values_.push_back(value);
    next_.push_back(-1);
    if (slot.generation != generation_) {
      slot = Slot{fp, entry, entry, generation_};
    } else {
      next_[slot.tail] = entry;
      slot.tail = entry;
    }
  }
  int First(uint64_t fp) {
    const Slot& slot = Find(fp);
    return slot.generation == generation_ ? slot.head : -1;
  }
  int Next(int entry) const { return next_[entry]; }
  int Value(int entry) const { return values_[entry]; }

 private:
  struct Slot {
    uint64_t fp = 0;
    int head = -1, tail = -1;
    unsigned generation = 0;
  };
  Slot& Find(uint64_t fp) {
    size_t i = fp & mask_;
    while (slots_[i].generation == generation_ && slots_[i].fp != fp) i = (i + 1) & mask_;
    return slots_[i];
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  unsigned generation_ = 0;
  std::vector<int> values_, next_;
};

// The search of FirstNewPair, phase by phase: the pairs in order while that
// is cheap, then the placement classes where a word has few, and otherwise a
// join of placements by the fingerprints of their forced entries, one delta
// and residue class at a time, with window meetings standing in for the join
// wherever a delta's overlap has a whole window.
// Up to this many first placements left in a residue class, the join tries
// them one by one instead.
constexpr int kDirectPlacements = 4;

class PairFinder {
 public:
  PairFinder(const PairSearch& search, std::optional<PlacementPair> after, const Key* stored);

  std::optional<PlacementPair> Run();

 private:
  void MarkExplained();
  long ScanBudget(const PlacementClasses* classes) const;
  bool ScanInOrder(long budget, std::optional<PlacementPair>* found);
  std::vector<int> DeltaOrder() const;
  bool FromMeetings(int delta, const WindowMatches& meetings);
  static Overlap WindowOf(const Overlap& o, int letters);
  void JoinResidueClass(int delta, int s0);
  void TryDirectly(int delta, int s0, int k0_begin, int count0);
  void ProbeCandidates(int delta, int s0, int k0_begin, int count1, const uint64_t* fp0,
                       const uint64_t* fp1, bool whole_keys);
  const uint64_t* LaneKeys(int a, const Overlap& o, int s, int k_begin, int count,
                           std::vector<uint64_t>& buffer);
  const uint64_t* WordStartKeys(int a, int s);
  const LengthContext& Tables();
  bool CoversAll(const Overlap& o) const {
    return stored_ != nullptr && len0_ + len1_ - o.size == L_;
  }
  bool Excluded(const Overlap& o, int p0, int p1) const {
    return CoversAll(o) && explained0_[p0] && explained1_[p1];
  }
  void Offer(int p0, int p1) {
    best_p0_ = p0;
    best_p1_ = p1;
  }

  const PairSearch& search_;
  const std::optional<PlacementPair> after_;
  const Key* stored_;
  const int L_, n_, len0_, len1_, last0_, last1_, first_p0_;
  // Placements that the stored key explains; a pair of two of them that
  // leaves nothing free forces the stored key and is no new candidate.
  std::vector<char> explained0_, explained1_;
  std::vector<Overlap> overlap_;  // by delta
  int best_p0_ = INT_MAX, best_p1_ = INT_MAX;
  std::optional<LengthContext> tables_;  // built on first need: O(N)
  // Padded copies of the text and words for LaneKeys, made on first need.
  std::string lane_text_, lane_word_[2];
  // The lane keys of each word's first kLanes letters, by residue class,
  // built on first need: shared by every delta whose key starts there.
  std::vector<uint64_t> start_keys_[2];
  std::vector<int> start_at_[2];
  int lanes_failed_delta_ = -1;  // the delta whose first letters last failed to filter
  // Scratch of the join, reused across residue classes.
  std::vector<uint64_t> fp0_buffer_, fp1_buffer_, candidate_fp_;
  std::vector<int> candidates_;
  FingerprintFilter in0_, in1_;
  ClassIndex any_p1_, unexplained_p1_;
};

PairFinder::PairFinder(const PairSearch& search, std::optional<PlacementPair> after,
                       const Key* stored)
    : search_(search),
      after_(after),
      stored_(stored),
      L_(search.L),
      n_(static_cast<int>(search.c.size())),
      len0_(static_cast<int>(search.word[0].size())),
      len1_(static_cast<int>(search.word[1].size())),
      last0_(n_ - len0_),
      last1_(n_ - len1_),
      first_p0_(after ? after->p0 : 0) {
  assert(len0_ < L_ && len1_ < L_ && L_ <= n_ && L_ <= kMaxKeyLength);
  overlap_.resize(L_);
  for (int delta = 0; delta < L_; ++delta) overlap_[delta] = OverlapAt(delta, len0_, len1_, L_);
}

void PairFinder::MarkExplained() {
  if (stored_ == nullptr) return;
  const std::string text = generate(search_.c, *stored_);
  explained0_.assign(n_, 0);
  explained1_.assign(n_, 0);
  for (int p : Occurrences(text, search_.word[0])) explained0_[p] = 1;
  for (int p : Occurrences(text, search_.word[1])) explained1_[p] = 1;
}

long PairFinder::ScanBudget(const PlacementClasses* classes) const {
  if (search_.direct_budget >= 0) return search_.direct_budget;
  // The class search costs about N + L * (C0 + C1) steps, and no more
  // than a fraction of that goes to trying pairs first.
  if (classes != nullptr) {
    return 4096 + (n_ + static_cast<long>(L_) * (classes->classes(0) + classes->classes(1))) / 8;
  }
  // Window meetings make the join cheap, so with them the scan stops sooner,
  // and sooner still once they are found.
  if (search_.tables != nullptr && search_.tables->WindowsMayHelp()) {
    return search_.tables->WindowsFound() ? 4096 + 2L * L_ * L_ : 65536 + 16L * L_ * L_;
  }
  // Without classes or meetings the join costs about L * N / 4 steps; an
  // eighth of N per residue plus a floor of 64 Ki letters keeps the scan
  // well below that while still ending most cases with an early pair.
  return 65536 + static_cast<long>(L_) * (n_ / 8 + 16 * L_);
}

bool PairFinder::ScanInOrder(long budget, std::optional<PlacementPair>* found) {
  for (int p0 = first_p0_; p0 <= last0_ && budget > 0; ++p0) {
    const int p1_begin = after_ && p0 == after_->p0 ? after_->p1 + 1 : 0;
    for (int p1 = p1_begin, delta = ((p1_begin - p0) % L_ + L_) % L_; p1 <= last1_;
         ++p1, delta = delta + 1 == L_ ? 0 : delta + 1) {
      if (budget <= 0) break;
      const Overlap& o = overlap_[delta];
      if (!Agree(search_, o, p0, p1, &budget) || Excluded(o, p0, p1)) continue;
      *found = PlacementPair{p0, p1};
      return true;
    }
    if (budget > 0 && p0 == last0_) return true;  // every pair tried: none
  }
  return last0_ < first_p0_;  // no first placement left to try
}

std::vector<int> PairFinder::DeltaOrder() const {
  // Every agreeing pair of a delta that leaves an entry free is new, and
  // small overlaps agree most often: trying those deltas first finds an early
  // p0 soon, and the bound on p0 then prunes the remaining residue classes.
  std::vector<int> deltas(L_);
  std::iota(deltas.begin(), deltas.end(), 0);
  std::stable_sort(deltas.begin(), deltas.end(), [&](int x, int y) {
    const Overlap &ox = overlap_[x], &oy = overlap_[y];
    if (CoversAll(ox) != CoversAll(oy)) return !CoversAll(ox);
    return ox.size < oy.size;
  });
  return deltas;
}

// The first `letters` letters (or fewer) of the longest run of overlap o.
Overlap PairFinder::WindowOf(const Overlap& o, int letters) {
  Overlap w;
  if (o.runs == 0) return w;
  const Overlap::Run& longest = o.runs == 2 && o.run[1].n > o.run[0].n ? o.run[1] : o.run[0];
  w.runs = 1;
  w.run[0] = {longest.j0, longest.j1, std::min(longest.n, letters)};
  w.size = w.run[0].n;
  return w;
}

const LengthContext& PairFinder::Tables() {
  if (!tables_) tables_.emplace(search_.c, search_.word[0], search_.word[1], L_);
  return *tables_;
}

bool PairFinder::FromMeetings(int delta, const WindowMatches& meetings) {
  // Each run begins one of the words (the first run word 1, the wrapped run
  // word 0); any run long enough for the table names every candidate, so
  // the one with the fewest meetings serves.
  const Overlap& o = overlap_[delta];
  const std::vector<WindowMeeting>* best = nullptr;
  for (int i = 0; i < o.runs; ++i) {
    const Overlap::Run& r = o.run[i];
    const int lead = r.j1 == 0 ? 1 : 0, d = lead == 1 ? r.j0 : r.j1;
    if (r.n < meetings.Reach(lead, d)) continue;
    const std::vector<WindowMeeting>& list = meetings.Meetings(lead, d);
    if (best == nullptr || list.size() < best->size()) best = &list;
  }
  if (best == nullptr) return false;
  for (const WindowMeeting& m : *best) {
    const int p0 = m.p0, p1 = m.p1;
    if (p0 < first_p0_ || p0 > std::min(best_p0_, last0_)) continue;
    if (((p1 - p0) % L_ + L_) % L_ != delta) continue;
    if (after_ && p0 == after_->p0 && p1 <= after_->p1) continue;
    if (p0 == best_p0_ && p1 >= best_p1_) continue;
    if (Excluded(o, p0, p1) || !Agree(search_, o, p0, p1)) continue;
    Offer(p0, p1);
  }
  return true;
}

// Tries the first `count0` placements of residue class s0 from k0_begin on,
// in order, against every placement of the partner class, in order.
void PairFinder::TryDirectly(int delta, int s0, int k0_begin, int count0) {
  const Overlap& o = overlap_[delta];
  const int s1 = (s0 + delta) % L_;
  for (int k = 0; k < count0; ++k) {
    const int p0 = s0 + (k0_begin + k) * L_;
    if (p0 > std::min(best_p0_, last0_)) return;
    const int min_p1 = after_ && p0 == after_->p0 ? after_->p1 + 1 : 0;
    for (int p1 = s1; p1 <= last1_; p1 += L_) {
      if (p1 < min_p1 || Excluded(o, p0, p1)) continue;
      if (p0 == best_p0_ && p1 >= best_p1_) break;
      if (Agree(search_, o, p0, p1)) {
        Offer(p0, p1);
        return;  // later p0 of this class come after it
      }
    }
  }
}

// Narrows the placements of residue class s0 and its partner class to the
// candidates whose window fingerprints occur on both sides.
void PairFinder::JoinResidueClass(int delta, int s0) {
  // Pairs with p0 in residue class s0 meet exactly the p1 of class s0 + delta.
  const int p0_begin = first_p0_ + ((s0 - first_p0_) % L_ + L_) % L_;
  const int s1 = (s0 + delta) % L_;
  if (p0_begin > std::min(best_p0_, last0_) || s1 > last1_) return;
  const int count1 = (last1_ - s1) / L_ + 1;
  const int k0_begin = p0_begin / L_;
  const int count0 = (std::min(best_p0_, last0_) - s0) / L_ + 1 - k0_begin;
  if (count0 <= 0) return;
  // Once an early pair bounds p0, a class has only a few placements left to
  // try: trying them against each partner directly costs less than
  // fingerprinting the whole partner class.
  if (count0 <= kDirectPlacements) {
    TryDirectly(delta, s0, k0_begin, count0);
    return;
  }
  // Nearly every placement pair disagrees early. The first letters of
  // each run, filtered both ways, leave only the pairs worth a table; where
  // the runs are short those letters are the whole overlap.
  const Overlap& o = overlap_[delta];
  bool whole_keys = o.runs == 0 || std::max(o.run[0].n, o.runs == 2 ? o.run[1].n : 0) <= kLanes;
  // Where the first letters failed to filter one residue class of this
  // delta, they fail on the others too: the whole overlap filters at once.
  const bool skip_lanes = !whole_keys && lanes_failed_delta_ == delta;
  const uint64_t *fp0, *fp1;
  if (skip_lanes) {
    ClassSweep(Tables(), o, 1, s1, 0).Fill(count1, fp1_buffer_);
    ClassSweep(Tables(), o, 0, s0, k0_begin).Fill(count0, fp0_buffer_);
    fp1 = fp1_buffer_.data();
    fp0 = fp0_buffer_.data();
    whole_keys = true;
  } else {
    fp1 = LaneKeys(1, o, s1, 0, count1, fp1_buffer_);
    fp0 = LaneKeys(0, o, s0, k0_begin, count0, fp0_buffer_);
  }
  // Two filters read different bits of the same digest (from bit 40 here,
  // from bit 16 below) so that their false positives do not coincide; the
  // index itself uses the low bits.
  auto filter = [&] {
    in1_.Reset(count1, 40);
    for (int k = 0; k < count1; ++k) in1_.Add(fp1[k]);
    candidates_.clear();
    for (int k = 0; k < count0; ++k) {
      if (in1_.MayContain(fp0[k])) candidates_.push_back(k);
    }
  };
  filter();
  // On low-entropy text (few blocks, two letters) long runs share their
  // first letters nearly everywhere; the whole overlap then filters.
  if (!whole_keys && candidates_.size() * 8 > static_cast<size_t>(count0)) {
    lanes_failed_delta_ = delta;
    ClassSweep(Tables(), o, 1, s1, 0).Fill(count1, fp1_buffer_);
    ClassSweep(Tables(), o, 0, s0, k0_begin).Fill(count0, fp0_buffer_);
    fp1 = fp1_buffer_.data();
    fp0 = fp0_buffer_.data();
    filter();
    whole_keys = true;
  }
  if (candidates_.empty()) return;
  in0_.Reset(static_cast<int>(candidates_.size()), 16);
  for (int k : candidates_) in0_.Add(fp0[k]);
  ProbeCandidates(delta, s0, k0_begin, count1, fp0, fp1, whole_keys);
}

// The digests of the entries that word a forces on the overlap o, for the
// placements p = s + k * L of one residue class, k counted from k_begin:
// exact where every run has at most kLanes letters (both runs in the key),
// and otherwise of the first kLanes letters of the longest run, which
// begins one of the words and so is shared by many deltas on that side.
const uint64_t* PairFinder::LaneKeys(int a, const Overlap& o, int s, int k_begin, int count,
                                     std::vector<uint64_t>& buffer) {
  if (lane_text_.empty()) {
    lane_text_ = Padded(search_.c);
    for (int w = 0; w < 2; ++w) lane_word_[w] = Padded(search_.word[w]);
  }
  buffer.resize(count);
  if (o.runs == 0) {
    std::fill(buffer.begin(), buffer.end(), 0);
    return buffer.data();
  }
  const bool exact = std::max(o.run[0].n, o.runs == 2 ? o.run[1].n : 0) <= kLanes;
  const int first = o.runs == 2 && o.run[1].n > o.run[0].n ? 1 : 0;
  const int runs = exact ? o.runs : 1;
  int offset[2] = {0, 0};
  Lanes word[2], mask[2];
  for (int i = 0; i < runs; ++i) {
    const Overlap::Run& r = o.run[exact ? i : first];
    offset[i] = a == 0 ? r.j0 : r.j1;
    word[i] = LoadLanes(lane_word_[a].data() + offset[i]);
    mask[i] = LaneMask(std::min(r.n, kLanes));
  }
  if (!exact && offset[0] == 0) return WordStartKeys(a, s) + k_begin;
  const char* at = lane_text_.data() + s + static_cast<size_t>(k_begin) * L_;
  for (int k = 0; k < count; ++k, at += L_) {
    uint64_t h = Fold(Entries(LoadLanes(at + offset[0]), word[0], mask[0]));
    if (runs == 2) {
      h ^= Fold(Entries(LoadLanes(at + offset[1]), word[1], mask[1]), 0x9FB21C651E98DF25ull);
    }
    buffer[k] = h;
  }
  return buffer.data();
}

const uint64_t* PairFinder::WordStartKeys(int a, int s) {
  if (start_at_[a].empty()) {
    const int last = a == 0 ? last0_ : last1_;
    const Lanes word = LoadLanes(lane_word_[a].data()), mask = LaneMask(kLanes);
    start_at_[a].assign(L_ + 1, 0);
    for (int r = 0; r < L_; ++r) {
      for (int p = r; p <= last; p += L_) {
        start_keys_[a].push_back(Fold(Entries(LoadLanes(lane_text_.data() + p), word, mask)));
      }
      start_at_[a][r + 1] = static_cast<int>(start_keys_[a].size());
    }
  }
  return start_keys_[a].data() + start_at_[a][s];
}

// Indexes the partner class's placements that passed both filters by the
// fingerprint of the whole overlap, probes it with each candidate in order,
// and confirms letter by letter.
void PairFinder::ProbeCandidates(int delta, int s0, int k0_begin, int count1, const uint64_t* fp0,
                                 const uint64_t* fp1, bool whole_keys) {
  const Overlap& o = overlap_[delta];
  const int s1 = (s0 + delta) % L_;
  const bool full = CoversAll(o);
  // Keys of the first letters only: the index takes fingerprints of the
  // whole overlap, for the few placements that passed.
  std::optional<ClassSweep> whole0, whole1;
  if (!whole_keys) {
    whole0.emplace(Tables(), o, 0, s0, k0_begin);
    whole1.emplace(Tables(), o, 1, s1, 0);
  }
  candidate_fp_.clear();
  for (int k : candidates_) candidate_fp_.push_back(whole_keys ? fp0[k] : (*whole0)[k]);
  any_p1_.Reset(count1);
  if (full) unexplained_p1_.Reset(count1);
  for (int k = 0, p1 = s1; k < count1; ++k, p1 += L_) {
    if (!in0_.MayContain(fp1[k])) continue;
    const uint64_t fp = whole_keys ? fp1[k] : (*whole1)[k];
    any_p1_.Insert(fp, p1);
    if (full && !explained1_[p1]) unexplained_p1_.Insert(fp, p1);
  }
  for (size_t i = 0; i < candidates_.size(); ++i) {
    const int p0 = s0 + (k0_begin + candidates_[i]) * L_;
    if (p0 > std::min(best_p0_, last0_)) return;
    ClassIndex& index = full && explained0_[p0] ? unexplained_p1_ : any_p1_;
    const int min_p1 = after_ && p0 == after_->p0 ? after_->p1 + 1 : 0;
    for (int e = index.First(candidate_fp_[i]); e >= 0; e = index.Next(e)) {
      const int p1 = index.Value(e);
      if (p1 < min_p1) continue;
      if (p0 == best_p0_ && p1 >= best_p1_) break;  // chains ascend
      if (Agree(search_, o, p0, p1)) {
        Offer(p0, p1);
        return;  // later p0 of this class come after it
      }
    }
  }
}

std::optional<PlacementPair> PairFinder::Run() {
  MarkExplained();
  const PlacementClasses* classes = search_.tables != nullptr ? search_.tables->Classes() : nullptr;
  std::optional<PlacementPair> found;
  // Pair by pair in order while that is cheap: small cases end here, and so
  // do the many cases whose first new pair comes early.
  if (ScanInOrder(ScanBudget(classes), &found)) return found;
  if (classes != nullptr) return classes->FirstNewPair(L_, after_, explained0_, explained1_);
  const WindowMatches* meetings = search_.tables != nullptr ? search_.tables->Windows() : nullptr;
  for (int delta : DeltaOrder()) {
    if (meetings != nullptr && FromMeetings(delta, *meetings)) continue;
    // Runs too short for a whole window: a short window's meetings, where
    // they are few, still name every candidate.
    if (meetings != nullptr &&
        WindowOf(overlap_[delta], kShortWindowLetters).size == kShortWindowLetters) {
      const WindowMatches* few = search_.tables->ShortWindows();
      if (few != nullptr && FromMeetings(delta, *few)) continue;
    }
    for (int s0 = 0; s0 < L_; ++s0) JoinResidueClass(delta, s0);
  }
  if (best_p0_ == INT_MAX) return std::nullopt;
  return PlacementPair{best_p0_, best_p1_};
}

}  // namespace

std::optional<PlacementPair> FirstNewPair(const PairSearch& search,
                                          std::optional<PlacementPair> after, const Key* stored) {
  return PairFinder(search, after, stored).Run();
}

Key PairKey(const PairSearch& search, PlacementPair pair, bool second, bool* has_free) {
  const int L = search.L;
  Key key(L, '\0');
  std::vector<char> covered(L, 0);
  const int start[2] = {pair.p0, pair.p1};
  for (int a = 0; a < 2; ++a) {
    const std::string_view w = search.word[a];
    for (int j = 0; j < static_cast<int>(w.size()); ++j) {
      const int r = (start[a] + j) % L;
      key[r] = static_cast<char>(ForcedEntry(search.c[start[a] + j], w[j]));
      covered[r] = 1;
    }
  }
  int last_free = -1;
  for (int r = 0; r < L; ++r) {
    if (!covered[r]) last_free = r;
  }
  *has_free = last_free >= 0;
  if (second && last_free >= 0) key[last_free] = 1;
  return key;
}

}  // namespace keysearch
