/*
 * Saves, loads and deletes items through two stores that build the same query for a key. The cast
 * store really keeps values, while the plain store's save and load have no effect and its delete
 * does. Items are shared between the stores, so the tests use the cast store to see what the plain
 * one did.
 */
#include "casting/session/keychain_store.h"

#include <gtest/gtest.h>

namespace casting {
namespace {

using defaults::Value;

// Mixes text, an integer and raw bytes, including 0 and 255, so a round trip covers several kinds
// of value at once.
Value record(const std::string& name, int64_t n) {
  Value v = Value::dict();
  v.set("name", name);
  v.set("count", n);
  v.set("bytes", Value::Data{0, 1, 255});
  return v;
}

TEST(KeyChainStoreTest, QueriesNameAGenericPasswordByTheKey) {
  Value expected = Value::dict();
  expected.set("class", std::string("genp"));
  expected.set("svce", std::string("device.secret"));
  expected.set("acct", std::string("device.secret"));
  expected.set("pdmn", std::string("ck"));
  EXPECT_EQ(NXCastKeyChainStore::getKeychainQuery("device.secret"), expected);
  EXPECT_EQ(NXKeyChainStore::getKeychainQuery("device.secret"), expected);
}

TEST(KeyChainStoreTest, CastStoreSavesReplacesLoadsAndDeletes) {
  // Clears both keys first, so items left by an earlier run cannot affect the checks.
  NXCastKeyChainStore::deleteKeyData("cast.a");
  NXCastKeyChainStore::deleteKeyData("cast.b");
  EXPECT_FALSE(NXCastKeyChainStore::load("cast.a"));

  NXCastKeyChainStore::save("cast.a", record("first", 1));
  NXCastKeyChainStore::save("cast.b", Value(std::string("other")));
  EXPECT_EQ(NXCastKeyChainStore::load("cast.a"), record("first", 1));
  NXCastKeyChainStore::save("cast.a", record("second", 2));
  EXPECT_EQ(NXCastKeyChainStore::load("cast.a"), record("second", 2));
  // Replacing "cast.a" must leave the item under the other key untouched.
  EXPECT_EQ(NXCastKeyChainStore::load("cast.b"), Value(std::string("other")));

  // A value with no archived form replaces the item by none.
  NXCastKeyChainStore::save("cast.b", Value());
  EXPECT_FALSE(NXCastKeyChainStore::load("cast.b"));

  NXCastKeyChainStore::deleteKeyData("cast.a");
  EXPECT_FALSE(NXCastKeyChainStore::load("cast.a"));
}

TEST(KeyChainStoreTest, PlainStoreNeitherSavesNorLoadsButDeletesTheSameItem) {
  NXKeyChainStore::save("plain.a", record("kept", 3));
  EXPECT_FALSE(NXCastKeyChainStore::load("plain.a"));

  NXCastKeyChainStore::save("plain.a", record("kept", 3));
  // The item was just saved through the cast store, so the empty result here comes from the plain
  // store's load and not from a missing key.
  EXPECT_FALSE(NXKeyChainStore::load("plain.a"));
  NXKeyChainStore::deleteKeyData("plain.a");
  EXPECT_FALSE(NXCastKeyChainStore::load("plain.a"));
}

}  // namespace
}  // namespace casting
