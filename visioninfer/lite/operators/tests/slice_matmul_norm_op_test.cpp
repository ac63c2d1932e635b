// "slice", "strided_slice", "matmul_v2" and "layer_norm": the shape rules,
// the counts checked at attach, and the shape cache of the first three.
#include <gtest/gtest.h>

#include <stdexcept>

#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

Desc Slice(const Ints& axes, const Ints& starts, const Ints& ends) {
  return Desc("slice")
      .In("Input", {"in"})
      .Out("Out", {"out"})
      .Ints("axes", axes)
      .Ints("starts", starts)
      .Ints("ends", ends);
}

Desc Strided(const Ints& starts, const Ints& ends, const Ints& strides, int32_t flag = 1) {
  return Desc("strided_slice")
      .In("Input", {"in"})
      .Out("Out", {"out"})
      .Ints("axes", {0})
      .Ints("infer_flags", {flag})
      .Ints("starts", starts)
      .Ints("ends", ends)
      .Ints("strides", strides);
}

class SliceOpTest : public OpTest {
 protected:
  std::optional<std::vector<Dims>> Run(const Dims& in, const Desc& desc) {
    Shape("in", in);
    return Infer(desc, {"out"});
  }
};

TEST_F(SliceOpTest, SliceWindows) {
  const std::optional<std::vector<Dims>> refused;
  EXPECT_EQ(Run({4, 10}, Slice({1}, {2}, {1000})), One({4, 8}));
  EXPECT_EQ(Run({4, 10}, Slice({1}, {-3}, {-1})), One({4, 2}));
  EXPECT_EQ(Run({4, 10}, Slice({1}, {-20}, {5})), One({4, 5}));
  EXPECT_EQ(Run({4, 10}, Slice({1}, {2}, {5}).Ints("infer_flags", {-1})), One({4, -1}));
  EXPECT_EQ(Run({4, 0}, Slice({1}, {2}, {5})), One({4, 0}));
  EXPECT_EQ(Run({4, -1}, Slice({1}, {2}, {5})), One({4, -1}));
  // A start past the end is an empty window, never a negative extent.
  EXPECT_EQ(Run({4, 10}, Slice({1}, {7}, {3})), One({4, 0}));
  EXPECT_EQ(Run({4, 10, 6}, Slice({1}, {1}, {2}).Ints("decrease_axis", {1})), One({4, 6}));
  EXPECT_EQ(Run({1, 1}, Slice({0, 1}, {0, 0}, {1, 1}).Ints("decrease_axis", {0, 1})), One({1}));
  EXPECT_EQ(Run({4, 10, 6}, Slice({1}, {1}, {4}).Ints("decrease_axis", {1})), refused);
  EXPECT_EQ(
      Run({4, 10, 6}, Slice({1}, {1}, {4}).Ints("decrease_axis", {1}).Ints("infer_flags", {-1})),
      One({4, 6}));
  // Decreasing drops every other axis that came out empty.
  EXPECT_EQ(Run({4, 10, 6}, Slice({0, 1}, {0, 5}, {1, 5}).Ints("decrease_axis", {0})), One({6}));
  EXPECT_EQ(Run({4, 10}, Slice({2}, {0}, {1})), refused);
  EXPECT_EQ(Run({4, 10}, Slice({-1}, {0}, {1})), refused);
  // No axes cut nothing; more decreased axes than flags are refused.
  EXPECT_EQ(Run({4, 10}, Slice({}, {}, {})), One({4, 10}));
  EXPECT_EQ(Run({4, 10, 6}, Slice({}, {}, {})), One({4, 10, 6}));
  EXPECT_EQ(Run({4, 10}, Slice({1}, {0}, {1}).Ints("decrease_axis", {0, 1})), refused);
  EXPECT_EQ(Run({4, 10}, Slice({1}, {0}, {1}).Ints("decrease_axis", {2})), refused);
  EXPECT_EQ(Run({1, 1, 1, 1, 1, 1}, Slice({0}, {0}, {1})), One({1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Run({1, 1, 1, 1, 1, 1, 1}, Slice({0}, {0}, {1})), refused);
}

TEST_F(SliceOpTest, SliceBoundSourcesAndLoD) {
  Shape("in", {4, 10})->set_lod({{0, 4}});
  Shape("s0", {1});
  Shape("s1", {1});
  // Two start tensors stand in for the attribute; the extents they cut are
  // unknown until the kernel reads them.
  EXPECT_EQ(Infer(Desc("slice")
                      .In("Input", {"in"})
                      .In("StartsTensorList", {"s0", "s1"})
                      .Out("Out", {"out"})
                      .Ints("axes", {0, 1})
                      .Ints("ends", {2, 3}),
                  {"out"}),
            One({-1, -1}));
  EXPECT_ANY_THROW(Attach(Slice({0, 1}, {0, 0, 0}, {1, 1})));
  EXPECT_ANY_THROW(Attach(Desc("slice").In("Input", {"in"}).Out("Out", {"out"})));

  Shape("out", {9})->set_lod({{0, 9}});
  EXPECT_EQ(Infer(Slice({0}, {0}, {2}), {"out"}), One({2, 10}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 9}}));
  EXPECT_EQ(Infer(Slice({1, 0}, {0, 0}, {2, 2}), {"out"}), One({2, 2}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 4}}));
  // No axis listed cuts no row: the sequences stay the input's.
  Get("out")->set_lod({{0, 9}});
  EXPECT_EQ(Infer(Slice({}, {}, {}), {"out"}), One({4, 10}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 4}}));
}

