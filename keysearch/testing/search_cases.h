// Test-only: random letters for the tests that draw texts and words, cases
// spelt out, and how a failing pair search names itself.
#ifndef KEYSEARCH_TESTING_SEARCH_CASES_H_
#define KEYSEARCH_TESTING_SEARCH_CASES_H_

#include <algorithm>
#include <random>
#include <string>

#include "keysearch/cli/case_input.h"
#include "keysearch/pair/pair_search.h"

namespace keysearch {

// `len` letters drawn from the first `alphabet` capitals.
inline std::string Text(std::mt19937& rng, int len, int alphabet) {
  std::string s;
  for (int i = 0; i < len; ++i) s += static_cast<char>('A' + rng() % alphabet);
  return s;
}

// A key length longer than both words and at most their sum: every length
// that a case searches pair by pair.
inline int PairLength(std::mt19937& rng, const std::string& w0, const std::string& w1) {
  const int longest = static_cast<int>(std::max(w0.size(), w1.size()));
  return longest + 1 + static_cast<int>(rng() % (w0.size() + w1.size() - longest));
}

// A case of bound K, the two words and ciphertext c.
inline CaseInput Case(long long K, std::string w0, std::string w1, std::string c) {
  CaseInput in;
  in.K = K;
  in.word[0] = std::move(w0);
  in.word[1] = std::move(w1);
  in.c = std::move(c);
  return in;
}

// The text, the words and the key length of a search, for a failure message.
inline std::string Describe(const PairSearch& s) {
  return std::string(s.c) + " " + std::string(s.word[0]) + " " + std::string(s.word[1]) +
         " L=" + std::to_string(s.L);
}

}  // namespace keysearch

#endif  // KEYSEARCH_TESTING_SEARCH_CASES_H_
