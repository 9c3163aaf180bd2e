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
#ifndef KEYSEARCH_DIFFERENCE_PAIRS_H_
#define KEYSEARCH_DIFFERENCE_PAIRS_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keysearch {

// The gram lengths a list is built for.
constexpr int kFewestDifferenceLetters = 24;
constexpr int kMostDifferenceLetters = 64;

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
  // with at least kMostDifferenceLetters letters after it. Nothing where
  // the pairs are more than most_pairs, or where the positions or pairs
  // of equal digests left to confirm are more than twice that and half
  // the text's positions (too long a list to be worth its search).
  static std::optional<DifferencePairs> Find(std::string_view padded, int n,
                                             std::string_view difference, size_t most_pairs);

  size_t size() const { return x_.size(); }

  // Calls visit(x, y) for every pair whose y - x is a nonzero multiple of L.
  template <typename Visit>
  void ForEachAtMultiples(int L, int n, Visit&& visit) const {
    const int most = (n - 1) / L;  // |y - x| < n
    auto visit_shift = [&](size_t i) {
      for (int k = begin_[i]; k < begin_[i + 1]; ++k) visit(x_[k], x_[k] + shift_[i]);
    };
    if (shift_.size() <= 2 * static_cast<size_t>(most)) {
      for (size_t i = 0; i < shift_.size(); ++i) {
        if (shift_[i] % L == 0) visit_shift(i);
      }
      return;
    }
    for (int m = -most; m <= most; ++m) {
      if (m == 0) continue;
      const auto at = std::lower_bound(shift_.begin(), shift_.end(), m * L);
      if (at != shift_.end() && *at == m * L) visit_shift(at - shift_.begin());
    }
  }

 private:
  std::vector<int> shift_;  // the distinct y - x, ascending
  std::vector<int> begin_;  // by shift, where its x start in x_; one more at the end
  std::vector<int> x_;      // by shift, ascending
};

// The lists of one text by difference, each built on first need, once, and
// shared by threads. Past a total of most_pairs pairs listed no further
// list is kept.
class DifferenceTable {
 public:
  // For text c, which must outlive this.
  DifferenceTable(std::string_view c, size_t most_pairs);

  // The list for `difference`, or nullptr where it has more pairs than
  // the table's room, or where it was not asked for kAsksToBuild times
  // yet: a list costs about a join to build, so a case whose deltas share
  // no difference builds none. Nor does a table whose lists came out too
  // long twice more often than not.
  const DifferencePairs* For(std::string_view difference);
  static constexpr int kAsksToBuild = 2;

  // How many lists were kept so far.
  int kept() const { return kept_.load(std::memory_order_relaxed); }

 private:
  // Whether the pairs within each of three stretches of kSampleLetters
  // letters are few enough, scaled, for the whole text's to fit `room`:
  // most texts whose list would be too long (periodic text with few
  // changes, or such a stretch) show it there, at a small share of the
  // cost of finding out.
  bool FewInSample(std::string_view difference, size_t room) const;
  static constexpr int kSampleLetters = 4096;
  struct Entry {
    int asks = 0;  // under mu_
    std::once_flag once;
    std::optional<DifferencePairs> pairs;
  };
  std::string_view c_;
  std::string padded_;  // c_ and kMostDifferenceLetters more, made on first need
  int n_;
  size_t most_pairs_;
  std::atomic<size_t> listed_{0};
  std::atomic<int> kept_{0}, too_long_{0};
  std::mutex mu_;
  std::map<std::string, std::unique_ptr<Entry>, std::less<>> entries_;
};

}  // namespace keysearch

#endif  // KEYSEARCH_DIFFERENCE_PAIRS_H_
