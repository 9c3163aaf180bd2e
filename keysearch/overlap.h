// Where two placed words share key entries when both are shorter than the
// key, and whether they agree there. The shape of the overlap depends only on
// delta, the residue of the second word's start relative to the first's.
#ifndef KEYSEARCH_OVERLAP_H_
#define KEYSEARCH_OVERLAP_H_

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

// Whether word w0 placed at p0 and w1 at p1 force the same entries on the
// overlap; when `work` is given, the letters compared are taken from it.
bool Agree(std::string_view c, std::string_view w0, std::string_view w1, const Overlap& o, int p0,
           int p1, long* work = nullptr);

}  // namespace keysearch

#endif  // KEYSEARCH_OVERLAP_H_
