/*
 * Checks encodable values and their map: equality by kind and value, insertion order, lookups for
 * many kinds of key, and the hash of the keys. Several map tests repeat the same steps on a short
 * and a long map, so that a result cannot depend on the length. The broadest one runs the map
 * beside ReferenceMap, a plain linear search that defines the right answer. The last tests compare
 * the hasher with known outputs and then give it keys built to collide under a fixed hash.
 */
#include "platform/channels/encodable_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_map>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/channels/encodable_key_hash.h"
#include "platform/channels/standard_codec.h"
#include "platform/channels/testing/crafted_maps.h"

namespace channels {
namespace {

// Lists the keys in iteration order; it reads each as a string, so it suits only maps whose keys
// are all text.
std::vector<std::string> keys(const EncodableMap& map) {
  std::vector<std::string> out;
  for (const auto& [k, v] : map) out.push_back(k.as<std::string>());
  return out;
}

TEST(EncodableValueTest, MapKeepsInsertionOrderAndReplacesInPlace) {
  EncodableMap map{{"b", int32_t{1}}, {"a", int32_t{2}}};
  map.set("c", int32_t{3});
  // Setting "b" again changes its value to 9 but leaves it in first place, ahead of "a".
  map.set("b", int32_t{9});
  EXPECT_EQ(keys(map), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(*map.find("b"), EncodableValue(int32_t{9}));
  EXPECT_EQ(map.find("z"), nullptr);

  EXPECT_TRUE(map.erase("a"));
  EXPECT_FALSE(map.erase("a"));
  EXPECT_EQ(keys(map), (std::vector<std::string>{"b", "c"}));

  // Indexing with an unknown key adds it at the end with a null value; the assignment below then
  // fills that same entry, so the size stays 3.
  EXPECT_TRUE(map["new"].isNull());
  EXPECT_EQ(keys(map), (std::vector<std::string>{"b", "c", "new"}));
  map["new"] = "x";
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(*map.find("new"), EncodableValue("x"));
}

// A repeated key in the braces acts like a second set: the later value, 2, wins and no second
// entry appears.
TEST(EncodableValueTest, InitializerListWithRepeatedKeyKeepsOneEntry) {
  EncodableMap map{{"k", int32_t{1}}, {"k", int32_t{2}}};
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(*map.find("k"), EncodableValue(int32_t{2}));
}

// The kind is part of the key, so 1 as int32, 1 as int64 and "1" make three entries, and a lookup
// must use the kind that was stored.
TEST(EncodableValueTest, KeysOfDifferentTypesAreDifferent) {
  EncodableMap map{{int32_t{1}, "int32"}, {int64_t{1}, "int64"}, {"1", "text"}};
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(*map.find(int64_t{1}), EncodableValue("int64"));
}

// Two maps with the same pairs in another order are unequal, while a plain copy is equal.
TEST(EncodableValueTest, MapEqualityDependsOnOrder) {
  EncodableMap a{{"x", true}, {"y", false}};
  EncodableMap b{{"y", false}, {"x", true}};
  EXPECT_EQ(a, EncodableMap(a));
  EXPECT_FALSE(a == b);
}

TEST(EncodableValueTest, LongValueWidensBothIntegerKinds) {
  EXPECT_EQ(EncodableValue(int32_t{-5}).longValue(), -5);
  // 1 << 40 does not fit in 32 bits, so a narrowing on the way would show here. Doubles and null
  // are refused with an exception instead of being converted.
  EXPECT_EQ(EncodableValue(int64_t{1} << 40).longValue(), int64_t{1} << 40);
  EXPECT_THROW(EncodableValue(1.0).longValue(), std::bad_variant_access);
  EXPECT_THROW(EncodableValue().longValue(), std::bad_variant_access);
}

TEST(EncodableValueTest, EqualityComparesKindAndValue) {
  EXPECT_EQ(EncodableValue("a"), EncodableValue(std::string("a")));
  EXPECT_NE(EncodableValue(int32_t{1}), EncodableValue(int64_t{1}));
  EXPECT_NE(EncodableValue(true), EncodableValue(int32_t{1}));
  EXPECT_EQ(EncodableValue(EncodableList{1.0, "x"}), EncodableValue(EncodableList{1.0, "x"}));
  EXPECT_NE(EncodableValue(EncodableList{1.0}), EncodableValue(EncodableList{2.0}));
  CustomEncodableValue custom(7);
  EncodableValue holder(custom);
  EXPECT_EQ(holder, holder);
  // Extension values compare by identity: a second object built from the same 7 is not equal to
  // the first.
  EXPECT_NE(holder, EncodableValue(CustomEncodableValue(7)));
}

// What a lookup must give, whatever the map does inside: the first entry, in
// insertion order, whose key is == to the one asked for.
struct ReferenceMap {
  std::vector<std::pair<EncodableValue, EncodableValue>> entries;
  const EncodableValue* find(const EncodableValue& key) const {
    for (const auto& e : entries)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  // Replaces the value of the first equal key and keeps that key as it was stored. A key holding a
  // NaN matches nothing, so each set of it appends another entry.
  void set(const EncodableValue& key, const EncodableValue& value) {
    for (auto& e : entries) {
      if (e.first == key) {
        e.second = value;
        return;
      }
    }
    entries.emplace_back(key, value);
  }
  // Removes the first match only, and answers false when no key is equal, as for a NaN.
  bool erase(const EncodableValue& key) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->first == key) {
        entries.erase(it);
        return true;
      }
    }
    return false;
  }
};

// Keys of every kind, including pairs that look alike but differ (1 as int32
// and as int64, "1" as text) and pairs that differ in bits but are equal
// (0.0 and -0.0).
std::vector<EncodableValue> keysOfEveryKind() {
  // A NaN is not equal to itself, so keys that hold one can be stored but never found again.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      EncodableValue(),
      true,
      false,
      int32_t{1},
      int64_t{1},
      "1",
      int32_t{-1},
      int64_t{int64_t{1} << 40},
      0.0,
      -0.0,
      2.5,
      nan,
      std::vector<uint8_t>{1, 2},
      std::vector<int32_t>{1, 2},
      std::vector<int64_t>{1, 2},
      std::vector<double>{1, 2},
      std::vector<double>{-0.0},
      std::vector<double>{nan},
      std::vector<float>{1, 2},
      EncodableList{int32_t{1}, "a"},
      EncodableList{int32_t{1}, EncodableList{"a"}},
      EncodableList{nan},
      EncodableMap{{"a", int32_t{1}}},
      EncodableMap{{int32_t{1}, "a"}},
      "",
      "a long text key that is not short at all",
  };
}

