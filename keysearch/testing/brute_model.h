// Test-only: a slow reference for tests, never linked into the tool.
//
// A slow, direct model of the key search for tiny cases, used as an oracle
// by the tests and the fuzz target. It enumerates keys by their entries
// instead of fingerprinting placements, and follows the candidate order
// literally: ascending keys when a word is at least as long as the key,
// otherwise placement pairs in order with their agreeing keys ascending.
#ifndef KEYSEARCH_TESTING_BRUTE_MODEL_H_
#define KEYSEARCH_TESTING_BRUTE_MODEL_H_

#include <set>

#include "keysearch/cipher/placements.h"
#include "keysearch/solve/solver.h"

namespace keysearch {

// Every key of length L under which both words occur in the decryption of c,
// found by enumerating all 26^L keys. Only for L <= 4.
std::set<Key> AllConsistentKeys(const CaseInput& in, int L);

// The verdict for `in` computed by enumeration. Meant for ciphertexts of a
// handful of letters.
Verdict ModelSolve(const CaseInput& in);

}  // namespace keysearch

#endif  // KEYSEARCH_TESTING_BRUTE_MODEL_H_
