#include "keysearch/long_word/long_word_search.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "keysearch/long_word/long_word_direct.h"
#include "keysearch/long_word/long_word_index.h"
#include "keysearch/long_word/long_word_state.h"
#include "keysearch/long_word/long_word_tables.h"

namespace keysearch {
namespace long_word_internal {
namespace {

// The by-plaintext road: the smallest `limit` trial keys whose decryption
// contains the other word, each decrypted and searched.
std::vector<Key> ByPlaintext(const LongWordState& s, int limit) {
  std::vector<Key> best;
  for (size_t i = 0; i < s.trials.size(); ++i) {
    Key key = s.TrialKeyOf(i);
    if (generate(s.c, key).find(s.word[s.ow]) != std::string::npos) {
      LongWordState::Keep(std::move(key), limit, &best);
    }
  }
  return best;
}

// One length: the fits of both words, the trials of the longer one, and
// the one road that decides them, chosen here. Every road ends in Keep,
// which confirms nothing on its own: each road keeps only keys it has
// confirmed letter by letter.
std::vector<Key> SearchLength(LongWordState& s, int limit) {
  // With classes no fit needs the text's differences, nor where neither
  // word is longer than the key.
  const bool longer = std::max(s.word[0].size(), s.word[1].size()) > static_cast<size_t>(s.L);
  // On the stack for short texts: batches of small cases would pay an
  // allocation a length.
  char small[256];
  std::string large;
  std::string_view differences;
  if (s.classes == nullptr && longer) {
    const size_t m = s.c.size() - s.L;
    char* to = m <= sizeof small ? small : (large.resize(m), large.data());
    StepDifferencesInto(s.c, s.L, to);
    differences = std::string_view(to, m);
  }
  std::vector<int> long_storage, other_storage;
  const std::vector<int>& long_fits = s.Fits(s.lw, differences, &long_storage);
  if (long_fits.empty()) return {};
  s.trials = WithoutRepeats(s.c, s.L, s.L, long_fits);
  // A trial key is consistent exactly when the other word occurs in the
  // text it decrypts to. Where the other word is shorter than the key it
  // fits everywhere, and for a few trials one decryption and one search
  // each cost less than fingerprinting and indexing it at every position
  // (or, on short texts, than comparing the pairs).
  const long everywhere = static_cast<long>(s.c.size() - s.word[s.ow].size() + 1);
  if (!s.whole && s.trials.size() <= kPlaintextTrials &&
      static_cast<long>(s.trials.size()) * everywhere > kDirectPairs) {
    MarkPhase(s.trace, Phase::kLongByPlaintext);
    return ByPlaintext(s, limit);
  }
  const std::vector<int>& other_fits = s.Fits(s.ow, differences, &other_storage);
  if (other_fits.empty()) return {};
  // Few pairs of placements (short texts): each compared directly costs
  // less than fingerprints and an index.
  DirectRoad direct(s);
  if (direct.Applies(other_fits)) return direct.Serve(other_fits, limit);
  // Many trial runs against a shorter word: the case's meetings or gram
  // walks name the agreeing placements; declined, the index serves.
  if (!s.whole && s.tables != nullptr) {
    std::vector<char> agreeing;
    if (TablesRoad(s).Serve(other_fits, &agreeing)) {
      MarkPhase(s.trace, Phase::kLongFromTables);
      return s.KeepConsistent(limit, [&](size_t i, Key*) { return agreeing[s.trials[i]] != 0; });
    }
  }
  // The floor: complete on every length.
  return IndexRoad(s).Serve(other_fits, limit);
}

}  // namespace
}  // namespace long_word_internal

std::vector<Key> SmallestConsistentKeys(std::string_view c, std::string_view word0,
                                        std::string_view word1, int L, int limit,
                                        const PlacementClasses* classes, CaseTables* tables,
                                        ProbeIndex probes, PhaseTrace* trace) {
  assert(L >= 1 && L <= static_cast<int>(c.size()) && L <= kMaxKeyLength);
  assert(std::max(word0.size(), word1.size()) >= static_cast<size_t>(L));
  long_word_internal::LongWordState s(c, word0, word1, L, classes, tables, probes, trace);
  return long_word_internal::SearchLength(s, limit);
}

}  // namespace keysearch
