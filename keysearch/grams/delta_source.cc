#include "keysearch/grams/delta_source.h"

namespace keysearch {

const GramWindow* GramSourceFor(CaseTables* tables, const Overlap& o, int n, int L, int* run) {
  GramWindows* grams = tables->Grams();
  if (grams == nullptr || !grams->usable()) return nullptr;
  return grams->ForOverlap(o, run, WalkSteps(n, L) * L);
}

DeltaSource ChooseDeltaSource(CaseTables* tables, const Overlap& o, int n, int L) {
  DeltaSource source;
  source.meetings = tables->MeetingsFor(o);
  if (source.meetings.list == nullptr) source.window = GramSourceFor(tables, o, n, L, &source.run);
  return source;
}

}  // namespace keysearch
