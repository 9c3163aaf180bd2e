// How many threads one case may use and stay within its memory budget.
//
// A case's tables serve all its key lengths and are built once; each
// thread on a key length holds that length's scratch beside them, and the
// allocator keeps a thread's freed memory for that thread, so a helper
// costs its length's scratch for the rest of the case. On large
// repetitive texts one thread comes near the budget (up to 27 MB at 100009
// letters), and fifteen threads on one such case came to 120 MB. The
// figures below bound every case measured (the bench's families, and cuts
// of them at 3000-93000 letters), with about a fifth to spare, for a text
// of N letters:
//   one thread:        kBaseBytes + kTableBytesPerLetter * N
//   each thread more:  kLaneBaseBytes + kLaneBytesPerLetter * N
// A case takes as many threads as fit kCaseBudget by them, at least one:
// texts from 67585 letters run on one thread, as with -j 1, and a batch
// still spreads its cases over every thread.
#ifndef KEYSEARCH_SOLVE_CASE_LANES_H_
#define KEYSEARCH_SOLVE_CASE_LANES_H_

#include <cstddef>

#include "keysearch/config.h"

namespace keysearch {

// The threads (1 .. threads) a case of `text_letters` ciphertext letters
// may use at once within kCaseBudget.
int CaseLanes(size_t text_letters, int threads);

}  // namespace keysearch

#endif  // KEYSEARCH_SOLVE_CASE_LANES_H_
