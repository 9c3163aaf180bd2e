#include "keysearch/solver.h"

#include <algorithm>
#include <optional>

#include "keysearch/arbiter.h"
#include "keysearch/long_word_search.h"
#include "keysearch/pair_search.h"

namespace keysearch {
namespace {

// Offers the candidates of a length whose words are both shorter than it;
// false once the case is ambiguous.
bool OfferPairs(const CaseInput& in, int L, Arbiter& arbiter,
                std::optional<WindowMatches>& windows, std::optional<PlacementClasses>& classes) {
  PairSearch ctx{in.c, {in.word[0], in.word[1]}, L};
  ctx.windows = &windows;
  ctx.classes = &classes;
  std::optional<Key> stored;
  std::optional<PlacementPair> after;
  if (arbiter.cokolwiek()) {
    stored = arbiter.StoredKeyAt(L);
  } else {
    after = FirstNewPair(ctx, std::nullopt, nullptr);
    if (!after) return true;
    bool has_free = false;
    stored = PairKey(ctx, *after, false, &has_free);
    arbiter.check(*stored);
    // A free entry gives the pair 26 keys and so a second plaintext at once.
    if (has_free) return arbiter.check(PairKey(ctx, *after, true, &has_free));
  }
  const std::optional<PlacementPair> next = FirstNewPair(ctx, after, stored ? &*stored : nullptr);
  if (!next) return true;
  bool has_free = false;
  Key key = PairKey(ctx, *next, false, &has_free);
  if (stored && key == *stored) key = PairKey(ctx, *next, true, &has_free);
  return arbiter.check(key);
}

}  // namespace

Verdict Solve(const CaseInput& in, WorkPool* pool) {
  (void)pool;
  const long long n = static_cast<long long>(in.c.size());
  const long long len0 = static_cast<long long>(in.word[0].size());
  const long long len1 = static_cast<long long>(in.word[1].size());
  // Lengths above N add no plaintext. A length above len0 + len1 + 1 is never
  // reached: at that length the pair (0, len0) agrees and leaves an entry
  // free, which ends the case.
  const long long max_length = std::min({in.K, n, len0 + len1 + 1});
  Arbiter arbiter(in.c);
  std::optional<WindowMatches> windows;  // shared by the lengths of this case
  std::optional<PlacementClasses> classes;
  Verdict v;
  for (int L = 1; L <= max_length; ++L) {
    bool open = true;
    if (std::max(len0, len1) >= L) {
      if (!classes) classes.emplace(in.c, in.word[0], in.word[1], kMaxClasses);
      const PlacementClasses* few = classes->usable() ? &*classes : nullptr;
      for (const Key& key : SmallestConsistentKeys(in.c, in.word[0], in.word[1], L, 2, few)) {
        if (!(open = arbiter.check(key))) break;
      }
    } else {
      open = OfferPairs(in, L, arbiter, windows, classes);
    }
    if (!open) {
      v.kind = Verdict::Kind::kAmbiguous;
      v.wynik = arbiter.wynik();
      v.rival = arbiter.rival();
      return v;
    }
  }
  if (arbiter.cokolwiek()) {
    v.kind = Verdict::Kind::kPlaintext;
    v.wynik = arbiter.wynik();
  }
  return v;
}

std::string FormatVerdict(const Verdict& v) {
  switch (v.kind) {
    case Verdict::Kind::kPlaintext:
      return "WYNIK " + v.wynik + "\n";
    case Verdict::Kind::kImpossible:
      return "impossible\n";
    case Verdict::Kind::kAmbiguous:
      return "ambiguous\n" + v.rival + " " + v.wynik + "\n";
  }
  return {};
}

}  // namespace keysearch
