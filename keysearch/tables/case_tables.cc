#include "keysearch/tables/case_tables.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>

#include "keysearch/cipher/overlap.h"
#include "keysearch/long_word/run_fingerprints.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {

CaseTables::CaseTables(std::string_view c, std::string_view word0, std::string_view word1,
                       WorkPool* pool, int max_classes, size_t min_class_text, int max_length)
    : c_(c),
      w0_(word0),
      w1_(word1),
      pool_(pool),
      max_classes_(max_classes),
      min_class_text_(min_class_text),
      max_length_(max_length),
      profile_(c),
      letters_(c),
      difference_pairs_(c, c.size() + 4096) {
  for (LazyWindows* lazy :
       {&windows_, &long_windows_, &wide_windows_, &short_windows_, &tiny_windows_}) {
    const size_t letters = static_cast<size_t>(lazy->letters);
    if (std::min(w0_.size(), w1_.size()) < letters ||
        std::max(w0_.size(), w1_.size()) > c_.size()) {
      lazy->Advance(TableState::kUseless);
    }
  }
}

void CaseTables::SkipWindowMeetings() {
  for (LazyWindows* lazy :
       {&windows_, &long_windows_, &wide_windows_, &short_windows_, &tiny_windows_}) {
    // Before any table is asked for: as though each had overflowed.
    lazy->state = TableState::kOverflowed;
  }
}

void CaseTables::LazyWindows::Advance(TableState to) {
  const TableState from = state;
  assert(from == TableState::kNotBuilt || from == TableState::kOverflowing);
  assert(to != TableState::kNotBuilt && (from == TableState::kNotBuilt || to > from));
  (void)from;
  state = to;
}

template <typename Served>
bool CaseTables::ChooseOffsets(int letters, int stride, bool from_ends,
                               const std::vector<char>* avoid, Served&& served,
                               std::vector<char> wanted[2]) const {
  const int len0 = static_cast<int>(w0_.size()), len1 = static_cast<int>(w1_.size());
  wanted[0].assign(len1, 0);  // led by word 0: offsets in word 1
  wanted[1].assign(len0, 0);
  bool any = false;
  const int last = static_cast<int>(std::min<long>(max_length_, len0 + len1));
  // From the length that one word exactly fills, where the other is
  // shorter (see full_word_pairs.h).
  const int first = std::max(len0, len1) + (len0 == len1 ? 1 : 0);
  for (int L = first; L <= last; ++L) {
    for (int delta = 0; delta < L; ++delta) {
      const Overlap o = OverlapAt(delta, len0, len1, L);
      if (served(o)) continue;
      int best_lead = -1, best_d = 0;
      for (int i = 0; i < o.runs; ++i) {
        const Overlap::Run& r = o.run[i];
        int lead, d;
        if (!WindowMatches::RunFrame(r, from_ends, len0, len1, &lead, &d)) continue;
        if (r.n < WindowMatches::LeadOf(d, stride) + letters) continue;
        if (avoid != nullptr && static_cast<size_t>(d) < avoid[lead].size() && avoid[lead][d]) {
          continue;
        }
        if (best_lead < 0 || d < best_d) best_lead = lead, best_d = d;
      }
      if (best_lead >= 0) wanted[best_lead][best_d] = 1, any = true;
    }
  }
  return any;
}

void CaseTables::WantedOffsets(const LazyWindows& lazy, std::vector<char> wanted[2],
                               const std::vector<char>* avoid) const {
  // The tables of longer windows that may serve (those a word is too short
  // for never do): an overlap one of them lists needs nothing here.
  // (The long windows stand in for the first table, on the same overlaps.)
  const int shorter = static_cast<int>(std::min(w0_.size(), w1_.size()));
  std::vector<const LazyWindows*> longer;
  for (const LazyWindows* t : {&windows_, &short_windows_, &tiny_windows_}) {
    if (t == &lazy || &lazy == &long_windows_ || &lazy == &wide_windows_) break;
    if (shorter >= t->letters) longer.push_back(t);
  }
  auto listed_by = [](const LazyWindows& t, const Overlap& o) {
    for (int i = 0; i < o.runs; ++i) {
      const Overlap::Run& r = o.run[i];
      const int d = r.j1 == 0 ? r.j0 : r.j1;
      if (r.n >= WindowMatches::LeadOf(d, t.stride) + t.letters) return true;
    }
    return false;
  };
  ChooseOffsets(
      lazy.letters, lazy.stride, false, avoid,
      [&](const Overlap& o) {
        return std::any_of(longer.begin(), longer.end(),
                           [&](const LazyWindows* t) { return listed_by(*t, o); });
      },
      wanted);
}

