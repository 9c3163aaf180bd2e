// The distinct letter sequences ("grams") of one length in a ciphertext,
// each with the ascending positions where it stands.
//
// Low-entropy text (a few blocks, a short period, two letters) has few
// distinct grams, each at many positions. Two placed words force the same
// entries on a window exactly when the text grams under the window differ
// by the words' letters there, so the windows that meet pair up whole gram
// groups: a few gram pairs stand for millions of placement pairs, and a key
// length picks out those on the same residue without listing the rest.
#ifndef KEYSEARCH_GRAMS_GRAM_GROUPS_H_
#define KEYSEARCH_GRAMS_GRAM_GROUPS_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keysearch/util/letter_lanes.h"

namespace keysearch {

class GramGroups {
 public:
  // The grams of `letters` (1..16) letters of c, as letter indices (A = 0)
  // in the first lanes, zero beyond. Gives up, unusable, once more than
  // `max_distinct` distinct grams are seen.
  GramGroups(std::string_view c, int letters, int max_distinct);

  bool usable() const { return usable_; }
  int letters() const { return letters_; }
  int distinct() const { return distinct_; }
  Lanes Gram(int id) const {
    return GramAt(id < repeated_ ? first_[id] : positions_[SingleSlot(id)]);
  }

  // The id of `gram` (lanes past letters() zero), or -1 where it occurs
  // nowhere.
  int Find(Lanes gram) const {
    const uint64_t f = Fold(gram);
    // Most lookups of a window miss: one bit of a small filter says so.
    const uint64_t bit = f >> filter_shift_;
    if (!((filter_[bit >> 6] >> (bit & 63)) & 1)) return -1;
    for (size_t i = f & mask_;; i = (i + 1) & mask_) {
      const int id = slots_[i];
      if (id < 0 || SameLanes(Gram(id), gram)) return id;
    }
  }

  // The id of the gram at position x (x + letters() <= |c|).
  int IdAt(int x) const { return id_at_[x]; }
  // The ids by position from x on: IdsFrom(x)[p] is IdAt(x + p).
  const int* IdsFrom(int x) const { return id_at_.data() + x; }

  // The i-th id (0 <= i < distinct()) with the grams at most positions
  // first: the repeated ones by count, then those at one position, which
  // keep their order.
  int ByCount(int i) const { return i < repeated_ ? by_count_[i] : i; }

  // The positions of gram `id`, ascending. A gram at one position has it at
  // single_start_ onwards, in id order, so that the tables kept by id
  // (where each entry would cost a word per text letter on mostly distinct
  // text, at each of several lengths) need rows only for the repeated ones.
  const int* begin(int id) const { return &positions_[Start(id)]; }
  const int* end(int id) const { return begin(id) + count(id); }
  int count(int id) const { return id < repeated_ ? start_[id + 1] - start_[id] : 1; }
  // The index into positions() of the one position of a gram that stands
  // at one (id >= repeated()).
  int SingleSlot(int id) const { return single_start_ + id - repeated_; }
  // begin(id) and end(id) at once.
  std::pair<const int*, const int*> Span(int id) const {
    if (id < repeated_) return {&positions_[start_[id]], &positions_[start_[id + 1]]};
    const int* at = &positions_[SingleSlot(id)];
    return {at, at + 1};
  }

  // How many grams stand at two positions or more: those are the ids
  // below it (each kind in the order of its first positions). Tables kept
  // per gram need a row only for those: on mostly distinct text they are
  // few.
  int repeated() const { return repeated_; }

  // By id, the gcd of the differences of the gram's positions (0 for one
  // position): every position is begin(id)[0] modulo it. Only for texts of
  // at most kStridedGrams grams (periodic text: strided()); taken on first
  // call, once, safe from several threads.
  bool strided() const { return distinct() <= kStridedGrams; }
  const std::vector<int>& Strides() const;
  static constexpr int kStridedGrams = 4096;

  // Every position, group after group (begin(id) points into it), and
  // how many there are.
  const int* positions() const { return positions_.data(); }
  int slots() const { return static_cast<int>(positions_.size()); }

 private:
  int Insert(Lanes gram, int x);
  // Renames the grams so that those at two positions or more come first,
  // and counts each one's positions into start_[id + 1].
  void RepeatedFirst();
  int Start(int id) const { return id < repeated_ ? start_[id] : SingleSlot(id); }
  // The gram at position x, from the padded copy of the text.
  Lanes GramAt(int x) const { return (LoadLanes(&text_[x]) - (Lanes{} + 'A')) & mask_lanes_; }

  bool usable_ = false;
  int letters_;
  size_t mask_ = 0;
  int filter_shift_ = 63;
  std::vector<uint64_t> filter_;  // a bit per gram, by the digest's top bits
  std::vector<int> slots_;        // open addressing over ids, -1 empty
  // A gram is kept as its first position in the text: a sixteenth of
  // its lanes' size, where a text of mostly distinct grams has one per
  // position at each of several lengths.
  std::string text_;
  Lanes mask_lanes_{};
  int distinct_ = 0;
  // By id while the table is built; afterwards for the repeated ids only.
  std::vector<int> first_;
  std::vector<Lanes> building_;  // by id, while the table is built: compared at every position
  // Positions grouped by id, each group at start_[id] (repeated ids, and
  // one past them) or at single_start_ + id - repeated_.
  std::vector<int> start_, positions_;
  int single_start_ = 0;
  std::vector<int> by_count_;  // the repeated ids, most positions first
  std::vector<int> id_at_;     // by position
  int repeated_ = 0;
  mutable std::once_flag strides_once_;
  mutable std::vector<int> stride_;
};

}  // namespace keysearch

#endif  // KEYSEARCH_GRAMS_GRAM_GROUPS_H_
