// The placements of a word exactly as long as the key that agree with some
// placement of the other, shorter, word: found from the case's window
// meetings or gram windows instead of by trying every placement. A word of exactly L letters
// fits everywhere and forces every entry; the other word's run of entries
// then meets it in an overlap of the same shape as when both words are
// shorter than the key (OverlapAt with one length equal to L), so the same
// meetings name every candidate pair.
#ifndef KEYSEARCH_LONG_WORD_FULL_WORD_PAIRS_H_
#define KEYSEARCH_LONG_WORD_FULL_WORD_PAIRS_H_

#include <climits>
#include <string_view>
#include <vector>

#include "keysearch/tables/case_tables.h"

namespace keysearch {

// For key length L, with one of the words at least L letters long and the
// other shorter: sets (*agreeing)[p], by placement p of the long word, to
// whether some placement of the other word forces the same entries as the
// long word's first L letters where they share residues (for a fit of the
// long word, the same as the whole word). Returns false, *agreeing then of no use, where
// neither the meetings nor the gram windows cover some overlap (words or
// runs too short for every window, windows that meet too often, or grams
// too many to group); the caller then searches otherwise. Where `wanted`
// is given (placements of the long word, each of them a fit), only those
// entries are searched; the others are set without a search, so that a
// pair with such a placement ends at once (on block-built text the fits
// are a few in a hundred placements).
//
// The work of the walks is weighed before any: the positions of the gram
// pairs they read and the candidates they name per residue, one unit each
// (meetings per residue where meetings serve).
struct MeetingBudget {
  // Past this the walks give up, false (the caller's other search may cost
  // less on text where every delta walks a heavy gram).
  long max_work = LONG_MAX;
  // With `unserved`: what probing one delta for every trial costs the
  // caller, in the same units, and what probing any delta at all costs it
  // once a length.
  long probe_delta = LONG_MAX;
  long probe_fixed = 0;
};

// With `unserved`, a delta that nothing covers (on periodic text, one
// whose windows meet nearly everywhere) does not fail the length: it is
// appended there, its pairs left to the caller, up to a quarter of the
// deltas (past that, false). Deltas whose walks would cost more than their
// probes are left to the caller too, where some delta is left anyway or
// what they would spare passes the probes' fixed cost.
bool AgreeingFromMeetings(std::string_view c, std::string_view word0, std::string_view word1, int L,
                          CaseTables* tables, std::vector<char>* agreeing,
                          const std::vector<int>* wanted = nullptr,
                          const MeetingBudget& limits = {}, std::vector<int>* unserved = nullptr);

}  // namespace keysearch

#endif  // KEYSEARCH_LONG_WORD_FULL_WORD_PAIRS_H_
