// The element-wise unary, fill and reduction operators, and the logical and
// comparison operators: what each binds, and the shapes they give.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/compare_op.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

class UnaryFillSumOpTest : public OpTest {};

TEST_F(UnaryFillSumOpTest, OutputShapes) {
  Shape("x", {2, 3, 4})->set_lod({{0, 1, 2}});
  Shape("empty_x", {0, 5});
  Shape("other", {7});
  EXPECT_EQ(Infer(Unary("sin"), {"out"}), One({2, 3, 4}));
  EXPECT_TRUE(Get("out")->lod().empty());
  EXPECT_EQ(Infer(Unary("cos"), {"out"}), One({2, 3, 4}));
  EXPECT_EQ(Infer(Unary("mean"), {"out"}), One({1}));
  EXPECT_EQ(Infer(Desc("mean").In("X", {"empty_x"}).Out("Out", {"out"}), {"out"}), One({1}));
  EXPECT_EQ(Infer(Unary("fill_any_like").Attr<float>("value", 2.0f), {"out"}), One({2, 3, 4}));
  EXPECT_EQ(Infer(Unary("increment").Attr<float>("step", 2.0f), {"out"}), One({2, 3, 4}));
  // Only the first input shapes Out, whatever the others hold.
  EXPECT_EQ(Infer(Desc("sum").In("X", {"x", "other"}).Out("Out", {"out"}), {"out"}),
            One({2, 3, 4}));
}

TEST_F(UnaryFillSumOpTest, SumIntoItsFirstInputKeepsThatTensor) {
  Shape("x", {2, 3});
  Shape("other", {5});
  auto op = Attach(Desc("sum").In("X", {"x", "other"}).Out("Out", {"x"}));
  Probe probe;
  EXPECT_TRUE(KernelRecord<SumParam>(op.get(), &probe).inplace);
  Get("x")->Resize(std::vector<int64_t>{4});
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  EXPECT_EQ(Get("x")->dims(), DDimLite({4}));
  EXPECT_EQ(op->DebugString(), "Sum");

  auto empty = Attach(Desc("sum").In("X", {}).Out("Out", {"out"}));
  EXPECT_FALSE(empty->CheckShape());
}

TEST_F(UnaryFillSumOpTest, AttributesAndBindings) {
  Shape("x", {2});
  Probe probe;
  auto fill = Attach(Unary("fill_any_like").Attr<float>("value", 3.5f));
  const auto& record = KernelRecord<FillAnyLikeParam>(fill.get(), &probe);
  EXPECT_EQ(record.value, 3.5f);
  EXPECT_EQ(record.dtype, -1);
  EXPECT_ANY_THROW(Attach(Unary("fill_any_like")));
  EXPECT_ANY_THROW(Attach(Unary("increment")));
  // increment needs both variables.
  EXPECT_ANY_THROW(
      Attach(Desc("increment").In("X", {"absent"}).Out("Out", {"out"}).Attr<float>("step", 1.0f)));
  // mean reads X, which must already hold a tensor; sin binds it for writing.
  scope_.Var("bare");
  EXPECT_ANY_THROW(Attach(Desc("mean").In("X", {"bare"}).Out("Out", {"out"})));
  EXPECT_EQ(Infer(Desc("sin").In("X", {"bare"}).Out("Out", {"out"}), {"out"}), One({}));
}

class CompareOpTest : public OpTest {};

TEST_F(CompareOpTest, BroadcastTable) {
  struct Case {
    Dims x, y;
    std::optional<Dims> out;
  };
  const Case cases[] = {
      {{2, 3, 4}, {3, 4}, Dims{2, 3, 4}},
      {{2, 3, 4}, {4}, Dims{2, 3, 4}},
      {{2, 3, 4}, {3, 1}, Dims{2, 3, 4}},
      {{3, 4}, {2, 3, 4}, Dims{2, 3, 4}},
      {{2, 3}, {4, 3}, std::nullopt},
      {{2, 1}, {1, 3}, Dims{2, 3}},
      // Where neither extent is above 1 and not both are 1, the extent is not
      // known: -1.
      {{1}, {0}, Dims{-1}},
      {{0}, {1}, Dims{-1}},
      {{0, 3}, {0, 1}, Dims{-1, 3}},
      {{-1, 3}, {1, 3}, Dims{-1, 3}},
      {{-1, 3}, {5, 3}, Dims{5, 3}},
      {{1, 3}, {-1, 3}, Dims{-1, 3}},
      // Otherwise the larger extent wins, also over a 0.
      {{0, 3}, {5, 3}, Dims{5, 3}},
      {{4}, {0}, Dims{4}},
      {{3}, {}, std::nullopt},
      {{}, {3}, std::nullopt},
      {{}, {}, Dims{}},
  };
  for (const auto& c : cases) {
    Shape("x", c.x)->set_lod({{0, 1}});
    Shape("y", c.y);
    for (int32_t axis : {-1, 0, 3}) {
      const auto desc = Desc("less_than")
                            .In("X", {"x"})
                            .In("Y", {"y"})
                            .Out("Out", {"out"})
                            .Attr<int32_t>("axis", axis)
                            .Attr<bool>("force_cpu", false);
      const auto got = Infer(desc, {"out"});
      if (c.out) {
        ASSERT_TRUE(got.has_value())
            << ::testing::PrintToString(c.x) << " " << ::testing::PrintToString(c.y);
        EXPECT_EQ(got->front(), *c.out);
        EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1}}));
      } else {
        EXPECT_FALSE(got.has_value())
            << ::testing::PrintToString(c.x) << " " << ::testing::PrintToString(c.y);
      }
    }
  }
}

TEST_F(CompareOpTest, EveryTypeNeedsItsAttributes) {
  Shape("x", {2});
  Shape("y", {2});
  for (const char* type :
       {"equal", "not_equal", "less_than", "less_equal", "greater_than", "greater_equal"}) {
    const auto base = Desc(type).In("X", {"x"}).In("Y", {"y"}).Out("Out", {"out"});
    EXPECT_ANY_THROW(Attach(Desc(base).Attr<int32_t>("axis", -1))) << type;
    EXPECT_ANY_THROW(Attach(Desc(base).Attr<bool>("force_cpu", true))) << type;
    auto op = Attach(Desc(base).Attr<int32_t>("axis", 0).Attr<bool>("force_cpu", true));
    Probe probe;
    const auto& record = KernelRecord<CompareParam>(op.get(), &probe);
    EXPECT_EQ(record.axis, 0);
    EXPECT_TRUE(record.force_cpu);
    EXPECT_EQ(op->DebugString(), "binary logical");
  }
}

TEST_F(CompareOpTest, LogicalOutputsTakeXAlone) {
  Shape("x", {2, 3})->set_lod({{0, 2}});
  Shape("y", {7});
  for (const char* type : {"logical_and", "logical_or", "logical_xor"}) {
    EXPECT_EQ(Infer(Desc(type).In("X", {"x"}).In("Y", {"y"}).Out("Out", {"out"}), {"out"}),
              One({2, 3}));
    EXPECT_TRUE(Get("out")->lod().empty());
    EXPECT_ANY_THROW(Attach(Unary(type)));
  }
  EXPECT_EQ(Infer(Unary("logical_not"), {"out"}), One({2, 3}));
}

}  // namespace
}  // namespace varsok::lite::operators::testing
