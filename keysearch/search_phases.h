// The phases of the two searches by name, and a trace of which of them
// served, for tests: the counterpart of a compiler's "marks", which show
// that a fast path still does the job it was written for.
//
// The pair search (both words shorter than the key) serves a key length by
// one of its length phases, or else delta by delta, each delta by the first
// of its delta phases that applies and serves (see pair/pair_search.cc,
// which walks them in this order). The long-word search (a word at least as
// long as the key) takes one road a length (long_word/long_word_search.cc).
// A phase marked here served exactly: it named every candidate it stood
// for, and every one was confirmed letter by letter.
#ifndef KEYSEARCH_SEARCH_PHASES_H_
#define KEYSEARCH_SEARCH_PHASES_H_

#include <atomic>

namespace keysearch {

enum class Phase {
  // The pair search, a whole length at once.
  kBitScan,           // texts of at most 64 letters: placements as bits
  kOrderedScan,       // pair by pair in order while that is cheap
  kPlacementClasses,  // few classes of equal placements per word
  // The pair search, delta by delta, in the order they are tried.
  kAnchors,           // a case with one or two pair lengths: anchored windows
  kDifferencesFirst,  // tests only: the difference lists before all else
  kClassJoins,        // few classes: their join, once it is the cheaper
  kMeetings,          // the window meetings of the overlap's runs
  kRepeatShifts,      // the text alone rules the delta out
  kGrams,             // a gram window's meeting pairs, residue by residue
  kDifferences,       // the text's difference lists
  kJoin,              // the join by residue classes: complete, the floor
  // Marks inside the gram phase.
  kTwoWindows,      // candidates named through two windows at once
  kRefinedLetters,  // a walk narrowed by majority-letter checks
  // The long-word search, a length at once.
  kLongByPlaintext,  // a few trials, each decrypted and searched
  kLongDirect,       // few pairs of placements, compared directly
  kLongShiftAnd,     // the other word fits nearly everywhere: shift-and
  kLongFromTables,   // agreeing placements from the meetings or grams
  kLongKeyProbes,    // deltas no walk served, one probe per trial key
  kLongIndex,        // fingerprints of the trials' runs against an index
  kLongKeyGroups,    // before the index: the trials of each key probed once
  kLongCaseFolds,    // the index: the case's, of the other word's lane runs
  kCount,
};

// The phase's name, for messages.
const char* PhaseName(Phase phase);

// How often each phase served; safe to mark from several threads.
class PhaseTrace {
 public:
  void Mark(Phase phase) {
    served_[static_cast<int>(phase)].fetch_add(1, std::memory_order_relaxed);
  }
  long served(Phase phase) const { return served_[static_cast<int>(phase)].load(); }

 private:
  std::atomic<long> served_[static_cast<int>(Phase::kCount)] = {};
};

// Marks `phase` where a trace is given.
inline void MarkPhase(PhaseTrace* trace, Phase phase) {
  if (trace != nullptr) trace->Mark(phase);
}

}  // namespace keysearch

#endif  // KEYSEARCH_SEARCH_PHASES_H_
