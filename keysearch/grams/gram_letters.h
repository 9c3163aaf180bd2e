// The letter that a heavy gram's positions mostly read at a fixed offset,
// and the positions that read another: on periodic text every position of
// a gram continues the period alike, except near a changed letter or the
// end of a periodic stretch.
//
// A placement pair that meets on a window through gram pair (g0, g1) puts
// g0 at x and g1 at y; at a letter of its overlap outside the window, the
// pair agrees only where c[x + d0] and c[y + d1] force the same entry. Where
// the two majority letters force different ones, every agreeing pair has
// x or y among the exceptions (Refutes): the pair's candidates shrink to
// those, exactly, whatever the text (the majority letter only chooses which
// positions are exceptions; a sample of positions chooses it).
#ifndef KEYSEARCH_GRAMS_GRAM_LETTERS_H_
#define KEYSEARCH_GRAMS_GRAM_LETTERS_H_

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "keysearch/cipher/overlap.h"
#include "keysearch/config.h"
#include "keysearch/grams/gram_groups.h"
#include "keysearch/grams/gram_windows.h"
#include "keysearch/grams/refuted_walks.h"
#include "keysearch/grams/residue_groups.h"

namespace keysearch {

class GramLetters {
 public:
  // Grams at fewer positions are not worth a table (their pairs are light).
  static constexpr int kFewestPositions = 64;
  // Offsets farther than this from a window have no majority letters (the
  // words are at most 109 letters).
  static constexpr int kMostOffset = 128;

  explicit GramLetters(std::string_view c) : c_(c) {}

  // The letter that most positions x of gram id of g read at x + offset, as
  // a sample of them shows, or 0 where no letter holds three quarters of
  // the sample or the offset is too far. Taken once per gram and offset, a
  // load after that, for grams of kFewestPositions or more; a lighter gram
  // has one where all its positions read the same (read again only where
  // its cache entry was taken by another). Safe to call from several
  // threads.
  char Sampled(const GramGroups& g, int id, int offset);

  // The positions x of gram id (ascending) that do not read Sampled(g, id,
  // offset) at x + offset (offsets past the text count as such), or nullptr
  // where they are more than a quarter of its positions (or the gram has
  // no sampled letter). Taken once per gram and offset; safe to call from
  // several threads.
  const std::vector<int>* Exceptions(const GramGroups& g, int id, int offset);

 private:
  // The sampled letters of one gram length's heavy grams, by slot and
  // offset: 0 not taken yet, 27 none, else the letter's index plus one.
  // And those of its light grams met, in a cache of kLightEntries, each
  // entry (id, offset + kMostOffset + 1) << 5 | letter as for heavy ones:
  // a case asks for some thousands of them hundreds of times over.
  struct Table {
    const GramGroups* groups;
    std::vector<int> slot;  // by id, -1 for grams too light
    std::unique_ptr<std::atomic<uint8_t>[]> letter;
    std::unique_ptr<std::atomic<uint64_t>[]> light;
  };
  static constexpr int kOffsets = 2 * kMostOffset + 1;
  static constexpr int kLightBits = 13;
  static constexpr size_t kLightEntries = size_t{1} << kLightBits;
  Table& TableOf(const GramGroups& g);
  // The letter every position of a light gram reads at x + offset, or 0:
  // from t's cache, or read and kept there.
  char CachedLightLetter(Table& t, int id, int offset) const;
  char LightLetter(const GramGroups& g, int id, int offset) const;
  const std::vector<int> none_;  // a light gram's exceptions

