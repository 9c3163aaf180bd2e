// The answer to one key search case.
//
// Key lengths 1..min(K, N) are tried in ascending order. Within a length the
// candidate keys are met in ascending key order when a known word is at least
// as long as the key, and pair by pair in placement order otherwise (free
// entries counting up from 0, the last fastest). The first candidate's
// plaintext is stored; the first candidate with another plaintext makes the
// case ambiguous.
#ifndef KEYSEARCH_SOLVE_SOLVER_H_
#define KEYSEARCH_SOLVE_SOLVER_H_

#include <cstddef>
#include <string>

#include "keysearch/cli/case_input.h"
#include "keysearch/config.h"
#include "keysearch/search_phases.h"

namespace keysearch {

struct Verdict {
  enum class Kind { kPlaintext, kImpossible, kAmbiguous };
  Kind kind = Kind::kImpossible;
  std::string wynik;  // the plaintext, or the stored one of an ambiguity
  std::string rival;  // the differing plaintext of an ambiguity
};

class WorkPool;

// How a case is searched. Every mode gives the same verdict; tests hold the
// fast one to the plain one.
struct SearchMode {
  // Every length whose words are shorter than the key by the ordered pair
  // scan alone, and the long-word lengths without placement classes.
  bool plain_scan = false;
  // Placement classes and gram windows only for texts at least this long
  // (see CaseTables).
  size_t min_class_text = kMinClassText;
  // false: no window meetings, so that tests reach the gram windows and
  // the join on texts where the meetings would serve.
  bool window_meetings = true;
  // Where given, every phase that serves a length or a delta is marked.
  PhaseTrace* trace = nullptr;
};

// The largest key length a case tries (lengths 1 .. it; none when below 1):
// K, but no more than the ciphertext's length or the two words' lengths
// plus one.
long long LengthsToTry(const CaseInput& in);

// Decides one case exactly; with a pool, spreads its key lengths over the
// pool's threads, with the same verdict.
Verdict Solve(const CaseInput& in, WorkPool* pool = nullptr, const SearchMode& mode = {});

// The output lines of a verdict, each ended by a newline.
std::string FormatVerdict(const Verdict& v);

}  // namespace keysearch

#endif  // KEYSEARCH_SOLVE_SOLVER_H_
