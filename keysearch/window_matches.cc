#include "keysearch/window_matches.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "keysearch/aligned_pairs.h"
#include "keysearch/letter_lanes.h"
#include "keysearch/window_index.h"
#include "keysearch/work_pool.h"

namespace keysearch {
namespace {

using window_index::LeadIndex;

// One search for the meetings, phase by phase: the words' window classes,
// the two leading words' indexes, the probes of the other word's windows
// (in slices that threads may share), and the merge of the slices.
class MeetingSearch {
 public:
  MeetingSearch(std::string_view c, std::string_view word0, std::string_view word1, size_t limit,
                size_t read_limit, int letters, int stride, const std::vector<char>* wanted,
                int slices)
      : n_(static_cast<int>(c.size())),
        letters_(letters),
        stride_(stride),
        slices_(slices),
        text_(Padded(c) + std::string(kLanes, 'A')),
        word_{Padded(word0) + std::string(kLanes, 'A'), Padded(word1) + std::string(kLanes, 'A')},
        len_{static_cast<int>(word0.size()), static_cast<int>(word1.size())},
        mask_(LaneMask(std::min(letters, kLanes))),
        mask_hi_(LaneMask(std::max(letters - kLanes, 0))),
        wanted_(wanted),
        room_(static_cast<long>(limit)),
        reads_(static_cast<long>(read_limit)) {
    for (int a = 0; a < 2; ++a) {
      placements_[a] = std::max(n_ - len_[a] + 1, 0);
      windows_[a] = std::min(stride, len_[a] - letters + 1);
      parts_[a].resize(slices);
    }
  }

  void ClassifyWindows();
  void BuildIndex(int lead) {
    index_[lead].Build(text_.data(), word_[lead].data(), mask_, mask_hi_, placements_[lead],
                       windows_[lead], cls_[lead].data(), own_[lead]);
  }
  // Probes slice i: lead i / slices, part i % slices of the placements.
  void ProbeSlice(int i);
  bool full() const { return full_; }
  // The meetings by lead, then offset, in the order of one pass.
  void Merge(std::vector<std::vector<WindowMeeting>> by_offset[2]);

 private:
  static constexpr int kBlock = 64;
  bool Wanted(int lead, int j) const;
  // Meetings gather in blocks rather than in vectors that double: up to
  // 8N of them, and a vector's copy on growth held old and new at once
  // (24 MB seen at the peak for 6 MB of meetings).
  using Gathered = std::deque<WindowMeeting>;
  template <bool kWide>
  void ProbeBlock(int lead, int j, int block, int count, Gathered* out);

