// The search behind WindowMatches, phase by phase: it finds every meeting
// of the two words' windows that the window index and its filter admit, up
// to the limits on meetings listed and index entries read, and hands the
// lists over in the order of one pass over the placements, however many
// threads shared the slices. With a limit per probe window, a probe that
// passes it is dropped (its offsets then list nothing) instead of filling
// the whole table: text repetitive in one stretch makes a few windows of
// the words meet everywhere there while the rest meet rarely.
#ifndef KEYSEARCH_MEETINGS_MEETING_SEARCH_H_
#define KEYSEARCH_MEETINGS_MEETING_SEARCH_H_

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "keysearch/meetings/window_index.h"
#include "keysearch/meetings/window_matches.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {

// One search for the meetings, phase by phase: the words' window classes,
// the two leading words' indexes, the probes of the other word's windows
// (in slices that threads may share), and the merge of the slices.
class MeetingSearch {
 public:
  // probe_limit: the meetings (and a sixteenth of the entries read) past
  // which a probe window is dropped, 0 for none. Each costs at most that
  // before it drops, a few dozen of them a table.
  MeetingSearch(std::string_view c, std::string_view word0, std::string_view word1, size_t limit,
                size_t read_limit, int letters, int stride, const std::vector<char>* wanted,
                int slices, size_t probe_limit = 0)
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
        reads_(static_cast<long>(read_limit)),
        probe_limit_(static_cast<long>(probe_limit)) {
    for (int a = 0; a < 2; ++a) {
      placements_[a] = std::max(n_ - len_[a] + 1, 0);
      windows_[a] = std::min(stride, len_[a] - letters + 1);
      parts_[a].resize(slices);
      // Probe windows of the other word, for this lead.
      const int count = std::max(len_[1 - a] - letters, -1) / stride + 1;
      probe_meetings_[a] = std::make_unique<std::atomic<long>[]>(count);
      probe_reads_[a] = std::make_unique<std::atomic<long>[]>(count);
      dropped_[a] = std::make_unique<std::atomic<bool>[]>(count);
      probes_[a] = count;
    }
  }

  // Which windows of each word spell the same letters, and of the other
  // word's probes which class spells each: first, before any index.
  void ClassifyWindows();
  // The index of word `lead`'s windows at every placement.
  void BuildIndex(int lead) {
    index_[lead].Build(text_.data(), word_[lead].data(), mask_, mask_hi_, placements_[lead],
                       windows_[lead], cls_[lead].data(), own_[lead]);
  }
  // Frees the index of word `lead`'s windows, once its slices are probed.
  void ReleaseIndex(int lead) { index_[lead] = window_index::LeadIndex(); }
  // Probes slice i: lead i / slices, part i % slices of the placements.
  void ProbeSlice(int i);
  bool full() const { return full_; }
  // The meetings by lead, then offset, in the order of one pass; the
  // offsets of dropped probes list none, and are set in dropped[lead].
  void Merge(std::vector<std::vector<WindowMeeting>> by_offset[2], std::vector<char> dropped[2]);

 private:
  static constexpr int kBlock = 64;
  bool Wanted(int lead, int j) const;
  // Meetings gather in blocks rather than in vectors that double: up to
  // 8N of them, and a vector's copy on growth held old and new at once
  // (24 MB seen at the peak for 6 MB of meetings). Not a deque: one of
  // those allocates its first block when made, and there is a list per
  // lead, slice and offset, most of them empty (2 * 30 * 110 lists, about
  // 4 MB a table, on 15 threads).
  class Gathered {
   public:
    void push_back(const WindowMeeting& m) {
      if (size_ % kGatherBlock == 0) {
        blocks_.push_back(std::make_unique<WindowMeeting[]>(kGatherBlock));
      }
      blocks_.back()[size_ % kGatherBlock] = m;
      ++size_;
    }
    size_t size() const { return size_; }
    // Appends every meeting to *out in order, and frees the blocks.
    void MoveTo(std::vector<WindowMeeting>* out) {
      for (size_t b = 0; b < blocks_.size(); ++b) {
        const size_t count = std::min(kGatherBlock, size_ - b * kGatherBlock);
        out->insert(out->end(), blocks_[b].get(), blocks_[b].get() + count);
      }
      Clear();
    }
    void Clear() {
      std::vector<std::unique_ptr<WindowMeeting[]>>().swap(blocks_);
      size_ = 0;
    }

   private:
    static constexpr size_t kGatherBlock = 64;
    std::vector<std::unique_ptr<WindowMeeting[]>> blocks_;
    size_t size_ = 0;
  };
  template <bool kWide>
  void ProbeBlock(int lead, int j, int block, int count, Gathered* out);
  // ProbeBlock's first phase: the digest of every placement's window in
  // digest[], and in hit[] the offsets of those the filter passes; returns
  // how many pass.
  template <bool kWide>
  int FilterBlock(int lead, int j, int block, int count, uint64_t* digest, int* hit) const;
  // Its second: the index buckets of the passing placements, each entry
  // compared in full and kept as a meeting in out.
  template <bool kWide>
  void ConfirmHits(int lead, int j, int block, const uint64_t* digest, const int* hit, int hits,
                   Gathered* out);
  // Drops probe window j of `lead`, giving back the room it took.
  void Drop(int lead, int j);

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
  window_index::LeadIndex index_[2];
  std::vector<std::vector<Gathered>> parts_[2];  // by lead, slice, offset
  std::atomic<long> room_;
  // Entries read but not listed count too: where one key stands at nearly
  // every placement, the probe of offset 0 reads the whole bucket at every
  // placement and may use none of it (those runs would begin the other
  // word), which the limit on meetings alone would never stop.
  std::atomic<long> reads_;
  std::atomic<bool> full_{false};
  // By lead and probe window (j / stride): its meetings listed and entries
  // read so far, and whether it is dropped.
  const long probe_limit_;
  std::unique_ptr<std::atomic<long>[]> probe_meetings_[2], probe_reads_[2];
  std::unique_ptr<std::atomic<bool>[]> dropped_[2];
  int probes_[2];
};

}  // namespace keysearch

#endif  // KEYSEARCH_MEETINGS_MEETING_SEARCH_H_
