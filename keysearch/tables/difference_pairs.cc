#include "keysearch/tables/difference_pairs.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "keysearch/util/fingerprint_index.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace {

// The gram lengths of the lists, longest first.
constexpr int kListLetters[] = {64, 48, 32, 24, 16};

}  // namespace

int DifferenceLetters(int n) {
  for (const int letters : kListLetters) {
    if (n >= letters) return letters;
  }
  return 0;
}

namespace {

constexpr int kMostLanes = kMostDifferenceLetters / kLanes;
static_assert(kMostDifferenceLetters % kLanes == 0, "whole lanes");

}  // namespace

// One list's search in three passes over the text: the digests of every
// gram under word 0's side into a filter; the positions whose gram under
// word 1's side may match one of them, grouped by equal grams; and the
// grams under word 0's side that match a group, confirmed letter by
// letter. The filters keep the memory to a few bits per position, where a
// table of every digest would take 16 bytes each.
class DifferencePairsBuilder {
 public:
  DifferencePairsBuilder(std::string_view padded, int n, std::string_view difference,
                         const std::vector<uint32_t>* plain_digests = nullptr)
      : text_(padded.data()),
        positions_(n - static_cast<int>(difference.size()) + 1),
        plain_digest_(plain_digests) {
    assert(plain_digests == nullptr ||
           plain_digests->size() == static_cast<size_t>(std::max(positions_, 0)));
    const int letters = static_cast<int>(difference.size());
    lanes_ = (letters + kLanes - 1) / kLanes;
    zero_ = std::all_of(difference.begin(), difference.end(), [](char d) { return d == 0; });
    // (c - plain) mod 26 is the letter's value under word 0's side and
    // its value plus the difference under word 1's.
    std::string plain(kMostDifferenceLetters, 'A'), shifted(kMostDifferenceLetters, 'A');
    for (int i = 0; i < letters; ++i) {
      shifted[i] = static_cast<char>('A' + (26 - difference[i]) % 26);
    }
    for (int k = 0; k < lanes_; ++k) {
      const int in_lane = std::min(kLanes, letters - k * kLanes);
      mask_[k] = LaneMask(in_lane);
      plain_[k] = LoadLanes(&plain[k * kLanes]);
      shifted_[k] = LoadLanes(&shifted[k * kLanes]);
    }
  }

  // Whether the list is within both limits, found then into *out.
  bool Run(size_t most_pairs, size_t most_positions, DifferencePairs* out) {
    out->x_begin_.push_back(0);
    if (!zero_) out->y_begin_.push_back(0);
    if (positions_ < 2) return true;
    if (!Candidates(most_positions + positions_ / 2)) return false;
    GroupCandidates();
    return zero_ ? KeepWithin(most_pairs, most_positions, out)
                 : MatchAcross(most_pairs, most_positions, out);
  }

  // The digest of the gram at x as word 0's side sees it, for every x.
  std::vector<uint32_t> PlainDigests() const {
    std::vector<uint32_t> digest(std::max(positions_, 0));
    for (int x = 0; x < positions_; ++x) digest[x] = Digest(x, plain_);
    return digest;
  }

