// "unstack", "expand_v2" and "pad3d": their shapes, where the expand target
// comes from, and what a "Paddings" tensor does.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

class UnstackExpandPadOpTest : public OpTest {};

TEST_F(UnstackExpandPadOpTest, UnstackAxes) {
  Shape("x", {2, 3, 4});
  auto unstack = [](int32_t axis, int32_t num, int outputs) {
    std::vector<std::string> names;
    for (int i = 0; i < outputs; ++i) names.push_back("y" + std::to_string(i));
    return Desc("unstack")
        .In("X", {"x"})
        .Out("Y", names)
        .Attr<int32_t>("axis", axis)
        .Attr<int32_t>("num", num);
  };
  EXPECT_EQ(Infer(unstack(1, 3, 3), {"y0", "y2"}), (std::vector<Dims>{{2, 4}, {2, 4}}));
  EXPECT_EQ(Infer(unstack(-1, 4, 4), {"y0", "y3"}), (std::vector<Dims>{{2, 3}, {2, 3}}));
  EXPECT_EQ(Infer(unstack(1, 3, 2), {"y0"}), std::nullopt);
  EXPECT_EQ(Infer(unstack(1, 2, 2), {"y0"}), std::nullopt);
  // An axis outside the rank is refused, not read.
  EXPECT_EQ(Infer(unstack(3, 1, 1), {"y0"}), std::nullopt);
  EXPECT_EQ(Infer(unstack(-4, 2, 2), {"y0"}), std::nullopt);
  Shape("scalar", {});
  EXPECT_EQ(Infer(Desc(unstack(0, 1, 1)).In("X", {"scalar"}), {"y0"}), std::nullopt);
  // A missing variable binds nothing and the check throws.
  auto op = Attach(Desc(unstack(0, 2, 1)).In("X", {"nowhere"}));
  EXPECT_EQ(CheckOf(*op), Verdict::kThrows);
}

TEST_F(UnstackExpandPadOpTest, ExpandTargets) {
  Shape("x", {3, 1});
  auto expand = [](const Ints& shape) {
    return Desc("expand_v2").In("X", {"x"}).Out("Out", {"out"}).Ints("shape", shape);
  };
  EXPECT_EQ(Infer(expand({2, 3, 4}), {"out"}), One({2, 3, 4}));
  EXPECT_EQ(Infer(expand({-1, 5}), {"out"}), One({3, 5}));
  for (const Ints& refused : {Ints{-1, 3, 5}, Ints{4, 5}, Ints{5}, Ints{3, 0}, Ints{-2, 5}}) {
    EXPECT_EQ(Infer(expand(refused), {"out"}), std::nullopt) << ::testing::PrintToString(refused);
  }
  // The tensor wins over the attribute, and is read by its own width.
  Values<int64_t>("shape64", {3}, {2, 3, 4});
  EXPECT_EQ(Infer(Desc(expand({9, 9})).In("Shape", {"shape64"}), {"out"}), One({2, 3, 4}));
  Values<int32_t>("six", {1}, {6});
  Values<int64_t>("four", {1}, {4});
  EXPECT_EQ(Infer(Desc(expand({9, 9})).In("expand_shapes_tensor", {"six", "four"}), {"out"}),
            std::nullopt);
  Shape("x", {1, 1});
  EXPECT_EQ(Infer(Desc(expand({9, 9})).In("expand_shapes_tensor", {"six", "four"}), {"out"}),
            One({6, 4}));
  Values<float>("floats", {2}, {2.0f, 3.0f});
  EXPECT_EQ(Infer(Desc(expand({9, 9})).In("Shape", {"floats"}), {"out"}), std::nullopt);
  Shape("rank7", {1, 1, 1, 1, 1, 1, 1});
  Shape("rank0", {});
  EXPECT_EQ(Infer(Desc(expand({1})).In("X", {"rank7"}), {"out"}), std::nullopt);
  EXPECT_EQ(Infer(Desc(expand({1})).In("X", {"rank0"}), {"out"}), std::nullopt);
}

// The check works out the repeat counts before the first run; later runs
// shape Out from them, whatever X or the "Shape" tensor hold by then.
TEST_F(UnstackExpandPadOpTest, ExpandKeepsTheFirstRunsPlan) {
  Shape("x", {3, 1});
  Values<int32_t>("target", {2}, {3, 4});
  auto op = Attach(Desc("expand_v2")
                       .In("X", {"x"})
                       .In("Shape", {"target"})
                       .Out("Out", {"out"})
                       .Ints("shape", {}));
  // Before any check there is no plan: Out gets no dimensions.
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite(std::vector<int64_t>{}));
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({3, 4}));
  Values<int32_t>("target", {3}, {2, 3, 5});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({3, 4}));
  // A target the check would refuse does not fail a later inference.
  Values<int32_t>("target", {2}, {4, 4});
  Get("x")->Resize(std::vector<int64_t>{5, 1});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({3, 4}));
  // A new check takes the inputs as they are now.
  EXPECT_ANY_THROW(op->CheckShape());
  Values<int32_t>("target", {3}, {2, 5, 4});
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({2, 5, 4}));
}

