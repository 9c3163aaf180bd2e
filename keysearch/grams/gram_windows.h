// Where the two known words can agree, gram group by gram group, on every
// run that an overlap of theirs can have.
//
// When both words are shorter than the key, every run of an overlap is a
// whole diagonal of the two words: word 0's letters from j0 against word
// 1's from j1, with j0 = 0 or j1 = 0, as far as the shorter end (see
// overlap.h). Which diagonal a run lies on does not depend on the key
// length, so neither does the window chosen inside it, nor which text grams
// meet there. A key length only adds that the two positions share a
// residue. So for each diagonal this picks once the window whose meeting
// gram pairs stand for the fewest placement pairs, and every key length
// enumerates only those, residue by residue (see GramPhase, pair/pair_grams.h).
//
// Meant for low-entropy text, where the window meetings overflow; exact on
// any text, but where grams of a length are mostly distinct that length is
// not grouped.
#ifndef KEYSEARCH_GRAMS_GRAM_WINDOWS_H_
#define KEYSEARCH_GRAMS_GRAM_WINDOWS_H_

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "keysearch/cipher/overlap.h"
#include "keysearch/config.h"
#include "keysearch/grams/gram_groups.h"
#include "keysearch/grams/residue_groups.h"

namespace keysearch {

// One window of a run and the gram pairs that meet there.
struct GramWindow {
  int t = 0;                               // the window's offset within its run
  const GramGroups* groups = nullptr;      // the text's grams of the window's length
  std::vector<std::pair<int, int>> pairs;  // (gram under word 0, gram under word 1)
  // Whether the words' letters are equal on the window, so that every gram
  // is paired with itself and nothing else.
  bool identity = false;
  long weight = 0;     // the placement pairs they stand for, over every residue
  long heaviest = 0;   // of those, the most that one pair stands for
  long positions = 0;  // of both grams of every pair: what a plain walk reads at most
  // By gram under word 0, the gram under word 1 that meets it, or -1; kept
  // only for texts of at most kCheckGrams grams (see GramWindows::Checks).
  std::vector<int> partner;
  // Of its pairs' grams, those at most LightGrams(N) positions are light:
  // whether every pair has a light side, the positions of the light grams
  // under each word, and the position pairs of the pairs light on both
  // (for naming candidates through two windows, pair_anchored_grams.cc).
  bool light_sided = true;
  long light0 = 0, light1 = 0, both_light = 0;
  // On strided groups (periodic text), by pair: every meeting of its
  // grams here has p1 - p0 = r modulo m (m = 0: exactly r); and those
  // pairs' residues by modulus, each list ascending (see PhasesMeet).
  // Taken on first need (WithPhases), once.
  struct Phase {
    int r, m;
  };
  struct PhaseClass {
    int m;
    std::vector<int> r;  // modulo m, or exact where m = 0
  };
  int diagonal = 0;  // j1 - j0 of the window's run
  mutable std::vector<Phase> phases;
  mutable std::vector<PhaseClass> phase_classes;
  std::unique_ptr<std::once_flag> phases_once = std::make_unique<std::once_flag>();
};

// A gram at more than this many of a text's N positions is heavy.
inline int LightGrams(size_t n) { return std::max(16, static_cast<int>(n / 64)); }

class GramWindows {
 public:
  // For ciphertext c and the two words, which must outlive this; past
  // most_listed_pairs gram pairs listed (partners two to a pair), no run
  // lists another window.
  // Without many_grams, a text whose grams are many at every length is not
  // grouped at all (tests use that to reach the other phases).
  GramWindows(std::string_view c, std::string_view word0, std::string_view word1,
              long most_listed_pairs = kMostListedPairs, bool many_grams = true);

  // What every window listed so far holds, in gram pairs (8 bytes): its
  // pairs and its partners, two to a pair.
  long listed_pairs() const { return listed_pairs_.load(std::memory_order_relaxed); }

