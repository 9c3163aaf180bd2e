// The pair search of one key length over classes of placements instead of
// single placements. Two placements of a word whose ciphertext letters are
// equal force equal entries letter for letter, so whether a pair agrees at a
// given delta depends only on the two classes. On repetitive ciphertexts a
// word has few classes however many placements it has, and the search then
// costs O(N + L * (C0 + C1) + agreeing class pairs * L) per call instead of
// a join over every placement (C0, C1 the class counts). The classes are
// found once per case and serve every key length.
#ifndef KEYSEARCH_TABLES_PLACEMENT_CLASSES_H_
#define KEYSEARCH_TABLES_PLACEMENT_CLASSES_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "keysearch/cipher/overlap.h"
#include "keysearch/cipher/placement_pair.h"
#include "keysearch/config.h"

namespace keysearch {

class WorkPool;

class PlacementClasses {
 public:
  // Groups the placements of both words (each at most |c| letters) by their
  // ciphertext letters; gives up, and is not usable, once either word has
  // more than `max_classes` classes. Keeps views of c and the words, which
  // must outlive it. With a pool, the two words are grouped side by side
  // on its idle threads (the same classes either way).
  PlacementClasses(std::string_view c, std::string_view word0, std::string_view word1,
                   int max_classes, WorkPool* pool = nullptr);

  bool usable() const { return usable_; }
  int classes(int a) const { return static_cast<int>(word_[a].rep.size()); }

  // The fits of word a at length L, ascending, that are the first of their
  // class in their residue class mod L: the others force the same entries
  // as one of those. Found without listing every fit: one test per class,
  // and for the fitting ones at most L placements each, so on a
  // repetitive text no pass over its N placements.
  std::vector<int> FirstFitsPerResidue(int a, int L) const;
  // Up to this many fits are sorted; more are ordered by a bit a position.
  static constexpr size_t kSortedFits = 1024;

  // An upper bound on FirstFitsPerResidue(a, L).size(): each class keeps
  // at most L placements, and at most those it has. O(classes).
  long KeptBound(int a, int L) const;

  // The first pair after `after` (from the start when absent) whose forced
  // entries agree at key length L (both words shorter than L, L <= |c|) and
  // which is not a pair that leaves no entry free with both placements
  // explained (explained0/1 indexed by placement; empty when no key is
  // stored). The same answer as trying every pair in order. Only where
  // each word has at most kClassPhaseClasses classes (pair/placement_class_pairs.cc).
  std::optional<PlacementPair> FirstNewPair(int L, std::optional<PlacementPair> after,
                                            const std::vector<char>& explained0,
                                            const std::vector<char>& explained1) const;
  // The same search delta by delta (pair/placement_class_pairs.h).
  class LengthJoin;

 private:
  struct Word {
    std::vector<int> class_of;  // by placement
    std::vector<int> rep;       // first placement of each class
    // The placements of each class, ascending: class k's are at_[start[k]]
    // up to at_[start[k + 1]], one array for all (a vector a class cost an
    // allocation and a few regrowths each, most of the build).
    std::vector<int> start, at;
    std::vector<uint64_t> prefix;  // per class, |w| + 1 prefix hashes of forced entries
    const int* begin(int k) const { return at.data() + start[k]; }
    const int* end(int k) const { return at.data() + start[k + 1]; }
  };

  // A hash of the forced entries [j, j + n) of class k of word a.
  uint64_t RunHash(int a, int k, int j, int n) const;
  bool Build(int a, int max_classes);

  std::string_view c_;
  std::string_view w_[2];
  Word word_[2];
  std::vector<uint64_t> power_, inverse_power_;
  bool usable_ = false;
};

}  // namespace keysearch

#endif  // KEYSEARCH_TABLES_PLACEMENT_CLASSES_H_
