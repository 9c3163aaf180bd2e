// Tables that serve every key length of one case: window meetings and
// placement classes. Each is built on first need, once, and may then be
// shared by threads working on different key lengths.
//
// Each table moves through its states forward only: not built; built and
// usable; built and useless (or never to be built); the window meetings'
// states are a type of their own, TableState below. Which state a table is
// in depends on the text, the words and which overlaps asked before, never
// on the threads; a table in any state leaves every answer as it is, since
// the phase that would read it declines instead. When each is built, and
// what leaves it useless:
//
//   table          built when                        useless when
//   classes        the first length asks, N >= 2048  a word has > 4096 classes
//   12-letter      an overlap's longest run >= 12    meetings past 8N, or the
//     windows                                        chance on text of its
//                                                    letter frequencies says so
//   6-, 4-letter   a run >= 6 (>= 4) that the        as above
//     windows      12-letter windows leave unlisted
//   end windows    the 12-letter ones dropped heavy  none usable
//                  probes and an overlap is unlisted
//   16-letter      the 12-letter ones overflowed and as above
//     windows      the sampled 16-letter grams are
//                  distinct
//   32-letter      the 12-letter ones overflowed on  the sample's meetings
//     windows      binary text or short blocks       pass their limit
//   gram windows   N >= 256 and a window table       not repetitive and no
//                  overflowed, or the text is        window table overflowed
//                  repetitive, or a word is under 4
//   lane folds     the first long-word length that   asked with another span
//                  fingerprints the shorter word
//
// The difference lists (DifferenceTable) and majority letters (GramLetters)
// keep their own lazy state, one list or gram at a time.
#ifndef KEYSEARCH_TABLES_CASE_TABLES_H_
#define KEYSEARCH_TABLES_CASE_TABLES_H_

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "keysearch/config.h"
#include "keysearch/grams/gram_letters.h"
#include "keysearch/grams/gram_windows.h"
#include "keysearch/meetings/window_matches.h"
#include "keysearch/tables/difference_pairs.h"
#include "keysearch/tables/placement_classes.h"
#include "keysearch/tables/text_profile.h"
#include "keysearch/util/fingerprint_index.h"

namespace keysearch {

class WorkPool;

// The states of one table of window meetings. Every table starts
// kNotBuilt, or kUseless where the words are too short for its windows,
// and moves forward only, to one of the four last states:
//
//   kNotBuilt --+--> kUsable                    built within its limit
//               +--> kOverflowed                past it, or so by chance
//               +--> kOverflowing --+--> kUsableWithoutHeavyProbes
//               |                   +--> kOverflowed
//               +--> kUseless                   (tests: meetings skipped
//                                                are kOverflowed instead)
//
// kOverflowing lasts while the table is built again without its heavy
// probe windows; a reader then sees it overflowed but not yet useless.
enum class TableState : unsigned char {
  kNotBuilt,
  kOverflowing,
  kUsable,
  kUsableWithoutHeavyProbes,
  kOverflowed,
  kUseless,
};

class CaseTables {
 public:
  // For ciphertext c and the two words, which must outlive this; with a
  // pool, the window meetings are found on its threads. Classes are used
  // up to `max_classes` per word (0: never, which tests use to reach the
  // window meetings), and only on texts of at least `min_class_text`
  // letters.
  // Window meetings are listed only for the runs that key lengths up to
  // `max_length` use.
  CaseTables(std::string_view c, std::string_view word0, std::string_view word1,
             WorkPool* pool = nullptr, int max_classes = kMaxClasses,
             size_t min_class_text = kMinClassText, int max_length = INT_MAX);

  // Leaves every overlap to the gram windows or the join, as where the
  // meetings overflow; tests use it to reach those on small texts.
  void SkipWindowMeetings();
  // The gram windows' cap on listed pairs, before they are first built;
  // tests use it to reach the cap on small texts.
  void CapGramPairs(long pairs) { gram_pairs_cap_ = pairs; }
  // Groups no grams where every length has many (random text with a
  // repetitive stretch), as on texts too short for the grams; tests use it
  // to reach the phases that serve such text without them.
  void GroupFewGramsOnly() { few_grams_only_ = true; }

  // The window meetings, or nullptr where a word is shorter than a window or
  // the meetings are too many to be of use.
  const WindowMatches* Windows();

  // The meetings of kShortWindowLetters-letter windows, for overlaps whose
  // runs are too short for the others; nullptr where unusable as above.
  const WindowMatches* ShortWindows();

  // The meetings of kTinyWindowLetters-letter windows, for runs shorter
  // still; nullptr where unusable as above.
  const WindowMatches* TinyWindows();

  // The meetings (and aligned pairs) that name every candidate pair of
  // overlap o, from the longest windows whose table lists one of its runs;
  // shorter windows only where the longer ones did not overflow (they would
  // meet more often still), and each table built only once a run is long
  // enough for it. No list where no table serves.
  MeetingSource MeetingsFor(const Overlap& o);