  // Whether the text's grams are few enough to group at all (building the
  // groups on first call).
  bool usable() { return WindowLetters() > 0; }
  // Whether the longest window's grams are few enough for strides (see
  // GramGroups::strided; shorter windows' are fewer still).
  bool strided() { return WindowLetters() > 0 && Groups(WindowLetters())->strided(); }
  // Whether no length has few enough grams to group at the usual share,
  // so that every length is grouped up to a gram per position (random
  // text with a repetitive stretch); choosing the lengths on first call.
  bool many_grams() {
    WindowLetters();
    return many_grams_;
  }

  // The window of run r, on a diagonal of the words as above and from its
  // start (j0 = 0 or j1 = 0), as long as the diagonal or shorter (a word
  // cut to the key length); nullptr where the text has too many distinct
  // grams, or the run is too short for the diagonal's windows. Built on
  // first need, once; safe to call from several threads. Also nullptr,
  // listing nothing, where the estimate of the fewest pairs a window of r
  // stands for passes twice most_weight and its gram pairs are estimated
  // at more than kFewPairs, on text neither strided nor of mostly distinct
  // grams, or where r has no window listed yet and the listed windows hold
  // most_listed_pairs.
  const GramWindow* For(const Overlap::Run& r, long most_weight = LONG_MAX / 4);
  // A window of at most this many gram pairs costs little to list, and its
  // heavy pairs may be refuted by their letters (gram_letters.h), whatever
  // they stand for.
  static constexpr long kFewPairs = 4096;

  // Of the runs of overlap o with a window, the one whose window stands for
  // the fewest pairs (every candidate of o meets there), its index into
  // *run; nullptr where no run has one (or, as in For, none whose estimate
  // is within twice most_weight).
  const GramWindow* ForOverlap(const Overlap& o, int* run, long most_weight = LONG_MAX / 4);

  // Every window of run r's diagonal that lies inside r, each with its
  // partners, for testing candidates; empty on text of more than
  // kCheckGrams grams. Past the cap on listed pairs, only those listed.
  std::vector<const GramWindow*> Checks(const Overlap::Run& r);

  // The text's grams of `letters` letters where they were grouped already
  // and are usable, else nullptr (building nothing); safe to call from
  // several threads.
  const GramGroups* BuiltGroups(int letters) const;

 private:
  // The windows of one diagonal, each with the estimated weight that
  // chooses between them; a window's gram pairs are listed on first use.
  struct Diagonal {
    std::once_flag once;
    std::vector<long> estimate;        // by window
    std::vector<long> estimate_pairs;  // the gram pairs, by window
    std::unique_ptr<std::once_flag[]> listed;
    std::unique_ptr<std::atomic<bool>[]> ready;  // listed already
    std::vector<GramWindow> window;
  };
  const GramGroups* Groups(int letters);
  int WindowLetters();
  void Estimate(const Overlap::Run& whole, Diagonal* d);
  Diagonal& DiagonalOf(const Overlap::Run& r, Overlap::Run* whole);
  const GramWindow* Listed(const Overlap::Run& whole, Diagonal& d, int i);
  // Whether window i of d is not listed and may not be: the cap is
  // reached. Past it a window estimated at kFewPairs or fewer still lists,
  // up to twice the cap: it holds little, and on a text whose heavy
  // windows spent the cap (a long-period stretch under nearly constant
  // words) it may stand for no pair at all where they stand for millions.
  bool Unlisted(const Diagonal& d, int i) const {
    if (d.ready[i]) return false;
    const long listed = listed_pairs();
    return listed >= most_listed_pairs_ &&
           (d.estimate_pairs[i] > kFewPairs || listed >= 2 * most_listed_pairs_);
  }
  void List(const Overlap::Run& whole, GramWindow* window) const;
  // Gives `to` the gram pairs `from` listed (a window of the same grams and
  // the same differences of the words).
  static void CopyListing(const GramWindow& from, GramWindow* to);
  // The placement pairs a window stands for and its gram pairs, exactly
  // or from a sample of its light grams.
  struct Estimated {
    long weight = 0, pairs = 0;
  };
  Estimated Weight(const GramGroups& g, Lanes difference, bool exact) const;
  // Weight, taken once per grams and difference (masked to the grams'
  // letters): words periodic or nearly constant give most windows of
  // every diagonal one of a few differences.
  Estimated WeightOf(const GramGroups& g, Lanes difference, bool exact);
  Lanes Difference(const Overlap::Run& r, int t, int letters) const;

