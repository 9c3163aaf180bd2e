/*
 * Fits a case's thread count to its memory budget by a linear cost model.
 */
#include "keysearch/solve/case_lanes.h"

#include <algorithm>

namespace keysearch {

int CaseLanes(size_t text_letters, int threads) {
  const long n = static_cast<long>(std::max<size_t>(text_letters, 1));
  const long spare = kCaseBudget - kBaseBytes - kTableBytesPerLetter * n;
  const long more = spare <= 0 ? 0 : spare / (kLaneBaseBytes + kLaneBytesPerLetter * n);
  // The inner max keeps clamp's upper bound at 1 or more; bounds out of order are undefined.
  return static_cast<int>(std::clamp<long>(1 + more, 1, std::max(threads, 1)));
}

}  // namespace keysearch