TEST_F(SliceOpTest, StridedWindows) {
  const std::optional<std::vector<Dims>> refused;
  EXPECT_EQ(Run({10}, Strided({0}, {10}, {3})), One({4}));
  EXPECT_EQ(Run({10}, Strided({9}, {-1}, {-1})), One({10}));
  EXPECT_EQ(Run({10}, Strided({0}, {-1}, {1})), One({9}));
  EXPECT_EQ(Run({10}, Strided({5}, {2}, {1})), refused);
  EXPECT_EQ(Run({10}, Strided({2}, {5}, {-1})), refused);
  EXPECT_EQ(Run({10}, Strided({0}, {5}, {0})), refused);
  EXPECT_EQ(Run({-1}, Strided({0}, {5}, {0})), refused);
  // A window wholly outside the axis is empty.
  EXPECT_EQ(Run({10}, Strided({12}, {20}, {1})), One({0}));
  EXPECT_EQ(Run({-1}, Strided({0}, {5}, {1})), One({-1}));
  EXPECT_EQ(Run({5, 3}, Strided({-1}, {0}, {1}, -1).Ints("decrease_axis", {0})), One({3}));
  EXPECT_EQ(Run({5, 3}, Strided({-1}, {0}, {1}, -1)), One({-1, 3}));
  EXPECT_EQ(Run({1, 1, 1, 1, 1, 1, 1}, Strided({0}, {1}, {1})), refused);
  // Read from the attributes, each listed axis needs its flag.
  EXPECT_EQ(Run({10, 4}, Strided({0, 0}, {1, 1}, {1, 1}).Ints("axes", {0, 1})), refused);
  // No flags: "axes" is not read, so the one-entry bounds do not match it.
  Shape("in", {10});
  EXPECT_ANY_THROW(Attach(Desc("strided_slice")
                              .In("Input", {"in"})
                              .Out("Out", {"out"})
                              .Ints("axes", {0})
                              .Ints("starts", {0})
                              .Ints("ends", {1})
                              .Ints("strides", {1})));
}

