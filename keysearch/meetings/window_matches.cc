#include "keysearch/meetings/window_matches.h"

#include <algorithm>
#include <cassert>

#include "keysearch/config.h"
#include "keysearch/meetings/aligned_pairs.h"
#include "keysearch/meetings/meeting_search.h"
#include "keysearch/solve/work_pool.h"

namespace keysearch {

WindowMatches::WindowMatches(std::string_view c, std::string_view word0, std::string_view word1,
                             size_t limit, WorkPool* pool, int letters, int stride,
                             const std::vector<char>* wanted, size_t read_limit, size_t probe_limit)
    : letters_(letters), stride_(stride) {
  if (wanted != nullptr) wanted_[0] = wanted[0], wanted_[1] = wanted[1];
  assert(letters >= 1 && letters <= 2 * kLanes && stride >= 1);
  assert(std::min(word0.size(), word1.size()) >= static_cast<size_t>(letters));
  for (int lead = 0; lead < 2; ++lead) {
    const std::string_view other = lead == 0 ? word1 : word0;
    same_[lead].resize(other.size());
    for (int d = 0; d < static_cast<int>(other.size()); ++d) {
      same_[lead][d] = lead == 1 ? keysearch::SameLetters(word0, d, word1, 0)
                                 : keysearch::SameLetters(word0, 0, word1, d);
    }
  }
  // Slices of the other word's placements, merged in order, so that every
  // list stays in the order a single pass gives.
  const int threads =
      pool == nullptr ? 1 : CaseThreads(static_cast<long>(c.size()), pool->threads() + 1);
  const int slices = threads == 1 || c.size() < 4096 ? 1 : 2 * threads;
  MeetingSearch search(c, word0, word1, limit, read_limit > 0 ? read_limit : 16 * limit, letters,
                       stride, wanted_, slices, probe_limit);
  search.ClassifyWindows();
  auto build = [&](int lead) { search.BuildIndex(lead); };
  auto probe = [&](int i) { search.ProbeSlice(i); };
  if (pool == nullptr) {
    // One lead's index at a time: the two together were the peak of the
    // largest cases (about 7 MB each at 100009 letters). A lead's probes
    // read only its own index, and keep their order (lead 0's first), so
    // the table's limits run out where they did.
    for (int lead = 0; lead < 2; ++lead) {
      build(lead);
      for (int i = lead * slices; i < (lead + 1) * slices; ++i) probe(i);
      search.ReleaseIndex(lead);
    }
  } else {
    // Lead 0's probes before lead 1's, as on one thread, so that the
    // table's limits run out at about the same place.
    pool->ParallelFor(2, build);
    for (int lead = 0; lead < 2; ++lead) {
      pool->ParallelFor(
          slices, [&](int i) { probe(lead * slices + i); }, threads);
    }
  }
  if (search.full()) return;
  search.Merge(by_offset_, dropped_);
  // The dropped offsets are not listed: their runs go to other searches.
  for (int lead = 0; lead < 2; ++lead) {
    if (std::find(dropped_[lead].begin(), dropped_[lead].end(), 1) == dropped_[lead].end()) {
      dropped_[lead].clear();
      continue;
    }
    if (wanted_[lead].empty()) wanted_[lead].assign(dropped_[lead].size(), 1);
    for (size_t d = 0; d < dropped_[lead].size() && d < wanted_[lead].size(); ++d) {
      if (dropped_[lead][d]) wanted_[lead][d] = 0;
    }
  }
  usable_ = true;
}

WindowMatches WindowMatches::FromEnds(std::string_view c, std::string_view word0,
                                      std::string_view word1, size_t limit, WorkPool* pool,
                                      const std::vector<char>* wanted, size_t read_limit,
                                      size_t probe_limit) {
  const std::string rc(c.rbegin(), c.rend()), r0(word0.rbegin(), word0.rend()),
      r1(word1.rbegin(), word1.rend());
  WindowMatches table(rc, r0, r1, limit, pool, kWindowLetters, kWindowStride, wanted, read_limit,
                      probe_limit);
  table.ends_ = true;
  table.n_ = static_cast<int>(c.size());
  table.len_[0] = static_cast<int>(word0.size()), table.len_[1] = static_cast<int>(word1.size());
  // A placement p of a word of m letters read backwards is n - m - p here.
  for (std::vector<std::vector<WindowMeeting>>& lists : table.by_offset_) {
    for (std::vector<WindowMeeting>& list : lists) {
      for (WindowMeeting& m : list) {
        m = {table.n_ - table.len_[0] - m.p0, table.n_ - table.len_[1] - m.p1};
      }
      std::reverse(list.begin(), list.end());
    }
  }
  return table;
}

bool WindowMatches::RunFrame(const Overlap::Run& r, bool from_ends, int len0, int len1, int* lead,
                             int* d) {
  int j0 = r.j0, j1 = r.j1;
  if (from_ends) j0 = len0 - r.j0 - r.n, j1 = len1 - r.j1 - r.n;
  if (j0 != 0 && j1 != 0) return false;
  // The first run begins word 1, the wrapped run word 0.
  *lead = j1 == 0 ? 1 : 0;
  *d = *lead == 1 ? j0 : j1;
  return true;
}

void WindowMatches::GroupByDifference(WorkPool* pool) {
  struct ListAt {
    int lead, d;
  };
  std::vector<ListAt> grouped;
  for (int lead = 0; lead < 2; ++lead) {
    groups_[lead].assign(by_offset_[lead].size(), {});
    for (size_t d = 0; d < by_offset_[lead].size(); ++d) {
      if (by_offset_[lead][d].size() >= kGroupedMeetings) {
        grouped.push_back({lead, static_cast<int>(d)});
      }
    }
  }
  // Each list on its own: they share nothing.
  auto group = [&](int i) {
    std::vector<WindowMeeting>& list = by_offset_[grouped[i].lead][grouped[i].d];
    // Every consumer takes the least pair or marks each, in any order.
    std::sort(list.begin(), list.end(), [](const WindowMeeting& a, const WindowMeeting& b) {
      const int da = a.p1 - a.p0, db = b.p1 - b.p0;
      return da != db ? da < db : a.p0 < b.p0;
    });
    std::vector<MeetingGroup>& groups = groups_[grouped[i].lead][grouped[i].d];
    for (size_t k = 0; k < list.size() && groups.size() * 4 <= list.size(); ++k) {
      const int difference = list[k].p1 - list[k].p0;
      if (groups.empty() || groups.back().difference != difference) {
        groups.push_back({difference, 0});
      }
      groups.back().end = static_cast<int>(k) + 1;
    }
    if (groups.size() * 4 > list.size()) std::vector<MeetingGroup>().swap(groups);
  };
  const int count = static_cast<int>(grouped.size());
  if (pool == nullptr || count < 2) {
    for (int i = 0; i < count; ++i) group(i);
  } else {
    pool->ParallelFor(count, group);
  }
}

const std::vector<WindowMeeting>& WindowMatches::Meetings(int lead, int d) const {
  const std::vector<std::vector<WindowMeeting>>& lists = by_offset_[lead];
  if (d < 0 || d >= static_cast<int>(lists.size())) return none_;
  return lists[d];
}

MeetingSource WindowMatches::ForOverlap(const Overlap& o) const {
  MeetingSource best;
  for (int i = 0; i < o.runs; ++i) {
    const Overlap::Run& r = o.run[i];
    int lead, d;
    if (!Frame(r, &lead, &d) || r.n < Reach(lead, d)) continue;
    const std::vector<WindowMeeting>& list = Meetings(lead, d);
    const int aligned = SameLetters(lead, d) >= r.n ? i : -1;
    if (best.list != nullptr) {
      // Aligned pairs are about one per placement: only another such run is worse.
      if ((aligned < 0) != (best.aligned_run < 0)) {
        if (aligned >= 0) continue;
      } else if (list.size() >= best.list->size()) {
        continue;
      }
    }
    best.list = &list;
    best.aligned_run = aligned;
    const std::vector<MeetingGroup>* groups =
        static_cast<size_t>(d) < groups_[lead].size() ? &groups_[lead][d] : nullptr;
    best.groups = groups != nullptr && !groups->empty() ? groups : nullptr;
  }
  return best;
}

}  // namespace keysearch
