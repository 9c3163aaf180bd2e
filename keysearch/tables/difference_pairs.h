// The pairs of text positions whose grams differ, letter by letter, by a
// given difference, exactly as many as there are.
//
// A pair of placements agrees on a run of its overlap only where it agrees
// on every window of G letters of the run: with x the text position under
// word 0's letters of the window and y under word 1's, the text's grams at
// x and y then differ by the words' letters there (c[x + i] - c[y + i] =
// w0[j0 + i] - w1[j1 + i], mod 26), and y - x is a multiple of the key
// length. Which pairs those are depends on the text and the difference
// alone: not on the key length, the run, or the words, so one list serves
// every length, and every window whose letters differ alike (periodic
// words have few such differences). On noisy periodic text the short grams
// repeat too often for window meetings and are too many to group, while a
// long gram still repeats rarely: there a list stands in for the join of
// each length's deltas, O(N) each.
#ifndef KEYSEARCH_TABLES_DIFFERENCE_PAIRS_H_
#define KEYSEARCH_TABLES_DIFFERENCE_PAIRS_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keysearch/config.h"

namespace keysearch {

// The longest gram length of a list that fits a run of n letters, from a
// few fixed ones so that runs of different lengths share lists; 0 where the
// run is shorter than kFewestDifferenceLetters.
int DifferenceLetters(int n);

class DifferencePairs {
 public:
  // The pairs (x, y), x != y, of positions of the text whose grams of
  // difference.size() letters (kFewestDifferenceLetters to
  // kMostDifferenceLetters) differ by `difference` (values 0..25): c[x + i]
  // - c[y + i] = difference[i] (mod 26). `padded` is the text (n letters)
  // with at least kMostDifferenceLetters letters after it. Kept as groups
  // of equal grams, each position once: noisy periodic text pairs its
  // few clean grams with each other many times over. Nothing where the
  // pairs are more than most_pairs, the positions in groups more than
  // most_positions, or the positions whose digests may match (confirmed
  // one by one) more than most_positions and half the text's.
  // `plain`, where given, holds PlainDigests of the text for grams of
  // difference.size() letters: the same list, without computing them.
  static std::optional<DifferencePairs> Find(std::string_view padded, int n,
                                             std::string_view difference, size_t most_pairs,
                                             size_t most_positions,
                                             const std::vector<uint32_t>* plain = nullptr);
  // The digest of each gram of `letters` letters of the text (n letters,
  // padded), as a list's word-0 side sees it: the text's letters
  // themselves, whatever the difference, so that every list of that gram
  // length shares them.
  static std::vector<uint32_t> PlainDigests(std::string_view padded, int n, int letters);

  size_t pairs() const { return pairs_; }
  size_t positions() const { return x_.size() + y_.size(); }

  // A list's positions with their residues for one key length, each large
  // group's ordered by residue: the many deltas of a length that read one
  // list order it once.
  struct ResidueOrder {
    const DifferencePairs* list = nullptr;
    int L = 0;
    std::vector<std::pair<int, int>> x, y;  // (residue, position), laid out as x_ and y_
  };
  // Fills *order for length L. O(positions · log).
  void OrderByResidue(int L, ResidueOrder* order) const;

  // Calls visit(x, y) for every pair whose y - x is a multiple of L, from
  // an order of this list for L: each two positions of a small group, a
  // large one's by residue. O(groups + pairs visited).
  template <typename Visit>
  void ForEachAtMultiples(const ResidueOrder& order, Visit&& visit) const {
    const bool within = y_begin_.empty();
    for (size_t g = 0; g + 1 < x_begin_.size(); ++g) {
      const std::pair<int, int>* x = &order.x[x_begin_[g]];
      const std::pair<int, int>* y = within ? x : &order.y[y_begin_[g]];
      const int nx = x_begin_[g + 1] - x_begin_[g];
      const int ny = within ? nx : y_begin_[g + 1] - y_begin_[g];
      if (static_cast<long>(nx) * ny <= kFewPairs) {
        for (int a = 0; a < nx; ++a) {
          for (int b = 0; b < ny; ++b) {
            if (x[a].first == y[b].first && x[a].second != y[b].second) {
              visit(x[a].second, y[b].second);
            }
          }
        }
        continue;
      }
      for (int i = 0, j = 0; i < nx;) {
        int i_end = i;
        while (i_end < nx && x[i_end].first == x[i].first) ++i_end;
        while (j < ny && y[j].first < x[i].first) ++j;
        int j_end = j;
        while (j_end < ny && y[j_end].first == x[i].first) ++j_end;
        for (int a = i; a < i_end; ++a) {
          for (int b = j; b < j_end; ++b) {
            if (x[a].second != y[b].second) visit(x[a].second, y[b].second);
          }
        }
        i = i_end;
      }
    }
  }

