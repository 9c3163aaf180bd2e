#include "keysearch/tables/text_profile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "keysearch/config.h"

namespace keysearch {

const double* TextProfile::LetterDifferences() {
  std::call_once(differences_once_, [this] {
    long count[26] = {};
    for (char ch : c_) ++count[ch - 'A'];
    const double n = static_cast<double>(c_.size());
    for (int a = 0; a < 26; ++a) {
      for (int d = 0; d < 26; ++d) {
        differences_[d] += static_cast<double>(count[a]) * static_cast<double>(count[(a + d) % 26]);
      }
    }
    for (double& p : differences_) p /= n * n;
  });
  return differences_;
}

size_t TextProfile::SampledGrams(size_t letters, size_t* sampled) const {
  // Each gram exactly, zero-padded to sixteen bytes.
  const size_t n = std::min<size_t>(c_.size(), kGramSample);
  std::vector<unsigned __int128> grams;
  for (size_t x = 0; x + letters <= n; ++x) {
    unsigned __int128 g = 0;
    std::memcpy(&g, &c_[x], letters);
    grams.push_back(g);
  }
  std::sort(grams.begin(), grams.end());
  *sampled = grams.size();
  return std::unique(grams.begin(), grams.end()) - grams.begin();
}

bool TextProfile::DistinctLongGrams() {
  std::call_once(distinct_long_once_, [this] {
    // Text of few letters but no structure (random over three letters)
    // repeats its 12-letter grams, not its 16-letter ones; blocks, periods,
    // nearly constant and binary text repeat both, and there the long
    // windows would only overflow too.
    if (std::min<size_t>(c_.size(), kGramSample) < 64 + kLongWindowLetters) return;
    size_t sampled = 0;
    const size_t distinct = SampledGrams(kLongWindowLetters, &sampled);
    // s sampled grams out of V equally likely collide about s^2 / 2V
    // times, and over the whole text a window's gram recurs about N / V
    // times: the long windows pay only while that stays well below one
    // (binary text has V = 65536: few collisions in the sample, but N / V
    // above one).
    const double s = static_cast<double>(sampled);
    const double collisions = static_cast<double>(sampled - distinct);
    distinct_long_ = 16.0 * static_cast<double>(c_.size()) * collisions < s * s;
    many_long_ = 2 * distinct > sampled;
  });
  return distinct_long_;
}

bool TextProfile::Repetitive() {
  std::call_once(repetitive_once_, [this] {
    // Distinct 8-letter grams among the first 8192 positions: about one per
    // position on random text, a few hundred on periodic, block-built or
    // two-letter text.
    if (std::min<size_t>(c_.size(), kGramSample) < 64) return;
    size_t sampled = 0;
    const size_t distinct = SampledGrams(8, &sampled);
    repetitive_ = 2 * distinct < sampled;
  });
  return repetitive_;
}

}  // namespace keysearch
