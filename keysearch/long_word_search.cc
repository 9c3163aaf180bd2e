#include "keysearch/long_word_search.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "keysearch/fingerprint_index.h"
#include "keysearch/full_word_pairs.h"
#include "keysearch/letter_lanes.h"
#include "keysearch/probed_trials.h"
#include "keysearch/run_fingerprints.h"

namespace keysearch {
namespace {

// The placements among `fits` (ascending) of a word whose first `span`
// letters force what no placement L earlier among them forces: the trials
// of the long word (span L), which cover all its trial keys, or the other
// word's placements, which cover every run it forces. A placement p repeats
// what p - L forces exactly when the ciphertext repeats itself over those
// span letters; that test is exact, and drops the bulk of the copies that
// repetitive ciphertexts produce. p - L is found by a second cursor. Few
// fits compare their letters directly (at most N letters in all); many
// share one O(N) table of repeat runs, kept per thread so that no length
// pays for an allocation.
std::vector<int> WithoutRepeats(std::string_view c, int L, int span, const std::vector<int>& fits) {
  const int n = static_cast<int>(c.size());
  const bool direct = static_cast<long>(fits.size()) * span <= n;
  thread_local std::vector<int> repeat_run;  // how many t >= q in a row have c[t] == c[t + L]
  if (!direct) {
    if (repeat_run.size() < static_cast<size_t>(n) + 1) repeat_run.resize(n + 1);
    for (int q = std::max(n - L, 0); q <= n; ++q) repeat_run[q] = 0;
    for (int q = n - L - 1; q >= 0; --q) {
      repeat_run[q] = c[q] == c[q + L] ? repeat_run[q + 1] + 1 : 0;
    }
  }
  std::vector<int> kept;
  for (size_t i = 0, back = 0; i < fits.size(); ++i) {
    const int p = fits[i];
    while (fits[back] < p - L) ++back;
    if (fits[back] == p - L) {
      const bool same =
          direct ? std::memcmp(&c[p - L], &c[p], span) == 0 : repeat_run[p - L] >= span;
      if (same) continue;
    }
    kept.push_back(p);
  }
  return kept;
}

// Whether c[q] == c[q + L] at half or more of 256 positions spread over
// the text, or of all where it is shorter.
bool RepeatsOften(std::string_view c, int L) {
  const int n = static_cast<int>(c.size()) - L;
  if (n <= 0) return false;
  const int step = std::max(n / 256, 1);
  int same = 0, seen = 0;
  for (int q = 0; q < n; q += step, ++seen) same += c[q] == c[q + L];
  return 2 * same >= seen;
}

// One call of SmallestConsistentKeys, phase by phase: the fits of both
// words, the trial placements of the longer word, an index of the other
// word's placements by the entries they force, and the trials probing it.
class LongWordSearch {
 public:
  LongWordSearch(std::string_view c, std::string_view word0, std::string_view word1, int L,
                 const PlacementClasses* classes, CaseTables* tables)
      : c_(c),
        word_{word0, word1},
        L_(L),
        lw_(word0.size() >= word1.size() ? 0 : 1),
        ow_(1 - lw_),
        span_(std::min(static_cast<int>(word_[ow_].size()), L)),
        whole_(span_ == L),
        lanes_(!whole_ && span_ <= 2 * kLanes),
        classes_(classes),
        tables_(tables) {}

  std::vector<Key> Run(int limit);

 private:
  std::vector<int> Fits(int a, std::string_view differences) const;
  int RunsPerTrial() const { return whole_ ? 1 : L_; }
  void TrialFingerprints();
  void IndexOthers(const std::vector<int>& other_fits);
  bool Consistent(size_t i, Key* key);
  // Whether some run of trial i, fingerprint(r0) for the run at residue r0,
  // matches an indexed placement; the trial's key lands in *key on need.
  template <typename RunFingerprint>
  bool MatchesAny(size_t i, Key* key, RunFingerprint&& fingerprint) const;
  bool ConsistentWithAny(size_t i, const std::vector<int>& other_fits, Key* key) const;
  // Whether the other word (at most 64 letters) occurs in the decryption
  // under trial i's key, by shift-and over the text: O(N) a trial, where
  // comparing it at each placement costs a few letters a placement more.
  bool OccursUnderTrial(size_t i) const;
  // Whether the other word at q forces what `key` holds on its residues.
  bool SameOnRun(const Key& key, int q) const;
  // Whether an indexed placement forces what `key` holds on the run whose
  // fingerprint is fp.
  bool RunMatches(const Key& key, uint64_t fp) const {
    if (!maybe_other_.MayContain(fp)) return false;
    for (int e = other_.First(fp); e != FingerprintIndex::kNone; e = other_.Next(e)) {
      if (SameOnRun(key, other_.Value(e))) return true;
    }
    return false;
  }
  std::vector<Key> ByPlaintext(int limit) const;
  // Inserts key into the ascending list *best of at most `limit` keys.
  static void Keep(Key key, int limit, std::vector<Key>* best);
  // Up to this many trials, each is decrypted and searched for the other word.
  static constexpr size_t kPlaintextTrials = 8;
  // Up to this many pairs of a trial and another placement, the pairs are
  // compared one by one.
  static constexpr long kDirectPairs = 4096;
  // From this many trials on, each probed one by one learns from the ones
  // before it (ProbedTrials).
  static constexpr size_t kLearningTrials = 256;

