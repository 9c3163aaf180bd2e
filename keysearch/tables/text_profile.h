// What a case's text is like, judged from its letters alone (the words play
// no part): its letter frequencies and how often its grams repeat. The case
// tables decide from these which of their tables may pay; no judgement
// changes an answer. Each is made on first need, once, and may then be read
// from any thread.
#ifndef KEYSEARCH_TABLES_TEXT_PROFILE_H_
#define KEYSEARCH_TABLES_TEXT_PROFILE_H_

#include <cstddef>
#include <mutex>
#include <string_view>

namespace keysearch {

class TextProfile {
 public:
  // For ciphertext c, which must outlive this.
  explicit TextProfile(std::string_view c) : c_(c) {}

  // By d, the chance that two letters drawn at random from the text differ
  // by d (mod 26).
  const double* LetterDifferences();

  // Whether the first kGramSample letters hold fewer distinct 8-letter
  // grams than half their positions: periodic, block-built or two-letter
  // text, where gram windows may pay; about one per position on random text.
  bool Repetitive();

  // Whether the text's 16-letter grams are so rarely repeated (judged by
  // the first kGramSample letters) that 16-letter windows meet rarely.
  bool DistinctLongGrams();

  // Whether most of those sampled 16-letter grams are distinct, though
  // over the whole text they may recur (a few short blocks in random
  // order): too many to group, too common to meet rarely.
  bool ManyLongGrams() {
    DistinctLongGrams();
    return many_long_;
  }

  // The letters at the start of the text that judge its repetition.
  static constexpr size_t kGramSample = 8192;

 private:
  // The distinct grams of `letters` (at most 16) letters among the first
  // kGramSample, and in *sampled how many positions were read.
  size_t SampledGrams(size_t letters, size_t* sampled) const;

  std::string_view c_;
  std::once_flag differences_once_;
  double differences_[26] = {};
  std::once_flag repetitive_once_;
  bool repetitive_ = false;
  std::once_flag distinct_long_once_;
  bool distinct_long_ = false, many_long_ = false;
};

}  // namespace keysearch

#endif  // KEYSEARCH_TABLES_TEXT_PROFILE_H_
