// The distinct letter sequences ("grams") of one length in a ciphertext,
// each with the ascending positions where it stands.
//
// Low-entropy text (a few blocks, a short period, two letters) has few
// distinct grams, each at many positions. Two placed words force the same
// entries on a window exactly when the text grams under the window differ
// by the words' letters there, so the windows that meet pair up whole gram
// groups: a few gram pairs stand for millions of placement pairs, and a key
// length picks out those on the same residue without listing the rest.
#ifndef KEYSEARCH_GRAM_GROUPS_H_
#define KEYSEARCH_GRAM_GROUPS_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "keysearch/letter_lanes.h"

namespace keysearch {

class GramGroups {
 public:
  // The grams of `letters` (1..16) letters of c, as letter indices (A = 0)
  // in the first lanes, zero beyond. Gives up, unusable, once more than
  // `max_distinct` distinct grams are seen.
  GramGroups(std::string_view c, int letters, int max_distinct);

  bool usable() const { return usable_; }
  int letters() const { return letters_; }
  int distinct() const { return static_cast<int>(first_.size()); }
  Lanes Gram(int id) const { return GramAt(first_[id]); }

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

  // The ids, the grams at most positions first.
  const std::vector<int>& by_count() const { return by_count_; }

  // The positions of gram `id`, ascending.
  const int* begin(int id) const { return &positions_[start_[id]]; }
  const int* end(int id) const { return &positions_[start_[id + 1]]; }
  int count(int id) const { return start_[id + 1] - start_[id]; }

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
  std::vector<int> first_;       // by id
  std::vector<Lanes> building_;  // by id, while the table is built: compared at every position
  std::vector<int> start_, positions_;  // positions grouped by id
  std::vector<int> by_count_;
  std::vector<int> id_at_;  // by position
  int repeated_ = 0;
  mutable std::once_flag strides_once_;
  mutable std::vector<int> stride_;
};

}  // namespace keysearch

#endif  // KEYSEARCH_GRAM_GROUPS_H_