Desc Pad3d(const std::string& format, const Ints& paddings, const std::string& mode = "constant") {
  return Desc("pad3d")
      .In("X", {"x"})
      .Out("Out", {"out"})
      .Text("mode", mode)
      .Attr<float>("value", 0.5f)
      .Ints("paddings", paddings)
      .Text("data_format", format);
}

TEST_F(UnstackExpandPadOpTest, Pad3dLayoutsAndModes) {
  Shape("x", {1, 2, 3, 4, 5});
  EXPECT_EQ(Infer(Pad3d("NCDHW", {1, 1, 2, 2, 3, 3}), {"out"}), One({1, 2, 9, 8, 7}));
  Shape("x", {1, 3, 4, 5, 2});
  EXPECT_EQ(Infer(Pad3d("NDHWC", {1, 1, 2, 2, 3, 3}), {"out"}), One({1, 9, 8, 7, 2}));
  for (const char* mode : {"reflect", "replicate", "circular"}) {
    EXPECT_TRUE(Infer(Pad3d("NDHWC", {0, 0, 0, 0, 0, 0}, mode), {"out"}).has_value()) << mode;
  }
  EXPECT_EQ(Infer(Pad3d("NDHWC", {0, 0, 0, 0, 0, 0}, "edge"), {"out"}), std::nullopt);
  EXPECT_EQ(Infer(Pad3d("NDHWC", {0, 0, 0, 0}), {"out"}), std::nullopt);
  EXPECT_EQ(Infer(Pad3d("NCHW", {0, 0, 0, 0, 0, 0}), {"out"}), std::nullopt);
  // Negative paddings shrink a dimension, even below nothing: 5 - 3 - 3.
  EXPECT_EQ(Infer(Pad3d("NDHWC", {-3, -3, 0, 0, 0, 0}), {"out"}), One({1, 3, 4, -1, 2}));
  Shape("x", {1, 3, 4, 5});
  EXPECT_EQ(Infer(Pad3d("NDHWC", {0, 0, 0, 0, 0, 0}), {"out"}), std::nullopt);
}

TEST_F(UnstackExpandPadOpTest, Pad3dPaddingsTensor) {
  Shape("x", {1, 2, 3, 4, 5});
  const auto from_tensor =
      Desc(Pad3d("NCDHW", {})).In("Paddings", {"p"}).Attr<bool>("Paddings", true);
  // The tensor's values are not read: nothing is padded, whatever it holds.
  Values<int32_t>("p", {6}, {1, 1, 2, 2, 3, 3});
  EXPECT_EQ(Infer(from_tensor, {"out"}), One({1, 2, 3, 4, 5}));
  Probe probe;
  auto op = Attach(from_tensor);
  EXPECT_EQ(KernelRecord<Pad2dParam>(op.get(), &probe).paddings, (Ints{0, 0, 0, 0, 0, 0}));
  Values<float>("p", {6}, {1, 1, 2, 2, 3, 3});
  EXPECT_EQ(Infer(from_tensor, {"out"}), One({1, 2, 3, 4, 5}));
  Shape("no_data", {6});
  EXPECT_EQ(Infer(Desc(from_tensor).In("Paddings", {"no_data"}), {"out"}), One({1, 2, 3, 4, 5}));
  // With "Paddings" false the attribute holds.
  EXPECT_EQ(Infer(Desc(Pad3d("NCDHW", {1, 1, 2, 2, 3, 3}))
                      .In("Paddings", {"p"})
                      .Attr<bool>("Paddings", false),
                  {"out"}),
            One({1, 2, 9, 8, 7}));

  // A tensor of another shape: attach says so on standard output and answers
  // false, without throwing and before "data_format" is read.
  auto attached = [&](const general::OpDesc& desc) {
    return OpLiteFactory::Global().Create("pad3d")->Attach(desc, &scope_);
  };
  const auto unformatted = Desc("pad3d")
                               .In("X", {"x"})
                               .Out("Out", {"out"})
                               .Text("mode", "constant")
                               .Attr<float>("value", 0.5f)
                               .In("Paddings", {"p"})
                               .Attr<bool>("Paddings", true);
  ::testing::internal::CaptureStdout();
  Values<int32_t>("p", {2, 3}, {1, 1, 2, 2, 3, 3});
  EXPECT_FALSE(attached(unformatted));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Paddings size must be one: 2 \n");
  ::testing::internal::CaptureStdout();
  Values<int32_t>("p", {4}, {1, 1, 2, 2});
  EXPECT_FALSE(attached(unformatted));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Paddings->dims()[0] must be six: 4 \n");
  // Without "data_format" the six-value tensor's path reads it and fails.
  Values<int32_t>("p", {6}, {1, 1, 2, 2, 3, 3});
  EXPECT_ANY_THROW(attached(unformatted));
}

}  // namespace
}  // namespace varsok::lite::operators::testing
