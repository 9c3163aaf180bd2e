#include "keysearch/grams/refuted_walks.h"

#include <algorithm>
#include <iterator>

namespace keysearch {
namespace gram_letters_internal {

CheckLists::CheckLists(const CheckExceptions& checks, int positions, int L, const FastMod& mod)
    : checks_(checks), L_(L), mod_(mod), full_((1u << checks.count) - 1), s_(scratch_) {
  if (s_.in_checks.size() < static_cast<size_t>(positions)) s_.in_checks.resize(positions, 0);
  for (unsigned t = 1; t <= full_; ++t) {
    s_.in[t].clear();
    s_.chained[t] = false;
    in_[t] = (t & (t - 1)) == 0 ? checks.b[__builtin_ctz(t)] : &s_.in[t];
  }
  s_.x_every.clear();
  uint8_t* in = s_.in_checks.data();
  for (int k = 0; k < checks.count; ++k) {
    for (const int x : *checks.a[k]) in[x] |= static_cast<uint8_t>(1u << k);
  }
  // A set of one check is its list as it stands: only the y of two or
  // more B_k are gathered, which on text of long runs spared most of a
  // walk's time (a copy of every list, a push a set).
  if (checks.count < 2) return;
  // Two checks share one set, their lists' common positions: one merge,
  // where marking, scanning and clearing the lists took three passes.
  if (checks.count == 2) {
    std::set_intersection(checks.b[0]->begin(), checks.b[0]->end(), checks.b[1]->begin(),
                          checks.b[1]->end(), std::back_inserter(s_.in[3]));
    return;
  }
  for (int k = 0; k < checks.count; ++k) {
    for (const int y : *checks.b[k]) in[y] |= static_cast<uint8_t>(1u << (kB + k));
  }
  ForEachOnce(checks.b, kB, [&](int y, unsigned mask) {
    if ((mask & (mask - 1)) == 0) return;
    for (unsigned t = mask; t != 0; t = (t - 1) & mask) {
      if ((t & (t - 1)) != 0) s_.in[t].push_back(y);
    }
  });
}

CheckLists::~CheckLists() {
  uint8_t* in = s_.in_checks.data();
  for (int k = 0; k < checks_.count; ++k) {
    for (const int x : *checks_.a[k]) in[x] = 0;
    if (checks_.count < 3) continue;
    for (const int y : *checks_.b[k]) in[y] = 0;
  }
}

}  // namespace gram_letters_internal
}  // namespace keysearch