double CaseTables::ChanceMeetings(const LazyWindows& lazy, const std::vector<char> wanted[2]) {
  // A window meets another where every letter pair differs by what the
  // words' letters do. Text of few letters, or of one mostly, meets far
  // more often than random text of 26 (two-letter text 2^12 times as often
  // at 12 letters).
  const double* same = profile_.LetterDifferences();
  const double n = static_cast<double>(c_.size());
  const std::string_view word[2] = {w0_, w1_};
  double pairs = 0;
  for (int lead = 0; lead < 2; ++lead) {
    const std::string_view lw = word[lead], ow = word[1 - lead];
    const int windows = std::min<int>(lazy.stride, static_cast<int>(lw.size()) - lazy.letters + 1);
    const double placements =
        (n - static_cast<double>(lw.size()) + 1) * (n - static_cast<double>(ow.size()) + 1);
    // Probe j serves the offsets j - stride + 1 .. j.
    for (int j = 0; j + lazy.letters <= static_cast<int>(ow.size()); j += lazy.stride) {
      bool probed = false;
      for (int d = std::max(j - lazy.stride + 1, 0); d <= j && !probed; ++d)
        probed = wanted[lead][d];
      if (!probed) continue;
      for (int t = 0; t < windows; ++t) {
        double chance = placements;
        for (int i = 0; i < lazy.letters; ++i)
          chance *= same[((ow[j + i] - lw[t + i]) % 26 + 26) % 26];
        pairs += chance;
      }
    }
  }
  return pairs;
}

const WindowMatches* CaseTables::Get(LazyWindows& lazy) {
  if (lazy.useless()) return nullptr;
  std::call_once(lazy.once, [&] {
    // Past 8 meetings per ciphertext letter (and a floor for short texts)
    // the per-length join is the cheaper road: the text is repetitive.
    const size_t limit = lazy.Limit(c_.size());
    // Short windows of long words meet that often by chance even on random
    // text: then building them only to overflow is skipped.
    std::vector<char> wanted[2];
    WantedOffsets(lazy, wanted);
    if (ChanceMeetings(lazy, wanted) > static_cast<double>(limit)) {
      lazy.Advance(TableState::kOverflowed);
      return;
    }
    lazy.table.emplace(c_, w0_, w1_, limit, pool_, lazy.letters, lazy.stride, wanted,
                       LazyWindows::ReadLimit(c_.size()));
    if (!lazy.table->usable()) {
      lazy.Advance(TableState::kOverflowing);
      DropHeavyProbes(lazy, wanted);
    }
    if (lazy.table->usable() && max_length_ >= kGroupLengths) lazy.table->GroupByDifference(pool_);
    // Dropped probes count as overflow too: the runs they served go to the
    // longer windows and the gram windows, as on wholly repetitive text.
    lazy.Advance(!lazy.table->usable()       ? TableState::kOverflowed
                 : lazy.table->dropped_any() ? TableState::kUsableWithoutHeavyProbes
                                             : TableState::kUsable);
  });
  return lazy.useless() ? nullptr : &*lazy.table;
}

void CaseTables::DropHeavyProbes(LazyWindows& lazy, std::vector<char> wanted[2]) {
  // Text repetitive in one stretch only: a few windows of the words meet
  // everywhere there, the rest rarely, and its grams are too many to group,
  // so that without meetings every delta joins. Built again, a probe window
  // past an eighth of the usual limit is dropped and the rest are listed,
  // up to twice that limit: a word cut from the text meets the stretch at
  // every probe that is periodic there, once per position of the period's
  // phase, which is few for one probe but many over all.
  GramWindows* grams = Grams();
  if (grams != nullptr && grams->usable()) return;
  const size_t limit = kHeavyProbeRoom * lazy.Limit(c_.size()), probe_limit = limit / 16;
  for (int round = 0; round < 2; ++round) {
    lazy.table.reset();
    lazy.table.emplace(c_, w0_, w1_, limit, pool_, lazy.letters, lazy.stride, wanted,
                       LazyWindows::ReadLimit(c_.size()), probe_limit);
    // Once more, with the overlaps whose run was dropped served by their
    // other run where it has one; what drops then is just not listed.
    if (!lazy.table->usable() || !Rewanted(lazy, wanted)) break;
  }
}

bool CaseTables::Rewanted(const LazyWindows& lazy, std::vector<char> wanted[2]) const {
  const std::vector<char> dropped[2] = {lazy.table->Dropped(0), lazy.table->Dropped(1)};
  if (dropped[0].empty() && dropped[1].empty()) return false;
  std::vector<char> again[2];
  WantedOffsets(lazy, again, dropped);
  bool more = false;
  for (int lead = 0; lead < 2; ++lead) {
    for (size_t d = 0; d < again[lead].size(); ++d) {
      more = more || (again[lead][d] && !wanted[lead][d]);
    }
  }
  if (more) wanted[0].swap(again[0]), wanted[1].swap(again[1]);
  return more;
}