  std::string_view c_, w_[2];
  std::string padded_word_[2];
  std::once_flag letters_once_;
  int window_letters_ = 0;  // the longest window worth grouping; 0: none
  std::once_flag groups_once_[kLanes + 1];
  std::optional<GramGroups> groups_[kLanes + 1];
  std::atomic<bool> groups_built_[kLanes + 1] = {};
  // Listed windows by their grams and the words' differences on them.
  using DifferenceKey = std::pair<const GramGroups*, std::array<uint8_t, kLanes>>;
  // The key of grams g under the words' difference (masked to g's letters).
  static DifferenceKey KeyOf(const GramGroups& g, Lanes difference);
  std::mutex by_difference_mutex_;
  std::map<DifferenceKey, const GramWindow*> by_difference_;
  std::map<DifferenceKey, Estimated> estimated_;  // under by_difference_mutex_
  const bool many_grams_allowed_;
  // Set, once, where no length has few enough grams (see WindowLetters):
  // the lengths are then grouped up to a gram per position.
  bool many_grams_ = false;
  std::once_flag many_groups_once_[kLanes + 1];
  std::optional<GramGroups> many_groups_[kLanes + 1];
  std::atomic<bool> many_groups_built_[kLanes + 1] = {};
  // By diagonal j0 - j1, offset by |word 1| - 1.
  std::unique_ptr<Diagonal[]> diagonal_;
  const long most_listed_pairs_;
  std::atomic<long> listed_pairs_{0};
};

// What a visitor of ForEachMeeting asks for next.
enum class Next { kPartner, kPlacement, kGroup };

// A window's gram pair (under word 0, under word 1), or the other way
// round for a walk with the words' roles exchanged.
template <bool kMirror>
std::pair<int, int> InRoles(const std::pair<int, int>& pair) {
  return kMirror ? std::pair<int, int>{pair.second, pair.first} : pair;
}

// Positions chained by residue, each chain ascending.
struct ChainedResidues {
  // Chains positions at[0, count) by residue (mod, for key length L),
  // replacing the chains before: O(count), never clearing the L heads.
  void Chain(const int* at, int count, int L, const FastMod& mod) {
    if (stamp.size() < static_cast<size_t>(L)) {
      stamp.resize(L, 0);
      head.resize(L);
    }
    if (++generation == 0) {
      std::fill(stamp.begin(), stamp.end(), 0);
      generation = 1;
    }
    // Every entry below count is written before it is read: grown only,
    // never cleared again.
    if (next.size() < static_cast<size_t>(count)) next.resize(count);
    // Through locals: the stores could otherwise alias the generation.
    const unsigned now = generation;
    int *nx = next.data(), *hd = head.data();
    unsigned* st = stamp.data();
    for (int k = count - 1; k >= 0; --k) {
      const int s = mod(at[k]);
      nx[k] = st[s] == now ? hd[s] : -1;
      hd[s] = k;
      st[s] = now;
    }
  }
  // The index into `at` of the first position of residue s, or -1; the
  // next of the same residue after index k is next[k] (-1 at the end).
  int First(int s) const { return stamp[s] == generation ? head[s] : -1; }

  std::vector<int> head, next;
  std::vector<unsigned> stamp;
  unsigned generation = 0;
};

// Scratch of the gram walks, reused across calls: one list of positions
// chained anew at each call, and the whole chains of a few heavy grams.
struct ResidueChains : ChainedResidues {
  // A gram of at least this many positions is chained whole and kept: the
  // deltas of a length may walk it again and again, each against a light
  // gram, and chaining it anew would cost every such walk the heavy gram's
  // positions rather than the light one's.
  static constexpr int kKeptPositions = 1024;

  // The chains of every position of gram id of g at key length L (mod),
  // indices into g.begin(id); chained on first need and kept while this
  // lives, up to kKept grams (the first chained goes first).
  const ChainedResidues& Whole(const GramGroups& g, int id, int L, const FastMod& mod);

