// The consistent keys of one key length when a known word is at least as
// long as the key: such a word forces every entry wherever it fits, so the
// consistent keys are among its trial keys.
#ifndef KEYSEARCH_LONG_WORD_LONG_WORD_SEARCH_H_
#define KEYSEARCH_LONG_WORD_LONG_WORD_SEARCH_H_

#include <string_view>
#include <vector>

#include "keysearch/cipher/placements.h"
#include "keysearch/search_phases.h"
#include "keysearch/tables/case_tables.h"
#include "keysearch/tables/placement_classes.h"

namespace keysearch {

// The smallest `limit` distinct keys of length L, ascending, under which both
// known words occur in the decryption of c. One of the words must be at least
// L letters long, and L at most |c|. With `classes` (of the same case), only
// the first placement of each class in each residue is tried, which on
// repetitive text leaves a handful of the many placements.
// With `tables` (of the same case), a word exactly L letters long against a
// shorter one is matched through the window meetings where they cover it.
// `probes` names which side the deltas no walk serves index: the smaller,
// or (for tests, which hold the two to one answer) always one of them.
// With `trace`, the road the length took is marked there.
enum class ProbeIndex { kSmaller, kTrialRuns, kOtherRuns };
std::vector<Key> SmallestConsistentKeys(std::string_view c, std::string_view word0,
                                        std::string_view word1, int L, int limit,
                                        const PlacementClasses* classes = nullptr,
                                        CaseTables* tables = nullptr,
                                        ProbeIndex probes = ProbeIndex::kSmaller,
                                        PhaseTrace* trace = nullptr);

}  // namespace keysearch

#endif  // KEYSEARCH_LONG_WORD_LONG_WORD_SEARCH_H_
