// Where two placed words share key entries when both are shorter than the
// key, and whether they agree there. The shape of the overlap depends only on
// delta, the residue of the second word's start relative to the first's.
#ifndef KEYSEARCH_OVERLAP_H_
#define KEYSEARCH_OVERLAP_H_

#include <algorithm>
#include <string_view>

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

// Whether word w0 placed at p0 and w1 at p1 force the same entries on the
// overlap; when `work` is given, the letters compared are taken from it.
// Inline: the ordered pair scan calls it once per pair.
inline bool Agree(std::string_view c, std::string_view w0, std::string_view w1, const Overlap& o,
                  int p0, int p1, long* work = nullptr) {
  long compared = 0;
  bool same = true;
  for (int i = 0; i < o.runs && same; ++i) {
    const Overlap::Run& run = o.run[i];
    const char *a = &c[p0 + run.j0], *u = &w0[run.j0], *b = &c[p1 + run.j1], *v = &w1[run.j1];
    for (int t = 0; t < run.n; ++t) {
      ++compared;
      // The entries agree when the two shifts differ by a multiple of 26.
      const int d = (a[t] - u[t]) - (b[t] - v[t]);
      if (d != 0 && d != 26 && d != -26) {
        same = false;
        break;
      }
    }
  }
  if (work != nullptr) *work -= compared + 1;
  return same;
}

}  // namespace keysearch

#endif  // KEYSEARCH_OVERLAP_H_
