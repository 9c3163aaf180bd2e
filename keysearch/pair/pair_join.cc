#include "keysearch/pair/pair_join.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

#include "keysearch/solve/work_pool.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace pair_search_internal {
namespace {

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

}  // namespace

void JoinPhase::JoinScratch::Reserve(int count) {
  fp0.reserve(count);
  fp1.reserve(count);
  candidate_fp.reserve(count);
  candidates.reserve(count);
  in0.Reset(count, 16);
  in1.Reset(count, 40);
  any_p1.Reset(count);
  unexplained_p1.Reset(count);
}

void JoinPhase::Serve(const std::vector<int>& deltas) {
  if (deltas.empty()) return;
  // The padded copies are made here, before any thread reads them.
  s_.PadForLanes();
  // Each join starts from the first pair known (not written while they
  // run); one after another, each from the last one's too.
  auto join = [this](int delta, JoinScratch& j) {
    for (int s0 = 0; s0 < s_.L; ++s0) JoinResidueClass(delta, s0, j);
  };
  if (s_.search.pool == nullptr || deltas.size() < 2) {
    JoinScratch j;
    j.Offer(s_.best_p0(), s_.best_p1());
    for (const int delta : deltas) join(delta, j);
    s_.Offer(j.best_p0, j.best_p1);  // no later than the pair known
    return;
  }
  std::vector<std::pair<int, int>> found(deltas.size(), {s_.best_p0(), s_.best_p1()});
  // Everything the joins keep is made on this thread: the allocator
  // keeps what a thread frees for that thread, so memory taken on the
  // pool's threads, length after length, would stay with each of them.
  BuildTables(deltas);
  // A scratch for each thread that may join: the caller and the workers
  // idle now, no more, as ParallelFor hands work only to idle ones (and,
  // given `threads` as its most, never runs more at once).
  const int threads =
      std::min({kJoinThreads, s_.search.pool->Idle() + 1, static_cast<int>(deltas.size())});
  std::vector<JoinScratch> scratch(threads);
  for (JoinScratch& j : scratch) j.Reserve((s_.n - 1) / s_.L + 1);
  std::mutex mu;
  std::vector<JoinScratch*> free_scratch;
  for (JoinScratch& j : scratch) free_scratch.push_back(&j);
  s_.search.pool->ParallelFor(
      static_cast<int>(deltas.size()),
      [&](int i) {
        JoinScratch* j;
        {
          std::lock_guard<std::mutex> lock(mu);
          j = free_scratch.back();
          free_scratch.pop_back();
        }
        j->keys_delta = -1;
        j->Offer(s_.best_p0(), s_.best_p1());
        join(deltas[i], *j);
        found[i] = {j->best_p0, j->best_p1};
        std::lock_guard<std::mutex> lock(mu);
        free_scratch.push_back(j);
      },
      threads);
  // The first pair over every delta, as the joins one after another find.
  const auto first = *std::min_element(found.begin(), found.end());
  if (first < std::make_pair(s_.best_p0(), s_.best_p1())) s_.Offer(first.first, first.second);
}

void JoinPhase::BuildTables(const std::vector<int>& deltas) {
  // As LaneKeys and the whole-overlap keys ask for them: only where a run
  // is longer than a lane.
  bool whole = false, start[2] = {false, false};
  for (const int delta : deltas) {
    const Overlap& o = s_.overlap[delta];
    if (LongestRun(o) <= kLanes) continue;
    whole = true;
    for (int i = 0; i < o.runs; ++i) {
      if (o.run[i].n < kLanes) continue;
      const int at[2] = {o.run[i].j0, o.run[i].j1};
      for (int a = 0; a < 2; ++a) {
        start[a] = start[a] || at[a] == 0;
        if (o.runs == 2) s_.ConstantKeys(LoadLanes(s_.lane_word(a) + at[a]), LaneMask(kLanes));
      }
    }
  }
  if (whole) s_.Tables();
  for (int a = 0; a < 2; ++a) {
    if (start[a]) WordStartKeys(a, 0);
  }
}

