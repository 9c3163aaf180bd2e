#include "keysearch/long_word/run_fingerprints.h"

#include <algorithm>

namespace keysearch {
namespace {

// The word part of the run fingerprints of w's first `span` letters, by the
// placement's residue s: those letters on residues s, s + 1, ...
std::vector<ShiftHash> WordParts(std::string_view w, int L, int span) {
  std::vector<ShiftHash> part(L);
  for (int s = 0; s < L; ++s) {
    for (int j = 0, r = s; j < span; ++j, r = r + 1 == L ? 0 : r + 1) {
      part[s] = part[s] + Term(r, (26 - (w[j] - 'A')) % 26);
    }
  }
  return part;
}

}  // namespace

// The fingerprint at q is a ciphertext sum over [q, q + span) plus a word part that depends on q
// mod L only; the sum slides along the text, one term out and one in a step, so that ascending
// placements cost O(1) each with no O(N) table, and a placement far ahead of
// the last is summed afresh instead of slid to.
std::vector<uint64_t> RunFingerprints(std::string_view c, std::string_view w, int L, int span,
                                      const std::vector<int>& at) {
  const std::vector<ShiftHash> part = WordParts(w, L, span);
  auto value = [&c](int t) { return CipherValue(c[t]); };
  std::vector<uint64_t> fp;
  fp.reserve(at.size());
  ShiftHash sum;
  int q = -1, r = 0, r_end = 0;  // r = q mod L, r_end = (q + span) mod L
  for (int target : at) {
    if (q < 0 || target - q > span / 2) {
      q = target;
      r = q % L;
      r_end = (q + span) % L;
      sum = ShiftHash();
      for (int t = 0, rt = r; t < span; ++t, rt = rt + 1 == L ? 0 : rt + 1) {
        sum = sum + Term(rt, value(q + t));
      }
    }
    if (span == L) {
      // A whole key: the letter leaving and the one entering share a
      // residue, so one term carries their difference.
      for (; q < target; ++q) {
        sum = sum + Term(r, (c[q + L] - c[q] + 26) % 26);
        if (++r == L) r = 0;
      }
      r_end = r;
    }
    for (; q < target; ++q) {
      sum = sum - Term(r, value(q)) + Term(r_end, value(q + span));
      if (++r == L) r = 0;
      if (++r_end == L) r_end = 0;
    }
    fp.push_back((sum + part[r]).Fingerprint(RunSalt(r, span, L)));
  }
  return fp;
}

void KeyRuns::Set(const Key& key, int span) {
  L_ = static_cast<int>(key.size());
  span_ = span;
  // One prefix sum over the key serves every cyclic run: one that wraps is
  // its tail plus its head, a sum more than over the key written twice but
  // span fewer terms to sum up front.
  prefix_.resize(L_ + 1);
  prefix_[0] = ShiftHash();
  for (int r = 0; r < L_; ++r) prefix_[r + 1] = prefix_[r] + Term(r, key[r]);
}

LaneRuns::LaneRuns(int L, int span)
    : L_(L),
      two_(span > kLanes),
      mask_(LaneMask(std::min(span, kLanes))),
      second_mask_(LaneMask(std::max(span - kLanes, 0))) {}

void LaneRuns::Set(const char* text, const char* word, int p) {
  // The entries by word offset, sixteen at a time, then turned so that
  // residue r holds the word's letter (r - p) mod L, and written twice.
  char by_offset[kMaxKeyLength + kLanes];
  const Lanes all = LaneMask(kLanes);
  for (int j = 0; j < L_; j += kLanes) {
    const Lanes e = Entries(LoadLanes(text + p + j), LoadLanes(word + j), all);
    std::memcpy(by_offset + j, &e, sizeof e);
  }
  ByResidue(by_offset, p);
}

void LaneRuns::Set(std::string_view c, std::string_view w, int p) {
  char by_offset[kMaxKeyLength];
  for (int j = 0; j < L_; ++j) {
    const int d = c[p + j] - w[j];
    by_offset[j] = static_cast<char>(d < 0 ? d + 26 : d);
  }
  ByResidue(by_offset, p);
}

void LaneRuns::ByResidue(const char* by_offset, int p) {
  const int p_mod = p % L_;
  std::memcpy(bytes_ + p_mod, by_offset, L_ - p_mod);
  std::memcpy(bytes_, by_offset + (L_ - p_mod), p_mod);
  std::memcpy(bytes_ + L_, bytes_, L_);
}

bool LaneRuns::Forces(int r0, const char* text, const char* word, int q) const {
  if (q % L_ != r0) return false;
  if (!SameLanes(Entries(LoadLanes(text + q), LoadLanes(word), mask_),
                 LoadLanes(bytes_ + r0) & mask_)) {
    return false;
  }
  return !two_ ||
         SameLanes(Entries(LoadLanes(text + q + kLanes), LoadLanes(word + kLanes), second_mask_),
                   LoadLanes(bytes_ + r0 + kLanes) & second_mask_);
}

namespace {

// Calls visit(q, q mod L) for the ascending placements `at`, the residue
// carried along instead of divided out.
template <typename Visit>
void ForEachResidue(const std::vector<int>& at, int L, Visit&& visit) {
  int last = 0, r = 0;
  for (int q : at) {
    r = q - last < L ? r + (q - last) : (r + (q - last)) % L;
    if (r >= L) r -= L;
    last = q;
    visit(q, r);
  }
}

}  // namespace

std::vector<uint64_t> RunPrefixDigests(std::string_view c, std::string_view w, int L,
                                       const std::vector<int>& at) {
  const std::string text = Padded(c);
  const Lanes letters = LoadLanes(w.data()), all = LaneMask(kLanes), one = Lanes{} + 1;
  std::vector<uint64_t> digests;
  digests.reserve(at.size());
  ForEachResidue(at, L, [&](int q, int r) {
    // Entries() is (text - word) mod 26; a key entry is one more, mod 26.
    const Lanes e = Entries(LoadLanes(&text[q]), letters, all) + one;
    char entries[kLanes];
    const Lanes folded = MinBytes(e, e - 26);
    std::memcpy(entries, &folded, sizeof entries);
    digests.push_back(RunPrefixDigest(entries, r));
  });
  return digests;
}

namespace {

// The digest of the entries (text - word) mod 26 that w's first span
// letters force at q, sixteen at a time from padded copies, less the
// residue's salt. `padded` is the text as Padded(c) gives it.
class LaneFolder {
 public:
  LaneFolder(std::string_view padded, std::string_view w, int span)
      : span_(span), text_(padded), word_(Padded(w)) {
    letters_ = LoadLanes(word_.data());
    mask_ = LaneMask(std::min(span, kLanes));
    // Past the first sixteen the padded copy holds sixteen more only for a
    // longer word.
    second_ = span > kLanes ? LoadLanes(word_.data() + kLanes) : Lanes{};
    second_mask_ = LaneMask(std::max(span - kLanes, 0));
  }
  uint64_t At(int q) const {
    uint64_t h = Fold(Entries(LoadLanes(&text_[q]), letters_, mask_));
    if (span_ > kLanes) {
      h ^= Fold(Entries(LoadLanes(&text_[q + kLanes]), second_, second_mask_), kSecondLanes);
    }
    return h;
  }