  std::string_view c_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Table>> tables_;  // by gram length met
  // The first of them again, for lookups without the lock: a case has a
  // table per gram length and mode (GramWindows).
  static constexpr int kMostPublished = 2 * (kLanes + 1);
  std::atomic<Table*> published_[kMostPublished] = {};
  std::atomic<int> published_count_{0};
  std::map<std::tuple<const GramGroups*, int, int>, std::unique_ptr<std::vector<int>>> exceptions_;
};

// A letter of an overlap as a test of one window's candidates: the offsets
// of word 0's and word 1's letter from the window's x and y, and the words'
// letters there.
struct LetterCheck {
  int d0, d1;
  char w0, w1;
};

// Why a gram pair's candidates are only those with x among exceptions0 or
// y among exceptions1, and where a second check refutes it too, also x
// among second0 or y among second1.
struct Refutation {
  const std::vector<int>* exceptions0 = nullptr;  // positions x of id0
  const std::vector<int>* exceptions1 = nullptr;  // positions y of id1
  const std::vector<int>* second0 = nullptr;      // both or neither
  const std::vector<int>* second1 = nullptr;
  // Up to kFilters more refuting checks, which the walk takes with the
  // first two (refuted_walks.h): on periodic text under a short run in
  // another phase every letter of the run refutes, and the two checks'
  // exceptions still meet many pairs.
  static constexpr int kFilters = gram_letters_internal::CheckExceptions::kMost - 2;
  int filters = 0;
  std::array<const std::vector<int>*, kFilters> filter0{}, filter1{};
  // The position pairs left: |e0| * |id1| + |id0| * |e1| for one check;
  // for two, those of x among both checks' against every y, of y among
  // both against every x (estimated as if the lists were independent),
  // and of each check's x against the other's y.
  long weight = 0;