// Tries the first `count0` placements of residue class s0 from k0_begin on,
// in order, against every placement of the partner class, in order.
void JoinPhase::TryDirectly(int delta, int s0, int k0_begin, int count0, JoinScratch& j) const {
  const Overlap& o = s_.overlap[delta];
  const int s1 = (s0 + delta) % s_.L;
  for (int k = 0; k < count0; ++k) {
    const int p0 = s0 + (k0_begin + k) * s_.L;
    if (p0 > std::min(j.best_p0, s_.last0)) return;
    const int min_p1 = s_.FirstP1(p0);
    for (int p1 = s1; p1 <= s_.last1; p1 += s_.L) {
      if (p1 < min_p1 || s_.Excluded(o, p0, p1)) continue;
      if (p0 == j.best_p0 && p1 >= j.best_p1) break;
      if (s_.Agree(o, p0, p1)) {
        j.Offer(p0, p1);
        return;  // later p0 of this class come after it
      }
    }
  }
}

// Narrows the placements of residue class s0 and its partner class to the
// candidates whose overlap keys occur on both sides.
void JoinPhase::JoinResidueClass(int delta, int s0, JoinScratch& j) {
  // Pairs with p0 in residue class s0 meet exactly the p1 of class s0 + delta.
  const int p0_begin = s_.first_p0 + ((s0 - s_.first_p0) % s_.L + s_.L) % s_.L;
  const int s1 = (s0 + delta) % s_.L;
  if (p0_begin > std::min(j.best_p0, s_.last0) || s1 > s_.last1) return;
  const int count1 = (s_.last1 - s1) / s_.L + 1;
  const int k0_begin = p0_begin / s_.L;
  const int count0 = (std::min(j.best_p0, s_.last0) - s0) / s_.L + 1 - k0_begin;
  if (count0 <= 0) return;
  // Once an early pair bounds p0, a class has only a few placements left to
  // try: trying them against each partner directly costs less than
  // fingerprinting the whole partner class.
  if (count0 <= kDirectPlacements) {
    TryDirectly(delta, s0, k0_begin, count0, j);
    return;
  }
  // Nearly every placement pair disagrees early. The first letters of the
  // longest run, filtered both ways, leave only the pairs worth a table;
  // where the runs are short those letters are the whole overlap.
  const Overlap& o = s_.overlap[delta];
  const bool exact = LongestRun(o) <= kLanes;
  // Where some keys failed to filter one residue class of this delta, they
  // fail on the others too: those start from the next keys at once.
  JoinKeys keys = !exact && j.keys_delta == delta ? j.delta_keys : JoinKeys::kLongestRun;
  const uint64_t *fp0, *fp1;
  for (;;) {
    if (keys == JoinKeys::kWholeOverlap) {
      WholeOverlapKeys(delta, s0, k0_begin, count0, count1, &fp0, &fp1, j);
    } else {
      const bool each_run = keys == JoinKeys::kEachRun;
      fp1 = LaneKeys(1, o, each_run, s1, 0, count1, j.fp1);
      fp0 = LaneKeys(0, o, each_run, s0, k0_begin, count0, j.fp0);
    }
    FilterCandidates(fp0, count0, fp1, count1, j);
    if (exact || keys == JoinKeys::kWholeOverlap ||
        j.candidates.size() * 8 <= static_cast<size_t>(count0)) {
      break;
    }
    // On low-entropy text (few blocks, two letters) long runs share their
    // first letters nearly everywhere; on periodic text the two runs of an
    // overlap may each repeat, but at shifts that no pair has on both. The
    // first letters of each run then filter, and failing those the whole
    // overlap.
    keys =
        keys == JoinKeys::kLongestRun && o.runs == 2 ? JoinKeys::kEachRun : JoinKeys::kWholeOverlap;
    j.keys_delta = delta;
    j.delta_keys = keys;
  }
  const bool whole_keys = exact || keys == JoinKeys::kWholeOverlap;
  if (j.candidates.empty()) return;
  j.in0.Reset(static_cast<int>(j.candidates.size()), 16);
  for (int k : j.candidates) j.in0.Add(fp0[k]);
  ProbeCandidates(delta, s0, k0_begin, count1, fp0, fp1, whole_keys, j);
}

