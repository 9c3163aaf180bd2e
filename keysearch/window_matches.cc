#include "keysearch/window_matches.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>

#include "keysearch/aligned_pairs.h"
#include "keysearch/letter_lanes.h"
#include "keysearch/work_pool.h"

namespace keysearch {
namespace {

// The leading word's first windows at every placement, bucketed by digest
// (a counting sort, so no per-entry allocation). A filter bit per digest
// answers most probes; the filter and the bucket starts are sized to stay in
// a core's cache, and each entry keeps 16 bits of its digest beside it, so a
// probe that passes the filter reads one short run of tags before any
// window is compared. Entry v stands for placement v / windows and offset
// v % windows.
class LeadIndex {
 public:
  // cls[t]: the window's letter class, the first window t' <= t with the
  // same letters; with `by_class`, a second filter keyed by digest and
  // class is kept too (see MayContainOther).
  void Build(const char* text, const char* word, Lanes mask, int placements, int windows,
             const int* cls, bool by_class) {
    windows_ = windows;
    const size_t entries = static_cast<size_t>(placements) * windows;
    while ((size_t{1} << filter_bits_) < 16 * entries && filter_bits_ < 22) ++filter_bits_;
    while ((size_t{8} << bucket_bits_) < entries && bucket_bits_ < 16) ++bucket_bits_;
    filter_.assign((size_t{1} << filter_bits_) / 64 + 1, 0);
    if (by_class) {
      class_filter_.assign(filter_.size(), 0);
      for (int t = 0; t < windows; ++t) {
        if (cls[t] == t) classes_.push_back(t);
      }
    }
    start_.assign((size_t{1} << bucket_bits_) + 1, 0);
    std::vector<uint64_t> digest(entries);
    for (int p = 0; p < placements; ++p) {
      for (int t = 0; t < windows; ++t) {
        const uint64_t f = Fold(Entries(LoadLanes(text + p + t), LoadLanes(word + t), mask));
        digest[static_cast<size_t>(p) * windows + t] = f;
        Set(filter_, FilterBit(f));
        if (by_class) Set(class_filter_, FilterBit(f ^ Salt(cls[t])));
        ++start_[BucketOf(f) + 1];
      }
    }
    for (size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
    value_.resize(entries);
    tag_.resize(entries);
    std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
    for (size_t v = 0; v < entries; ++v) {
      const uint32_t at = fill[BucketOf(digest[v])]++;
      value_[at] = static_cast<uint32_t>(v);
      tag_[at] = Tag(digest[v]);
    }
  }

  // Whether f's filter bit is set: 0 or 1, without a branch, so that a
  // loop over many probes keeps their memory reads in flight together.
  uint64_t MayContain(uint64_t f) const {
    const uint64_t b = FilterBit(f);
    return (filter_[b >> 6] >> (b & 63)) & 1;
  }

  // Whether some window of a class other than `own` may have digest f: 0
  // or 1, as MayContain (Build with `by_class` only).
  uint64_t MayContainOther(uint64_t f, int own) const {
    uint64_t any = 0;
    for (int k : classes_) {
      if (k == own) continue;
      const uint64_t b = FilterBit(f ^ Salt(k));
      any |= (class_filter_[b >> 6] >> (b & 63)) & 1;
    }
    return any;
  }

  // Calls found(v) for every entry whose digest equals f in its bucket and
  // tag (a superset of the entries whose key is f's); returns how many.
  template <typename Found>
  size_t Lookup(uint64_t f, Found&& found) const {
    const size_t bucket = BucketOf(f);
    const uint16_t tag = Tag(f);
    size_t calls = 0;
    for (uint32_t i = start_[bucket], end = start_[bucket + 1]; i < end; ++i) {
      if (tag_[i] == tag) {
        found(value_[i]);
        ++calls;
      }
    }
    return calls;
  }
  int windows() const { return windows_; }

 private:
  // Three disjoint bit ranges of the digest, so that filter, bucket and tag
  // fail independently.
  uint64_t FilterBit(uint64_t f) const { return f >> (64 - filter_bits_); }
  size_t BucketOf(uint64_t f) const { return f & ((size_t{1} << bucket_bits_) - 1); }
  static uint16_t Tag(uint64_t f) { return static_cast<uint16_t>(f >> 16); }
  static uint64_t Salt(int cls) { return static_cast<uint64_t>(cls + 1) * 0x9E3779B97F4A7C15ull; }
  static void Set(std::vector<uint64_t>& bits, uint64_t b) {
    bits[b >> 6] |= uint64_t{1} << (b & 63);
  }

  int windows_ = 1;
  int filter_bits_ = 9, bucket_bits_ = 4;
  std::vector<uint64_t> filter_, class_filter_;
  std::vector<int> classes_;     // the letter classes of the windows
  std::vector<uint32_t> start_;  // by bucket, into value_ and tag_
  std::vector<uint32_t> value_;
  std::vector<uint16_t> tag_;
};

// Whether the `letters` letters at each position of the text occur at some
// other position too (by digest: a collision only claims a repeat).
std::vector<char> Repeats(const std::string& text, int n, Lanes mask) {
  size_t capacity = 16;
  while (capacity < 2 * static_cast<size_t>(n)) capacity *= 2;
  std::vector<uint64_t> key(capacity, 0);
  std::vector<uint8_t> count(capacity, 0);
  std::vector<size_t> slot(n);
  for (int x = 0; x < n; ++x) {
    const uint64_t f = Fold(LoadLanes(text.data() + x) & mask) | 1;  // 0 marks a free slot
    size_t i = f & (capacity - 1);
    while (key[i] != 0 && key[i] != f) i = (i + 1) & (capacity - 1);
    key[i] = f;
    if (count[i] < 2) ++count[i];
    slot[x] = i;
  }
  std::vector<char> repeat(n);
  for (int x = 0; x < n; ++x) repeat[x] = count[slot[x]] > 1;
  return repeat;
}

}  // namespace

WindowMatches::WindowMatches(std::string_view c, std::string_view word0, std::string_view word1,
                             size_t limit, WorkPool* pool, int letters, int stride,
                             const std::vector<char>* wanted)
    : letters_(letters), stride_(stride) {
  if (wanted != nullptr) wanted_[0] = wanted[0], wanted_[1] = wanted[1];
  assert(letters >= 1 && letters <= kLanes && stride >= 1);
  const int n = static_cast<int>(c.size());
  const int len[2] = {static_cast<int>(word0.size()), static_cast<int>(word1.size())};
  assert(len[0] >= letters && len[1] >= letters);
  // Padded copies, so that every window loads sixteen bytes in bounds.
  const std::string text = Padded(c);
  const std::string word[2] = {Padded(word0), Padded(word1)};
  const Lanes mask = LaneMask(letters);
  const int placements[2] = {std::max(n - len[0] + 1, 0), std::max(n - len[1] + 1, 0)};
  for (int lead = 0; lead < 2; ++lead) {
    same_[lead].resize(len[1 - lead]);
    for (int d = 0; d < len[1 - lead]; ++d) {
      same_[lead][d] = lead == 1 ? keysearch::SameLetters(word0, d, word1, 0)
                                 : keysearch::SameLetters(word0, 0, word1, d);
    }
  }

  // Windows with the same letters meet aligned at every placement: for a
  // probe window that some indexed window spells, its meetings elsewhere
  // need the text's letters to repeat there or a window of another class to
  // pass the filter, and only then is its bucket read.
  std::vector<int> cls[2], same_class[2];  // by lead: index windows, probe windows
  bool by_class[2] = {false, false};
  for (int lead = 0; lead < 2; ++lead) {
    const int windows = std::min(stride, len[lead] - letters + 1), other = 1 - lead;
    const char* w = word[lead].data();
    auto same = [&](const char* a, const char* b) { return std::memcmp(a, b, letters) == 0; };
    for (int t = 0; t < windows; ++t) {
      int k = 0;
      while (!same(w + k, w + t)) ++k;
      cls[lead].push_back(k);
    }
    for (int j = 0; j + letters <= len[other]; j += stride) {
      int k = 0;
      while (k < windows && !same(w + k, word[other].data() + j)) ++k;
      same_class[lead].push_back(k < windows ? cls[lead][k] : -1);
      by_class[lead] = by_class[lead] || k < windows;
    }
  }
  const std::vector<char> repeat =
      by_class[0] || by_class[1] ? Repeats(text, n, mask) : std::vector<char>();

  LeadIndex index[2];  // by leading word
  std::vector<std::vector<std::vector<WindowMeeting>>> parts[2];
  auto build = [&](int lead) {
    index[lead].Build(text.data(), word[lead].data(), mask, placements[lead],
                      std::min(stride, len[lead] - letters + 1), cls[lead].data(), by_class[lead]);
  };
  // Slices of the other word's placements, merged in order, so that every
  // list stays in the order a single pass gives.
  const int slices = pool == nullptr || n < 4096 ? 1 : 2 * pool->threads();
  std::atomic<long> room(static_cast<long>(limit));
  // Entries read but not listed count too: where one key stands at nearly
  // every placement, the probe of offset 0 reads the whole bucket at every
  // placement and may use none of it (those runs would begin the other
  // word), which the limit on meetings alone would never stop.
  std::atomic<long> reads(16 * static_cast<long>(limit));
  std::atomic<bool> full(false);
  auto probe = [&](int i) {
    const int lead = i / slices, part = i % slices, other = 1 - lead;
    const LeadIndex& ix = index[lead];
    std::vector<std::vector<WindowMeeting>>& out = parts[lead][part];
    out.assign(len[other] - letters + 1, {});
    const int begin = static_cast<int>(static_cast<long>(placements[other]) * part / slices);
    const int end = static_cast<int>(static_cast<long>(placements[other]) * (part + 1) / slices);
    for (int j = 0; j + letters <= len[other]; j += stride) {
      // Probe j serves the offsets j - stride + 1 .. j; skip it when none of
      // them is wanted.
      bool any = wanted_[lead].empty();
      for (int d = std::max(j - stride + 1, 0); d <= j && !any; ++d) {
        any = d < static_cast<int>(wanted_[lead].size()) && wanted_[lead][d];
      }
      if (!any) continue;
      const Lanes w = LoadLanes(word[other].data() + j);
      const int own = same_class[lead][j / stride];
      const char* at = text.data() + j;
      // Blocks of placements: first every filter bit, collecting the few
      // placements that pass, then the buckets of those.
      constexpr int kBlock = 64;
      uint64_t digest[kBlock];
      int hit[kBlock];
      for (int block = begin; block < end; block += kBlock) {
        const int count = std::min(kBlock, end - block);
        int hits = 0;
        if (own < 0) {
          for (int x = 0; x < count; ++x) {
            digest[x] = Fold(Entries(LoadLanes(at + block + x), w, mask));
            hit[hits] = x;
            hits += static_cast<int>(ix.MayContain(digest[x]));
          }
        } else {
          for (int x = 0; x < count; ++x) {
            digest[x] = Fold(Entries(LoadLanes(at + block + x), w, mask));
            hit[hits] = x;
            hits += static_cast<int>(static_cast<uint64_t>(repeat[j + block + x]) |
                                     ix.MayContainOther(digest[x], own));
          }
        }
        long read = 0, aligned = 0;
        for (int h = 0; h < hits; ++h) {
          const int p = block + hit[h];
          const Lanes k = Entries(LoadLanes(at + p), w, mask);
          read += ix.Lookup(digest[hit[h]], [&](uint32_t v) {
            const int q = static_cast<int>(v / ix.windows());
            const int t = static_cast<int>(v % ix.windows());
            if (t > j) return;     // such a run would begin the other word
            if (q + t == p + j) {  // aligned: found through the other run
              ++aligned;
              return;
            }
            if (!SameLanes(k, Entries(LoadLanes(text.data() + q + t),
                                      LoadLanes(word[lead].data() + t), mask))) {
              return;
            }
            if (room.fetch_sub(1, std::memory_order_relaxed) <= 0) {
              full = true;
              return;
            }
            out[j - t].push_back(lead == 1 ? WindowMeeting{p, q} : WindowMeeting{q, p});
          });
          if (full) return;
        }
        // Words that share letters meet aligned at every placement; those
        // reads are not the text's repetition.
        read -= aligned;
        if (read > 0 && reads.fetch_sub(read, std::memory_order_relaxed) <= read) full = true;
        if (full) return;
      }
    }
  };
  for (auto& p : parts) p.resize(slices);
  if (pool == nullptr) {
    for (int lead = 0; lead < 2; ++lead) build(lead);
    for (int i = 0; i < 2 * slices; ++i) probe(i);
  } else {
    pool->ParallelFor(2, build);
    pool->ParallelFor(2 * slices, probe);
  }
  if (full) return;
  for (int lead = 0; lead < 2; ++lead) {
    std::vector<std::vector<WindowMeeting>>& out = by_offset_[lead];
    out = std::move(parts[lead][0]);
    for (int i = 1; i < slices; ++i) {
      for (size_t d = 0; d < out.size(); ++d) {
        out[d].insert(out[d].end(), parts[lead][i][d].begin(), parts[lead][i][d].end());
      }
    }
  }
  usable_ = true;
}

const std::vector<WindowMeeting>& WindowMatches::Meetings(int lead, int d) const {
  const std::vector<std::vector<WindowMeeting>>& lists = by_offset_[lead];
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
  }
  return best;
}

}  // namespace keysearch
