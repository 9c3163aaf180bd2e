#include "keysearch/pair/pair_shifts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "keysearch/grams/gram_windows.h"
#include "keysearch/tables/repeat_shifts.h"
#include "keysearch/util/letter_lanes.h"

namespace keysearch {
namespace pair_search_internal {

const std::vector<char>& RepeatShiftPhase::RepeatShifts() {
  if (repeat_shifts_) return *repeat_shifts_;
  const int n = static_cast<int>(s_.search.c.size());
  // The gram windows' 16-letter grams where they are there already: no
  // digest of every position to make, and no hashing.
  GramWindows* grams = s_.search.tables != nullptr ? s_.search.tables->Grams() : nullptr;
  if (const GramGroups* g = grams != nullptr ? grams->BuiltGroups(kLanes) : nullptr) {
    repeat_shifts_ = RepeatShiftsByGroups(*g, n, s_.L);
    return *repeat_shifts_;
  }
  s_.PadForLanes();
  Lanes a{};
  for (int i = 0; i < kLanes; ++i) a[i] = 'A';
  // Any one letter's digests tell the grams apart alike.
  repeat_shifts_ = RepeatShiftsByDigest(s_.ConstantKeys(a, LaneMask(kLanes)), n, s_.L);
  return *repeat_shifts_;
}

int RepeatShiftPhase::RepeatRun(int m) {
  const int n = static_cast<int>(s_.search.c.size()), span = n / s_.L + 1;
  if (repeat_run_.empty()) repeat_run_.assign(2 * span + 1, -2);
  int& run = repeat_run_[span + m];
  if (run != -2) return run;
  ++repeat_scans_;
  // A stretch repeated m * L later is one repeated -m * L earlier.
  const int shift = std::abs(m) * s_.L;
  const char* c = s_.search.c.data();
  // No shorter run asks for more than kLanes - 1, and on repetitive text
  // such a stretch comes early. 64 positions a step, as a mask of the
  // letters equal to those `shift` later.
  int most = 0, carry = 0;  // carry: the equal letters that end the last step
  for (int x = 0; x + shift < n && most < kLanes - 1; x += 64) {
    const uint64_t same = SameAhead(c + x, shift, std::min(64, n - shift - x));
    if (same == ~uint64_t{0}) {
      carry += 64;
      most = std::max(most, carry);
      continue;
    }
    most = std::max(most, carry + __builtin_ctzll(~same));
    int inside = 0;  // the longest run of set bits
    for (uint64_t rest = same; rest != 0; rest &= rest >> 1) ++inside;
    most = std::max(most, inside);
    carry = __builtin_clzll(~same);
  }
  run = repeat_run_[span - m] = std::min(most, kLanes - 1);
  return run;
}

bool RepeatShiftPhase::Serve(int delta) {
  const Overlap& o = s_.overlap[delta];
  if (o.runs != 2) return false;
  const std::string_view w0 = s_.search.word[0], w1 = s_.search.word[1];
  const int longer = o.run[1].n > o.run[0].n ? 1 : 0;
  if (o.run[longer].n < kLanes || o.run[1 - longer].n < kMinShiftLetters) return false;
  for (int i = 0; i < 2; ++i) {
    const Overlap::Run& r = o.run[i];
    if (SameLetters(w0, r.j0, w1, r.j1) < r.n) return false;
  }
  // Run i of a pair stands on text p0 + j0 and p1 + j1, m_i * L apart.
  const int apart = (o.run[1].j1 - o.run[1].j0) - (o.run[0].j1 - o.run[0].j0);
  if (apart % s_.L != 0) return false;
  // The shorter run's shift is the longer's plus s.
  const int s = (longer == 0 ? 1 : -1) * apart / s_.L;
  const std::vector<char>& shifts = RepeatShifts();
  if (shifts.empty()) return false;
  const int size = static_cast<int>(shifts.size()), span = (size - 1) / 2;
  const int shorter = o.run[1 - longer].n;
  auto paired = [&](int m) { return shifts[m] && m + s >= 0 && m + s < size; };
  if (shorter >= kLanes) {
    for (int m = 0; m < size; ++m) {
      if (paired(m) && shifts[m + s]) return false;
    }
    return true;
  }
  // Each shift of the shorter run not scanned yet is a scan of the text:
  // the shifts scanned already first, and no scan where they would not
  // all fit in this length's budget (text that repeats at many shifts of
  // the longer run is seldom ruled out).
  // A scan serves a shift and its negative alike (RepeatRun).
  std::vector<int> unscanned;
  for (int m = 0; m < size; ++m) {
    if (!paired(m)) continue;
    if (m + s == span) return false;  // the shift 0 repeats everything
    const int known = repeat_run_.empty() ? -2 : repeat_run_[m + s];
    if (known >= shorter) return false;
    if (known == -2) unscanned.push_back(std::abs(m + s - span));
  }
  std::sort(unscanned.begin(), unscanned.end());
  const long scans = std::unique(unscanned.begin(), unscanned.end()) - unscanned.begin();
  if (scans > kMostRepeatScans - repeat_scans_) return false;
  for (int m = 0; m < size; ++m) {
    if (paired(m) && RepeatRun(m + s - span) >= shorter) return false;
  }
  return true;
}

}  // namespace pair_search_internal
}  // namespace keysearch