// Fingerprints of the whole overlap o for the placements that
// JoinResidueClass(delta, s0) takes, into the join's buffers.
void JoinPhase::WholeOverlapKeys(int delta, int s0, int k0_begin, int count0, int count1,
                                 const uint64_t** fp0, const uint64_t** fp1, JoinScratch& j) {
  const Overlap& o = s_.overlap[delta];
  const int s1 = (s0 + delta) % s_.L;
  ClassSweep(s_.Tables(), o, 1, s1, 0).Fill(count1, j.fp1);
  ClassSweep(s_.Tables(), o, 0, s0, k0_begin).Fill(count0, j.fp0);
  *fp1 = j.fp1.data();
  *fp0 = j.fp0.data();
}

// The placements k < count0 of the first class whose key fp0[k] may occur
// among the partner's fp1, into candidates_. The filter reads the digests
// from bit 40, the one in front of the index from bit 16, so that their
// false positives do not coincide; the index itself uses the low bits.
void JoinPhase::FilterCandidates(const uint64_t* fp0, int count0, const uint64_t* fp1, int count1,
                                 JoinScratch& j) {
  j.in1.Reset(count1, 40);
  for (int k = 0; k < count1; ++k) j.in1.Add(fp1[k]);
  j.candidates.clear();
  for (int k = 0; k < count0; ++k) {
    if (j.in1.MayContain(fp0[k])) j.candidates.push_back(k);
  }
}

// The digests of the entries that word a forces on the overlap o, for the
// placements p = s + k * L of one residue class, k counted from k_begin:
// exact where every run has at most kLanes letters (both runs in the key);
// otherwise of the first kLanes letters of each run where each_run holds,
// else of those of the longest run, which begins one of the words and so
// is shared by many deltas on that side.
const uint64_t* JoinPhase::LaneKeys(int a, const Overlap& o, bool each_run, int s, int k_begin,
                                    int count, std::vector<uint64_t>& buffer) {
  s_.PadForLanes();
  buffer.resize(count);
  if (o.runs == 0) {
    std::fill(buffer.begin(), buffer.end(), 0);
    return buffer.data();
  }
  const bool exact = LongestRun(o) <= kLanes;
  const bool all_runs = exact || each_run;
  const int runs = all_runs ? o.runs : 1;
  // The run taken first: the longest where only one is, and otherwise one
  // that starts the word with kLanes letters or more where there is one.
  auto starts_word = [&](int i) {
    return (a == 0 ? o.run[i].j0 : o.run[i].j1) == 0 && o.run[i].n >= kLanes;
  };
  const int first = !all_runs ? (o.runs == 2 && o.run[1].n > o.run[0].n ? 1 : 0)
                    : !exact && runs == 2 && starts_word(1) ? 1
                                                            : 0;
  int offset[2] = {0, 0};
  Lanes word[2], mask[2];
  for (int i = 0; i < runs; ++i) {
    const Overlap::Run& r = o.run[i == 0 ? first : 1 - first];
    offset[i] = a == 0 ? r.j0 : r.j1;
    word[i] = LoadLanes(s_.lane_word(a) + offset[i]);
    mask[i] = LaneMask(std::min(r.n, kLanes));
  }
  const bool from_start = !exact && starts_word(first);
  if (from_start && runs == 1) return WordStartKeys(a, s) + k_begin;
  const char* at = s_.lane_text() + s + static_cast<size_t>(k_begin) * s_.L;
  if (!exact && runs == 2) {
    // The two runs' digests combine alike in either order, so that each
    // side may take from the start keys the run that starts its word.
    const uint64_t* start = from_start ? WordStartKeys(a, s) + k_begin : nullptr;
    // A run on one letter of the word takes its digests by text position.
    const uint64_t* by_position = s_.ConstantKeys(word[1], mask[1]);
    if (by_position != nullptr) {
      const uint64_t* at1 = by_position + s + static_cast<size_t>(k_begin) * s_.L + offset[1];
      for (int k = 0; k < count; ++k, at += s_.L, at1 += s_.L) {
        const uint64_t h0 =
            start ? start[k] : Fold(Entries(LoadLanes(at + offset[0]), word[0], mask[0]));
        buffer[k] = h0 ^ *at1;
      }
      return buffer.data();
    }
    for (int k = 0; k < count; ++k, at += s_.L) {
      const uint64_t h0 =
          start ? start[k] : Fold(Entries(LoadLanes(at + offset[0]), word[0], mask[0]));
      buffer[k] = h0 ^ Fold(Entries(LoadLanes(at + offset[1]), word[1], mask[1]));
    }
    return buffer.data();
  }
  for (int k = 0; k < count; ++k, at += s_.L) {
    uint64_t h = Fold(Entries(LoadLanes(at + offset[0]), word[0], mask[0]));
    if (runs == 2) {
      h ^= Fold(Entries(LoadLanes(at + offset[1]), word[1], mask[1]), 0x9FB21C651E98DF25ull);
    }
    buffer[k] = h;
  }
  return buffer.data();
}