TEST_F(SliceOpTest, StridedBoundsTensorMakesEveryExtentUnknown) {
  Shape("in", {4, 5, 6});
  Shape("st", {1});
  auto named = [](int32_t flag) {
    return Desc("strided_slice")
        .In("Input", {"in"})
        .In("StartsTensor", {"st"})
        .Out("Out", {"out"})
        .Ints("axes", {0})
        .Ints("infer_flags", {flag})
        .Ints("ends", {1})
        .Ints("strides", {1});
  };
  EXPECT_EQ(Infer(named(1), {"out"}), One({-1, -1, -1}));
  EXPECT_EQ(Infer(named(-1).Ints("decrease_axis", {0}), {"out"}), One({-1, -1}));
  EXPECT_EQ(Infer(named(1).Ints("decrease_axis", {0}), {"out"}), std::nullopt);
  // The listed axes and their flags are not read then: one flag for two axes.
  EXPECT_EQ(
      Infer(named(1).Ints("axes", {0, 1}).Ints("ends", {1, 1}).Ints("strides", {1, 1}), {"out"}),
      One({-1, -1, -1}));
  // A bounds tensor named without a variable name is refused.
  EXPECT_ANY_THROW(Attach(named(1).In("StartsTensor", {})));
}

TEST_F(SliceOpTest, EqualInputShapesKeepTheCachedOutput) {
  Shape("in", {4, 10});
  auto op = Attach(Slice({1}, {2}, {5}));
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({4, 3}));
  // The cache restores what the inference gave while the input stays.
  Get("out")->Resize(std::vector<int64_t>{1});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({4, 3}));
  Get("in")->Resize(std::vector<int64_t>{6, 4});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({6, 2}));
  // Slicing axis 0 leaves Out's LoD alone, so only the cache brings back
  // the LoD Out had when its shape was inferred.
  auto rows = Attach(Slice({0}, {1}, {3}));
  ASSERT_TRUE(rows->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({2, 4}));
  Get("out")->set_lod({{0, 2}});
  ASSERT_TRUE(rows->InferShape());
  EXPECT_EQ(Get("out")->lod(), LoD{});
}

class MatMulV2OpTest : public OpTest {};

Desc MatMulV2(bool tx, bool ty) {
  return Desc("matmul_v2")
      .In("X", {"x"})
      .In("Y", {"y"})
      .Out("Out", {"out"})
      .Attr<bool>("trans_x", tx)
      .Attr<bool>("trans_y", ty);
}

TEST_F(MatMulV2OpTest, RankTable) {
  struct Case {
    Dims x, y;
    bool tx, ty;
    std::optional<Dims> out;
  };
  const Case cases[] = {
      {{2, 3}, {3, 4}, false, false, Dims{2, 4}},
      {{2, 3}, {4, 3}, false, true, Dims{2, 4}},
      {{2, 3}, {4, 4}, false, false, std::nullopt},
      {{5}, {5}, false, false, Dims{1}},
      {{5}, {6}, false, false, std::nullopt},
      {{2, 3, 4}, {4}, false, false, Dims{2, 3}},
      {{2, 3, 4}, {5}, false, false, std::nullopt},
      {{3}, {3, 4}, false, false, Dims{4}},
      {{2, 3}, {7}, false, false, Dims{2}},
      {{3}, {2, 3, 4}, false, false, Dims{2, 4}},
      // Rank-1 X against rank 3: X[0] meets Y's contracted dimension.
      {{4}, {2, 3, 4}, false, false, std::nullopt},
      {{4}, {2, 3, 4}, false, true, Dims{2, 3}},
      {{2, 5, 3, 4}, {7, 4, 6}, false, false, Dims{2, 5, 3, 6}},
      {{3, 4}, {2, 5, 4, 6}, false, false, Dims{2, 5, 3, 6}},
      {{2, 4, 3}, {2, 5, 4}, true, true, Dims{2, 3, 5}},
      {{}, {3}, false, false, std::nullopt},
      {{3}, {}, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    Shape("y", c.y);
    EXPECT_EQ(Infer(MatMulV2(c.tx, c.ty), {"out"}),
              c.out ? One(*c.out) : std::optional<std::vector<Dims>>())
        << ::testing::PrintToString(c.x) << " " << ::testing::PrintToString(c.y);
  }
  // An operand without dimensions passes the check; the inference has no
  // matrix to take from it.
  Shape("x", {});
  Shape("y", {3});
  EXPECT_EQ(CheckOf(*Attach(MatMulV2(false, false))), Verdict::kTrue);
}

TEST_F(MatMulV2OpTest, AttributesAndCache) {
  Shape("x", {2, 3});
  Shape("y", {3, 4});
  auto op = Attach(MatMulV2(false, false));
  Probe probe;
  EXPECT_EQ(KernelRecord<MatMulParam>(op.get(), &probe).alpha, 1.0f);
  EXPECT_ANY_THROW(Attach(Desc("matmul_v2")
                              .In("X", {"x"})
                              .In("Y", {"y"})
                              .Out("Out", {"out"})
                              .Attr<bool>("trans_y", false)));
  scope_.Var("bare");
  EXPECT_ANY_THROW(Attach(Desc("matmul_v2")
                              .In("X", {"bare"})
                              .In("Y", {"y"})
                              .Out("Out", {"out"})
                              .Attr<bool>("trans_x", false)
                              .Attr<bool>("trans_y", false)));
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  Get("out")->Resize(std::vector<int64_t>{9});
  // The product leaves Out's LoD alone: only the cache restores it.
  Get("out")->set_lod({{0, 2}});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({2, 4}));
  EXPECT_EQ(Get("out")->lod(), LoD{});
  Get("x")->Resize(std::vector<int64_t>{5, 3});
  Get("out")->set_lod({{0, 3}});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({5, 4}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 3}}));
}