  // The same with the words' roles swapped.
  Refutation Mirrored() const {
    Refutation m = *this;
    std::swap(m.exceptions0, m.exceptions1);
    std::swap(m.second0, m.second1);
    std::swap(m.filter0, m.filter1);
    return m;
  }
};

// Whether the sampled letters of gram pair (id0, id1) at one of `checks`
// force different entries, with exceptions few enough on both sides: the
// first such check's into *out. *consistent tells, where none refutes,
// whether every check had sampled letters on both sides (which then agree):
// most candidates of the pair then likely agree at every check letter.
// Past the first two refuting checks, more are taken as filters
// (Refutation::filter0) where the pairs left weigh more than
// filtered_meetings a position of the two grams.
bool Refutes(GramLetters& letters, const GramGroups& g, int id0, int id1,
             const std::vector<LetterCheck>& checks, Refutation* out, bool* consistent,
             long filtered_meetings);

// Every letter of overlap o outside `window` (on run o.run[run]) as a
// check, those most likely to refute on periodic text first: where the
// words' letters stop differing as they did the letter before, and the
// first letter of each other run (another diagonal of the words, so
// another phase).
std::vector<LetterCheck> LetterChecks(const Overlap& o, int run, const GramWindow& window,
                                      std::string_view word0, std::string_view word1);

// A window's pairs split by their letters: those walked whole, and those
// whose candidates are only their exceptions' (Refutes), with what both
// stand for.
struct RefinedPairs {
  struct Refuted {
    int id0, id1;
    Refutation why;
  };
  std::vector<std::pair<int, int>> kept;
  std::vector<Refuted> refuted;
  long weight = 0;  // the position pairs of both kinds, over every residue
  // Of the kept, the weight of the pairs consistent at every check
  // (Refutes): a walk of them likely ends at its first candidates.
  long consistent = 0;
};

// Splits `pairs` of `window` into *out, testing those that stand for at
// least kRefinedCandidates candidates a residue of L; false where none is
// refuted (an identity window has none), out->kept then empty but its
// weights set. filtered_meetings as in Refutes (tests take others).
bool RefineByLetters(GramLetters& letters, const GramWindow& window,
                     const std::vector<std::pair<int, int>>& pairs,
                     const std::vector<LetterCheck>& checks, int L, RefinedPairs* out,
                     long filtered_meetings = kFilteredMeetings);

// Calls visit(p0, p1) for every meeting of a refuted gram pair (id0, id1)
// of `window` on run r at key length L that has, for each check of
// pair.why, x among its exceptions of id0 or y among those of id1, each
// once, with p0, p1 and the aligned pairs bounded as in ForEachMeeting;
// visit's answer ends x's partners only where they ascend, as those of a
// residue group do (kPlacement: later partners come after the pair, or its
// placement is settled); elsewhere it is not read (a pair may come after
// one of a larger p0).
// Through the residue groups of `tables` where it has them (a look per
// exception), else chaining the exceptions by residue and scanning the
// other side's positions, whose steps count toward them.
// Every position touched takes a step from *budget; false where it runs
// out.
template <typename Last, typename Visit>
bool WalkExceptions(ResidueTables& tables, const RefinedPairs::Refuted& pair,
                    const GramWindow& window, const Overlap::Run& r, int L, int p0_begin,
                    Last&& p0_last, int p1_last, ResidueChains& chains, long* budget,
                    Visit&& visit) {
  const GramGroups& g = *window.groups;
  const int j0 = r.j0 + window.t, j1 = r.j1 + window.t;
  const FastMod mod(L);
  gram_letters_internal::CheckExceptions checks;
  auto add = [&checks](const std::vector<int>* a, const std::vector<int>* b) {
    checks.a[checks.count] = a;
    checks.b[checks.count++] = b;
  };
  add(pair.why.exceptions0, pair.why.exceptions1);
  if (pair.why.second0 != nullptr) add(pair.why.second0, pair.why.second1);
  for (int i = 0; i < pair.why.filters; ++i) add(pair.why.filter0[i], pair.why.filter1[i]);
  // Whether x is done with: no later y of an ascending run can serve it.
  auto meet = [&](int x, int y) {
    if (x == y) return false;  // aligned
    const int p0 = x - j0, p1 = y - j1;
    if (p0 < p0_begin || p0 > p0_last() || p1 > p1_last) return true;
    if (p1 < 0) return false;
    return visit(p0, p1) == Next::kPlacement;
  };
  const long plain =
      static_cast<long>(pair.why.exceptions0->size() + pair.why.exceptions1->size()) +
      g.count(pair.id0) + g.count(pair.id1);
  if (const ResidueGroups* by_residue = tables.For(g, plain)) {
    return gram_letters_internal::ExceptionsByResidue(*by_residue, pair.id0, pair.id1, checks, L,
                                                      mod, budget, meet);
  }
  tables.Walked(g, plain);
  return gram_letters_internal::ExceptionsPlainly(g, pair.id0, pair.id1, checks, L, mod, chains,
                                                  budget, meet);
}

// The meetings of `window` on run r as WalkMeetings lists them (kMirror
// too), of `only` or every pair where refined is nullptr, else of the
// pairs refined keeps and the exceptions of those it refutes.
template <bool kMirror = false, typename Last, typename Visit>
bool WalkRefined(ResidueTables& tables, const GramWindow& window, const RefinedPairs* refined,
                 const std::vector<std::pair<int, int>>* only, const Overlap::Run& r, int L,
                 int p0_begin, Last&& p0_last, int p1_last, ResidueChains& chains, long* budget,
                 Visit&& visit) {
  if (!WalkMeetings<kMirror>(tables, window, r, L, p0_begin, p0_last, p1_last, chains, budget,
                             visit, refined != nullptr ? &refined->kept : only)) {
    return false;
  }
  if (refined == nullptr) return true;
  for (const RefinedPairs::Refuted& pair : refined->refuted) {
    const RefinedPairs::Refuted in_roles =
        kMirror ? RefinedPairs::Refuted{pair.id1, pair.id0, pair.why.Mirrored()} : pair;
    if (!WalkExceptions(tables, in_roles, window, r, L, p0_begin, p0_last, p1_last, chains, budget,
                        visit)) {
      return false;
    }
  }
  return true;
}

}  // namespace keysearch

#endif  // KEYSEARCH_GRAMS_GRAM_LETTERS_H_