const uint64_t* JoinPhase::WordStartKeys(int a, int s) {
  std::call_once(start_once_[a], [&] {
    const int last = a == 0 ? s_.last0 : s_.last1;
    const Lanes word = LoadLanes(s_.lane_word(a)), mask = LaneMask(kLanes);
    start_at_[a].assign(s_.L + 1, 0);
    // Exactly one key a placement: the table lives for the length, and a
    // doubling vector would keep up to twice that.
    start_keys_[a].reserve(last + 1);
    for (int r = 0; r < s_.L; ++r) {
      for (int p = r; p <= last; p += s_.L) {
        start_keys_[a].push_back(Fold(Entries(LoadLanes(s_.lane_text() + p), word, mask)));
      }
      start_at_[a][r + 1] = static_cast<int>(start_keys_[a].size());
    }
  });
  return start_keys_[a].data() + start_at_[a][s];
}

// Indexes the partner class's placements that passed both filters by the
// fingerprint of the whole overlap, probes it with each candidate in order,
// and confirms letter by letter.
void JoinPhase::ProbeCandidates(int delta, int s0, int k0_begin, int count1, const uint64_t* fp0,
                                const uint64_t* fp1, bool whole_keys, JoinScratch& j) {
  const Overlap& o = s_.overlap[delta];
  const int s1 = (s0 + delta) % s_.L;
  const bool full = s_.CoversAll(o);
  // Keys of the first letters only: the index takes fingerprints of the
  // whole overlap, for the few placements that passed.
  std::optional<ClassSweep> whole0, whole1;
  if (!whole_keys) {
    whole0.emplace(s_.Tables(), o, 0, s0, k0_begin);
    whole1.emplace(s_.Tables(), o, 1, s1, 0);
  }
  j.candidate_fp.clear();
  for (int k : j.candidates) j.candidate_fp.push_back(whole_keys ? fp0[k] : (*whole0)[k]);
  j.any_p1.Reset(count1);
  if (full) j.unexplained_p1.Reset(count1);
  for (int k = 0, p1 = s1; k < count1; ++k, p1 += s_.L) {
    if (!j.in0.MayContain(fp1[k])) continue;
    const uint64_t fp = whole_keys ? fp1[k] : (*whole1)[k];
    j.any_p1.Insert(fp, p1);
    if (full && !s_.Explained1(p1)) j.unexplained_p1.Insert(fp, p1);
  }
  for (size_t i = 0; i < j.candidates.size(); ++i) {
    const int p0 = s0 + (k0_begin + j.candidates[i]) * s_.L;
    if (p0 > std::min(j.best_p0, s_.last0)) return;
    FingerprintIndex& index = full && s_.Explained0(p0) ? j.unexplained_p1 : j.any_p1;
    const int min_p1 = s_.FirstP1(p0);
    for (int e = index.First(j.candidate_fp[i]); e >= 0; e = index.Next(e)) {
      const int p1 = index.Value(e);
      if (p1 < min_p1) continue;
      if (p0 == j.best_p0 && p1 >= j.best_p1) break;  // chains ascend
      if (s_.Agree(o, p0, p1)) {
        j.Offer(p0, p1);
        return;  // later p0 of this class come after it
      }
    }
  }
}

}  // namespace pair_search_internal
}  // namespace keysearch
