// A candidate of the pair search: the start p0 of the first known word and
// p1 of the second, both shorter than the key.
#ifndef KEYSEARCH_CIPHER_PLACEMENT_PAIR_H_
#define KEYSEARCH_CIPHER_PLACEMENT_PAIR_H_

namespace keysearch {

struct PlacementPair {
  int p0;
  int p1;
};

}  // namespace keysearch

#endif  // KEYSEARCH_CIPHER_PLACEMENT_PAIR_H_