const WindowMatches* CaseTables::EndWindows() {
  std::call_once(end_windows_.once, [this] {
    // The offsets, from the words' ends, of the runs of each overlap that
    // the windows without their heavy probes leave unserved: of those long
    // enough, the one at the smaller offset.
    const WindowMatches& starts = *windows_.table;
    std::vector<char> wanted[2];
    const bool any = ChooseOffsets(
        kWindowLetters, kWindowStride, true, nullptr,
        [&](const Overlap& o) { return starts.ForOverlap(o).list != nullptr; }, wanted);
    if (!any) return;
    const size_t limit = kHeavyProbeRoom * windows_.Limit(c_.size());
    end_windows_.table.emplace(WindowMatches::FromEnds(
        c_, w0_, w1_, limit, pool_, wanted, LazyWindows::ReadLimit(c_.size()), limit / 16));
    end_windows_.Advance(end_windows_.table->usable() ? TableState::kUsable
                                                      : TableState::kOverflowed);
  });
  return end_windows_.found() ? &*end_windows_.table : nullptr;
}

const WindowMatches* CaseTables::Windows() { return Get(windows_); }

const WindowMatches* CaseTables::ShortWindows() { return Get(short_windows_); }

const WindowMatches* CaseTables::TinyWindows() { return Get(tiny_windows_); }

MeetingSource CaseTables::MeetingsFor(const Overlap& o) {
  const int run = LongestRun(o);
  LazyWindows* const lazies[3] = {&windows_, &short_windows_, &tiny_windows_};
  for (LazyWindows* lazy : lazies) {
    if (run >= lazy->letters) {
      const WindowMatches* table = Get(*lazy);
      const MeetingSource source = table ? table->ForOverlap(o) : MeetingSource{};
      if (source.list != nullptr) return source;
    }
    if (lazy == &windows_ && windows_.dropped()) {
      const WindowMatches* ends = EndWindows();
      const MeetingSource source = ends ? ends->ForOverlap(o) : MeetingSource{};
      if (source.list != nullptr) return source;
    }
    if (lazy->overflowed()) {
      if (lazy != &windows_) return {};
      // Text of few letters: its longer windows may still meet rarely.
      LazyWindows* longer = nullptr;
      if (run >= long_windows_.letters && profile_.DistinctLongGrams()) {
        longer = &long_windows_;
      } else if (run >= wide_windows_.letters && (FewLetters() || profile_.ManyLongGrams()) &&
                 FewSampledMeetings(wide_windows_)) {
        longer = &wide_windows_;  // binary text, or short blocks in random order
      }
      const WindowMatches* table = longer ? Get(*longer) : nullptr;
      return table ? table->ForOverlap(o) : MeetingSource{};
    }
  }
  return {};
}

const PlacementClasses* CaseTables::Classes() {
  // On short texts every search is cheap; grouping placements would cost
  // more than it saves.
  if (max_classes_ == 0 || c_.size() < min_class_text_) return nullptr;
  std::call_once(classes_once_, [this] { classes_.emplace(c_, w0_, w1_, max_classes_, pool_); });
  return classes_->usable() ? &*classes_ : nullptr;
}

bool CaseTables::FewLetters() {
  std::call_once(few_letters_once_, [this] {
    std::vector<char> wanted[2];
    WantedOffsets(long_windows_, wanted);
    few_letters_ =
        ChanceMeetings(long_windows_, wanted) > static_cast<double>(long_windows_.Limit(c_.size()));
  });
  return few_letters_;
}

bool CaseTables::FewSampledMeetings(LazyWindows& lazy) {
  std::call_once(lazy.sample_once, [&] {
    // Up to a few samples long, a table that overflows costs about what
    // the sample would: the whole text is tried at once.
    const size_t n = c_.size();
    if (n <= 4 * kMeetingSample) {
      lazy.few_in_sample = true;
      return;
    }
    const double scale = static_cast<double>(kMeetingSample) / static_cast<double>(n);
    const double limit = static_cast<double>(lazy.Limit(n)) * scale * scale;
    std::vector<char> wanted[2];
    WantedOffsets(lazy, wanted);
    // Reads from the filter's false positives grow with the text alone.
    const double reads = static_cast<double>(LazyWindows::ReadLimit(n)) * scale;
    const WindowMatches sample(c_.substr(0, kMeetingSample), w0_, w1_, static_cast<size_t>(limit),
                               nullptr, lazy.letters, lazy.stride, wanted,
                               static_cast<size_t>(reads));
    lazy.few_in_sample = sample.usable();
  });
  return lazy.few_in_sample;
}

