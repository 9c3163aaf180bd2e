#include "keysearch/overlap.h"

#include <algorithm>

namespace keysearch {

Overlap OverlapAt(int delta, int len0, int len1, int L) {
  Overlap o;
  auto add = [&o](int j0, int j1, int n) {
    if (n <= 0) return;
    o.run[o.runs++] = {j0, j1, n};
    o.size += n;
  };
  // Word 1 covers offsets [delta, delta + len1) from word 0's start, mod L;
  // both words are shorter than L, so at most one wrap.
  if (delta < len0) add(delta, 0, std::min(len0, delta + len1) - delta);
  if (delta + len1 > L) add(0, L - delta, std::min(len0, delta + len1 - L));
  return o;
}

bool Agree(std::string_view c, std::string_view w0, std::string_view w1, const Overlap& o, int p0,
           int p1, long* work) {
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
