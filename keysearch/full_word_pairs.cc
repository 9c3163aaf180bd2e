#include "keysearch/full_word_pairs.h"

#include <algorithm>
#include <cassert>

#include "keysearch/overlap.h"

namespace keysearch {
namespace {

// The meetings that name every candidate of overlap o: from the first of
// the tables (longest windows first) that lists a run of o, or nullptr.
const std::vector<WindowMeeting>* MeetingsFor(const Overlap& o, CaseTables* tables) {
  const WindowMatches* table[3] = {tables->Windows(), nullptr, nullptr};
  if (!tables->WindowsOverflowed()) {
    table[1] = tables->ShortWindows();
    if (!tables->ShortWindowsOverflowed()) table[2] = tables->TinyWindows();
  }
  for (const WindowMatches* t : table) {
    if (t == nullptr) continue;
    const std::vector<WindowMeeting>* best = nullptr;
    for (int i = 0; i < o.runs; ++i) {
      const Overlap::Run& r = o.run[i];
      const int lead = r.j1 == 0 ? 1 : 0, d = lead == 1 ? r.j0 : r.j1;
      if (r.n < t->Reach(lead, d)) continue;
      const std::vector<WindowMeeting>& list = t->Meetings(lead, d);
      if (best == nullptr || list.size() < best->size()) best = &list;
    }
    if (best != nullptr) return best;
  }
  return nullptr;
}

}  // namespace

bool AgreeingFromMeetings(std::string_view c, std::string_view word0, std::string_view word1, int L,
                          CaseTables* tables, std::vector<char>* agreeing) {
  const int len0 = static_cast<int>(word0.size()), len1 = static_cast<int>(word1.size());
  assert(std::max(len0, len1) == L && std::min(len0, len1) < L);
  const int n = static_cast<int>(c.size());
  const int lw = len0 == L ? 0 : 1;
  std::vector<const std::vector<WindowMeeting>*> lists(L);
  for (int delta = 0; delta < L; ++delta) {
    lists[delta] = MeetingsFor(OverlapAt(delta, len0, len1, L), tables);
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
