#include "keysearch/meetings/meeting_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "keysearch/meetings/aligned_pairs.h"

namespace keysearch {

using window_index::LeadIndex;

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
  std::vector<Gathered>(len_[other] - letters_ + 1).swap(out);
  const long placements = placements_[other];
  const int begin = static_cast<int>(placements * part / slices_);
  const int end = static_cast<int>(placements * (part + 1) / slices_);
  for (int j = 0; j + letters_ <= len_[other]; j += stride_) {
    if (!Wanted(lead, j)) continue;
    const std::atomic<bool>& dropped = dropped_[lead][j / stride_];
    for (int block = begin; block < end && !full_ && !dropped; block += kBlock) {
      const int count = std::min(kBlock, end - block);
      if (letters_ > kLanes) {
        ProbeBlock<true>(lead, j, block, count, out.data());
      } else {
        ProbeBlock<false>(lead, j, block, count, out.data());
      }
    }
    // A dropped probe's meetings go at once: the next probes need the room.
    if (dropped) {
      for (int d = std::max(j - stride_ + 1, 0); d <= j; ++d) out[d].Clear();
    }
  }
}

void MeetingSearch::Drop(int lead, int j) {
  if (dropped_[lead][j].exchange(true)) return;
  // Its meetings listed (counts past the limit were never listed) and its
  // entries read, as far as they were counted against the table's limits.
  room_.fetch_add(std::min(probe_meetings_[lead][j].load(), probe_limit_),
                  std::memory_order_relaxed);
  reads_.fetch_add(probe_reads_[lead][j].load(), std::memory_order_relaxed);
}

// Blocks of placements: first every filter bit, collecting the few
// placements that pass, then the buckets of those. kWide: windows of more
// than kLanes letters, two vectors each.
template <bool kWide>
void MeetingSearch::ProbeBlock(int lead, int j, int block, int count, Gathered* out) {
  uint64_t digest[kBlock];
  int hit[kBlock];
  const int hits = FilterBlock<kWide>(lead, j, block, count, digest, hit);
  ConfirmHits<kWide>(lead, j, block, digest, hit, hits, out);
}

template <bool kWide>
int MeetingSearch::FilterBlock(int lead, int j, int block, int count, uint64_t* digest,
                               int* hit) const {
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
  return hits;
}

template <bool kWide>
void MeetingSearch::ConfirmHits(int lead, int j, int block, const uint64_t* digest, const int* hit,
                                int hits, Gathered* out) {
  const int other = 1 - lead;
  const LeadIndex& ix = index_[lead];
  const char* word = word_[other].data() + j;
  const Lanes w = LoadLanes(word), w_hi = LoadLanes(word + kLanes);
  const char* at = text_.data() + j;
  long read = 0, aligned = 0;
  const int probe = j / stride_;
  std::atomic<bool>& dropped = dropped_[lead][probe];
  std::atomic<long>& listed = probe_meetings_[lead][probe];
  for (int h = 0; h < hits && !full_ && !dropped; ++h) {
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
      if (probe_limit_ > 0) {
        if (dropped.load(std::memory_order_relaxed)) return;
        if (listed.fetch_add(1, std::memory_order_relaxed) >= probe_limit_) {
          Drop(lead, probe);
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
  if (read <= 0) return;
  if (probe_limit_ > 0) {
    if (probe_reads_[lead][probe].load(std::memory_order_relaxed) + read > 16 * probe_limit_) {
      Drop(lead, probe);
      return;
    }
    probe_reads_[lead][probe].fetch_add(read, std::memory_order_relaxed);
  }
  if (reads_.fetch_sub(read, std::memory_order_relaxed) <= read) full_ = true;
}

void MeetingSearch::Merge(std::vector<std::vector<WindowMeeting>> by_offset[2],
                          std::vector<char> dropped[2]) {
  // Each offset's list at its exact size, its blocks freed as it is made.
  for (int lead = 0; lead < 2; ++lead) {
    std::vector<std::vector<WindowMeeting>>& out = by_offset[lead];
    out.assign(parts_[lead][0].size(), {});
    dropped[lead].assign(out.size(), 0);
    for (size_t d = 0; d < out.size(); ++d) {
      // Offset d is served by the probe at the next multiple of the stride.
      const size_t probe = (d + stride_ - 1) / stride_;
      if (probe < static_cast<size_t>(probes_[lead]) && dropped_[lead][probe]) {
        dropped[lead][d] = 1;
        for (std::vector<Gathered>& part : parts_[lead]) part[d].Clear();
        continue;
      }
      size_t total = 0;
      for (const std::vector<Gathered>& part : parts_[lead]) total += part[d].size();
      out[d].reserve(total);
      for (std::vector<Gathered>& part : parts_[lead]) part[d].MoveTo(&out[d]);
    }
  }
}

}  // namespace keysearch
