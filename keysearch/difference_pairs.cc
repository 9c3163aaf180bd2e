#include "keysearch/difference_pairs.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

#include "keysearch/fingerprint_index.h"
#include "keysearch/letter_lanes.h"

namespace keysearch {

int DifferenceLetters(int n) {
  for (const int letters : {64, 48, 32, 24}) {
    if (n >= letters) return letters;
  }
  return 0;
}

namespace {

constexpr int kMostLanes = kMostDifferenceLetters / kLanes;
static_assert(kMostDifferenceLetters % kLanes == 0, "whole lanes");

// One list's search in three passes over the text: the digests of every
// gram under word 0's side into a filter; the positions whose shifted gram
// may match one of them; and the grams that match those, confirmed letter
// by letter. The filters keep the memory to a few bits per position, where
// a table of every digest would take 16 bytes each.
class PairsBuilder {
 public:
  PairsBuilder(std::string_view padded, int n, std::string_view difference)
      : text_(padded.data()), positions_(n - static_cast<int>(difference.size()) + 1) {
    const int letters = static_cast<int>(difference.size());
    lanes_ = (letters + kLanes - 1) / kLanes;
    zero_ = std::all_of(difference.begin(), difference.end(), [](char d) { return d == 0; });
    // (c - plain) mod 26 is the letter's value under word 0's side and
    // its value plus the difference under word 1's.
    std::string plain(kMostDifferenceLetters, 'A'), shifted(kMostDifferenceLetters, 'A');
    for (int i = 0; i < letters; ++i)
      shifted[i] = static_cast<char>('A' + (26 - difference[i]) % 26);
    for (int k = 0; k < lanes_; ++k) {
      const int in_lane = std::min(kLanes, letters - k * kLanes);
      mask_[k] = LaneMask(in_lane);
      plain_[k] = LoadLanes(&plain[k * kLanes]);
      shifted_[k] = LoadLanes(&shifted[k * kLanes]);
    }
  }

  // Whether the pairs are at most most_pairs, found then into *out.
  bool Run(size_t most_pairs, std::vector<std::pair<int, int>>* out) {
    if (positions_ < 2) return true;
    const size_t most_candidates = 2 * most_pairs + positions_ / 2;
    if (!Candidates(most_candidates)) return false;
    return zero_ ? PairWithin(most_pairs, out) : PairAcross(most_pairs, out);
  }

 private:
  // The digest of the gram at x as word 0's side (`words` plain_) or word
  // 1's (shifted_) sees it; equal entries give equal digests.
  uint64_t Digest(int x, const Lanes* words) const {
    // Each half-lane times its own odd constant: entries are small bytes,
    // and a half-lane left unmixed (as Fold leaves one) would collide
    // with others about once in 2^24 pairs.
    static constexpr uint64_t kMix[2 * kMostLanes] = {
        0xD6E8FEB86659FD93ull, 0x9FB21C651E98DF25ull, 0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull,
        0x8EBC6AF09C88C6E3ull, 0x589965CC75374CC3ull, 0x1D8E4E27C47D124Full, 0xC2B2AE3D27D4EB4Full};
    uint64_t h = 0;
    for (int k = 0; k < lanes_; ++k) {
      const Lanes e = Entries(LoadLanes(text_ + x + k * kLanes), words[k], mask_[k]);
      uint64_t lo, hi;
      std::memcpy(&lo, &e, 8);
      std::memcpy(&hi, reinterpret_cast<const char*>(&e) + 8, 8);
      h += lo * kMix[2 * k] + hi * kMix[2 * k + 1];
    }
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
  }
  bool Same(int x, int y) const {
    for (int k = 0; k < lanes_; ++k) {
      const Lanes a = Entries(LoadLanes(text_ + x + k * kLanes), plain_[k], mask_[k]);
      const Lanes b = Entries(LoadLanes(text_ + y + k * kLanes), shifted_[k], mask_[k]);
      if (!SameLanes(a, b)) return false;
    }
    return true;
  }
  // The positions y whose gram, as word 1's side, may meet some gram as
  // word 0's (for a zero difference: some other gram), with their digests,
  // sorted; false past `most`.
  bool Candidates(size_t most) {
    FingerprintFilter seen, twice;
    const size_t bits = size_t{1} << 24;
    seen.Reset(positions_ / 8 + 1, 0, bits);  // about 8 bits a position
    if (zero_) twice.Reset(positions_ / 8 + 1, 0, bits);
    for (int x = 0; x < positions_; ++x) {
      const uint64_t h = Digest(x, plain_);
      if (zero_ && seen.MayContain(h)) twice.Add(h);
      seen.Add(h);
    }
    const FingerprintFilter& probe = zero_ ? twice : seen;
    for (int y = 0; y < positions_; ++y) {
      const uint64_t h = zero_ ? Digest(y, plain_) : Digest(y, shifted_);
      if (!probe.MayContain(h)) continue;
      if (candidates_.size() >= most) return false;
      candidates_.emplace_back(h, y);
    }
    std::sort(candidates_.begin(), candidates_.end());
    return true;
  }
  // A zero difference: the pairs of equal grams, x != y.
  bool PairWithin(size_t most, std::vector<std::pair<int, int>>* out) {
    // Heavy text has long runs of equal digests: counted first, as pairs.
    const size_t most_equal = 2 * most + positions_ / 2;
    size_t pairs = 0;
    for (size_t i = 0; i < candidates_.size();) {
      size_t end = i + 1;
      while (end < candidates_.size() && candidates_[end].first == candidates_[i].first) ++end;
      pairs += (end - i) * (end - i - 1);
      if (pairs > most_equal) return false;
      i = end;
    }
    for (size_t i = 0; i < candidates_.size();) {
      size_t end = i + 1;
      while (end < candidates_.size() && candidates_[end].first == candidates_[i].first) ++end;
      for (size_t a = i; a < end; ++a) {
        for (size_t b = i; b < end; ++b) {
          const int x = candidates_[a].second, y = candidates_[b].second;
          if (x == y || !Same(x, y)) continue;
          if (out->size() >= most) return false;
          out->emplace_back(y - x, x);
        }
      }
      i = end;
    }
    return true;
  }
  // Any other difference: the grams as word 0's side that meet a candidate.
  bool PairAcross(size_t most, std::vector<std::pair<int, int>>* out) {
    FingerprintFilter listed;
    listed.Reset(static_cast<int>(candidates_.size()), 0, size_t{1} << 24);
    for (const auto& [h, y] : candidates_) listed.Add(h);
    // As in PairWithin: equal digests past this many are not worth confirming.
    const size_t most_equal = 2 * most + positions_ / 2;
    size_t equal = 0;
    for (int x = 0; x < positions_; ++x) {
      const uint64_t h = Digest(x, plain_);
      if (!listed.MayContain(h)) continue;
      const auto begin =
          std::lower_bound(candidates_.begin(), candidates_.end(), std::make_pair(h, 0));
      auto end = begin;
      while (end != candidates_.end() && end->first == h) ++end;
      equal += end - begin;
      if (equal > most_equal) return false;
      for (auto at = begin; at != end; ++at) {
        if (!Same(x, at->second)) continue;
        if (out->size() >= most) return false;
        out->emplace_back(at->second - x, x);
      }
    }
    return true;
  }

