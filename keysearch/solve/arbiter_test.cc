#include "keysearch/solve/arbiter.h"

#include <gtest/gtest.h>

namespace keysearch {
namespace {

TEST(ArbiterTest, StoresAcceptsAndReportsTheRival) {
  Arbiter arbiter("IGMNPYPTMF");
  EXPECT_FALSE(arbiter.cokolwiek());
  EXPECT_TRUE(arbiter.check(Key{2, 3}));
  EXPECT_EQ(arbiter.wynik(), "HELLOWORLD");
  // The doubled key decrypts alike and is accepted silently.
  EXPECT_TRUE(arbiter.check(Key{2, 3, 2, 3}));
  EXPECT_FALSE(arbiter.check(Key{1}));
  EXPECT_EQ(arbiter.rival(), "IGMNPYPTMF");
  EXPECT_EQ(arbiter.wynik(), "HELLOWORLD");
}

TEST(ArbiterTest, StoredKeyAtEveryLength) {
  Arbiter arbiter("IGMNPYPTMF");
  EXPECT_FALSE(arbiter.StoredKeyAt(2).has_value());
  arbiter.check(Key{2, 3});
  EXPECT_EQ(arbiter.StoredKeyAt(2), Key({2, 3}));
  EXPECT_EQ(arbiter.StoredKeyAt(4), Key({2, 3, 2, 3}));
  EXPECT_FALSE(arbiter.StoredKeyAt(3).has_value());
  // At the ciphertext's own length every entry is free to follow the text.
  EXPECT_EQ(arbiter.StoredKeyAt(10), Key({2, 3, 2, 3, 2, 3, 2, 3, 2, 3}));
}

}  // namespace
}  // namespace keysearch
