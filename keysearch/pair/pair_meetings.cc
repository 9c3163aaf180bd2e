#include "keysearch/pair/pair_meetings.h"

#include "keysearch/meetings/window_matches.h"

namespace keysearch {
namespace pair_search_internal {

bool MeetingPhase::Serve(int delta) {
  if (s_.search.tables == nullptr) return false;
  const Overlap& o = s_.overlap[delta];
  const MeetingSource source = s_.search.tables->MeetingsFor(o);
  if (source.list == nullptr) return false;
  ForEachMeetingOnResidue(*source.list, source.groups, s_.L, delta, s_.n,
                          [&](const WindowMeeting& m) {
                            const int p0 = m.p0, p1 = m.p1;
                            if (!s_.Open(p0, p1) || s_.Excluded(o, p0, p1) || !s_.Agree(o, p0, p1))
                              return;
                            s_.Offer(p0, p1);
                          });
  return source.aligned_run < 0 || s_.OfferAligned(delta, source.aligned_run);
}

}  // namespace pair_search_internal
}  // namespace keysearch