GramWindows* CaseTables::Grams() {
  // Not on the shortest texts, where every search is cheap; but on texts
  // shorter than the placement classes need, periodic words over periodic
  // text meet at nearly every pair, and without the grams each length
  // joins at every delta.
  if (c_.size() < kMinGramText) return nullptr;
  // Where some window meetings serve, the text is not repetitive enough
  // for grams to pay (on random text they cost a lookup per position and
  // window); words too short for any window have no meetings at all.
  const bool overflowed =
      windows_.overflowed() || short_windows_.overflowed() || tiny_windows_.overflowed();
  if (!overflowed && !profile_.Repetitive() &&
      std::min(w0_.size(), w1_.size()) >= kTinyWindowLetters) {
    return nullptr;
  }
  std::call_once(grams_once_,
                 [this] { grams_.emplace(c_, w0_, w1_, gram_pairs_cap_, !few_grams_only_); });
  return &*grams_;
}

std::string_view CaseTables::PaddedText() {
  std::call_once(padded_once_, [this] { padded_text_ = Padded(c_); });
  return padded_text_;
}

const std::vector<uint64_t>* CaseTables::LaneFolds(int a, int span) {
  std::call_once(lane_folds_once_[a], [&] {
    lane_folds_[a] = LaneRunFolds(PaddedText(), a == 0 ? w0_ : w1_, span);
    lane_folds_span_[a] = span;
  });
  return lane_folds_span_[a] == span ? &lane_folds_[a] : nullptr;
}

const std::vector<int>& CaseTables::EveryPlacement(int a) {
  std::call_once(every_once_[a], [&] {
    const size_t m = (a == 0 ? w0_ : w1_).size();
    every_[a].resize(m <= c_.size() ? c_.size() - m + 1 : 0);
    std::iota(every_[a].begin(), every_[a].end(), 0);
  });
  return every_[a];
}

double CaseTables::SampledHitChain(int a, const std::vector<uint64_t>& folds) {
  std::call_once(hit_chain_once_[a], [&] {
    // m folds at positions drawn at random (a fixed stride would see one
    // phase of a period), sorted: a fold of c of the N placements shows s
    // times, and the sum of s * s over the sample is about
    // m + m (m - 1) / N^2 times the sum of c * c.
    const size_t n = folds.size();
    if (n < 2) return;
    const size_t m = std::min<size_t>(kFoldSample, n);
    std::vector<uint64_t> sample(m);
    std::mt19937_64 rng(n);  // the same sample on every run
    for (uint64_t& fold : sample) fold = folds[rng() % n];
    std::sort(sample.begin(), sample.end());
    double squares = 0;
    for (size_t i = 0, j = 0; i < m; i = j) {
      while (j < m && sample[j] == sample[i]) ++j;
      squares += static_cast<double>(j - i) * static_cast<double>(j - i);
    }
    const double md = static_cast<double>(m);
    hit_chain_[a] = std::max(1.0, (squares - md) * static_cast<double>(n) / (md * (md - 1)));
  });
  return hit_chain_[a];
}

const CaseTables::LaneFoldIndex* CaseTables::LaneFoldsIndexed(int a, int span, double runs,
                                                              double most) {
  const std::vector<uint64_t>* folds = LaneFolds(a, span);
  if (folds == nullptr) return nullptr;
  // Only for an asker that would use it, by a sample's estimate: on text
  // of long runs of one letter a hit meets thousands, and the index would
  // only take memory.
  if (runs * SampledHitChain(a, *folds) > most) return nullptr;
  if (fold_index_asks_[a].fetch_add(1, std::memory_order_relaxed) < kFoldIndexAsks) return nullptr;
  std::call_once(fold_index_once_[a], [&] {
    LaneFoldIndex& index = fold_index_[a];
    const int n = static_cast<int>(folds->size());
    index.placements.Reset(n);
    index.maybe.Reset(n / 4, 40, size_t{1} << 22);
    // Each chain's length, counted at its first entry as it grows: the
    // squares' sum grows by 2c + 1 as a chain of c takes one more.
    std::vector<int> length(n, 0);
    double squares = 0;
    for (int q = 0; q < n; ++q) {
      int& c = length[index.placements.Insert((*folds)[q], q)];
      squares += 2.0 * c + 1;
      ++c;
      index.maybe.Add((*folds)[q]);
    }
    index.hit_chain = n > 0 ? squares / n : 0;
  });
  return &fold_index_[a];
}

}  // namespace keysearch