  // Whether Windows() (ShortWindows()) was built and found too many
  // meetings: shorter windows would meet more often still.
  bool WindowsOverflowed() const { return windows_.overflowed(); }
  bool ShortWindowsOverflowed() const { return short_windows_.overflowed(); }
  // Whether Windows() is usable without some heavy probe windows.
  bool WindowsDroppedProbes() const { return windows_.dropped(); }
  // Whether EndWindows() was built and found usable.
  bool EndWindowsFound() const { return end_windows_.found(); }

  // The key lengths of the case whose words are both shorter than the key.
  int PairLengths() const {
    const long first = static_cast<long>(std::max(w0_.size(), w1_.size())) + 1;
    return static_cast<int>(std::max(0L, static_cast<long>(max_length_) - first + 1));
  }

  // Whether the long (wide) windows were built and found usable.
  bool LongWindowsFound() const { return long_windows_.found(); }
  bool WideWindowsFound() const { return wide_windows_.found(); }

  // Whether Windows() has found usable meetings already.
  bool WindowsFound() const { return windows_.found(); }

  // Whether Windows() can still return a table: true until it has been
  // built and found unusable.
  bool WindowsMayHelp() const { return !windows_.useless(); }

  // The placement classes, or nullptr where a word has too many or the
  // text is short.
  const PlacementClasses* Classes();
  // Whether a pair length has found the class joins cheaper than the other
  // delta phases (pair/pair_classes.h): the lengths that start after it
  // join the classes from their first delta. Which lengths see it may
  // depend on the threads, never what any length answers.
  bool ClassJoinsPaid() const { return class_joins_paid_.load(std::memory_order_relaxed); }
  void MarkClassJoinsPaid() { class_joins_paid_.store(true, std::memory_order_relaxed); }

  // The gram windows of the two words (see gram_windows.h), or nullptr on
  // texts too short to need them, and on text that is not repetitive
  // (judged by its first 8192 letters) until some window meetings overflow
  // (unless a word is too short for any).
  GramWindows* Grams();

  // The majority letters of the grams' heavy groups (see gram_letters.h),
  // shared by every length.
  GramLetters& Letters() { return letters_; }

  // The text's position pairs by the difference of their grams (see
  // difference_pairs.h), shared by every length; their lists hold at most
  // as many positions as the text has letters, in all.
  DifferenceTable& Differences() { return difference_pairs_; }
  // LaneRunFolds of word a's first `span` letters at every text position,
  // shared by every length: built on first need, for the first span asked
  // (nullptr for another). The long-word search fingerprints the shorter
  // word's placements from it once a case instead of once a length.
  const std::vector<uint64_t>* LaneFolds(int a, int span);
  // Word a's placements by their LaneFolds(a, span), indexed once a case
  // (nullptr where LaneFolds is): a long-word length whose trials have few
  // runs looks each run up here instead of indexing every placement again
  // (IndexRoad). For an asker whose `runs` times the chain a hit meets
  // (estimated from a sample of the folds) are at most `most`; built on
  // the kFoldIndexAsks + 1st such call, nullptr before: it costs about
  // that many lengths' own indexes.
  struct LaneFoldIndex {
    FingerprintIndex placements;  // by fold, ascending
    FingerprintFilter maybe;      // of the folds
    // The chain a run that hits meets on average: the sum of the squares
    // of the chains' lengths over the placements.
    double hit_chain = 0;
  };
  const LaneFoldIndex* LaneFoldsIndexed(int a, int span, double runs, double most);
  // 0, 1, ..., every placement of word a, made once: the fits of a word
  // shorter than the key at every length whose classes keep nearly all.
  const std::vector<int>& EveryPlacement(int a);
  // The text with kLanes letters 'A' after it, as Padded(c) makes it: one
  // copy for the case, made on first need, where each length made its own.
  std::string_view PaddedText();