 private:
  static constexpr int kKept = 4;
  struct Kept {
    const GramGroups* groups = nullptr;
    int id = -1, L = 0;
    ChainedResidues chains;
  };
  std::array<Kept, kKept> kept_;
  int next_kept_ = 0;
};

// Calls visit(p0, p1) for the pairs of placements whose windows meet on
// `window` of run r and whose positions there share a residue of L, the
// only pairs that can agree on r: p0 from p0_begin to p0_last() (read
// anew for every p0, so a search may narrow it), p1 up to p1_last. Within
// one gram pair p0 ascends, and for each p0 its partners p1 ascend; visit
// answers whether to go on with the next partner, the next p0 or the next
// gram pair. With kMirror the words change roles: r, p0 and p1 are word
// 1's and word 0's, and each gram pair is read the other way round, so
// that a search settled by word 1's placement can end its partners. Pairs
// aligned on the window (both words on the same text
// letters, p0 + j0 = p1 + j1) are left out: they meet wherever the words'
// letters do, at every placement, and ForEachAlignedPair finds those that
// agree. With `only`, just those of the window's gram pairs. Every
// position touched takes one step from *budget (visit may take more);
// returns false, stopping at once, when it runs out.
template <bool kMirror = false, typename Last, typename Visit>
bool ForEachMeeting(const GramWindow& window, const Overlap::Run& r, int L, int p0_begin,
                    Last&& p0_last, int p1_last, ResidueChains& chains, long* budget, Visit&& visit,
                    const std::vector<std::pair<int, int>>* only = nullptr) {
  const GramGroups& g = *window.groups;
  const int j0 = r.j0 + window.t, j1 = r.j1 + window.t;
  const FastMod mod(L);
  for (const std::pair<int, int>& pair : only != nullptr ? *only : window.pairs) {
    const auto [id0, id1] = InRoles<kMirror>(pair);
    // x = p0 + j0 and y = p1 + j1 stand under the window.
    const auto [all0, end0] = g.Span(id0);
    const int* x_begin = std::lower_bound(all0, end0, p0_begin + j0);
    const int* x_end = std::upper_bound(x_begin, end0, p0_last() + j0);
    if (x_begin == x_end) continue;
    const auto [all1, end1] = g.Span(id1);
    const int* y_begin = std::lower_bound(all1, end1, j1);
    const int* y_end = std::upper_bound(y_begin, end1, p1_last + j1);
    const int ny = static_cast<int>(y_end - y_begin);
    *budget -= (x_end - x_begin) + ny;
    if (*budget < 0) return false;
    if (ny == 0) continue;
    // A heavy side against a light one takes the heavy gram's kept chains
    // (two heavy sides read both anyway): they hold the whole gram, and
    // y_begin to y_end are its indices lo to hi.
    const bool whole = ny >= ResidueChains::kKeptPositions && 8 * (x_end - x_begin) < ny;
    const ChainedResidues& chained = whole ? chains.Whole(g, id1, L, mod) : chains;
    if (!whole) chains.Chain(y_begin, ny, L, mod);
    const int* y_at = whole ? all1 : y_begin;
    const int lo = static_cast<int>(y_begin - y_at), hi = lo + ny;
    for (const int* x = x_begin; x != x_end; ++x) {
      const int p0 = *x - j0;
      if (p0 > p0_last()) break;
      const int first = chained.First(mod(*x));
      if (first < 0) continue;
      Next next = Next::kPartner;
      for (int k = first; k >= 0 && next == Next::kPartner; k = chained.next[k]) {
        if (k < lo) continue;
        if (k >= hi) break;
        if (y_at[k] == *x) continue;  // aligned
        next = visit(p0, y_at[k] - j1);
        if (*budget < 0) return false;
      }
      if (next == Next::kGroup) break;
    }
  }
  return true;
}

// The meetings of ForEachMeeting with the groups of `window` ordered by
// residue for L (`by_residue`, over window.groups): the same pairs, but a
// gram pair costs the words of its two residue sets, and only the residues
// that both hold are read. Within a gram pair the pairs come residue by
// residue, p0 and then p1 ascending within each; so visit must not rely on
// p0 ascending across residues (it may narrow p0_last() as it goes), and
// kGroup ends only the residue. A gram paired with itself is read only
// on the residues where it stands twice or more: elsewhere its one
// position could meet only itself, aligned. kMirror as in ForEachMeeting.
template <bool kMirror = false, typename Last, typename Visit>
bool ForEachMeetingByResidue(const GramWindow& window, const Overlap::Run& r,
                             const ResidueGroups& by_residue, int p0_begin, Last&& p0_last,
                             int p1_last, long* budget, Visit&& visit,
                             const std::vector<std::pair<int, int>>* only = nullptr) {
  const int j0 = r.j0 + window.t, j1 = r.j1 + window.t;
  const int words = by_residue.words();
  int scratch0[ResidueGroups::kSmallGroup], scratch1[ResidueGroups::kSmallGroup];
  // Where every gram is paired with itself, only those standing twice on
  // some residue can meet anything but themselves.
  const std::vector<std::pair<int, int>>& pairs = window.identity   ? by_residue.RepeatingPairs()
                                                  : only != nullptr ? *only
                                                                    : window.pairs;
  // Each gram pair costs its sets' words: those sharing no residue are
  // passed over in one tight scan, as far as the budget reaches.
  for (size_t k = 0; k < pairs.size(); ++k) {
    const size_t reach = *budget < 0 ? k : std::min(pairs.size(), k + *budget / words);
    const size_t found = by_residue.FirstSharing(pairs.data(), k, reach);
    *budget -= static_cast<long>(found - k) * words;
    if (found == pairs.size()) break;
    *budget -= words;
    if (*budget < 0) return false;
    k = found;
    const auto [id0, id1] = InRoles<kMirror>(pairs[k]);
    const uint64_t *set0 = by_residue.SetOf(id0, id1), *set1 = by_residue.SetOf(id1, id0);
    for (int w = 0; w < words; ++w) {
      for (uint64_t both = set0[w] & set1[w]; both != 0; both &= both - 1) {
        const int s = w * 64 + __builtin_ctzll(both);
        const auto [x_begin, x_end] = by_residue.Positions(id0, s, scratch0);
        const auto [y_begin, y_end] = by_residue.Positions(id1, s, scratch1);
        *budget -= (x_end - x_begin) + (y_end - y_begin);
        if (*budget < 0) return false;
        for (const int* x = x_begin; x != x_end; ++x) {
          const int p0 = *x - j0;
          if (p0 < p0_begin) continue;
          if (p0 > p0_last()) break;
          Next next = Next::kPartner;
          for (const int* y = y_begin; y != y_end && next == Next::kPartner; ++y) {
            if (*y == *x) continue;  // aligned
            const int p1 = *y - j1;
            if (p1 < 0) continue;
            if (p1 > p1_last) break;
            next = visit(p0, p1);
            if (*budget < 0) return false;
          }
          if (next == Next::kGroup) break;
        }
      }
    }
  }
  return true;
}

// The meetings of `window` on run r at key length L, as ForEachMeeting
// lists them: through the residue groups of `tables` once it has them for
// the window's grams, else by the plain walk, whose steps count toward
// them. kMirror as in ForEachMeeting.
template <bool kMirror = false, typename Last, typename Visit>
bool WalkMeetings(ResidueTables& tables, const GramWindow& window, const Overlap::Run& r, int L,
                  int p0_begin, Last&& p0_last, int p1_last, ResidueChains& chains, long* budget,
                  Visit&& visit, const std::vector<std::pair<int, int>>* only = nullptr) {
  if (const ResidueGroups* by_residue = tables.For(*window.groups, window.positions)) {
    return ForEachMeetingByResidue<kMirror>(window, r, *by_residue, p0_begin, p0_last, p1_last,
                                            budget, visit, only);
  }
  const long before = *budget;
  const bool done = ForEachMeeting<kMirror>(window, r, L, p0_begin, p0_last, p1_last, chains,
                                            budget, visit, only);
  tables.Walked(*window.groups, before - *budget);
  return done;
}

}  // namespace keysearch

#endif  // KEYSEARCH_GRAMS_GRAM_WINDOWS_H_
