// The answer to one key search case.
//
// Key lengths 1..min(K, N) are tried in ascending order. Within a length the
// candidate keys are met in ascending key order when a known word is at least
// as long as the key, and pair by pair in placement order otherwise (free
// entries counting up from 0, the last fastest). The first candidate's
// plaintext is stored; the first candidate with another plaintext makes the
// case ambiguous.
#ifndef KEYSEARCH_SOLVER_H_
#define KEYSEARCH_SOLVER_H_

#include <string>

namespace keysearch {

struct CaseInput {
  long long K = 0;      // the largest key length to try
  std::string word[2];  // the known words, 1..109 capitals each
  std::string c;        // the ciphertext, 1..100009 capitals
};

struct Verdict {
  enum class Kind { kPlaintext, kImpossible, kAmbiguous };
  Kind kind = Kind::kImpossible;
  std::string wynik;  // the plaintext, or the stored one of an ambiguity
  std::string rival;  // the differing plaintext of an ambiguity
};

class WorkPool;

// Decides one case exactly; with a pool, spreads its key lengths over the
// pool's threads, with the same verdict.
Verdict Solve(const CaseInput& in, WorkPool* pool = nullptr);

// The output lines of a verdict, each ended by a newline.
std::string FormatVerdict(const Verdict& v);

}  // namespace keysearch

#endif  // KEYSEARCH_SOLVER_H_