  const int n_, letters_, stride_, slices_;
  // Padded copies, so that every window loads its two vectors in bounds.
  const std::string text_, word_[2];
  const int len_[2];
  // The window's first kLanes letters, and those past them (windows up to
  // 2 * kLanes letters long; all zero for shorter ones).
  const Lanes mask_, mask_hi_;
  const std::vector<char>* wanted_;  // by lead; empty: every offset
  int placements_[2], windows_[2];
  // By lead: the class of each indexed window (the first with its letters),
  // and of each probe window the class that spells it, or -1.
  std::vector<int> cls_[2], same_class_[2];
  bool by_class_[2] = {false, false};
  std::vector<char> own_[2];  // by lead and class: whether a probe window spells it
  std::vector<char> repeat_;
  LeadIndex index_[2];
  std::vector<std::vector<Gathered>> parts_[2];  // by lead, slice, offset
  std::atomic<long> room_;
  // Entries read but not listed count too: where one key stands at nearly
  // every placement, the probe of offset 0 reads the whole bucket at every
  // placement and may use none of it (those runs would begin the other
  // word), which the limit on meetings alone would never stop.
  std::atomic<long> reads_;
  std::atomic<bool> full_{false};
};

// Windows with the same letters meet aligned at every placement: for a
// probe window that some indexed window spells, its meetings elsewhere need
// the text's letters to repeat there or a window of another class to pass
// the filter, and only then is its bucket read.
void MeetingSearch::ClassifyWindows() {
  auto same = [&](const char* a, const char* b) { return std::memcmp(a, b, letters_) == 0; };
  for (int lead = 0; lead < 2; ++lead) {
    const char* w = word_[lead].data();
    for (int t = 0; t < windows_[lead]; ++t) {
      int k = 0;
      while (!same(w + k, w + t)) ++k;
      cls_[lead].push_back(k);
    }
    for (int j = 0; j + letters_ <= len_[1 - lead]; j += stride_) {
      int k = 0;
      while (k < windows_[lead] && !same(w + k, word_[1 - lead].data() + j)) ++k;
      same_class_[lead].push_back(k < windows_[lead] ? cls_[lead][k] : -1);
      by_class_[lead] = by_class_[lead] || k < windows_[lead];
      own_[lead].resize(windows_[lead], 0);
      if (k < windows_[lead]) own_[lead][cls_[lead][k]] = 1;
    }
  }
  if (by_class_[0] || by_class_[1]) repeat_ = window_index::Repeats(text_, n_, mask_, mask_hi_);
}

bool MeetingSearch::Wanted(int lead, int j) const {
  // Probe j serves the offsets j - stride + 1 .. j.
  const std::vector<char>& w = wanted_[lead];
  if (w.empty()) return true;
  for (int d = std::max(j - stride_ + 1, 0); d <= j; ++d) {
    if (d < static_cast<int>(w.size()) && w[d]) return true;
  }
  return false;
}

void MeetingSearch::ProbeSlice(int i) {
  const int lead = i / slices_, part = i % slices_, other = 1 - lead;
  std::vector<Gathered>& out = parts_[lead][part];
  out.assign(len_[other] - letters_ + 1, {});
  const long placements = placements_[other];
  const int begin = static_cast<int>(placements * part / slices_);
  const int end = static_cast<int>(placements * (part + 1) / slices_);
  for (int j = 0; j + letters_ <= len_[other]; j += stride_) {
    if (!Wanted(lead, j)) continue;
    for (int block = begin; block < end && !full_; block += kBlock) {
      const int count = std::min(kBlock, end - block);
      if (letters_ > kLanes) {
        ProbeBlock<true>(lead, j, block, count, out.data());
      } else {
        ProbeBlock<false>(lead, j, block, count, out.data());
      }
    }
  }
}

// Blocks of placements: first every filter bit, collecting the few
// placements that pass, then the buckets of those. kWide: windows of more
// than kLanes letters, two vectors each.
template <bool kWide>
void MeetingSearch::ProbeBlock(int lead, int j, int block, int count, Gathered* out) {
  const int other = 1 - lead, own = same_class_[lead][j / stride_];
  const LeadIndex& ix = index_[lead];
  const char* word = word_[other].data() + j;
  const Lanes w = LoadLanes(word), w_hi = LoadLanes(word + kLanes);
  const char* at = text_.data() + j;
  // The digest of the window at placement p, as the index has it.
  auto digest_at = [&](int p) -> uint64_t {
    const Lanes lo = Entries(LoadLanes(at + p), w, mask_);
    if constexpr (kWide) {
      return Fold(WideEntries{lo, Entries(LoadLanes(at + p + kLanes), w_hi, mask_hi_)});
    } else {
      return Fold(lo);
    }
  };
  uint64_t digest[kBlock];
  int hit[kBlock];
  int hits = 0;
  if (own < 0) {
    for (int x = 0; x < count; ++x) {
      digest[x] = digest_at(block + x);
      hit[hits] = x;
      hits += static_cast<int>(ix.MayContain(digest[x]));
    }
  } else {
    for (int x = 0; x < count; ++x) {
      digest[x] = digest_at(block + x);
      hit[hits] = x;
      hits += static_cast<int>(static_cast<uint64_t>(repeat_[j + block + x]) |
                               ix.MayContainOther(digest[x], own));
    }
  }
  long read = 0, aligned = 0;
  for (int h = 0; h < hits && !full_; ++h) {
    const int p = block + hit[h];
    const Lanes k = Entries(LoadLanes(at + p), w, mask_);
    Lanes k_hi{};
    if constexpr (kWide) k_hi = Entries(LoadLanes(at + p + kLanes), w_hi, mask_hi_);
    read += ix.Lookup(digest[hit[h]], [&](uint32_t v) {
      const int q = static_cast<int>(v / ix.windows());
      const int t = static_cast<int>(v % ix.windows());
      if (t > j) return;     // such a run would begin the other word
      if (q + t == p + j) {  // aligned: found through the other run
        ++aligned;
        return;
      }
      const char *tq = text_.data() + q + t, *wq = word_[lead].data() + t;
      if (!SameLanes(k, Entries(LoadLanes(tq), LoadLanes(wq), mask_))) return;
      if constexpr (kWide) {
        if (!SameLanes(k_hi, Entries(LoadLanes(tq + kLanes), LoadLanes(wq + kLanes), mask_hi_))) {
          return;
        }
      }
      if (room_.fetch_sub(1, std::memory_order_relaxed) <= 0) {
        full_ = true;
        return;
      }
      out[j - t].push_back(lead == 1 ? WindowMeeting{p, q} : WindowMeeting{q, p});
    });
  }
  // Words that share letters meet aligned at every placement; those reads
  // are not the text's repetition.
  read -= aligned;
  if (read > 0 && reads_.fetch_sub(read, std::memory_order_relaxed) <= read) full_ = true;
}

void MeetingSearch::Merge(std::vector<std::vector<WindowMeeting>> by_offset[2]) {
  // Each offset's list at its exact size, its blocks freed as it is made.
  for (int lead = 0; lead < 2; ++lead) {
    std::vector<std::vector<WindowMeeting>>& out = by_offset[lead];
    out.assign(parts_[lead][0].size(), {});
    for (size_t d = 0; d < out.size(); ++d) {
      size_t total = 0;
      for (const std::vector<Gathered>& part : parts_[lead]) total += part[d].size();
      out[d].reserve(total);
      for (std::vector<Gathered>& part : parts_[lead]) {
        out[d].insert(out[d].end(), part[d].begin(), part[d].end());
        Gathered().swap(part[d]);
      }
    }
  }
}

}  // namespace

WindowMatches::WindowMatches(std::string_view c, std::string_view word0, std::string_view word1,
                             size_t limit, WorkPool* pool, int letters, int stride,
                             const std::vector<char>* wanted, size_t read_limit)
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
  const int slices = pool == nullptr || c.size() < 4096 ? 1 : 2 * pool->threads();
  MeetingSearch search(c, word0, word1, limit, read_limit > 0 ? read_limit : 16 * limit, letters,
                       stride, wanted_, slices);
  search.ClassifyWindows();
  auto build = [&](int lead) { search.BuildIndex(lead); };
  auto probe = [&](int i) { search.ProbeSlice(i); };
  if (pool == nullptr) {
    for (int lead = 0; lead < 2; ++lead) build(lead);
    for (int i = 0; i < 2 * slices; ++i) probe(i);
  } else {
    pool->ParallelFor(2, build);
    pool->ParallelFor(2 * slices, probe);
  }
  if (search.full()) return;
  search.Merge(by_offset_);
  usable_ = true;
}

