// The multiples of a key length L at which the text repeats a gram of 16
// letters: shift m (|m| <= N / L + 1) is marked where some gram stands at
// two positions m * L apart, and maybe where none does (never the other
// way round), for the pair search's test of deltas the text alone rules
// out (RepeatShiftPhase, pair/pair_shifts.h).
//
// Per residue class, each gram's positions form a chain. While a chain is
// short every pair of it is marked; past kExactChain positions every
// difference of the chain is a multiple of the gcd g of its steps and at
// most its extent, so those multiples stand for them (exact on periodic
// text, where the steps are equal), each multiple of each g marked once.
// Past kMostShiftPairsPerLetter * N pairs marked one by one the shifts
// decide nothing: the result is empty.
#ifndef KEYSEARCH_TABLES_REPEAT_SHIFTS_H_
#define KEYSEARCH_TABLES_REPEAT_SHIFTS_H_

#include <cstdint>
#include <vector>

#include "keysearch/config.h"
#include "keysearch/grams/gram_groups.h"

namespace keysearch {

// The shifts by m + N / L + 1, from a digest of the gram at each text
// position x (x + 16 <= n): equal grams give equal digests, and two grams
// of one digest count as one (which only marks more). About a hash probe
// a letter.
std::vector<char> RepeatShiftsByDigest(const uint64_t* gram, int n, int L);

// The same from the text's 16-letter grams grouped (g, of a text of n
// letters): no hashing, and every position of a gram that stands once is
// skipped. The same shifts as RepeatShiftsByDigest where no two grams
// share a digest.
std::vector<char> RepeatShiftsByGroups(const GramGroups& g, int n, int L);

}  // namespace keysearch

#endif  // KEYSEARCH_TABLES_REPEAT_SHIFTS_H_
