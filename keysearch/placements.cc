#include "keysearch/placements.h"

#include <cassert>

namespace keysearch {
namespace {

// Knuth-Morris-Pratt: every start of `pattern` in `text`, ascending, in
// linear time even on the highly repetitive texts that shifts of one letter
// produce. An empty pattern matches at every position.
std::vector<int> FindAll(std::string_view text, std::string_view pattern, int last_start) {
  std::vector<int> starts;
  const int m = static_cast<int>(pattern.size());
  if (m == 0) {
    for (int p = 0; p <= last_start; ++p) starts.push_back(p);
    return starts;
  }
  std::vector<int> fail(m + 1, 0);
  fail[0] = -1;
  for (int i = 1, k = -1; i <= m; ++i) {
    while (k >= 0 && pattern[k] != pattern[i - 1]) k = fail[k];
    fail[i] = ++k;
  }
  const int n = static_cast<int>(text.size());
  for (int i = 0, k = 0; i < n; ++i) {
    while (k >= 0 && (k == m || pattern[k] != text[i])) k = fail[k];
    ++k;
    if (k == m && i - m + 1 <= last_start) starts.push_back(i - m + 1);
  }
  return starts;
}

}  // namespace

int mod26(int v) {
  assert(v < 100);
  if (v < 26) return v;
  return (v - 26) % 26;
}

std::string generate(std::string_view c, const Key& key) {
  std::string text(c.size(), '\0');
  const size_t len = key.size();
  for (size_t i = 0, t = 0; i < c.size(); ++i) {
    text[i] = static_cast<char>(65 + mod26(c[i] - 38 - key[t]));
    if (++t == len) t = 0;
  }
  return text;
}

std::vector<int> wynajdz(std::string_view c, std::string_view w, int L) {
  const int n = static_cast<int>(c.size());
  const int len = static_cast<int>(w.size());
  if (len > n) return {};
  if (len <= L) return FindAll({}, {}, n - len);
  // Letters j and j + L share an entry, so the word fits at pos exactly when
  // the L-step differences of the ciphertext there equal those of the word.
  std::string text(n - L, '\0'), pattern(len - L, '\0');
  for (int q = 0; q + L < n; ++q) text[q] = static_cast<char>((c[q] - c[q + L] + 26) % 26);
  for (int j = 0; j + L < len; ++j) pattern[j] = static_cast<char>((w[j] - w[j + L] + 26) % 26);
  return FindAll(text, pattern, n - len);
}

Key TrialKey(std::string_view c, std::string_view w, int pos, int L) {
  Key key(L, '\0');
  for (int j = 0; j < L; ++j) key[(pos + j) % L] = static_cast<char>(ForcedEntry(c[pos + j], w[j]));
  return key;
}

std::vector<int> Occurrences(std::string_view text, std::string_view w) {
  return FindAll(text, w, static_cast<int>(text.size()) - static_cast<int>(w.size()));
}

}  // namespace keysearch