void WindowMatches::GroupByDifference() {
  for (int lead = 0; lead < 2; ++lead) {
    groups_[lead].assign(by_offset_[lead].size(), {});
    for (size_t d = 0; d < by_offset_[lead].size(); ++d) {
      std::vector<WindowMeeting>& list = by_offset_[lead][d];
      if (list.size() < kGroupedMeetings) continue;
      // Every consumer takes the least pair or marks each, in any order.
      std::sort(list.begin(), list.end(), [](const WindowMeeting& a, const WindowMeeting& b) {
        const int da = a.p1 - a.p0, db = b.p1 - b.p0;
        return da != db ? da < db : a.p0 < b.p0;
      });
      std::vector<MeetingGroup>& groups = groups_[lead][d];
      // Stops as soon as the groups pass a quarter of the list: 1024 meetings allow 256 groups.
      for (size_t i = 0; i < list.size() && groups.size() * 4 <= list.size(); ++i) {
        const int difference = list[i].p1 - list[i].p0;
        if (groups.empty() || groups.back().difference != difference) {
          groups.push_back({difference, 0});
        }
        // The end is exclusive and moves with each meeting: differences 3, 3, 7 give ends 2 and 3.
        groups.back().end = static_cast<int>(i) + 1;
      }
      // Frees the groups when there are too many. The list stays sorted, and ForOverlap reads the
      // empty vector as no groups.
      if (groups.size() * 4 > list.size()) std::vector<MeetingGroup>().swap(groups);
    }
  }
}

const std::vector<WindowMeeting>& WindowMatches::Meetings(int lead, int d) const {
  const std::vector<std::vector<WindowMeeting>>& lists = by_offset_[lead];
  // none_ stays empty and lives as long as the table, so a reference can be returned for an offset
  // without a list.
  if (d < 0 || d >= static_cast<int>(lists.size())) return none_;
  return lists[d];
}

MeetingSource WindowMatches::ForOverlap(const Overlap& o) const {
  MeetingSource best;
  for (int i = 0; i < o.runs; ++i) {
    // The first run begins word 1, the wrapped run word 0.
    const Overlap::Run& r = o.run[i];
    const int lead = r.j1 == 0 ? 1 : 0, d = lead == 1 ? r.j0 : r.j1;
    if (r.n < Reach(lead, d)) continue;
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