// One map length to try; the name goes into the failure messages to tell the cases apart.
struct IndexCase {
  const char* name;
  size_t filler;  // int32 keys 1000.. set first, so that the map is long or short
};

// Puts the map and the reference through the same sets, erases and insertions, and compares
// lookups after each stage and the whole contents at the end.
TEST(EncodableValueTest, LookupsAgreeWithAnInOrderSearchForEveryKeyKind) {
  const std::vector<IndexCase> cases = {
      {"short map", 0},
      {"at the indexing size", EncodableMap::kIndexedFrom},
      {"long map", 300},
  };
  const std::vector<EncodableValue> keys = keysOfEveryKind();
  for (const auto& c : cases) {
    EncodableMap map;
    ReferenceMap reference;
    for (size_t i = 0; i < c.filler; ++i) {
      map.set(int32_t(1000 + i), int64_t(i));
      reference.set(int32_t(1000 + i), int64_t(i));
    }
    // Each key twice: the second set replaces in place (NaN keys append again).
    for (int round = 0; round < 2; ++round) {
      for (size_t i = 0; i < keys.size(); ++i) {
        // The value encodes round and position, so a wrong entry shows up. For example 0.0 is at
        // position 8 and -0.0 at 9; they are equal and share one entry, which ends with 1 * 100 +
        // 9 = 109.
        const EncodableValue value = int32_t(round * 100 + int(i));
        map.set(keys[i], value);
        reference.set(keys[i], value);
      }
    }
    // Copies of the keys, so that nothing is found by identity.
    for (const EncodableValue key : keysOfEveryKind()) {
      const EncodableValue* want = reference.find(key);
      const EncodableValue* got = map.find(key);
      // Both must agree on whether the key is there before either pointer is followed.
      ASSERT_EQ(got != nullptr, want != nullptr) << c.name;
      if (want) EXPECT_EQ(*got, *want) << c.name;
    }
    ASSERT_EQ(map.size(), reference.entries.size()) << c.name;
    // Every third key goes. Position 9 is -0.0, which must remove the entry stored under 0.0, and
    // position 21 is a list holding a NaN, for which both must answer false.
    for (size_t i = 0; i < keys.size(); i += 3) {
      EXPECT_EQ(map.erase(keys[i]), reference.erase(keys[i])) << c.name << " erase " << i;
    }
    // With 300 fillers, key 1003 sits in the middle, so erasing it moves the later entries up by
    // one and adding it again puts it last. With no fillers the erase finds nothing and the key is
    // simply appended.
    EXPECT_EQ(map.erase(int32_t{1003}), reference.erase(int32_t{1003})) << c.name;
    map[int32_t{1003}] = "again";
    reference.set(int32_t{1003}, "again");
    for (const EncodableValue key : keysOfEveryKind()) {
      const EncodableValue* want = reference.find(key);
      const EncodableValue* got = map.find(key);
      ASSERT_EQ(got != nullptr, want != nullptr) << c.name;
      if (want) EXPECT_EQ(*got, *want) << c.name;
    }
    for (size_t i = 0; i < c.filler; ++i) {
      ASSERT_NE(map.find(int32_t(1000 + i)), nullptr) << c.name << " " << i;
      EXPECT_EQ(*map.find(int32_t(1000 + i)), *reference.find(int32_t(1000 + i))) << c.name;
    }
    // Order and contents are those of the in-order map.
    ASSERT_EQ(map.size(), reference.entries.size()) << c.name;
    size_t at = 0;
    for (const auto& [k, v] : std::as_const(map)) {
      // The position advances here, so the messages below count entries from 1.
      const auto& [wantKey, wantValue] = reference.entries[at++];
      // A key holding a NaN equals nothing, itself included.
      const bool neitherEqualsItself = k != k && wantKey != wantKey;
      EXPECT_TRUE(neitherEqualsItself || k == wantKey) << c.name << " entry " << at;
      EXPECT_EQ(v, wantValue) << c.name << " entry " << at;
    }
  }
}

