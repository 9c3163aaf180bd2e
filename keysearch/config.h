// The limits of the input, the tuning constants that more than one module
// reads, and the budgets of the search's phases and roads, each with its
// reason, in one place. Changing a tuning constant changes only the speed,
// never an answer: every phase that a constant steers is exact whichever
// way it goes (docs/design.md). Sizes of a module's own scratch and
// samples stay beside their code.
#ifndef KEYSEARCH_CONFIG_H_
#define KEYSEARCH_CONFIG_H_

#include <cstddef>

namespace keysearch {

// ---- The input.

// The longest known word and ciphertext a case may have.
constexpr int kMaxWordLetters = 109;
constexpr int kMaxCipherLetters = 100009;

// Largest key length whose residues have fingerprint weights. A case never
// needs a length above |W0| + |W1| + 1 <= 219 (LengthsToTry).
constexpr int kMaxKeyLength = 256;

// ---- Threads on one case (docs/design.md, "Memory").
//
// A case's tables serve all its key lengths and are built once; each
// further thread on the case holds one length's scratch beside them,
// measured within kLaneBaseBytes + kLaneBytesPerLetter * N for a text of N
// letters (about 10 MB at 100009). A case takes as many threads as keep
// those within kCaseThreadBytes, and kCaseThreads whatever its size: short
// texts every thread, the longest four. Past four, the lengths of a long
// text taken ahead of the verdict and the memory of more threads cost
// about what they save: on the slowest texts known 4 threads run 2-4 times
// faster than one and 15 little faster than 4, and on texts whose cost is
// one length or one table 8 or 15 ran 10-16% slower than one.
constexpr int kCaseThreads = 4;
constexpr long kCaseThreadBytes = 32L << 20;
constexpr long kLaneBaseBytes = 256L << 10;
constexpr long kLaneBytesPerLetter = 128;

// The threads (1 .. threads) a case of `letters` ciphertext letters may
// use at once.
constexpr int CaseThreads(long letters, int threads) {
  const long fit = 1 + kCaseThreadBytes / (kLaneBaseBytes + kLaneBytesPerLetter * letters);
  const long most = fit > kCaseThreads ? fit : kCaseThreads;
  return threads < 1 ? 1 : most < threads ? static_cast<int>(most) : threads;
}

// ---- Budgets of the search's phases and roads (docs/design.md, "Cost").
// Counted in steps (a candidate visited, a position read) unless named.

// The case's tables. A table that overflowed is built again without its
// heavy probe windows, where nothing else but the join would serve the
// text: its meetings may reach this many times the usual limit (16N, 13 MB).
constexpr size_t kHeavyProbeRoom = 2;
// From this many key lengths on, each reading every meeting list, the lists
// are grouped by difference (WindowMatches::GroupByDifference).
constexpr int kGroupLengths = 32;
// Noisy periodic text lists hundreds of gram windows of up to a pair per
// gram each, and they stay for the whole case: past this many pairs (4 MB,
// each window's partner table counted at two grams to a pair) the runs
// left without a window go to the caller's other phases.
constexpr long kMostListedPairs = 1L << 19;
// A difference list is kept up to this many pairs a letter of the text: a
// length visits about pairs / L of it, where a join costs some hundred
// steps a letter.
constexpr size_t kPairsPerLetter = 128;

// The pair search. Each thread joining holds a scratch of about 100 kB: no
// more threads than this join at once.
constexpr int kJoinThreads = 8;
// The repeat shifts need runs of at least this many letters on both words,
// and scan the text at most kMostRepeatScans times a length: a scan costs
// about N / 64 steps, so these cost at most a few joins of one delta each,
// and block-built text needs hundreds.
constexpr int kMinShiftLetters = 4;
constexpr int kMostRepeatScans = 512;

// The long-word search's roads. Up to kPlaintextTrials trials, each is
// decrypted and searched for the other word; up to kDirectPairs pairs of a
// trial and another placement, the pairs are compared one by one; from
// kLearningTrials trials on, each probed one by one learns from the ones
// before it (ProbedTrials), and trials are grouped by key.
constexpr size_t kPlaintextTrials = 8;
constexpr long kDirectPairs = 4096;
constexpr size_t kLearningTrials = 256;
// A long-word length looks its trials' lane runs up in the case's index of
// the other word's placements where runs times the chain a hit meets are
// at most this many times the placements (IndexRoad::CaseFolds): a
// placement indexed costs about as many steps as that many lookups.
constexpr double kFoldIndexRuns = 4;
// The case's index of those placements is built only once this many
// lengths would have used it: cold, it costs about as many lengths' own
// indexes (5 ms at 100009 letters), which a case of a few long-word
// lengths would not win back.
constexpr int kFoldIndexAsks = 2;
// What a probe of one trial's run costs in the walks' steps: about 25
// against 3 ns.
constexpr long kProbeWork = 8;
// What probing any delta costs a length per placement of the other word
// (its run's fingerprint, and the prefix sums of the text).
constexpr long kProbeFixed = 6;

// ---- Vectors.

// Letters handled at one step: one SSE2 register of bytes (letter_lanes.h).
constexpr int kLanes = 16;

// ---- Which tables a case builds (case_tables.h).

// Texts shorter than this are searched without placement classes: every
// search on them is cheap, and grouping placements would cost more than it
// saves.
constexpr size_t kMinClassText = 2048;
// Texts shorter than this have no gram windows (CaseTables::Grams).
constexpr size_t kMinGramText = 256;

// Classes are kept up to this many per word: fits are then tested once per
// class (FirstFitsPerResidue), which on a near-periodic text leaves about
// one trial per phase and residue instead of one per period.
constexpr int kMaxClasses = 4096;
// Up to this many classes per word the class pair search is the cheaper
// one: its cost per length is about N + L * (C0 + C1) steps, each a hash
// and a probe, while the gram windows cost about a lookup per gram once per
// run and little per length. Past a few dozen classes (block-built and
// nearly constant text) the grams win, by up to four times over 100
// lengths.
constexpr int kMaxPairClasses = 64;
// Up to this many classes per word the class phase may serve a length's
// deltas, once the other phases have spent more than the class joins
// would have (pair_classes.h); the class joins' tables cost about 8 L
// bytes a class a thread, and their keys 8 bytes a class and letter a
// word.
constexpr int kClassPhaseClasses = 1024;

// ---- Window meetings (window_matches.h): letters and stride of each size.

// On random text 12-letter windows meet rarely (26^12 values).
constexpr int kWindowLetters = 12;
constexpr int kWindowStride = 6;
// Where text of few letters repeats its 12-letter grams so often that those
// windows meet everywhere, windows of 16 letters may still meet rarely
// (3^16 values for three letters against 3^12).
constexpr int kLongWindowLetters = 16;
constexpr int kLongWindowStride = 6;
// Binary text repeats even its 16-letter grams everywhere (2^16 values);
// runs of 32 letters or more meet rarely there.
constexpr int kWideWindowLetters = 32;
constexpr int kWideWindowStride = 6;
// The short windows serve overlaps whose runs are too short for the others;
// on random text even they meet rarely (26^6 values).
constexpr int kShortWindowLetters = 6;
constexpr int kShortWindowStride = 2;
// And the tiny windows runs of four or five letters, which short words
// leave at the longer key lengths (26^4 values: still rare meetings on
// random text for words of a dozen letters).
constexpr int kTinyWindowLetters = 4;
constexpr int kTinyWindowStride = 1;

// ---- Gram windows (gram_windows.h, gram_letters.h).

// A window length is grouped only while its distinct grams are at most
// this share of the text's positions: past it the text is random at that
// length, the window meetings serve it, and a window's gram pairs could be
// as many as its positions.
constexpr int kMaxGramShare = 2;  // at most 1 / kMaxGramShare
// Texts of at most this many grams keep each window's partners, so that a
// candidate is tested on every window of its runs by two loads each.
constexpr int kCheckGrams = 4096;
// Pairs standing for fewer candidates a residue cost less walked than
// tested.
constexpr long kRefinedCandidates = 32;
// A filter costs the walk a pass over its exceptions, and their search
// once per gram and offset, and leaves about one candidate in ten: worth
// it where the meetings are many a position of the pair's grams.
constexpr long kFilteredMeetings = 32;

// ---- Difference lists (difference_pairs.h): the gram lengths a list is
// built for.
constexpr int kFewestDifferenceLetters = 16;
constexpr int kMostDifferenceLetters = 64;

// ---- Repeat shifts (repeat_shifts.h): past this many pairs a letter
// marked one by one, the shifts decide nothing and are left empty.
constexpr long kMostShiftPairsPerLetter = 8;

// ---- The pair search (pair/pair_finder.h and its phases).

// Up to this many first placements left in a residue class, the join tries
// them one by one instead.
constexpr int kDirectPlacements = 4;
// Texts up to this long are searched with placements as bits of a word.
constexpr int kBitScanLetters = 64;
// Cases with at most this many lengths whose words are both shorter than
// the key search them by anchors rather than window meetings.
constexpr int kAnchorLengths = 2;

// ---- The long-word search (trial_key_groups.h): trials are grouped by
// key only while at least one in four of the first kGroupSample, 2
// kGroupSample, ... repeat an earlier key.
constexpr size_t kGroupSample = 1024;

}  // namespace keysearch

#endif  // KEYSEARCH_CONFIG_H_