 private:
  uint32_t PlainDigest(int x) const {
    return plain_digest_ != nullptr ? (*plain_digest_)[x] : Digest(x, plain_);
  }
  // The digest of the gram at x as word 0's side (`words` plain_) or word
  // 1's (shifted_) sees it; equal entries give equal digests.
  uint32_t Digest(int x, const Lanes* words) const {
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
    // 32 bits: equal grams digest alike whatever the width, and the few
    // unequal ones that collide are told apart letter by letter (Same).
    return static_cast<uint32_t>(h ^ (h >> 33));
  }
  // Whether the gram at x as `wx` sees it equals the one at y as `wy` does.
  bool Same(int x, const Lanes* wx, int y, const Lanes* wy) const {
    for (int k = 0; k < lanes_; ++k) {
      const Lanes a = Entries(LoadLanes(text_ + x + k * kLanes), wx[k], mask_[k]);
      const Lanes b = Entries(LoadLanes(text_ + y + k * kLanes), wy[k], mask_[k]);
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
      const uint32_t h = PlainDigest(x);
      if (zero_ && seen.MayContain(h)) twice.Add(h);
      seen.Add(h);
    }
    const FingerprintFilter& probe = zero_ ? twice : seen;
    for (int y = 0; y < positions_; ++y) {
      const uint32_t h = Digest(y, shifted_);
      if (!probe.MayContain(h)) continue;
      if (candidates_.size() >= most) return false;
      candidates_.emplace_back(h, y);
    }
    std::sort(candidates_.begin(), candidates_.end());
    return true;
  }
  // The candidates into groups of equal grams (members_, ascending within
  // a group, from member_begin_), with each group's digest: a run of equal
  // digests is one group but where digests collide.
  void GroupCandidates() {
    std::vector<char> taken;
    for (size_t i = 0; i < candidates_.size();) {
      size_t end = i + 1;
      while (end < candidates_.size() && candidates_[end].first == candidates_[i].first) ++end;
      taken.assign(end - i, 0);
      for (size_t first = i; first < end; ++first) {
        if (taken[first - i]) continue;
        const int rep = candidates_[first].second;
        group_digest_.push_back(candidates_[first].first);
        member_begin_.push_back(static_cast<int>(members_.size()));
        for (size_t k = first; k < end; ++k) {
          if (taken[k - i] || !Same(rep, shifted_, candidates_[k].second, shifted_)) continue;
          taken[k - i] = 1;
          members_.push_back(candidates_[k].second);
        }
      }
      i = end;
    }
    member_begin_.push_back(static_cast<int>(members_.size()));
  }
  int GroupSize(size_t g) const { return member_begin_[g + 1] - member_begin_[g]; }
  // A zero difference: the groups of two positions or more, paired within.
  bool KeepWithin(size_t most_pairs, size_t most_positions, DifferencePairs* out) const {
    for (size_t g = 0; g + 1 < member_begin_.size(); ++g) {
      const size_t size = GroupSize(g);
      if (size < 2) continue;
      out->pairs_ += size * (size - 1);
      if (out->pairs_ > most_pairs || out->x_.size() + size > most_positions) return false;
      out->x_.insert(out->x_.end(), members_.begin() + member_begin_[g],
                     members_.begin() + member_begin_[g + 1]);
      out->x_begin_.push_back(static_cast<int>(out->x_.size()));
    }
    return true;
  }
  // Any other difference: the grams as word 0's side that meet a group.
  bool MatchAcross(size_t most_pairs, size_t most_positions, DifferencePairs* out) const {
    FingerprintFilter listed;
    listed.Reset(static_cast<int>(group_digest_.size()), 0, size_t{1} << 24);
    for (const uint32_t h : group_digest_) listed.Add(h);
    std::vector<std::pair<int, int>> met;  // (group, x)
    for (int x = 0; x < positions_; ++x) {
      const uint32_t h = PlainDigest(x);
      if (!listed.MayContain(h)) continue;
      size_t g =
          std::lower_bound(group_digest_.begin(), group_digest_.end(), h) - group_digest_.begin();
      for (; g < group_digest_.size() && group_digest_[g] == h; ++g) {
        if (!Same(x, plain_, members_[member_begin_[g]], shifted_)) continue;
        if (met.size() >= most_positions) return false;
        met.emplace_back(static_cast<int>(g), x);
      }
    }
    std::sort(met.begin(), met.end());
    for (size_t i = 0; i < met.size();) {
      size_t end = i + 1;
      while (end < met.size() && met[end].first == met[i].first) ++end;
      const int g = met[i].first;
      out->pairs_ += (end - i) * GroupSize(g);
      if (out->pairs_ > most_pairs ||
          out->positions() + (end - i) + GroupSize(g) > most_positions) {
        return false;
      }
      for (size_t k = i; k < end; ++k) out->x_.push_back(met[k].second);
      out->y_.insert(out->y_.end(), members_.begin() + member_begin_[g],
                     members_.begin() + member_begin_[g + 1]);
      out->x_begin_.push_back(static_cast<int>(out->x_.size()));
      out->y_begin_.push_back(static_cast<int>(out->y_.size()));
      i = end;
    }
    return true;
  }

  const char* text_;
  const int positions_;
  int lanes_ = 0;
  bool zero_ = false;
  Lanes mask_[kMostLanes] = {}, plain_[kMostLanes] = {}, shifted_[kMostLanes] = {};
  const std::vector<uint32_t>* plain_digest_;  // or nullptr: digested here
  std::vector<std::pair<uint32_t, int>> candidates_;
  std::vector<uint32_t> group_digest_;  // ascending, as the candidates
  std::vector<int> members_, member_begin_;
};

std::optional<DifferencePairs> DifferencePairs::Find(std::string_view padded, int n,
                                                     std::string_view difference, size_t most_pairs,
                                                     size_t most_positions,
                                                     const std::vector<uint32_t>* plain) {
  assert(difference.size() >= kFewestDifferenceLetters &&
         difference.size() <= kMostDifferenceLetters &&
         padded.size() >= n + static_cast<size_t>(kMostDifferenceLetters));
  DifferencePairs pairs;
  if (!DifferencePairsBuilder(padded, n, difference, plain)
           .Run(most_pairs, most_positions, &pairs)) {
    return std::nullopt;
  }
  return pairs;
}

std::vector<uint32_t> DifferencePairs::PlainDigests(std::string_view padded, int n, int letters) {
  return DifferencePairsBuilder(padded, n, std::string(letters, '\0')).PlainDigests();
}