 private:
  // One table of window meetings, built once on first need.
  struct LazyWindows {
    LazyWindows(int window_letters, int window_stride, int meetings_per_letter = 8)
        : letters(window_letters), stride(window_stride), per_letter(meetings_per_letter) {}
    const int letters, stride;
    // The meetings per ciphertext letter past which the table is of no use.
    const int per_letter;
    size_t Limit(size_t n) const { return static_cast<size_t>(per_letter) * n + 4096; }
    // Entries read, as for 8 meetings per letter whatever per_letter.
    static size_t ReadLimit(size_t n) { return 16 * (8 * n + 4096); }
    std::once_flag once;
    std::optional<WindowMatches> table;
    // What the table is like now (see TableState); read by any thread.
    std::atomic<TableState> state{TableState::kNotBuilt};
    // Moves the table to `to`: only from kNotBuilt or kOverflowing, never
    // back (asserted in a debug build).
    void Advance(TableState to);
    bool useless() const {
      const TableState s = state;
      return s == TableState::kOverflowed || s == TableState::kUseless;
    }
    bool found() const {
      const TableState s = state;
      return s == TableState::kUsable || s == TableState::kUsableWithoutHeavyProbes;
    }
    // Past its limit once: the runs it leaves go to longer windows and the
    // gram windows, as on wholly repetitive text.
    bool overflowed() const {
      const TableState s = state;
      return s == TableState::kOverflowing || s == TableState::kOverflowed ||
             s == TableState::kUsableWithoutHeavyProbes;
    }
    bool dropped() const { return state == TableState::kUsableWithoutHeavyProbes; }
    std::once_flag sample_once;
    bool few_in_sample = false;  // see FewSampledMeetings
  };
  const WindowMatches* Get(LazyWindows& lazy);
  // Where the windows serve without their heavy probes: the meetings of
  // windows at the runs' ends (WindowMatches::FromEnds) for the overlaps
  // they leave unserved, built once; nullptr where unusable or not needed.
  const WindowMatches* EndWindows();
  void DropHeavyProbes(LazyWindows& lazy, std::vector<char> wanted[2]);
  // Whether a table whose probes were partly dropped wants other offsets
  // of the overlaps those served; *wanted then holds them.
  bool Rewanted(const LazyWindows& lazy, std::vector<char> wanted[2]) const;
  // The meetings that windows of this table would have on random text of
  // the case's letter frequencies, probing only for the wanted offsets.
  double ChanceMeetings(const LazyWindows& lazy, const std::vector<char> wanted[2]);
  // The offsets, by leading word, of windows of `letters` at `stride` read
  // from the words' starts or (from_ends) their ends: for each overlap of a
  // length whose words are both shorter than the key (or one exactly as
  // long) that served(o) leaves, of its runs long enough and at no offset
  // `avoid` (by lead) sets, the one at the smaller offset, so that the
  // lengths share probes. Whether any was set.
  template <typename Served>
  bool ChooseOffsets(int letters, int stride, bool from_ends, const std::vector<char>* avoid,
                     Served&& served, std::vector<char> wanted[2]) const;
  // The offsets whose meetings some length may use: those of ChooseOffsets
  // for lazy's windows, but for the overlaps a table of longer windows
  // could list.
  void WantedOffsets(const LazyWindows& lazy, std::vector<char> wanted[2],
                     const std::vector<char>* avoid = nullptr) const;

  std::once_flag lane_folds_once_[2];
  std::atomic<int> lane_folds_span_[2] = {-1, -1};
  std::vector<uint64_t> lane_folds_[2];
  std::once_flag fold_index_once_[2];
  std::once_flag every_once_[2];
  std::vector<int> every_[2];
  std::atomic<int> fold_index_asks_[2] = {0, 0};
  std::atomic<bool> class_joins_paid_{false};
  // The chain a hit meets in the fold index, estimated from a sample of
  // word a's folds, once.
  double SampledHitChain(int a, const std::vector<uint64_t>& folds);
  static constexpr size_t kFoldSample = 4096;
  std::once_flag hit_chain_once_[2];
  double hit_chain_[2] = {0, 0};
  LaneFoldIndex fold_index_[2];
  std::string_view c_, w0_, w1_;
  WorkPool* pool_;
  int max_classes_;
  size_t min_class_text_;
  int max_length_;
  LazyWindows windows_{kWindowLetters, kWindowStride},
      long_windows_{kLongWindowLetters, kLongWindowStride},
      // Where these serve, the grams would too, cheaply unless the
      // meetings are very few.
      wide_windows_{kWideWindowLetters, kWideWindowStride, 1},
      short_windows_{kShortWindowLetters, kShortWindowStride},
      tiny_windows_{kTinyWindowLetters, kTinyWindowStride},
      end_windows_{kWindowLetters, kWindowStride};  // see EndWindows
  std::once_flag classes_once_;
  std::optional<PlacementClasses> classes_;
  // Whether the windows of `lazy` meet within their limit on the first
  // kMeetingSample letters, at the limit scaled to that many: meetings
  // grow with the square of the text. Near-periodic text repeats its
  // 16-letter grams, yet with heavy noise its long windows may meet rarely.
  static constexpr size_t kMeetingSample = 4096;
  bool FewSampledMeetings(LazyWindows& lazy);
  // Whether the text's letter frequencies alone (binary text, or one
  // letter mostly) let 16-letter windows meet too often: there the wide
  // windows may pay, and where ManyLongGrams; other text mostly repeats
  // its 32-letter grams wherever it repeats its 16-letter ones.
  bool FewLetters();
  std::once_flag few_letters_once_;
  bool few_letters_ = false;
  std::once_flag grams_once_;
  std::optional<GramWindows> grams_;
  TextProfile profile_;  // what the text is like, whatever the words
  std::once_flag padded_once_;
  std::string padded_text_;
  GramLetters letters_;
  DifferenceTable difference_pairs_;
  long gram_pairs_cap_ = kMostListedPairs;
  bool few_grams_only_ = false;
};

}  // namespace keysearch

#endif  // KEYSEARCH_TABLES_CASE_TABLES_H_
