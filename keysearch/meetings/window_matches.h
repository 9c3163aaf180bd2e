// Meetings of the two known words that hold at every key length.
//
// A window is a few consecutive letters of a known word placed at some
// ciphertext position. Two windows meet when they force the same entries
// letter for letter, and whether they do depends on the ciphertext and the
// words only, not on the key length. A pair of placements can agree at a key
// length only if its windows on a shared run meet; on random text almost no
// windows meet, so one search here spares a join per key length.
//
// Every overlap run begins one of the words (the "leading" word) and sits at
// some offset d of the other. Its meetings are listed for one window inside
// the run: the leading word's window at offset Lead(d) < stride, against the
// other's at d + Lead(d), a multiple of the stride. So only the leading
// word's first `stride` windows are indexed, and only every stride-th window
// of the other word probes them: about (stride + |w| / stride) steps per
// placement instead of |w|. The price is that a run needs Reach(d) letters,
// up to stride - 1 more than a window, for its meetings to be listed.
//
// Meetings of windows that stand on the same ciphertext letters are left
// out: they hold wherever the words' letters are equal, whatever the text,
// and would list every placement for words that share a stretch of letters.
// Such pairs are found through the overlap's other run instead (see
// aligned_pairs.h).
#ifndef KEYSEARCH_MEETINGS_WINDOW_MATCHES_H_
#define KEYSEARCH_MEETINGS_WINDOW_MATCHES_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "keysearch/cipher/overlap.h"
#include "keysearch/config.h"
#include "keysearch/util/fast_mod.h"

namespace keysearch {

class WorkPool;

struct WindowMeeting {
  int p0;  // placement of word 0
  int p1;  // placement of word 1
};

// The candidates of an overlap: the meetings of one of its runs, and where
// that run can agree aligned (both words on the same letters, which the
// meetings leave out), also every pair aligned on it.
// The meetings of one list with one difference p1 - p0, which settles
// their residue at every key length: those from the previous group's end
// (or the list's start) up to `end`.
struct MeetingGroup {
  int difference;
  int end;
};

struct MeetingSource {
  const std::vector<WindowMeeting>* list = nullptr;
  int aligned_run = -1;  // the run's index in the overlap, or -1
  // The list's groups by difference where it has them, else nullptr.
  const std::vector<MeetingGroup>* groups = nullptr;
};

// Calls visit(m) for the meetings m of `list` with p1 - p0 = delta mod L,
// by `groups` where given (a test per difference, not per meeting). Both
// placements lie in a text of n letters.
template <typename Visit>
void ForEachMeetingOnResidue(const std::vector<WindowMeeting>& list,
                             const std::vector<MeetingGroup>* groups, int L, int delta, int n,
                             Visit&& visit) {
  // A list serves every key length, so most of its meetings lie on another
  // residue: that test by a multiplication, on a difference made positive
  // by a multiple of L.
  const FastMod mod(L);
  const int lift = (n / L + 1) * L;
  if (groups == nullptr) {
    for (const WindowMeeting& m : list) {
      if (mod(m.p1 - m.p0 + lift) == delta) visit(m);
    }
    return;
  }
  int begin = 0;
  for (const MeetingGroup& g : *groups) {
    if (mod(g.difference + lift) == delta) {
      for (int i = begin; i < g.end; ++i) visit(list[i]);
    }
    begin = g.end;
  }
}

class WindowMatches {
 public:
  // Finds every meeting described above, for both leading words. Windows
  // are `letters` long (1 to 32) and both words at least that long; `stride`
  // is at least 1. Past `limit` meetings, or 16 * `limit` index entries
  // read, it stops and is not usable: on repetitive text the per-length
  // join or the gram windows are the better tool. With a pool, the
  // placements are searched in slices on its threads; the meetings come out
  // the same.
  // With `wanted` (by lead, then offset d; empty vectors: every offset),
  // only the wanted offsets are listed, and Reach() of the others is
  // beyond any run. A nonzero `read_limit` stands for 16 * `limit` entries
  // read: the filter's false positives read entries in proportion to the
  // text, whatever the meetings. A nonzero `probe_limit` drops each probe
  // window past that many meetings (or 16 times as many entries read) and
  // lists none of its offsets (see Dropped); the limits above then hold
  // for the rest.
  WindowMatches(std::string_view c, std::string_view word0, std::string_view word1, size_t limit,
                WorkPool* pool = nullptr, int letters = kWindowLetters, int stride = kWindowStride,
                const std::vector<char>* wanted = nullptr, size_t read_limit = 0,
                size_t probe_limit = 0);

