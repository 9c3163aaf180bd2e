// Where two placed words share key entries when both are shorter than the
// key, and whether they agree there. The shape of the overlap depends only on
// delta, the residue of the second word's start relative to the first's.
#ifndef KEYSEARCH_CIPHER_OVERLAP_H_
#define KEYSEARCH_CIPHER_OVERLAP_H_

#include <algorithm>
#include <string_view>

#include "keysearch/util/letter_lanes.h"

namespace keysearch {

// Runs of letters [j0, j0 + n) of word 0 and [j1, j1 + n) of word 1 that
// fall on the same residues.
struct Overlap {
  struct Run {
    int j0, j1, n;
  };
  Run run[2];
  int runs = 0;
  int size = 0;  // letters compared, over both runs
};

// The overlap when word 1 starts delta residues after word 0 (0 <= delta <
// L), for words of len0 and len1 letters, both shorter than L.
Overlap OverlapAt(int delta, int len0, int len1, int L);

// The letters of the longest run of o (0 without runs).
inline int LongestRun(const Overlap& o) {
  return o.runs == 0 ? 0 : std::max(o.run[0].n, o.runs == 2 ? o.run[1].n : 0);
}

// Whether text letter a under word letter u forces another entry than b
// under v: the two shifts differ by other than a multiple of 26.
inline bool EntriesDiffer(int a, int u, int b, int v) {
  const int d = (a - u) - (b - v);
  return d != 0 && d != 26 && d != -26;
}

// Whether word w0 placed at p0 and w1 at p1 force the same entries on the
// overlap; when `work` is given, the letters compared are taken from it.
// One letter at a time: the reference that Agree is held to.
inline bool AgreePlain(std::string_view c, std::string_view w0, std::string_view w1,
                       const Overlap& o, int p0, int p1, long* work = nullptr) {
  long compared = 0;
  bool same = true;
  for (int i = 0; i < o.runs && same; ++i) {
    const Overlap::Run& run = o.run[i];
    const char *a = &c[p0 + run.j0], *u = &w0[run.j0], *b = &c[p1 + run.j1], *v = &w1[run.j1];
    for (int t = 0; t < run.n; ++t) {
      ++compared;
      if (EntriesDiffer(a[t], u[t], b[t], v[t])) {
        same = false;
        break;
      }
    }
  }
  if (work != nullptr) *work -= compared + 1;
  return same;
}

// AgreePlain's answer and count, for capitals (as every case's letters
// are), where the first `head` letters of the first run are known to
// agree: sixteen letters a step, whole lanes inside the runs only, so that
// no load leaves the text or the words. Inline for
// loops whose pairs mostly agree for long stretches (meetings on
// repetitive text).
inline bool AgreeLanes(std::string_view c, std::string_view w0, std::string_view w1,
                       const Overlap& o, int p0, int p1, int head, long* work = nullptr) {
  const Lanes all = LaneMask(kLanes);
  long compared = head;
  for (int i = 0; i < o.runs; ++i) {
    const Overlap::Run& run = o.run[i];
    const char *a = &c[p0 + run.j0], *u = &w0[run.j0], *b = &c[p1 + run.j1], *v = &w1[run.j1];
    const int from = i == 0 ? head : 0;
    int t = from;
    for (; t + kLanes <= run.n; t += kLanes) {
      if (const unsigned bits = DifferingLanes(Entries(LoadLanes(a + t), LoadLanes(u + t), all),
                                               Entries(LoadLanes(b + t), LoadLanes(v + t), all))) {
        t += __builtin_ctz(bits);  // the first letter that differs
        break;
      }
    }
    // Or the tail past the last whole lane.
    if (t + kLanes > run.n) {
      for (; t < run.n && !EntriesDiffer(a[t], u[t], b[t], v[t]); ++t) {
      }
    }
    if (t < run.n) {
      if (work != nullptr) *work -= compared + (t + 1 - from) + 1;
      return false;
    }
    compared += run.n - from;
  }
  if (work != nullptr) *work -= compared + 1;
  return true;
}

// A letter on which p0 and p1 force different entries, as offsets of the
// two words, or -1 (both) where they agree on all of o past the first
// `head` letters of its first run, which are known to agree. For capitals.
// A run of 16 letters or more goes by whole lanes, its last lane
// overlapping the one before; a shorter run, which ends where one of the
// words does, as one masked lane ending with it where that load starts
// inside the text and both words, else letter by letter. Not always the
// first such letter: pairs that fail mostly fail within a lane or two, and
// any letter that differs will do as a hint for the next pair.
struct LetterPair {
  int j0, j1;
};
inline LetterPair DifferingLetter(std::string_view c, std::string_view w0, std::string_view w1,
                                  const Overlap& o, int p0, int p1, int head) {
  for (int i = 0; i < o.runs; ++i) {
    const Overlap::Run& run = o.run[i];
    const int from = i == 0 ? head : 0, n = run.n - from;
    if (n <= 0) continue;
    const int j0 = run.j0 + from, j1 = run.j1 + from;
    const char *a = &c[p0 + j0], *u = &w0[j0], *b = &c[p1 + j1], *v = &w1[j1];
    auto differing = [&](int t, Lanes mask) {
      return DifferingLanes(Entries(LoadLanes(a + t), LoadLanes(u + t), mask),
                            Entries(LoadLanes(b + t), LoadLanes(v + t), mask));
    };
    auto at = [&](int t, unsigned bits) {
      const int k = t + __builtin_ctz(bits);
      return LetterPair{j0 + k, j1 + k};
    };
    if (n >= kLanes) {
      const Lanes all = LaneMask(kLanes);
      for (int t = 0; t + kLanes <= n; t += kLanes) {
        if (const unsigned bits = differing(t, all)) return at(t, bits);
      }
      if (n % kLanes != 0) {
        if (const unsigned bits = differing(n - kLanes, all)) return at(n - kLanes, bits);
      }
      continue;
    }
    if (std::min({p0 + j0, p1 + j1, j0, j1}) + n >= kLanes) {
      if (const unsigned bits = differing(n - kLanes, HighLaneMask(n))) {
        return at(n - kLanes, bits);
      }
      continue;
    }
    for (int t = 0; t < n; ++t) {
      if (EntriesDiffer(a[t], u[t], b[t], v[t])) return {j0 + t, j1 + t};
    }
  }
  return {-1, -1};
}

// AgreePlain's answer alone (see DifferingLetter).
inline bool AgreeUncounted(std::string_view c, std::string_view w0, std::string_view w1,
                           const Overlap& o, int p0, int p1, int head) {
  return DifferingLetter(c, w0, w1, o, p0, p1, head).j0 < 0;
}

// AgreeLanes out of line, for Agree (AgreeUncounted where no count is
// wanted).
bool AgreeFrom(std::string_view c, std::string_view w0, std::string_view w1, const Overlap& o,
               int p0, int p1, int head, long* work);

// The same answer and the same letters taken from *work. Inline and small:
// the ordered pair scan calls it once per pair, and most pairs there fail
// within a few letters; the rest, which on repetitive text agree for long
// stretches, go on out of line sixteen letters a step.
inline bool Agree(std::string_view c, std::string_view w0, std::string_view w1, const Overlap& o,
                  int p0, int p1, long* work = nullptr) {
  constexpr int kInlineLetters = 4;
  if (o.runs == 0) {
    if (work != nullptr) *work -= 1;
    return true;
  }
  const Overlap::Run& run = o.run[0];
  const char *a = &c[p0 + run.j0], *u = &w0[run.j0], *b = &c[p1 + run.j1], *v = &w1[run.j1];
  const int head = std::min(run.n, kInlineLetters);
  for (int t = 0; t < head; ++t) {
    if (EntriesDiffer(a[t], u[t], b[t], v[t])) {
      if (work != nullptr) *work -= t + 2;
      return false;
    }
  }
  return AgreeFrom(c, w0, w1, o, p0, p1, head, work);
}

}  // namespace keysearch

#endif  // KEYSEARCH_CIPHER_OVERLAP_H_
