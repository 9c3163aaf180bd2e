/*
 * Gives each search phase a fixed text for messages, from a switch that keeps no state. The phase
 * test also hashes these texts to seed its random draws, so rewording one changes its row's seed.
 */
#include "keysearch/search_phases.h"

namespace keysearch {

const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::kBitScan:
      return "bit scan";
    case Phase::kOrderedScan:
      return "ordered scan";
    case Phase::kPlacementClasses:
      return "placement classes";
    case Phase::kAnchors:
      return "anchors";
    case Phase::kDifferencesFirst:
      return "differences first";
    case Phase::kClassJoins:
      return "class joins";
    case Phase::kMeetings:
      return "window meetings";
    case Phase::kRepeatShifts:
      return "repeat shifts";
    case Phase::kGrams:
      return "gram windows";
    case Phase::kDifferences:
      return "difference lists";
    case Phase::kJoin:
      return "join";
    case Phase::kTwoWindows:
      return "two windows";
    case Phase::kRefinedLetters:
      return "refined letters";
    case Phase::kLongByPlaintext:
      return "long word: by plaintext";
    case Phase::kLongDirect:
      return "long word: direct";
    case Phase::kLongShiftAnd:
      return "long word: shift-and";
    case Phase::kLongFromTables:
      return "long word: from tables";
    case Phase::kLongKeyProbes:
      return "long word: key probes";
    case Phase::kLongKeyGroups:
      return "long word: trials by key";
    case Phase::kLongCaseFolds:
      return "long word: case folds";
    case Phase::kLongIndex:
      return "long word: index";
    // The size of PhaseTrace's array, not a phase; with it listed and no default label, compilers
    // can warn of an enumerator left out.
    case Phase::kCount:
      break;
  }
  // Reached for kCount or a value outside the enumerators, so callers never get null.
  return "?";
}

}  // namespace keysearch