void DifferencePairs::OrderByResidue(int L, ResidueOrder* order) const {
  // Positions are below 2^17 and L at most 2^8: a reciprocal of 40 bits
  // is exact.
  const uint64_t reciprocal = ((uint64_t{1} << 40) + L - 1) / L;
  const bool within = y_begin_.empty();
  auto with_residues = [&](const std::vector<int>& at, const std::vector<int>& begin,
                           std::vector<std::pair<int, int>>* out) {
    out->clear();
    for (const int x : at) {
      out->emplace_back(x - static_cast<int>((static_cast<uint64_t>(x) * reciprocal) >> 40) * L, x);
    }
    for (size_t g = 0; g + 1 < begin.size(); ++g) {
      const int nx = x_begin_[g + 1] - x_begin_[g];
      const int ny = within ? nx : y_begin_[g + 1] - y_begin_[g];
      if (static_cast<long>(nx) * ny > kFewPairs)
        std::sort(out->begin() + begin[g], out->begin() + begin[g + 1]);
    }
  };
  order->list = this;
  order->L = L;
  with_residues(x_, x_begin_, &order->x);
  with_residues(y_, y_begin_, &order->y);
}

DifferenceTable::DifferenceTable(std::string_view c, size_t most_positions)
    : c_(c), n_(static_cast<int>(c.size())), most_positions_(most_positions) {}

size_t DifferenceTable::SampledPairs(std::string_view difference, size_t most_pairs,
                                     size_t most_positions) const {
  if (n_ <= 4 * kSampleLetters) return 0;
  // Pairs grow with the square of the text, positions with the text;
  // twice the share for chance.
  const double share = static_cast<double>(kSampleLetters) / n_;
  const double scale = 2 * share * share;
  const size_t sample_pairs = static_cast<size_t>(scale * most_pairs) + 16;
  const size_t sample_positions = static_cast<size_t>(2 * share * most_positions) + 16;
  size_t most = 0;
  // At the start, the middle and the end: a repetitive stretch anywhere.
  for (int k = 0; k < 3; ++k) {
    const size_t start = static_cast<size_t>(k) * (n_ - kSampleLetters) / 2;
    const auto pairs =
        DifferencePairs::Find(std::string_view(padded_).substr(start), kSampleLetters, difference,
                              sample_pairs, sample_positions);
    if (!pairs) return SIZE_MAX;
    most = std::max(most, pairs->pairs());
  }
  return static_cast<size_t>(most > 16 ? (most - 16) / scale : 0);
}

const DifferencePairs* DifferenceTable::For(std::string_view difference, size_t most_pairs) {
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
  std::lock_guard<std::mutex> lock(entry->mu);
  if (!entry->built) Build(difference, most_pairs, entry);
  return entry->pairs ? &*entry->pairs : nullptr;
}

void DifferenceTable::Build(std::string_view difference, size_t most_pairs, Entry* entry) {
  const size_t listed = listed_.load(std::memory_order_relaxed);
  const int length = static_cast<int>(difference.size()) / 8;
  std::atomic<int>& too_long = too_long_[length];
  if (listed >= most_positions_ ||
      too_long.load(std::memory_order_relaxed) >=
          kept_by_length_[length].load(std::memory_order_relaxed) + 2) {
    entry->built = true;
    return;
  }
  const size_t longest = kPairsPerLetter * n_ + 4096;
  const size_t most_positions = std::min<size_t>(most_positions_ - listed, n_ / 4 + 4096);
  if (!entry->sampled) entry->sampled = SampledPairs(difference, longest, most_positions);
  if (*entry->sampled > longest) {
    entry->built = true;
    too_long.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (*entry->sampled > most_pairs) return;  // a later caller may take it
  entry->built = true;
  entry->pairs = DifferencePairs::Find(padded_, n_, difference, longest, most_positions,
                                       Plain(static_cast<int>(difference.size())));
  if (!entry->pairs) {
    too_long.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // Lists built at once on several threads may together pass the room.
  const size_t size = entry->pairs->positions();
  if (listed_.fetch_add(size, std::memory_order_relaxed) + size > most_positions_) {
    listed_.fetch_sub(size, std::memory_order_relaxed);
    entry->pairs.reset();
    return;
  }
  kept_.fetch_add(1, std::memory_order_relaxed);
  kept_by_length_[length].fetch_add(1, std::memory_order_relaxed);
}

const std::vector<uint32_t>* DifferenceTable::Plain(int letters) {
  static_assert(std::size(kListLetters) == kDigestLengths, "a slot a gram length");
  const int slot = static_cast<int>(
      std::find(std::begin(kListLetters), std::end(kListLetters), letters) - kListLetters);
  if (slot == kDigestLengths) return nullptr;  // a length of no run: digested by the build
  Digests& d = plain_[slot];
  std::call_once(d.once, [&] { d.digest = DifferencePairs::PlainDigests(padded_, n_, letters); });
  return &d.digest;
}

}  // namespace keysearch
