#include "keysearch/tables/repeat_shifts.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "keysearch/grams/residue_groups.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace {

constexpr int kExactChain = 8;

// The shifts being marked, and the chains that mark them.
class ShiftMarks {
 public:
  ShiftMarks(int n, int L)
      : span_(n / L + 1),
        shifts_(2 * span_ + 1, 0),
        marked_to_(span_ + 1, 0),
        budget_(kMostShiftPairsPerLetter * n) {
    shifts_[span_] = 1;
  }

  // One gram's positions in one residue class, by k (position = r + k * L),
  // ascending: the first kExactChain of them, and what the rest need.
  struct Chain {
    int first, last, count, gcd;
    int k[kExactChain];
  };
  static void Start(Chain& c, int k) {
    c.first = c.last = k;
    c.count = 1;
    c.gcd = 0;
    c.k[0] = k;
  }
  // Adds k to chain c and marks what it repeats; false past the budget.
  bool Add(Chain& c, int k) {
    // On periodic text nearly every step equals the chain's gcd already.
    const int step = k - c.last;
    if (step != c.gcd && (c.gcd == 0 || step % c.gcd != 0)) c.gcd = std::gcd(c.gcd, step);
    c.last = k;
    if (c.count >= kExactChain) {
      ++c.count;
      MarkMultiples(c.gcd, k - c.first);
      return true;
    }
    for (int i = 0; i < c.count; ++i) {
      if (--budget_ < 0) return false;
      shifts_[span_ + (k - c.k[i])] = shifts_[span_ - (k - c.k[i])] = 1;
    }
    c.k[c.count++] = k;
    return true;
  }
  std::vector<char> Take() { return std::move(shifts_); }

 private:
  void MarkMultiples(int g, int most) {
    for (int m = marked_to_[g] + g; m <= most; m += g) shifts_[span_ + m] = shifts_[span_ - m] = 1;
    marked_to_[g] = std::max(marked_to_[g], most);
  }

  const int span_;
  std::vector<char> shifts_;
  std::vector<int> marked_to_;
  long budget_;
};

}  // namespace

std::vector<char> RepeatShiftsByDigest(const uint64_t* gram, int n, int L) {
  ShiftMarks marks(n, L);
  // Per residue class, each gram's chain from a small hash table, stamped
  // per class so that it is never cleared.
  const int span = n / L + 1;
  int size = 16;
  while (size < 2 * span) size *= 2;
  struct Slot {
    uint64_t key;
    int stamp = -1;
    ShiftMarks::Chain chain;
  };
  std::vector<Slot> slots(size);
  for (int r = 0; r < L; ++r) {
    int k = 0;
    for (int y = r; y + kLanes <= n; y += L, ++k) {
      const uint64_t g = gram[y];
      int i = static_cast<int>((g >> 20) & static_cast<uint64_t>(size - 1));
      while (slots[i].stamp == r && slots[i].key != g) i = (i + 1) & (size - 1);
      Slot& slot = slots[i];
      if (slot.stamp != r) {
        slot.stamp = r;
        slot.key = g;
        ShiftMarks::Start(slot.chain, k);
      } else if (!marks.Add(slot.chain, k)) {
        return {};  // decide nothing
      }
    }
  }
  return marks.Take();
}

std::vector<char> RepeatShiftsByGroups(const GramGroups& g, int n, int L) {
  ShiftMarks marks(n, L);
  const FastMod mod(L);
  // A chain per residue, stamped by the gram that owns it.
  std::vector<int> owner(L, -1);
  std::vector<ShiftMarks::Chain> chain(L);
  for (int id = 0; id < g.repeated(); ++id) {
    for (auto [x, end] = g.Span(id); x != end; ++x) {
      const int r = mod(*x), k = mod.Quotient(*x);
      if (owner[r] != id) {
        owner[r] = id;
        ShiftMarks::Start(chain[r], k);
      } else if (!marks.Add(chain[r], k)) {
        return {};
      }
    }
  }
  return marks.Take();
}

}  // namespace keysearch
