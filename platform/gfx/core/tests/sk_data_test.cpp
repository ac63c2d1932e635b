/*
 * Covers SkData, the SkOpts hash, SkTHashMap and SkOSPath with small fixed inputs, one test for
 * each. The map test also runs the string branch of SkGoodHash.
 */
#include "platform/gfx/core/sk_data.h"

#include <gtest/gtest.h>

#include "platform/gfx/core/sk_opts.h"
#include "platform/gfx/core/sk_os_path.h"
#include "platform/gfx/core/sk_t_hash.h"

namespace {

TEST(SkDataTest, CopiesAndSubsets) {
  auto d = SkData::MakeWithCopy("hello", 5);
  EXPECT_EQ(d->size(), 5u);
  auto sub = SkData::MakeSubset(d.get(), 1, 3);
  ASSERT_TRUE(sub);
  EXPECT_EQ(std::string(static_cast<const char*>(sub->data()), 3), "ell");
  // Offset 4 plus length 2 passes the 5 bytes, so the subset is refused, not trimmed.
  EXPECT_FALSE(SkData::MakeSubset(d.get(), 4, 2));
  // The terminating NUL is counted: 2 + 1 = 3.
  EXPECT_EQ(SkData::MakeWithCString("ab")->size(), 3u);
  EXPECT_FALSE(SkData::MakeFromFileName("/nonexistent/file"));
  char buf[8];
  // Unlike a subset, a range is trimmed: only 2 bytes follow offset 3.
  EXPECT_EQ(d->copyRange(3, 10, buf), 2u);
}

TEST(SkOptsTest, HashMatchesMurmur3Vectors) {
  // Published MurmurHash3 x86_32 values.
  EXPECT_EQ(SkOpts::hash_fn("", 0, 0), 0u);
  EXPECT_EQ(SkOpts::hash_fn("", 0, 1), 0x514E28B7u);
  // Lengths 4, 13 and 43 leave 0, 1 and 3 bytes after the hash's four-byte blocks.
  EXPECT_EQ(SkOpts::hash_fn("test", 4, 0), 0xBA6BD213u);
  EXPECT_EQ(SkOpts::hash_fn("Hello, world!", 13, 1234), 0xFAF6CDB3u);
  EXPECT_EQ(SkOpts::hash_fn("The quick brown fox jumps over the lazy dog", 43, 0x9747b28c), 0x2FA826CDu);
}

TEST(SkTHashMapTest, SetFindRemove) {
  SkTHashMap<SkString, int> map;
  map.set(SkString("a"), 1);
  // Setting a key again replaces its value, so one removal is enough to lose "a".
  map.set(SkString("a"), 2);
  map.set(SkString("b"), 3);
  ASSERT_NE(map.find(SkString("a")), nullptr);
  EXPECT_EQ(*map.find(SkString("a")), 2);
  map.remove(SkString("a"));
  EXPECT_EQ(map.find(SkString("a")), nullptr);
  EXPECT_EQ(map.count(), 1);
}

TEST(SkOSPathTest, JoinsAndSplits) {
  EXPECT_STREQ(SkOSPath::Join("a/", "b").c_str(), "a/b");
  EXPECT_STREQ(SkOSPath::Join("a", "b").c_str(), "a/b");
  EXPECT_STREQ(SkOSPath::Basename("x/y/z.png").c_str(), "z.png");
  EXPECT_STREQ(SkOSPath::Basename("z.png").c_str(), "z.png");
  EXPECT_STREQ(SkOSPath::Dirname("x/y/z.png").c_str(), "x/y");
  // With no slash there is no directory part, so the result is empty.
  EXPECT_STREQ(SkOSPath::Dirname("z.png").c_str(), "");
}

}  // namespace
