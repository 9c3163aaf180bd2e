#include "keysearch/long_word/long_word_search.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <numeric>

#include "keysearch/long_word/full_word_pairs.h"
#include "keysearch/long_word/long_word_trials.h"
#include "keysearch/long_word/trial_key_groups.h"

namespace keysearch {
namespace long_word_internal {

namespace {

// The first q >= from whose bit is clear in `bits`, scanning no further
// than `limit` (returned where none is clear before it).
int NextClear(const uint64_t* bits, int from, int limit) {
  for (int k = from / 64; k * 64 < limit; ++k) {
    uint64_t clear = ~bits[k];
    if (k == from / 64) clear &= ~uint64_t{0} << (from % 64);
    if (clear != 0) return std::min(limit, k * 64 + __builtin_ctzll(clear));
  }
  return limit;
}

}  // namespace

std::vector<int> WithoutRepeats(std::string_view c, int L, int span, const std::vector<int>& fits) {
  const int n = static_cast<int>(c.size()), m = std::max(n - L, 0);
  const bool direct = static_cast<long>(fits.size()) * span <= n;
  // Bit q: c[q] == c[q + L], 64 positions a step. The fits come ascending,
  // so the next clear bit from one is found again only once passed.
  thread_local std::vector<uint64_t> same;
  if (!direct) {
    same.resize((m + 63) / 64);
    for (int x = 0; x < m; x += 64) same[x / 64] = SameAhead(&c[x], L, std::min(64, m - x));
  }
  std::vector<int> kept;
  if (fits.size() <= 256) kept.reserve(fits.size());  // one allocation on short texts
  int next_break = -1;  // the first clear bit from the last q looked at
  for (size_t i = 0, back = 0; i < fits.size(); ++i) {
    const int p = fits[i];
    while (fits[back] < p - L) ++back;
    if (fits[back] == p - L) {
      const int q = p - L;
      if (!direct && next_break < q) next_break = NextClear(same.data(), q, m);
      // The fit at p covers span letters, so q + span <= m.
      const bool repeated = direct ? std::memcmp(&c[q], &c[p], span) == 0 : next_break >= q + span;
      if (repeated) continue;
    }
    kept.push_back(p);
  }
  return kept;
}

bool RepeatsOften(std::string_view c, int L) {
  const int n = static_cast<int>(c.size()) - L;
  if (n <= 0) return false;
  const int step = std::max(n / 256, 1);
  int same = 0, seen = 0;
  for (int q = 0; q < n; q += step, ++seen) same += c[q] == c[q + L];
  return 2 * same >= seen;
}

std::vector<int> LongWordSearch::Fits(int a, std::string_view differences) const {
  if (classes_ == nullptr) return wynajdz(c_, word_[a], L_, differences);
  // A word no longer than the key fits everywhere. Where its classes would
  // keep nearly every placement anyway (text of a long period, each class
  // on distinct residues), listing them all costs a step a placement where
  // sifting them by class and residue cost twenty, and the extra ones force
  // what a kept one does.
  const int m = static_cast<int>(word_[a].size()), n = static_cast<int>(c_.size());
  if (m <= L_ && classes_->KeptBound(a, L_) >= static_cast<long>(n - m + 1) / 8 * 7) {
    std::vector<int> every(n - m + 1);
    std::iota(every.begin(), every.end(), 0);
    return every;
  }
  // With classes, only the first fit of each class in each residue.
  return classes_->FirstFitsPerResidue(a, L_);
}

std::vector<Key> LongWordSearch::Run(int limit) {
  // With classes no fit needs the text's differences, nor where neither
  // word is longer than the key.
  const bool longer = std::max(word_[0].size(), word_[1].size()) > static_cast<size_t>(L_);
  // On the stack for short texts: batches of small cases would pay an
  // allocation a length.
  char small[256];
  std::string large;
  std::string_view differences;
  if (classes_ == nullptr && longer) {
    const size_t m = c_.size() - L_;
    char* to = m <= sizeof small ? small : (large.resize(m), large.data());
    StepDifferencesInto(c_, L_, to);
    differences = std::string_view(to, m);
  }
  const std::vector<int> long_fits = Fits(lw_, differences);
  if (long_fits.empty()) return {};
  trials_ = WithoutRepeats(c_, L_, L_, long_fits);
  // A trial key is consistent exactly when the other word occurs in the
  // text it decrypts to. Where the other word is shorter than the key it
  // fits everywhere, and for a few trials one decryption and one search
  // each cost less than fingerprinting and indexing it at every position
  // (or, on short texts, than comparing the pairs).
  const long everywhere = static_cast<long>(c_.size() - word_[ow_].size() + 1);
  if (!whole_ && trials_.size() <= kPlaintextTrials &&
      static_cast<long>(trials_.size()) * everywhere > kDirectPairs) {
    MarkPhase(trace_, Phase::kLongByPlaintext);
    return ByPlaintext(limit);
  }
  const std::vector<int> other_fits = Fits(ow_, differences);
  if (other_fits.empty()) return {};
  // Few pairs of placements (short texts): each compared directly costs
  // less than fingerprints and an index.
  const bool direct = static_cast<long>(trials_.size()) * other_fits.size() <= kDirectPairs;
  // Shift-and reads every letter, so it serves where the other word fits
  // at most places (a word shorter than the key fits everywhere).
  shift_and_ = direct && word_[ow_].size() <= 64 && 2 * other_fits.size() >= c_.size();
  if (shift_and_) PrepareShiftAnd();
  std::vector<char> agreeing;
  const bool met =
      !direct && !whole_ && tables_ != nullptr && AgreeingFromTables(other_fits, &agreeing);
  if (!direct && !met) {
    FirstTrialOfEachKey();
    if (whole_ || static_cast<long>(trials_.size()) * L_ <= static_cast<long>(other_fits.size())) {
      TrialFingerprints();
    }
    IndexOthers(other_fits);
  }
  MarkPhase(trace_, met          ? Phase::kLongFromTables
                    : !direct    ? Phase::kLongIndex
                    : shift_and_ ? Phase::kLongShiftAnd
                                 : Phase::kLongDirect);
  return ConsistentTrials(limit, met ? &agreeing : nullptr, other_fits, direct);
}

void LongWordSearch::FirstTrialOfEachKey() {
  // Trials of one key are consistent together or not at all, and a key is
  // kept once: on text of long runs of one letter some thousand keys stand
  // for tens of thousands of trials, so the index probes each key's runs
  // once, not each trial's (1.7 against 34 thousand trials of 94 runs at
  // L = 94). Grouping costs a key's letters a trial, about what a trial's
  // one fingerprint costs where both words cover the key, so not there;
  // where few trials repeat a key it gives up after a sample.
  if (whole_ || trials_.size() <= kLearningTrials) return;
  const TrialKeyGroups groups = GroupTrialsByKey(c_, word_[lw_], L_, trials_, /*give_up=*/true);
  if (groups.first.size() == trials_.size()) return;
  std::vector<int> firsts;
  firsts.reserve(groups.first.size());
  for (int i : groups.first) firsts.push_back(trials_[i]);
  trials_ = std::move(firsts);
  MarkPhase(trace_, Phase::kLongKeyGroups);
}

// A word exactly L letters long fits everywhere, and a longer one may fit
// nearly everywhere on repetitive text; against a shorter word the window
// meetings or gram windows name its agreeing placements, where they cover
// it, at a cost that does not grow with the trials times L.
bool LongWordSearch::AgreeingFromTables(const std::vector<int>& other_fits,
                                        std::vector<char>* agreeing) {
  // Past 4N trial runs the meetings pay even if this length builds them;
  // past N wherever the case has tables: that many runs come only from
  // repetitive text, where the meetings overflow and the gram windows
  // serve (their majority letters leave a broken word few candidates),
  // and a length that builds them first spares every later one the index
  // of the other word at every position.
  const long runs = static_cast<long>(trials_.size()) * L_, n = static_cast<long>(c_.size());
  const bool many = static_cast<int>(word_[lw_].size()) == L_ || runs > n;
  if (!many) return false;
  // Where the walks would read more than the index and the trials' probes
  // (a long periodic stretch under a word cut from it, each delta walking
  // its heavy gram, against a short word that fits nearly everywhere), the
  // index serves: about 1.5 against 3.4 ms a length there, from L = 50 on.
  MeetingBudget budget;
  budget.max_work = static_cast<long>(other_fits.size()) + runs;
  // Deltas left to probes only where the runs are longer than the lanes
  // and the trials' runs far more than the other word's placements: there
  // the index probes every run of a trial from prefix sums, dearly, and
  // the walks of every other delta cost less; elsewhere the index costs
  // little more than the probes would. A probe serves every trial of its
  // key, and on periodic text under a word cut from its period the trials
  // repeat a few hundred keys: the keys of the first trials are counted
  // first, and all of them only where some delta is probed.
  const bool probes = !lanes_ && runs > 8 * static_cast<long>(other_fits.size());
  if (probes) {
    const size_t keys = EstimateKeyGroups(c_, word_[lw_], L_, trials_);
    budget.probe_delta = kProbeWork * static_cast<long>(keys);
    budget.probe_fixed = kProbeFixed * static_cast<long>(other_fits.size());
  }
  std::vector<int> unserved;
  if (!AgreeingFromMeetings(c_, word_[0], word_[1], L_, tables_, agreeing, &trials_, budget,
                            probes ? &unserved : nullptr)) {
    return false;
  }
  // The deltas no walk served take one probe a key each, not the whole
  // trial: on periodic text under periodic words the trials' runs are long
  // and change from one trial to the next, and probing every run of every
  // trial had cost 0.5 s.
  if (!unserved.empty()) {
    MarkPhase(trace_, Phase::kLongKeyProbes);
    const TrialKeyGroups groups = GroupTrialsByKey(c_, word_[lw_], L_, trials_, /*give_up=*/true);
    ProbeUnserved(other_fits, groups, unserved, agreeing);
  }
  return true;
}

void LongWordSearch::PrepareShiftAnd() {
  if (c_.size() <= 64) {
    std::fill(text_at_, text_at_ + 26, 0);
    std::fill(residue_at_, residue_at_ + L_, 0);
    for (int x = 0, r = 0; x < static_cast<int>(c_.size()); ++x, r = r + 1 == L_ ? 0 : r + 1) {
      text_at_[c_[x] - 'A'] |= uint64_t{1} << x;
      residue_at_[r] |= uint64_t{1} << x;
    }
    return;
  }
  for (size_t j = 0; j < word_[ow_].size(); ++j) {
    other_letters_[word_[ow_][j] - 'A'] |= uint64_t{1} << j;
    other_letters_[word_[ow_][j] - 'A' + 26] |= uint64_t{1} << j;
  }
}

std::vector<Key> LongWordSearch::ByPlaintext(int limit) const {
  std::vector<Key> best;
  for (int p : trials_) {
    Key key = TrialKey(c_, word_[lw_], p, L_);
    if (generate(c_, key).find(word_[ow_]) != std::string::npos) Keep(std::move(key), limit, &best);
  }
  return best;
}

}  // namespace long_word_internal

std::vector<Key> SmallestConsistentKeys(std::string_view c, std::string_view word0,
                                        std::string_view word1, int L, int limit,
                                        const PlacementClasses* classes, CaseTables* tables,
                                        ProbeIndex probes, PhaseTrace* trace) {
  assert(L >= 1 && L <= static_cast<int>(c.size()) && L <= kMaxKeyLength);
  assert(std::max(word0.size(), word1.size()) >= static_cast<size_t>(L));
  return long_word_internal::LongWordSearch(c, word0, word1, L, classes, tables, probes, trace)
      .Run(limit);
}

}  // namespace keysearch
