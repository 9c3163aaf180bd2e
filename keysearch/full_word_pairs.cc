#include "keysearch/full_word_pairs.h"

#include <algorithm>
#include <cassert>

#include "keysearch/overlap.h"

namespace keysearch {

bool AgreeingFromMeetings(std::string_view c, std::string_view word0, std::string_view word1, int L,
                          CaseTables* tables, std::vector<char>* agreeing) {
  const int len0 = static_cast<int>(word0.size()), len1 = static_cast<int>(word1.size());
  assert(std::max(len0, len1) == L && std::min(len0, len1) < L);
  const int n = static_cast<int>(c.size());
  const int lw = len0 == L ? 0 : 1;
  std::vector<const std::vector<WindowMeeting>*> lists(L);
  for (int delta = 0; delta < L; ++delta) {
    lists[delta] = tables->MeetingsFor(OverlapAt(delta, len0, len1, L));
    if (lists[delta] == nullptr) return false;
  }
  agreeing->assign(std::max(n - L + 1, 0), 0);
  for (int delta = 0; delta < L; ++delta) {
    const Overlap o = OverlapAt(delta, len0, len1, L);
    for (const WindowMeeting& m : *lists[delta]) {
      char& mark = (*agreeing)[lw == 0 ? m.p0 : m.p1];
      if (mark || ((m.p1 - m.p0) % L + L) % L != delta) continue;
      if (Agree(c, word0, word1, o, m.p0, m.p1)) mark = 1;
    }
  }
  return true;
}

}  // namespace keysearch
