#include "keysearch/testing/brute_model.h"

#include <algorithm>
#include <string>

namespace keysearch {
namespace {

bool Contains(const std::string& text, const std::string& w) {
  return text.find(w) != std::string::npos;
}

bool Consistent(const CaseInput& in, const Key& key) {
  const std::string text = generate(in.c, key);
  return Contains(text, in.word[0]) && Contains(text, in.word[1]);
}

// Keys are entries 0..25; partial keys use -1 for a free entry.
using Partial = std::vector<int>;

// Adds the entries word w forces when placed at p; false on a conflict.
bool Force(const CaseInput& in, const std::string& w, int p, Partial& key) {
  const int L = static_cast<int>(key.size());
  for (size_t j = 0; j < w.size(); ++j) {
    const int r = static_cast<int>((p + j) % L);
    const int v = ForcedEntry(in.c[p + j], w[j]);
    if (key[r] >= 0 && key[r] != v) return false;
    key[r] = v;
  }
  return true;
}

// Every full key that extends `partial`, ascending, free entries counting
// up from 0 with the last fastest.
std::vector<Key> Extensions(const Partial& partial) {
  std::vector<Key> keys(1);
  for (int v : partial) {
    std::vector<Key> next;
    for (const Key& k : keys) {
      for (int e = (v < 0 ? 0 : v); e <= (v < 0 ? 25 : v); ++e) next.push_back(k + char(e));
    }
    keys.swap(next);
  }
  return keys;
}

struct Arbitration {
  std::string c;
  Verdict v;
  bool stored = false;
  bool over = false;

  void Offer(const Key& key) {
    std::string text = generate(c, key);
    if (!stored) {
      stored = true;
      v.wynik = text;
    } else if (text != v.wynik) {
      v.kind = Verdict::Kind::kAmbiguous;
      v.rival = text;
      over = true;
    }
  }
};

}  // namespace

std::set<Key> AllConsistentKeys(const CaseInput& in, int L) {
  std::set<Key> keys;
  Key key(L, '\0');
  while (true) {
    if (Consistent(in, key)) keys.insert(key);
    int r = L - 1;
    while (r >= 0 && key[r] == 25) key[r--] = 0;
    if (r < 0) return keys;
    ++key[r];
  }
}

Verdict ModelSolve(const CaseInput& in) {
  const int n = static_cast<int>(in.c.size());
  const int len0 = static_cast<int>(in.word[0].size());
  const int len1 = static_cast<int>(in.word[1].size());
  Arbitration arb{in.c, {}, false, false};
  for (long long L = 1; L <= std::min<long long>(in.K, n) && !arb.over; ++L) {
    if (std::max(len0, len1) >= L) {
      // Keys under which the longer word occurs: one per placement that it
      // fits; keep those under which both words occur, ascending.
      const std::string& w = len0 >= len1 ? in.word[0] : in.word[1];
      std::set<Key> keys;
      for (int p = 0; p + static_cast<int>(w.size()) <= n; ++p) {
        Partial partial(L, -1);
        if (!Force(in, w, p, partial)) continue;
        for (const Key& k : Extensions(partial)) {
          if (Consistent(in, k)) keys.insert(k);
        }
      }
      for (const Key& k : keys) {
        arb.Offer(k);
        if (arb.over) break;
      }
    } else {
      for (int p0 = 0; p0 + len0 <= n && !arb.over; ++p0) {
        for (int p1 = 0; p1 + len1 <= n && !arb.over; ++p1) {
          Partial partial(L, -1);
          if (!Force(in, in.word[0], p0, partial) || !Force(in, in.word[1], p1, partial)) continue;
          for (const Key& k : Extensions(partial)) {
            arb.Offer(k);
            if (arb.over) break;
          }
        }
      }
    }
  }
  if (!arb.over && arb.stored) arb.v.kind = Verdict::Kind::kPlaintext;
  if (!arb.stored) arb.v = Verdict{};
  return arb.v;
}

}  // namespace keysearch