class LayerNormOpTest : public OpTest {};

TEST_F(LayerNormOpTest, AxesTable) {
  Shape("x", {4, 6, 8})->set_lod({{0, 4}});
  const std::pair<int32_t, std::optional<int64_t>> cases[] = {
      {0, 1}, {1, 4}, {2, 24}, {3, 192}, {-1, std::nullopt}, {4, std::nullopt}};
  for (const auto& [axis, left] : cases) {
    const auto desc = Desc("layer_norm")
                          .In("X", {"x"})
                          .Out("Y", {"y"})
                          .Out("Mean", {"mean"})
                          .Out("Variance", {"var"})
                          .Attr<int32_t>("begin_norm_axis", axis)
                          .Attr<float>("epsilon", 1e-5f);
    const auto got = Infer(desc, {"y", "mean", "var"});
    if (left) {
      EXPECT_EQ(got, (std::vector<Dims>{{4, 6, 8}, {*left}, {*left}})) << axis;
      EXPECT_EQ(Get("y")->lod(), (LoD{{0, 4}}));
    } else {
      EXPECT_FALSE(got.has_value()) << axis;
    }
  }
  // Outside 0..rank the inference fails with a length error once Y has X's
  // dimensions; Mean and Variance are left as they were.
  for (int32_t axis : {-1, 4}) {
    SCOPED_TRACE(axis);
    Shape("mean", {9});
    auto op = Attach(Desc("layer_norm")
                         .In("X", {"x"})
                         .Out("Y", {"y2"})
                         .Out("Mean", {"mean"})
                         .Out("Variance", {"var2"})
                         .Attr<int32_t>("begin_norm_axis", axis)
                         .Attr<float>("epsilon", 1e-5f));
    ASSERT_TRUE(op->CheckShape());
    EXPECT_THROW(op->InferShape(), std::length_error);
    EXPECT_EQ(Get("y2")->dims(), DDimLite({4, 6, 8}));
    EXPECT_EQ(Get("mean")->dims(), DDimLite({9}));
  }
  // Scale and Bias are optional; "epsilon" is not.
  EXPECT_ANY_THROW(Attach(Desc("layer_norm")
                              .In("X", {"x"})
                              .Out("Y", {"y"})
                              .Out("Mean", {"mean"})
                              .Out("Variance", {"var"})
                              .Attr<int32_t>("begin_norm_axis", 1)));
}

}  // namespace
}  // namespace varsok::lite::operators::testing
