#include "keysearch/cipher/overlap.h"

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

bool AgreeFrom(std::string_view c, std::string_view w0, std::string_view w1, const Overlap& o,
               int p0, int p1, int head, long* work) {
  if (work == nullptr) return AgreeUncounted(c, w0, w1, o, p0, p1, head);
  return AgreeLanes(c, w0, w1, o, p0, p1, head, work);
}

}  // namespace keysearch