 private:
  const int span_;
  const std::string_view text_;
  const std::string word_;
  Lanes letters_, mask_, second_, second_mask_;
};

}  // namespace

std::vector<uint64_t> LaneRunFingerprints(std::string_view c, std::string_view w, int L, int span,
                                          const std::vector<int>& at) {
  const std::string padded = Padded(c);
  const LaneFolder folder(padded, w, span);
  std::vector<uint64_t> fp;
  fp.reserve(at.size());
  ForEachResidue(at, L, [&](int q, int r) { fp.push_back(folder.At(q) ^ ResidueSalt(r)); });
  return fp;
}

std::vector<uint64_t> LaneRunFolds(std::string_view padded, std::string_view w, int span) {
  const LaneFolder folder(padded, w, span);
  const size_t n = padded.size() - kLanes;
  std::vector<uint64_t> folds(n >= w.size() ? n - w.size() + 1 : 0);
  for (size_t q = 0; q < folds.size(); ++q) folds[q] = folder.At(static_cast<int>(q));
  return folds;
}

std::vector<uint64_t> LaneRunFingerprints(const std::vector<uint64_t>& folds, int L,
                                          const std::vector<int>& at) {
  std::vector<uint64_t> fp;
  fp.reserve(at.size());
  ForEachResidue(at, L, [&](int q, int r) { fp.push_back(folds[q] ^ ResidueSalt(r)); });
  return fp;
}

}  // namespace keysearch