  const char* text_;
  const int positions_;
  int lanes_ = 0;
  bool zero_ = false;
  Lanes mask_[kMostLanes] = {}, plain_[kMostLanes] = {}, shifted_[kMostLanes] = {};
  std::vector<std::pair<uint64_t, int>> candidates_;
};

}  // namespace

std::optional<DifferencePairs> DifferencePairs::Find(std::string_view padded, int n,
                                                     std::string_view difference,
                                                     size_t most_pairs) {
  assert(difference.size() >= kFewestDifferenceLetters &&
         difference.size() <= kMostDifferenceLetters &&
         padded.size() >= n + static_cast<size_t>(kMostDifferenceLetters));
  std::vector<std::pair<int, int>> found;  // (y - x, x)
  if (!PairsBuilder(padded, n, difference).Run(most_pairs, &found)) return std::nullopt;
  std::sort(found.begin(), found.end());
  DifferencePairs pairs;
  pairs.x_.reserve(found.size());
  for (const auto& [shift, x] : found) {
    if (pairs.shift_.empty() || pairs.shift_.back() != shift) {
      pairs.shift_.push_back(shift);
      pairs.begin_.push_back(static_cast<int>(pairs.x_.size()));
    }
    pairs.x_.push_back(x);
  }
  pairs.begin_.push_back(static_cast<int>(pairs.x_.size()));
  return pairs;
}

DifferenceTable::DifferenceTable(std::string_view c, size_t most_pairs)
    : c_(c), n_(static_cast<int>(c.size())), most_pairs_(most_pairs) {}

bool DifferenceTable::FewInSample(std::string_view difference, size_t room) const {
  if (n_ <= 4 * kSampleLetters) return true;
  // Pairs grow with the square of the text; twice the share for chance.
  const double share = static_cast<double>(kSampleLetters) / n_;
  const size_t sample_room = static_cast<size_t>(2 * share * share * room) + 16;
  // At the start, the middle and the end: a repetitive stretch anywhere.
  for (int k = 0; k < 3; ++k) {
    const size_t start = static_cast<size_t>(k) * (n_ - kSampleLetters) / 2;
    if (!DifferencePairs::Find(std::string_view(padded_).substr(start), kSampleLetters, difference,
                               sample_room)) {
      return false;
    }
  }
  return true;
}

const DifferencePairs* DifferenceTable::For(std::string_view difference) {
  Entry* entry;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Padded on first need: most cases never ask.
    if (padded_.empty()) padded_ = std::string(c_) + std::string(kMostDifferenceLetters, 'A');
    auto at = entries_.find(difference);
    if (at == entries_.end()) {
      at = entries_.emplace(std::string(difference), std::make_unique<Entry>()).first;
    }
    entry = at->second.get();
    if (++entry->asks < kAsksToBuild) return nullptr;
  }
  std::call_once(entry->once, [&] {
    const size_t listed = listed_.load(std::memory_order_relaxed);
    // Text whose lists keep coming out too long builds no more.
    if (listed >= most_pairs_ ||
        too_long_.load(std::memory_order_relaxed) >= kept_.load(std::memory_order_relaxed) + 2) {
      return;
    }
    if (!FewInSample(difference, most_pairs_ - listed)) {
      too_long_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    entry->pairs = DifferencePairs::Find(padded_, n_, difference, most_pairs_ - listed);
    if (!entry->pairs) {
      too_long_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    // Lists built at once on several threads may together pass the room.
    const size_t size = entry->pairs->size();
    if (listed_.fetch_add(size, std::memory_order_relaxed) + size > most_pairs_) {
      listed_.fetch_sub(size, std::memory_order_relaxed);
      entry->pairs.reset();
      return;
    }
    kept_.fetch_add(1, std::memory_order_relaxed);
  });
  return entry->pairs ? &*entry->pairs : nullptr;
}

}  // namespace keysearch
