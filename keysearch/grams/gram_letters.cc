#include "keysearch/grams/gram_letters.h"

#include <algorithm>

#include "keysearch/cipher/overlap.h"

namespace keysearch {

GramLetters::Table& GramLetters::TableOf(const GramGroups& g) {
  // Read at every sampled letter: the tables built are found without the
  // lock.
  const int published = published_count_.load(std::memory_order_acquire);
  for (int i = 0; i < published; ++i) {
    Table* t = published_[i].load(std::memory_order_acquire);
    if (t->groups == &g) return *t;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::unique_ptr<Table>& t : tables_) {
    if (t->groups == &g) return *t;
  }
  auto t = std::make_unique<Table>();
  t->groups = &g;
  t->slot.assign(g.distinct(), -1);
  int slots = 0;
  for (int id = 0; id < g.distinct(); ++id) {
    if (g.count(id) >= kFewestPositions) t->slot[id] = slots++;
  }
  t->letter = std::make_unique<std::atomic<uint8_t>[]>(static_cast<size_t>(slots) * kOffsets);
  for (size_t i = 0; i < static_cast<size_t>(slots) * kOffsets; ++i) t->letter[i] = 0;
  t->light = std::make_unique<std::atomic<uint64_t>[]>(kLightEntries);
  for (size_t i = 0; i < kLightEntries; ++i) t->light[i] = 0;
  tables_.push_back(std::move(t));
  const int count = published_count_.load(std::memory_order_relaxed);
  if (count < kMostPublished) {
    published_[count].store(tables_.back().get(), std::memory_order_release);
    published_count_.store(count + 1, std::memory_order_release);
  }
  return *tables_.back();
}

char GramLetters::Sampled(const GramGroups& g, int id, int offset) {
  if (offset < -kMostOffset || offset > kMostOffset) return 0;
  Table& t = TableOf(g);
  if (g.count(id) < kFewestPositions) return CachedLightLetter(t, id, offset);
  std::atomic<uint8_t>& slot =
      t.letter[static_cast<size_t>(t.slot[id]) * kOffsets + offset + kMostOffset];
  uint8_t v = slot.load(std::memory_order_relaxed);
  if (v == 0) {
    // Every thread that gets here finds the same letter.
    constexpr int kSample = 32;
    const int count = g.count(id), n = static_cast<int>(c_.size());
    int seen[26] = {};
    for (int k = 0; k < kSample; ++k) {
      const int at = g.begin(id)[static_cast<long>(k) * count / kSample] + offset;
      if (at >= 0 && at < n) ++seen[c_[at] - 'A'];
    }
    const int best = static_cast<int>(std::max_element(seen, seen + 26) - seen);
    v = 4 * seen[best] >= 3 * kSample ? static_cast<uint8_t>(best + 1) : 27;
    slot.store(v, std::memory_order_relaxed);
  }
  return v == 27 ? 0 : static_cast<char>('A' + v - 1);
}

char GramLetters::CachedLightLetter(Table& t, int id, int offset) const {
  const uint64_t key = (static_cast<uint64_t>(id) << 9 | (offset + kMostOffset)) + 1;
  std::atomic<uint64_t>& entry = t.light[(key * 0x9E3779B97F4A7C15ull) >> (64 - kLightBits)];
  const uint64_t v = entry.load(std::memory_order_relaxed);
  uint64_t code = v & 31;
  if ((v >> 5) != key) {
    const char letter = LightLetter(*t.groups, id, offset);
    code = letter == 0 ? 27 : static_cast<uint64_t>(letter - 'A' + 1);
    entry.store(key << 5 | code, std::memory_order_relaxed);
  }
  return code == 27 ? 0 : static_cast<char>('A' + code - 1);
}

char GramLetters::LightLetter(const GramGroups& g, int id, int offset) const {
  const int n = static_cast<int>(c_.size());
  char letter = 0;
  for (auto [x, end] = g.Span(id); x != end; ++x) {
    const int at = *x + offset;
    if (at < 0 || at >= n || (letter != 0 && c_[at] != letter)) return 0;
    letter = c_[at];
  }
  return letter;
}

const std::vector<int>* GramLetters::Exceptions(const GramGroups& g, int id, int offset) {
  const char letter = Sampled(g, id, offset);
  if (letter == 0) return nullptr;
  // A light gram has a letter only where every position reads it.
  if (g.count(id) < kFewestPositions) return &none_;
  const auto key = std::make_tuple(&g, id, offset);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = exceptions_.find(key);
    if (it != exceptions_.end()) return it->second.get();
  }
  const int n = static_cast<int>(c_.size());
  auto found = std::make_unique<std::vector<int>>();
  for (auto [x, end] = g.Span(id); x != end; ++x) {
    const int at = *x + offset;
    if (at < 0 || at >= n || c_[at] != letter) found->push_back(*x);
  }
  if (4 * static_cast<long>(found->size()) > g.count(id)) {
    found.reset();
  } else {
    // Kept for the case, and on text of long runs some thousand of them
    // come to megabytes: without the room a doubling vector leaves.
    found->shrink_to_fit();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Another thread may have taken it meanwhile: the first one stays.
  auto [it, inserted] = exceptions_.emplace(key, std::move(found));
  return it->second.get();
}

// A second refuting check is looked for from this many exceptions of the
// first on.
constexpr long kSecondCheckExceptions = 16;

bool Refutes(GramLetters& letters, const GramGroups& g, int id0, int id1,
             const std::vector<LetterCheck>& checks, Refutation* out, bool* consistent,
             long filtered_meetings) {
  const long count0 = g.count(id0), count1 = g.count(id1);
  *consistent = true;
  bool first = true, second_tried = false;
  for (const LetterCheck& k : checks) {
    const char l0 = letters.Sampled(g, id0, k.d0);
    const char l1 = l0 != 0 ? letters.Sampled(g, id1, k.d1) : 0;
    if (l1 == 0) {
      *consistent = false;
      continue;
    }
    if (!EntriesDiffer(l0, k.w0, l1, k.w1)) continue;
    const std::vector<int>* e0 = letters.Exceptions(g, id0, k.d0);
    const std::vector<int>* e1 = e0 != nullptr ? letters.Exceptions(g, id1, k.d1) : nullptr;
    if (e1 == nullptr) {
      *consistent = false;
      continue;
    }
    *consistent = false;
    const long a = static_cast<long>(e0->size()), b = static_cast<long>(e1->size());
    if (first) {
      *out = Refutation{};
      out->exceptions0 = e0;
      out->exceptions1 = e1;
      out->weight = a * count1 + count0 * b;
      first = false;
      // On periodic text each check's exceptions stand at every period's
      // changed letters, and x among one check's still meets every y: a
      // second check leaves the pairs of exceptions of both. Few
      // exceptions meet little either way.
      if (a + b < kSecondCheckExceptions) return true;
      continue;
    }
    if (!second_tried) {
      second_tried = true;
      const long a1 = static_cast<long>(out->exceptions0->size());
      const long b1 = static_cast<long>(out->exceptions1->size());
      const long twice = a1 * b + a * b1 + (count0 > 0 ? a1 * a / count0 * count1 : 0) +
                         (count1 > 0 ? b1 * b / count1 * count0 : 0);
      if (twice < out->weight) {
        out->second0 = e0;
        out->second1 = e1;
        out->weight = twice;
      }
      // A filter costs each meeting two tests and saves its caller's on
      // about nine in ten: worth it where the meetings are many a position.
      if (out->weight <= filtered_meetings * (count0 + count1)) return true;
      continue;
    }
    out->filter0[out->filters] = e0;
    out->filter1[out->filters] = e1;
    if (++out->filters == Refutation::kFilters) return true;
  }
  return !first;
}

std::vector<LetterCheck> LetterChecks(const Overlap& o, int run, const GramWindow& window,
                                      std::string_view word0, std::string_view word1) {
  std::vector<LetterCheck> checks, rest;
  const Overlap::Run& own = o.run[run];
  const int x0 = own.j0 + window.t, y0 = own.j1 + window.t;
  for (int i = 0; i < o.runs; ++i) {
    const Overlap::Run& r = o.run[i];
    for (int t = 0; t < r.n; ++t) {
      const int j0 = r.j0 + t, j1 = r.j1 + t;
      // The window's own letters agree by construction.
      if (i == run && t >= window.t && t < window.t + window.groups->letters()) continue;
      const LetterCheck k{j0 - x0, j1 - y0, word0[j0], word1[j1]};
      // First the letters most likely to refute on periodic text: where
      // the words stop differing as they did the letter before, and the
      // first of another run (another diagonal of the words).
      const bool likely =
          t == 0 ? i != run : word0[j0] - word1[j1] != word0[j0 - 1] - word1[j1 - 1];
      (likely ? checks : rest).push_back(k);
    }
  }
  checks.insert(checks.end(), rest.begin(), rest.end());
  return checks;
}

bool RefineByLetters(GramLetters& letters, const GramWindow& window,
                     const std::vector<std::pair<int, int>>& pairs,
                     const std::vector<LetterCheck>& checks, int L, RefinedPairs* out,
                     long filtered_meetings) {
  out->kept.clear();
  out->refuted.clear();
  out->weight = 0;
  out->consistent = 0;
  const GramGroups& g = *window.groups;
  // An identity window walks its repeating grams whatever it is given; a
  // window of light pairs (most on low-entropy text, and many) has none
  // to test.
  if (checks.empty() || window.identity || window.heaviest / L < kRefinedCandidates) {
    if (&pairs == &window.pairs) {
      out->weight = window.weight;
    } else {
      for (const auto& [id0, id1] : pairs)
        out->weight += static_cast<long>(g.count(id0)) * g.count(id1);
    }
    return false;
  }
  // Windows of many light pairs (low-entropy text) are common: the pairs
  // are copied only where some pair is refuted.
  std::vector<size_t> refuted_at;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const auto [id0, id1] = pairs[i];
    const long weight = static_cast<long>(g.count(id0)) * g.count(id1);
    Refutation why;
    bool consistent = false;
    if (weight / L >= kRefinedCandidates &&
        Refutes(letters, g, id0, id1, checks, &why, &consistent, filtered_meetings)) {
      out->refuted.push_back({id0, id1, why});
      refuted_at.push_back(i);
      out->weight += why.weight;
    } else {
      out->weight += weight;
      if (consistent) out->consistent += weight;
    }
  }
  if (refuted_at.empty()) return false;
  out->kept.reserve(pairs.size() - refuted_at.size());
  for (size_t i = 0, next = 0; i < pairs.size(); ++i) {
    if (next < refuted_at.size() && refuted_at[next] == i) {
      ++next;
    } else {
      out->kept.push_back(pairs[i]);
    }
  }
  return true;
}

}  // namespace keysearch