TEST(EncodableValueTest, ExtensionKeysAreFoundOnlyAsThemselves) {
  for (size_t filler : {size_t{0}, size_t{50}}) {
    EncodableMap map;
    for (size_t i = 0; i < filler; ++i) map.set(int32_t(i), true);
    map.set(CustomEncodableValue(7), "first");
    // A list takes on the identity rule of what it holds, so an equal-looking list around another
    // extension object is a different key.
    map.set(EncodableList{CustomEncodableValue(7)}, "listed");
    EXPECT_EQ(map.size(), filler + 2);
    // A copy is another object: a new key.
    EXPECT_EQ(map.find(CustomEncodableValue(7)), nullptr) << filler;
    EXPECT_EQ(map.find(EncodableList{CustomEncodableValue(7)}), nullptr) << filler;
    // The only way to ask for the extension key is with the stored object itself, so it is fetched
    // by walking the map.
    const EncodableValue* stored = nullptr;
    for (const auto& [k, v] : std::as_const(map))
      if (k.is<CustomEncodableValue>()) stored = &k;
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(map.find(*stored), nullptr) << filler;
    EXPECT_EQ(*map.find(*stored), EncodableValue("first")) << filler;
  }
}

TEST(EncodableValueTest, AppendedDuplicateIsShadowedByTheFirst) {
  for (size_t filler : {size_t{0}, size_t{40}}) {
    EncodableMap map;
    // The filler keys are text, "0" to "39", so none of them equals the int64 5 added next, not
    // even "5".
    for (size_t i = 0; i < filler; ++i) map.append(std::to_string(i), int32_t(i));
    map.append(int64_t{5}, "first");
    // Adding an equal key by append must not change what find gives, unlike set, which would
    // replace the value.
    map.append(int64_t{5}, "second");
    ASSERT_NE(map.find(int64_t{5}), nullptr);
    EXPECT_EQ(*map.find(int64_t{5}), EncodableValue("first")) << filler;
    EXPECT_EQ(map.find(int32_t{5}), nullptr) << filler;
    if (filler) EXPECT_EQ(*map.find("17"), EncodableValue(int32_t{17}));
  }
}