 private:
  // Groups of at most this many pairs are tried pair by pair.
  static constexpr int kFewPairs = 64;
  friend class DifferencePairsBuilder;

  // By group, the positions under word 0's side, x_begin_ (one more entry
  // at the end) marking where each group starts; and those under word
  // 1's side alike, except for a zero difference, whose groups pair
  // within themselves (y_begin_ empty).
  std::vector<int> x_, x_begin_, y_, y_begin_;
  size_t pairs_ = 0;
};

// The lists of one text by difference, each built once, on need, and
// shared by threads.
class DifferenceTable {
 public:
  // For text c, which must outlive this; its lists hold at most
  // most_positions positions in all.
  DifferenceTable(std::string_view c, size_t most_positions);

  // The list for `difference`, or nullptr where it is too long (over
  // kPairsPerLetter pairs a letter of the text, or more positions than a
  // quarter of it or the table's room), or where it was not asked for
  // kAsksToBuild times yet: a list costs about a join to build, so a case
  // whose deltas share no difference builds none. Nor does a table whose
  // lists of that gram length came out too long twice more often than
  // not. A caller that would use no list of more than most_pairs pairs
  // builds none that the sample shows longer (a later caller may).
  const DifferencePairs* For(std::string_view difference, size_t most_pairs = SIZE_MAX);
  static constexpr int kAsksToBuild = 2;

  // How many lists were kept so far.
  int kept() const { return kept_.load(std::memory_order_relaxed); }

 private:
  // The pairs that the whole text's list would have, judged by those
  // within each of three stretches of kSampleLetters letters (the most
  // of them, scaled, with room for chance), or SIZE_MAX where a stretch
  // has more than most_pairs would allow or its groups more positions than
  // most_positions: most texts whose list would be too long (periodic text
  // with few changes, or such a stretch) show it there, at a small share
  // of the cost of finding out. Any text of up to 4 * kSampleLetters
  // letters: 0.
  size_t SampledPairs(std::string_view difference, size_t most_pairs, size_t most_positions) const;
  static constexpr int kSampleLetters = 4096;
  struct Entry {
    int asks = 0;  // under the table's mu_, the rest under mu
    std::mutex mu;
    bool built = false;
    std::optional<size_t> sampled;  // SampledPairs, once
    std::optional<DifferencePairs> pairs;
  };
  // Builds entry's list for a caller that takes up to most_pairs pairs.
  void Build(std::string_view difference, size_t most_pairs, Entry* entry);
  // The plain digests for grams of `letters` letters, made on first need:
  // two of a build's three passes over the text read them, where each
  // list had digested every gram anew (4 bytes a letter for each gram
  // length the lists use, at most kDigestLengths).
  const std::vector<uint32_t>* Plain(int letters);
  static constexpr int kDigestLengths = 5;  // the lengths DifferenceLetters chooses
  struct Digests {
    std::once_flag once;
    std::vector<uint32_t> digest;
  };
  Digests plain_[kDigestLengths];
  std::string_view c_;
  std::string padded_;  // c_ and kMostDifferenceLetters more, made on first need
  int n_;
  size_t most_positions_;
  std::atomic<size_t> listed_{0};
  std::atomic<int> kept_{0};
  // By gram length (in eighths), the lists kept and those too long: a
  // length whose lists keep coming out too long builds no more (longer
  // grams repeat more rarely).
  static constexpr int kLengths = kMostDifferenceLetters / 8 + 1;
  std::atomic<int> kept_by_length_[kLengths] = {}, too_long_[kLengths] = {};
  std::mutex mu_;
  std::map<std::string, std::unique_ptr<Entry>, std::less<>> entries_;
};

}  // namespace keysearch

#endif  // KEYSEARCH_TABLES_DIFFERENCE_PAIRS_H_
