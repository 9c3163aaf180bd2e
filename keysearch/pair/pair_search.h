// The candidates of one key length when both known words are shorter than
// the key. Each word then fixes only the residues it covers, so a candidate is
// a pair of placements (p0 of the first word, p1 of the second) whose forced
// entries agree where they overlap; the entries neither word covers are free.
// Pairs are met in placement order: p0 ascending, then p1 ascending.
#ifndef KEYSEARCH_PAIR_PAIR_SEARCH_H_
#define KEYSEARCH_PAIR_PAIR_SEARCH_H_

#include <optional>
#include <string_view>

#include "keysearch/cipher/length_context.h"
#include "keysearch/cipher/placements.h"
#include "keysearch/meetings/window_matches.h"
#include "keysearch/search_phases.h"
#include "keysearch/tables/case_tables.h"
#include "keysearch/tables/placement_classes.h"

namespace keysearch {

struct PairSearch {
  std::string_view c;
  std::string_view word[2];
  int L;  // the key length; both words shorter than it, and it at most |c|
  // Letters compared while trying pairs one by one, in order, before the
  // fingerprint join takes over (negative: a default scaled to the join's
  // cost). The result is the same either way, only the speed differs.
  long direct_budget = -1;
  // The window meetings and placement classes of the case, shared by its
  // key lengths. Without them every length runs the full join; with them,
  // a length searches over classes where a word has few, and otherwise
  // takes its candidates from the meetings where they are few.
  CaseTables* tables = nullptr;
  // Where the gram windows serve, name candidates through two windows at
  // once wherever they can, not only where that is much cheaper than one
  // window's meetings: tests use it on texts too small for it to pay. The
  // result is the same either way.
  bool two_windows_always = false;
  // Walk the gram groups pair by pair at every delta, never through the
  // groups ordered by residue for the length: tests hold the two walks to
  // the same result.
  bool plain_gram_walk = false;
  // Take each delta's candidates from the text's difference pairs first,
  // wherever its longest run is long enough, before any other phase: tests
  // hold them to the ordered scan on texts where other phases would serve.
  bool differences_first = false;
  // Where the words have few enough classes, join them at every delta from
  // the first on, not only once the other phases have shown themselves
  // dearer: tests hold the class joins to the ordered scan so.
  bool class_joins_always = false;
  // The deltas left to the join are joined on this pool's free threads
  // too, where given; the result is the same either way.
  WorkPool* pool = nullptr;
  // Where given, each phase that serves a length or a delta is marked here
  // (tests show that every phase still serves the inputs it was made for).
  PhaseTrace* trace = nullptr;
};

// The first pair after `after` (from the start when absent) whose forced
// entries agree and which is not, when `stored` is given, a pair that leaves
// no entry free and forces exactly `stored`.
std::optional<PlacementPair> FirstNewPair(const PairSearch& search,
                                          std::optional<PlacementPair> after, const Key* stored);

// The smallest key that agrees with `pair` (free entries 0), or with
// `second` the next one (the last free entry 1). Sets *has_free to whether
// any entry is free; without a free entry there is no second key.
Key PairKey(const PairSearch& search, PlacementPair pair, bool second, bool* has_free);

}  // namespace keysearch

#endif  // KEYSEARCH_PAIR_PAIR_SEARCH_H_