  std::string_view c_;
  std::string_view word_[2];
  const int L_;
  const int lw_, ow_;  // the longer word supplies the trial keys; it fits in fewer places
  // A word of at least L letters forces a whole key, which fixes no residue;
  // a shorter one forces a run of `span_` residues from its placement's.
  const int span_;
  const bool whole_;
  // Partial runs of at most kLanes letters are fingerprinted from their
  // letters (LaneRuns), longer ones from prefix sums of hashes (KeyRuns).
  const bool lanes_;
  const PlacementClasses* classes_;
  CaseTables* tables_;
  std::vector<int> trials_;
  std::vector<uint64_t> trial_fp_;  // RunsPerTrial() per trial, when known up front
  FingerprintIndex other_;
  FingerprintFilter maybe_other_;
  bool shift_and_ = false;           // whether ConsistentWithAny calls OccursUnderTrial
  uint64_t other_letters_[26] = {};  // for it: bit j where the other word has that letter
  // For trials probed one by one, made on first need (most lengths of
  // small cases never do): padded copies of the text and the words for
  // lane loads, one trial's lane runs, and the recent trials whose runs
  // are known.
  struct OneByOne {
    // Lane runs serve only runs of up to 2 * kLanes entries.
    OneByOne(std::string_view c, const std::string_view* words, int L, int span)
        : text(Padded(c)),
          word{Padded(words[0]), Padded(words[1])},
          runs(L, std::min(span, 2 * kLanes)),
          probed(L, span) {}
    std::string text, word[2];
    LaneRuns runs;
    ProbedTrials probed;
  };
  std::unique_ptr<OneByOne> one_by_one_;
};

std::vector<int> LongWordSearch::Fits(int a, std::string_view differences) const {
  // With classes, only the first fit of each class in each residue.
  return classes_ != nullptr ? classes_->FirstFitsPerResidue(a, L_)
                             : wynajdz(c_, word_[a], L_, differences);
}

void LongWordSearch::TrialFingerprints() {
  // When the trials' runs are no more than the other word's placements,
  // their fingerprints come first, and a filter of them keeps out of the
  // index the other placements that cannot match (on random text nearly
  // all), so the index stays small enough for the cache instead of taking
  // one miss per insert.
  if (whole_) {
    trial_fp_ = RunFingerprints(c_, word_[lw_], L_, L_, trials_);
    return;
  }
  trial_fp_.reserve(trials_.size() * L_);
  std::optional<LaneRuns> lane_runs;
  if (lanes_) lane_runs.emplace(L_, span_);
  for (int p : trials_) {
    if (lanes_) {
      lane_runs->Set(c_, word_[lw_], p);
      for (int r0 = 0; r0 < L_; ++r0) trial_fp_.push_back(lane_runs->Fingerprint(r0));
    } else {
      const KeyRuns runs(TrialKey(c_, word_[lw_], p, L_), span_);
      for (int r0 = 0; r0 < L_; ++r0) trial_fp_.push_back(runs.Fingerprint(r0));
    }
  }
}

void LongWordSearch::IndexOthers(const std::vector<int>& fits) {
  // A placement that forces what one L earlier does adds nothing to the
  // index: on text whose period divides L, most of them. Where a sample
  // shows the text seldom repeating itself L letters on, few would go, and
  // the search for them would cost more than it saves.
  const std::vector<int> other_fits =
      RepeatsOften(c_, L_) ? WithoutRepeats(c_, L_, span_, fits) : fits;
  const std::vector<uint64_t> all = lanes_
                                        ? LaneRunFingerprints(c_, word_[ow_], L_, span_, other_fits)
                                        : RunFingerprints(c_, word_[ow_], L_, span_, other_fits);
  std::vector<size_t> kept;
  if (trial_fp_.empty()) {
    for (size_t i = 0; i < all.size(); ++i) kept.push_back(i);
  } else {
    FingerprintFilter maybe_trial;
    maybe_trial.Reset(static_cast<int>(trial_fp_.size()) / 4, 40, size_t{1} << 22);
    for (uint64_t fp : trial_fp_) maybe_trial.Add(fp);
    for (size_t i = 0; i < all.size(); ++i) {
      if (maybe_trial.MayContain(all[i])) kept.push_back(i);
    }
  }
  other_.Reset(static_cast<int>(kept.size()));
  maybe_other_.Reset(static_cast<int>(kept.size()) / 4, 40, size_t{1} << 22);
  for (size_t i : kept) {
    other_.Insert(all[i], other_fits[i]);
    maybe_other_.Add(all[i]);
  }
}

bool LongWordSearch::SameOnRun(const Key& key, int q) const {
  for (int j = 0, r = q % L_; j < span_; ++j, r = r + 1 == L_ ? 0 : r + 1) {
    if (ForcedEntry(c_[q + j], word_[ow_][j]) != key[r]) return false;
  }
  return true;
}

bool LongWordSearch::OccursUnderTrial(size_t i) const {
  const int p = trials_[i], n = static_cast<int>(c_.size());
  // The letter shifts of the trial by word offset; position x has offset
  // (x - p) mod L.
  uint8_t shift[kMaxKeyLength];
  for (int j = 0; j < L_; ++j) {
    const int d = c_[p + j] - word_[lw_][j];
    shift[j] = static_cast<uint8_t>(d < 0 ? d + 26 : d);
  }
  const uint64_t whole = uint64_t{1} << (word_[ow_].size() - 1);
  uint64_t state = 0;  // bit j: the decryption ends with the word's first j + 1 letters
  for (int x = 0, j = (L_ - p % L_) % L_; x < n; ++x, j = j + 1 == L_ ? 0 : j + 1) {
    int letter = c_[x] - 'A' - shift[j];
    if (letter < 0) letter += 26;
    state = ((state << 1) | 1) & other_letters_[letter];
    if (state & whole) return true;
  }
  return false;
}

bool LongWordSearch::ConsistentWithAny(size_t i, const std::vector<int>& other_fits,
                                       Key* key) const {
  // The other word fits at q and forces the trial's entries exactly where
  // it occurs at q in the trial's decryption.
  if (shift_and_) {
    if (!OccursUnderTrial(i)) return false;
    *key = TrialKey(c_, word_[lw_], trials_[i], L_);
    return true;
  }
  *key = TrialKey(c_, word_[lw_], trials_[i], L_);
  for (int q : other_fits) {
    if (SameOnRun(*key, q)) return true;
  }
  return false;
}

bool LongWordSearch::Consistent(size_t i, Key* key) {
  // A partial other word may sit on any residue: every run of the trial key
  // is a candidate, fingerprinted up front or here.
  if (!trial_fp_.empty()) {
    return MatchesAny(i, key, [&](int r0) { return trial_fp_[i * RunsPerTrial() + r0]; });
  }
  // Few trials learn little from each other and would pay for the copies.
  if (trials_.size() < kLearningTrials) {
    if (lanes_) {
      LaneRuns runs(L_, span_);
      runs.Set(c_, word_[lw_], trials_[i]);
      return MatchesAny(i, key, [&](int r0) { return runs.Fingerprint(r0); });
    }
    *key = TrialKey(c_, word_[lw_], trials_[i], L_);
    const KeyRuns runs(*key, span_);
    return MatchesAny(i, key, [&](int r0) { return runs.Fingerprint(r0); });
  }
  if (!one_by_one_) one_by_one_ = std::make_unique<OneByOne>(c_, word_, L_, span_);
  OneByOne& o = *one_by_one_;
  if (lanes_) {
    o.runs.Set(o.text.data(), o.word[lw_].data(), trials_[i]);
    const bool any = o.probed.AnyRunMatches(o.runs.ByResidue(), [&](int r0) {
      const uint64_t fp = o.runs.Fingerprint(r0);
      if (!maybe_other_.MayContain(fp)) return false;
      for (int e = other_.First(fp); e != FingerprintIndex::kNone; e = other_.Next(e)) {
        if (o.runs.Forces(r0, o.text.data(), o.word[ow_].data(), other_.Value(e))) return true;
      }
      return false;
    });
    if (any) *key = TrialKey(c_, word_[lw_], trials_[i], L_);
    return any;
  }
  *key = TrialKey(c_, word_[lw_], trials_[i], L_);
  const KeyRuns runs(*key, span_);
  return o.probed.AnyRunMatches(reinterpret_cast<const uint8_t*>(key->data()),
                                [&](int r0) { return RunMatches(*key, runs.Fingerprint(r0)); });
}

template <typename RunFingerprint>
bool LongWordSearch::MatchesAny(size_t i, Key* key, RunFingerprint&& fingerprint) const {
  for (int r0 = 0; r0 < RunsPerTrial(); ++r0) {
    const uint64_t fp = fingerprint(r0);
    if (!maybe_other_.MayContain(fp)) continue;
    for (int e = other_.First(fp); e != FingerprintIndex::kNone; e = other_.Next(e)) {
      if (key->empty()) *key = TrialKey(c_, word_[lw_], trials_[i], L_);
      if (SameOnRun(*key, other_.Value(e))) return true;
    }
  }
  return false;
}

std::vector<Key> LongWordSearch::Run(int limit) {
  // With classes no fit needs the text's differences, nor where neither
  // word is longer than the key.
  const bool longer = std::max(word_[0].size(), word_[1].size()) > static_cast<size_t>(L_);
  const std::string differences =
      classes_ != nullptr || !longer ? std::string() : StepDifferences(c_, L_);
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
  if (shift_and_) {
    for (size_t j = 0; j < word_[ow_].size(); ++j) {
      other_letters_[word_[ow_][j] - 'A'] |= uint64_t{1} << j;
    }
  }
  // A word exactly L letters long fits everywhere, and a longer one may fit
  // nearly everywhere on repetitive text; against a shorter word the window
  // meetings or gram windows name its agreeing placements, where they cover
  // it, at a cost that does not grow with the trials times L.
  std::vector<char> agreeing;
  // Past 4N trial runs the meetings pay even if this length builds them;
  // past N where the text is repetitive enough for gram windows.
  const long runs = static_cast<long>(trials_.size()) * L_, n = static_cast<long>(c_.size());
  const bool many = static_cast<int>(word_[lw_].size()) == L_ || runs > 4 * n ||
                    (runs > n && tables_ != nullptr && tables_->Grams() != nullptr);
  const bool met = !direct && !whole_ && tables_ != nullptr && many &&
                   AgreeingFromMeetings(c_, word_[0], word_[1], L_, tables_, &agreeing);
  if (!direct && !met) {
    if (whole_ || static_cast<long>(trials_.size()) * L_ <= static_cast<long>(other_fits.size())) {
      TrialFingerprints();
    }
    IndexOthers(other_fits);
  }
  std::vector<Key> best;  // ascending, at most `limit`
  for (size_t i = 0; i < trials_.size(); ++i) {
    Key key;
    if (met) {
      if (!agreeing[trials_[i]]) continue;
      key = TrialKey(c_, word_[lw_], trials_[i], L_);
    } else if (!(direct ? ConsistentWithAny(i, other_fits, &key) : Consistent(i, &key))) {
      continue;
    }
    Keep(std::move(key), limit, &best);
  }
  return best;
}

void LongWordSearch::Keep(Key key, int limit, std::vector<Key>* best) {
  const auto at = std::lower_bound(best->begin(), best->end(), key);
  if (at - best->begin() >= limit || (at != best->end() && *at == key)) return;
  best->insert(at, std::move(key));
  if (static_cast<int>(best->size()) > limit) best->pop_back();
}

std::vector<Key> LongWordSearch::ByPlaintext(int limit) const {
  std::vector<Key> best;
  for (int p : trials_) {
    Key key = TrialKey(c_, word_[lw_], p, L_);
    if (generate(c_, key).find(word_[ow_]) != std::string::npos) Keep(std::move(key), limit, &best);
  }
  return best;
}

}  // namespace

std::vector<Key> SmallestConsistentKeys(std::string_view c, std::string_view word0,
                                        std::string_view word1, int L, int limit,
                                        const PlacementClasses* classes, CaseTables* tables) {
  assert(L >= 1 && L <= static_cast<int>(c.size()) && L <= kMaxKeyLength);
  assert(std::max(word0.size(), word1.size()) >= static_cast<size_t>(L));
  return LongWordSearch(c, word0, word1, L, classes, tables).Run(limit);
}

}  // namespace keysearch