TEST(EncodableValueTest, CopiesOfALongMapAreFoundApart) {
  EncodableMap original;
  for (int32_t i = 0; i < 40; ++i) original.set(i, i);
  // Changes to the copy must not reach the original, and a map assigned or moved from the copy
  // must answer lookups by its own entries.
  EncodableMap copy = original;
  copy.set(int32_t{41}, "new");
  // Removing the first entry shifts all the others by one place, so the later lookup of 39 would
  // go wrong if positions were not kept up to date.
  copy.erase(int32_t{0});
  copy.set(int32_t{5}, "changed");
  EncodableMap assigned;
  assigned = copy;
  EncodableMap moved = std::move(copy);
  EXPECT_EQ(*original.find(int32_t{5}), EncodableValue(int32_t{5}));
  EXPECT_NE(original.find(int32_t{0}), nullptr);
  EXPECT_EQ(original.find(int32_t{41}), nullptr);
  for (const EncodableMap* map : {&assigned, &moved}) {
    // 40 entries, plus key 41, minus key 0.
    EXPECT_EQ(map->size(), 40u);
    EXPECT_EQ(*map->find(int32_t{5}), EncodableValue("changed"));
    EXPECT_EQ(*map->find(int32_t{39}), EncodableValue(int32_t{39}));
    EXPECT_EQ(*map->find(int32_t{41}), EncodableValue("new"));
    EXPECT_EQ(map->find(int32_t{0}), nullptr);
  }
  EXPECT_EQ(assigned, moved);
}

// The published SipHash-2-4 values for the key 00 01 .. 0f.
TEST(EncodableValueTest, KeyHasherIsSipHash) {
  // The key bytes are taken as two little-endian words: 00 to 07 give 0x0706050403020100, and 08
  // to 0f give the other.
  const uint64_t k0 = 0x0706050403020100ULL;
  const uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  uint8_t message[15];
  for (uint8_t i = 0; i < sizeof message; ++i) message[i] = i;
  // With nothing added, this is the hash of the empty message.
  EXPECT_EQ(SipHasher(k0, k1).finish(), 0x726fdb47dd0e0e31ULL);
  SipHasher whole(k0, k1);
  whole.addBytes(message, sizeof message);
  EXPECT_EQ(whole.finish(), 0xa129ca6149be45e5ULL);
  // The same bytes in other pieces.
  SipHasher pieces(k0, k1);
  // Pieces of 3, 8 and 4 bytes make up the same 15. The word starts at offset 3, across an 8-byte
  // boundary, so the hasher has to carry partial blocks from one call to the next.
  pieces.addBytes(message, 3);
  uint64_t word;
  // A copy, because message + 3 need not be aligned for a 64-bit read.
  std::memcpy(&word, message + 3, sizeof word);
  pieces.addWord(word);
  pieces.addBytes(message + 11, 4);
  EXPECT_EQ(pieces.finish(), 0xa129ca6149be45e5ULL);
}

// Keys a peer chose so that a fixed hash puts them all in one bucket of the index are spread
// over the buckets like any others, and are all found.
TEST(EncodableValueTest, KeysChosenToShareABucketAreSpread) {
  constexpr size_t kCount = 65536;
  const std::vector<int64_t> keys = testing::bucketSharingKeys(kCount);
  std::unordered_multimap<size_t, size_t> index;
  // The same container and reserve as in bucketSharingKeys, so the bucket count is the one the
  // keys were built for.
  index.reserve(kCount);
  std::vector<size_t> load(index.bucket_count());
  for (const int64_t key : keys) ++load[KeyHash(EncodableValue(key)).value() % load.size()];
  // Random keys fill no bucket with more than about a dozen.
  EXPECT_LE(*std::max_element(load.begin(), load.end()), 32u);

  // The same keys also go through the codec, so the map under test is built by the decoder, as for
  // a real message.
  const EncodableValue decoded = StandardMessageCodec().decode(testing::encodedIntKeyMap(keys));
  const auto& map = decoded.as<EncodableMap>();
  ASSERT_EQ(map.size(), kCount);
  // A step of 97 samples 676 keys from the whole range; each key's value is its position.
  for (size_t i = 0; i < kCount; i += 97)
    EXPECT_EQ(*map.find(EncodableValue(keys[i])), EncodableValue(static_cast<int64_t>(i)));
  EXPECT_EQ(map.find(EncodableValue(int64_t{keys[0] + 1})), nullptr);
}

}  // namespace
}  // namespace channels
