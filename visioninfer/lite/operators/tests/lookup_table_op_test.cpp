// The three lookup tables: the shape of their rows and ids, and the
// attributes each reads.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

// The padding_idx attribute is left out on purpose, since each table requires it and the attach
// tests need descriptions that lack it or give it the wrong type.
Desc Lookup(const std::string& type) {
  return Desc(type).In("W", {"w"}).In("Ids", {"ids"}).Out("Out", {"out"});
}

class LookupTableOpTest : public OpTest {};

// The first table replaces the trailing 1 of Ids with the row width of W, so {2, 3, 1} and width
// 16 give {2, 3, 16}; version 2 appends the width instead, so {4, 1} gives {4, 1, 16} and Ids of
// rank 0 give {16}.
TEST_F(LookupTableOpTest, ShapesOfTheThreeTables) {
  struct Case {
    const char* type;
    Dims w, ids;
    std::optional<Dims> out;
  };
  // For the dequantizing table the output width is (width - 2) * 4: 3 gives 4 and 10 gives 32. A
  // width of 2 leaves nothing and is refused.
  const Case cases[] = {
      {"lookup_table", {100, 16}, {4, 1}, Dims{4, 16}},
      {"lookup_table", {100, 16}, {2, 3, 1}, Dims{2, 3, 16}},
      {"lookup_table", {100, 16}, {4, 2}, std::nullopt},
      {"lookup_table", {100, 16, 2}, {4, 1}, std::nullopt},
      {"lookup_table", {100, 16}, {}, std::nullopt},
      {"lookup_table_v2", {100, 16}, {4, 2}, Dims{4, 2, 16}},
      {"lookup_table_v2", {100, 16}, {4, 1}, Dims{4, 1, 16}},
      {"lookup_table_v2", {100, 16}, {}, Dims{16}},
      {"lookup_table_v2", {100}, {4}, std::nullopt},
      {"lookup_table_dequant", {100, 2}, {4, 1}, std::nullopt},
      {"lookup_table_dequant", {100, 3}, {4, 1}, Dims{4, 4}},
      {"lookup_table_dequant", {100, 10}, {4, 1}, Dims{4, 32}},
      {"lookup_table_dequant", {100, 10}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    Shape("w", c.w);
    // The offsets are copied to Out without being held against the first dimension: they end at 4
    // also in the accepted row whose Ids start with 2.
    Shape("ids", c.ids)->set_lod({{0, 1, 4}});
    const auto got = Infer(Lookup(c.type).Attr<int64_t>("padding_idx", 0), {"out"});
    EXPECT_EQ(got, c.out ? One(*c.out) : std::nullopt) << c.type << " "
                                                        << ::testing::PrintToString(c.ids);
    if (got) EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1, 4}}));
  }
}

TEST_F(LookupTableOpTest, AttributesAndBindings) {
  Shape("w", {10, 4});
  Shape("ids", {3, 1});
  Probe probe;
  auto plain = Attach(Lookup("lookup_table").Attr<int64_t>("padding_idx", 7));
  // Only padding_idx is set, so is_test and entry show their defaults.
  const auto& record = KernelRecord<LookupTableParam>(plain.get(), &probe);
  EXPECT_EQ(record.padding_idx, 7);
  EXPECT_TRUE(record.is_test);
  EXPECT_EQ(record.entry_config, "");
  EXPECT_EQ(record.entry, "none");
  EXPECT_EQ(plain->DebugString(), "LookupTable");

  auto full = Attach(Lookup("lookup_table")
                         .Attr<int64_t>("padding_idx", 1)
                         .Attr<bool>("is_test", false)
                         .Text("entry", "count"));
  // Each operator gets a probe of its own, because the record is read back from the probe, as the
  // line after next does.
  Probe second;
  EXPECT_FALSE(KernelRecord<LookupTableParam>(full.get(), &second).is_test);
  EXPECT_EQ(second.Param<LookupTableParam>().entry, "count");

  // Version 2 ignores the first generation's extra attributes.
  auto v2 = Attach(Lookup("lookup_table_v2").Attr<int64_t>("padding_idx", 1).Text("entry", "x"));
  Probe third;
  EXPECT_EQ(KernelRecord<LookupTableParam>(v2.get(), &third).entry, "none");

  // The attribute must be present and must be a 64-bit integer; a 32-bit 0 is refused like a
  // missing one.
  for (const char* type : {"lookup_table", "lookup_table_v2", "lookup_table_dequant"}) {
    EXPECT_ANY_THROW(Attach(Lookup(type))) << type;
    EXPECT_ANY_THROW(Attach(Lookup(type).Attr<int32_t>("padding_idx", 0))) << type;
  }
  // A table the scope lacks binds nothing for the first two; the check refuses.
  auto missing = Attach(Lookup("lookup_table").In("W", {"nowhere"}).Attr<int64_t>("padding_idx", 0));
  EXPECT_FALSE(missing->CheckShape());
  EXPECT_ANY_THROW(Attach(Lookup("lookup_table_dequant").In("W", {"nowhere"})
                              .Attr<int64_t>("padding_idx", 0)));
  // A variable that exists but holds no tensor throws at the attach, unlike the absent name above,
  // which lookup_table lets through to the check.
  scope_.Var("bare");
  EXPECT_ANY_THROW(Attach(Lookup("lookup_table").In("W", {"bare"}).Attr<int64_t>("padding_idx", 0)));
}

}  // namespace
}  // namespace varsok::lite::operators::testing