  // The same search on the text and words read backwards, for runs that
  // end a word (every run of an overlap ends one): its meetings, in the
  // text's own placements, hold for a window at the run's end. Offsets d,
  // Reach and SameLetters count from the words' ends; ForOverlap takes
  // runs as they are. Text repetitive in one stretch under words that open
  // on its period meets everywhere at the runs' starts and rarely at their
  // ends.
  static WindowMatches FromEnds(std::string_view c, std::string_view word0, std::string_view word1,
                                size_t limit, WorkPool* pool, const std::vector<char>* wanted,
                                size_t read_limit, size_t probe_limit);

  // Run r of an overlap of words of len0 and len1 letters as a table reads
  // it, from the words' starts or (from_ends) their ends: the word it
  // begins there and its offset in the other; false where it begins
  // neither (a word cut to the key length, read from the end).
  static bool RunFrame(const Overlap::Run& r, bool from_ends, int len0, int len1, int* lead,
                       int* d);
  // The same for this table.
  bool Frame(const Overlap::Run& r, int* lead, int* d) const {
    return RunFrame(r, ends_, len_[0], len_[1], lead, d);
  }

  int letters() const { return letters_; }
  bool usable() const { return usable_; }
  // By lead, then offset d: whether d's probe was dropped (empty where
  // none was).
  const std::vector<char>& Dropped(int lead) const { return dropped_[lead]; }
  bool dropped_any() const { return !dropped_[0].empty() || !dropped_[1].empty(); }

  // The offset in the leading word of the window that serves offset d.
  int Lead(int d) const { return LeadOf(d, stride_); }
  static int LeadOf(int d, int stride) { return (stride - d % stride) % stride; }

  // The letters a run at offset d, led by word `lead`, needs for its
  // meetings to be listed.
  int Reach(int lead, int d) const {
    const std::vector<char>& w = wanted_[lead];
    if (!w.empty() && (d >= static_cast<int>(w.size()) || !w[d])) return kUnlisted;
    return Lead(d) + letters_;
  }
  static constexpr int kUnlisted = 1 << 30;

  // The placement pairs whose windows meet on a run that begins word `lead`
  // (0 or 1) and sits at offset d of the other word: the leading word's
  // window at Lead(d) against the other's at d + Lead(d), unless they stand
  // on the same letters. Empty where the words are too short for those
  // windows.
  const std::vector<WindowMeeting>& Meetings(int lead, int d) const;

  // Orders each list of at least kGroupedMeetings by p1 - p0 and keeps its
  // groups (see MeetingGroup) where its differences are at most a quarter
  // of its meetings, as on periodic text. Worth it where many key lengths
  // read the lists: the sort costs about what three reads of them do.
  // With a pool, the lists are sorted side by side (the same groups).
  void GroupByDifference(WorkPool* pool = nullptr);
  static constexpr size_t kGroupedMeetings = 1024;

  // The letters from the start of that run's diagonal on which both words
  // are equal: a run of at most that many letters agrees where it is
  // aligned.
  int SameLetters(int lead, int d) const { return same_[lead][d]; }

  // The candidates of overlap o (its runs each begin a word): of the runs
  // long enough for this table, the one with the fewest meetings, and one
  // that never agrees aligned before one that may; no list where no run is
  // long enough.
  MeetingSource ForOverlap(const Overlap& o) const;

 private:
  bool usable_ = false;
  int letters_, stride_;
  // For FromEnds: the text's and words' lengths, to turn runs around.
  bool ends_ = false;
  int n_ = 0, len_[2] = {0, 0};
  std::vector<char> wanted_[2];
  std::vector<char> dropped_[2];
  std::vector<int> same_[2];                              // SameLetters by lead, then offset d
  std::vector<std::vector<WindowMeeting>> by_offset_[2];  // by lead, then offset d
  std::vector<std::vector<MeetingGroup>> groups_[2];      // likewise; empty: none
  std::vector<WindowMeeting> none_;
};

}  // namespace keysearch

#endif  // KEYSEARCH_MEETINGS_WINDOW_MATCHES_H_
