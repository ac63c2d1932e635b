#include <gtest/gtest.h>

#include "visioninfer/lite/operators/elementwise_ops.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

Desc Binary(const std::string& type, int axis) {
  return Desc(type).In("X", {"x"}).In("Y", {"y"}).Out("Out", {"out"}).Attr<int32_t>("axis", axis);
}

struct BroadcastCase {
  Dims x, y;
  int axis;
  std::optional<Dims> out;
};

// The broadcast table that both families share.
const BroadcastCase kBroadcast[] = {
    {{2, 3, 4, 5}, {3, 4}, 1, Dims{2, 3, 4, 5}},
    {{2, 3, 4, 5}, {4, 5}, -1, Dims{2, 3, 4, 5}},
    {{2, 3, 4, 5}, {2, 3}, 0, Dims{2, 3, 4, 5}},
    {{2, 3}, {2, 3, 4}, -1, Dims{2, 3, 4}},  // [1, 2, 3] against [2, 3, 4]
    {{3, 4}, {2, 3, 4}, -1, Dims{2, 3, 4}},
    {{2, 3}, {2, 3, 4}, 0, Dims{2, 3, 4}},
    {{2, 1, 4}, {2, 3, 1}, -1, Dims{2, 3, 4}},
    {{2, 1}, {2, 5}, -1, Dims{2, 5}},
    {{3}, {4}, -1, Dims{4}},  // no pair is compared: the larger wins
    {{-1, 3}, {3}, -1, Dims{-1, 3}},
    {{2, 3}, {-1, 3}, -1, Dims{-1, 3}},
    {{2, 3}, {}, -1, Dims{2, 3}},
    {{2, 0}, {2}, 0, Dims{2, 1}},  // a padded 1 is larger than 0
    {{2, 0}, {1, 1}, -1, Dims{2, 1}},
    {{4, 5}, {4, 5}, 7, Dims{4, 5}},  // alike: the axis is not looked at
    {{2, 3, 4, 5}, {3, 4}, 3, std::nullopt},
    {{2, 3, 4, 5}, {3, 4}, -2, std::nullopt},
    {{2, 1, 4}, {2, 3, 1}, 1, std::nullopt},
    {{}, {}, 3, Dims{}},
};

class ElementwiseOpTest : public OpTest {};

TEST_F(ElementwiseOpTest, Broadcast) {
  for (const auto& c : kBroadcast) {
    EXPECT_EQ(BroadcastDims(DDimLite(c.x), DDimLite(c.y), c.axis), c.out)
        << DDimLite(c.x).repr() << DDimLite(c.y).repr() << c.axis;
    Shape("x", c.x);
    Shape("y", c.y);
    for (const char* type : {"elementwise_add", "fusion_elementwise_mul_activation"}) {
      auto desc = Binary(type, c.axis).Text("act_type", "relu");
      auto got = Infer(desc, {"out"});
      const bool fused = std::string(type) != "elementwise_add";
      if (c.out) {
        EXPECT_EQ(got, One(*c.out)) << type << DDimLite(c.x).repr() << DDimLite(c.y).repr();
      } else if (fused) {
        // An axis that places nothing: the fused operators give the
        // higher-rank operand's dimensions (X's for equal ranks).
        EXPECT_EQ(got, One(c.y.size() > c.x.size() ? c.y : c.x)) << DDimLite(c.x).repr();
      } else {
        EXPECT_EQ(got, std::nullopt) << type << DDimLite(c.x).repr() << DDimLite(c.y).repr();
      }
    }
  }
}

TEST_F(ElementwiseOpTest, EveryTypeTakesXsLoDAndTheCache) {
  for (const char* type :
       {"elementwise_sub", "elementwise_add", "elementwise_mul", "elementwise_max",
        "elementwise_min", "elementwise_div", "elementwise_mod", "elementwise_pow"}) {
    Shape("x", {2, 3})->set_lod({});
    Shape("y", {3})->set_lod({{0, 3}});
    auto op = Attach(Binary(type, -1));
    EXPECT_EQ(op->DebugString(), "elementwise_op");
    ASSERT_TRUE(op->CheckShape() && op->InferShape());
    EXPECT_TRUE(Get("out")->lod().empty()) << type;  // Y's LoD plays no part
    Get("x")->set_lod({{0, 2}});
    // The LoD of X is part of the cache key.
    ASSERT_TRUE(op->InferShape());
    EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2}})) << type;
    Probe probe;
    EXPECT_EQ(KernelRecord<ElementwiseParam>(op.get(), &probe).axis, -1);
  }
}

TEST_F(ElementwiseOpTest, FusedKeepsItsActivationAndInfersEveryRun) {
  Values<float>("x", {2, 3}, {});
  Values<float>("y", {3}, {});
  for (const char* type :
       {"fusion_elementwise_sub_activation", "fusion_elementwise_add_activation",
        "fusion_elementwise_mul_activation", "fusion_elementwise_max_activation",
        "fusion_elementwise_min_activation", "fusion_elementwise_div_activation"}) {
    auto op = Attach(Binary(type, -1).Text("act_type", "unknown_name"));
    Probe probe;
    EXPECT_EQ(KernelRecord<FusionElementwiseActivationParam>(op.get(), &probe).act_type,
              "unknown_name");
    EXPECT_EQ(op->DebugString(), "fusion_elementwise_activation_op");
    ASSERT_TRUE(op->CheckShape() && op->InferShape());
    EXPECT_EQ(Get("out")->dims(), DDimLite({2, 3}));
    Get("x")->Resize(std::vector<int64_t>{4, 3});
    ASSERT_TRUE(op->InferShape());
    EXPECT_EQ(Get("out")->dims(), DDimLite({4, 3})) << type;
    Get("x")->Resize(std::vector<int64_t>{2, 3});
  }
  Values<float>("x", {4}, {});
  Values<float>("y", {2, 3, 4}, {})->set_lod({{0, 2}});
  Get("x")->set_lod({{0, 4}});
  ASSERT_TRUE(Infer(Binary("fusion_elementwise_add_activation", -1).Text("act_type", ""), {"out"}));
  EXPECT_EQ(Get("out")->dims(), DDimLite({2, 3, 4}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 4}}));
}

TEST_F(ElementwiseOpTest, AttachFailures) {
  Values<float>("x", {2}, {});
  Values<float>("y", {2}, {});
  scope_.Var("empty");
  const Desc failing[] = {
      Desc("elementwise_add").In("X", {"x"}).In("Y", {"y"}).Out("Out", {"out"}),
      Binary("elementwise_add", 0).Attr<float>("axis", 0),
      Binary("elementwise_add", 0).In("Y", {"empty"}),
      Binary("elementwise_add", 0).In("X", {"missing"}),
      Binary("fusion_elementwise_add_activation", 0),
      Binary("fusion_elementwise_add_activation", 0).Attr<int32_t>("act_type", 1),
  };
  for (const auto& desc : failing) {
    scope_.Var("out");
    auto op = OpLiteFactory::Global().Create(desc.get().Type());
    EXPECT_THROW(op->Attach(desc, &scope_), std::exception);
  }
}

}  // namespace
}  // namespace varsok::lite::operators::testing
