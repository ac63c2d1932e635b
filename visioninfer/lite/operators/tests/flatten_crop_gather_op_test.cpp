// Flatten, crop and gather: operators that fold, cut or pick from a tensor
// without computing on it; their shapes come from attributes, from shape
// tensors or from the picked axis.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

class FlattenOpTest : public OpTest {};

TEST_F(FlattenOpTest, Axes) {
  const struct {
    int32_t axis;
    std::optional<Dims> out;
  } cases[] = {{0, Dims{1, 24}}, {1, Dims{2, 12}}, {3, Dims{24, 1}}, {5, Dims{24, 1}}};
  for (const auto& c : cases) {
    Shape("x", {2, 3, 4})->set_lod({{0, 2}});
    auto desc = Desc("flatten").In("X", {"x"}).Out("Out", {"out"}).Attr<int32_t>("axis", c.axis);
    EXPECT_EQ(Infer(desc, {"out"}), One(*c.out)) << c.axis;
    EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2}}));
  }
  auto negative = OpLiteFactory::Global().Create("flatten");
  EXPECT_THROW(
      negative->Attach(Desc("flatten").In("X", {"x"}).Out("Out", {"out"}).Attr<int32_t>("axis", -1),
                       &scope_),
      std::exception);
}

TEST_F(FlattenOpTest, Flatten2GivesXShapeAndTheKernelItsRecord) {
  Shape("x", {2, 3});
  auto desc = Desc("flatten2")
                  .In("X", {"x"})
                  .Out("Out", {"out"})
                  .Out("XShape", {"xs"})
                  .Attr<int32_t>("axis", 1);
  EXPECT_EQ(Infer(desc, {"out", "xs"}), (std::vector<Dims>{{2, 3}, {0, 2, 3}}));
  auto op = Attach(desc);
  Probe probe;
  const auto& r = KernelRecord<ReshapeParam>(op.get(), &probe);
  EXPECT_EQ(r.x, Get("x"));
  EXPECT_EQ(r.output, Get("out"));
  EXPECT_FALSE(r.inplace);
  EXPECT_EQ(r.xshape, Get("xs"));
  EXPECT_EQ(op->DebugString(), "flatten2");
  // Without XShape the second type does not attach.
  auto bare = OpLiteFactory::Global().Create("flatten2");
  EXPECT_THROW(
      bare->Attach(Desc("flatten2").In("X", {"x"}).Out("Out", {"out"}).Attr<int32_t>("axis", 1),
                   &scope_),
      std::exception);
}

TEST_F(FlattenOpTest, ContiguousRanges) {
  const struct {
    int32_t start, stop;
    std::optional<Dims> out;
    bool lod_copied;
  } cases[] = {
      {1, 2, Dims{2, 12, 5}, true},   {0, -1, Dims{120}, false},  // the first dimension changed
      {3, 3, Dims{2, 3, 4, 5}, true}, {-2, -1, Dims{2, 3, 20}, true},
      {2, 1, std::nullopt, false},   // reversed
      {1, 4, std::nullopt, false},   // past the last dimension
      {-5, 1, std::nullopt, false},  // before the first, even counted from the end
  };
  for (const auto& c : cases) {
    Shape("x", {2, 3, 4, 5})->set_lod({{0, 1, 2}});
    Shape("out", {9})->set_lod({{0, 9}});
    Shape("xs", {9});
    auto desc = Desc("flatten_contiguous_range")
                    .In("X", {"x"})
                    .Out("Out", {"out"})
                    .Out("XShape", {"xs"})
                    .Attr<int32_t>("start_axis", c.start)
                    .Attr<int32_t>("stop_axis", c.stop);
    auto op = Attach(desc);
    ASSERT_TRUE(op->CheckShape());
    EXPECT_EQ(op->InferShapeImpl(), c.out.has_value()) << c.start << ", " << c.stop;
    if (c.out) {
      EXPECT_EQ(Get("out")->dims().data(), *c.out);
      EXPECT_EQ(Get("xs")->dims().data(), (Dims{0, 2, 3, 4, 5}));
      EXPECT_EQ(Get("xs")->lod(), (LoD{{0, 1, 2}}));
    } else {
      EXPECT_EQ(Get("out")->dims().data(), Dims{9});
      EXPECT_EQ(Get("xs")->dims().data(), Dims{9});
    }
    EXPECT_EQ(Get("out")->lod(), c.lod_copied ? (LoD{{0, 1, 2}}) : (LoD{{0, 9}}));
  }
}

class CropOpTest : public OpTest {};

Desc Crop(const std::vector<int32_t>& shape) {
  return Desc("crop")
      .In("X", {"x"})
      .Out("Out", {"out"})
      .Ints("offsets", {0, 0, 1, 1})
      .Ints("shape", shape);
}

TEST_F(CropOpTest, ShapeSources) {
  Shape("x", {8, 3, 9, 9});
  Values<int32_t>("y", {2, 2}, {1, 3, 5, 5});
  EXPECT_EQ(Infer(Crop({}).In("Y", {"y"}), {"out"}), One({1, 3, 5, 5}));
  EXPECT_EQ(Infer(Crop({-1, 3, 5, 5}), {"out"}), One({8, 3, 5, 5}));
  // A Y the scope lacks is not bound: the attribute decides.
  EXPECT_EQ(Infer(Crop({2, 3}).In("Y", {"absent"}), {"out"}), One({2, 3}));
  // Y must hold 32-bit integers, as many as it claims.
  Values<float>("yf", {4}, {1, 3, 5, 5});
  EXPECT_EQ(Infer(Crop({}).In("Y", {"yf"}), {"out"}), std::nullopt);
  Values<int32_t>("short", {2}, {1, 3})->Resize(Dims{4});
  EXPECT_EQ(Infer(Crop({}).In("Y", {"short"}), {"out"}), std::nullopt);
  // A leading -1 needs a first dimension of X to stand for.
  Shape("x", {});
  EXPECT_EQ(Infer(Crop({-1, 3}), {"out"}), std::nullopt);
  EXPECT_EQ(Infer(Crop({4, 3}), {"out"}), One({4, 3}));
}

TEST_F(CropOpTest, MissingVariablesLeaveTheCheckToSayNo) {
  auto op = Attach(
      Desc("crop").In("X", {"nowhere"}).Out("Out", {"out"}).Ints("offsets", {}).Ints("shape", {1}));
  EXPECT_FALSE(op->CheckShape());
  EXPECT_EQ(op->DebugString(), "crop");
}

Desc CropTensor() {
  return Desc("crop_tensor")
      .In("X", {"x"})
      .Out("Out", {"out"})
      .Ints("offsets", {0, 0})
      .Ints("shape", {-1, 4});
}

TEST_F(CropOpTest, CropTensorShapeSources) {
  Shape("x", {8, 9});
  auto* array = scope_.Var("parts")->GetMutable<TensorArray>();
  for (int32_t v : {2, 4, 6}) {
    TensorLite t;
    t.Resize(Dims{1});
    t.mutable_data<int32_t>()[0] = v;
    array->push_back(t);
  }
  EXPECT_EQ(Infer(CropTensor().In("ShapeTensor", {"parts"}), {"out"}), One({2, 4, 6}));
  // No leading -1 is replaced here.
  EXPECT_EQ(Infer(CropTensor(), {"out"}), One({-1, 4}));
  Values<int32_t>("shape", {3}, {1, 2, 3});
  EXPECT_EQ(Infer(CropTensor().In("Shape", {"shape"}).In("ShapeTensor", {"parts"}), {"out"}),
            One({1, 2, 3}));
  Values<float>("float_shape", {2}, {1, 2});
  EXPECT_EQ(Infer(CropTensor().In("Shape", {"float_shape"}), {"out"}), std::nullopt);
  TensorLite wide;
  wide.Resize(Dims{1});
  wide.mutable_data<int64_t>()[0] = 5;
  array->push_back(wide);
  EXPECT_EQ(Infer(CropTensor().In("ShapeTensor", {"parts"}), {"out"}), std::nullopt);
  // ShapeTensor names an array: a tensor or an empty variable does not attach.
  scope_.Var("empty");
  for (const char* name : {"x", "empty"}) {
    auto op = OpLiteFactory::Global().Create("crop_tensor");
    EXPECT_THROW(op->Attach(CropTensor().In("ShapeTensor", {name}), &scope_), std::exception);
  }
}

class GatherOpTest : public OpTest {};

Desc Gather(const std::string& index) {
  return Desc("gather").In("X", {"x"}).In("Index", {index}).Out("Out", {"out"});
}

TEST_F(GatherOpTest, WithAndWithoutAnAxis) {
  Shape("x", {10, 3});
  Shape("i5", {5});
  Shape("i51", {5, 1});
  Shape("i52", {5, 2});
  EXPECT_EQ(Infer(Gather("i5"), {"out"}), One({5, 3}));
  EXPECT_EQ(Infer(Gather("i51"), {"out"}), One({5, 3}));
  EXPECT_EQ(Infer(Gather("i52"), {"out"}), std::nullopt);

  Shape("x", {2, 3, 5});
  Shape("i4", {2, 2});
  Values<int32_t>("a1", {1}, {1});
  Values<int32_t>("a0", {1}, {0});
  Values<int32_t>("a_last", {1}, {-1});
  Values<int32_t>("a3", {1}, {3});
  Values<int32_t>("a4", {1}, {4});
  Values<int32_t>("a_minus2", {1}, {-2});
  Values<float>("af", {1}, {1});
  auto wide = Shape("a2", {1});
  wide->mutable_data<int64_t>()[0] = 2;
  const struct {
    const char* axis;
    std::optional<Dims> out;
  } cases[] = {
      {"a1", Dims{2, 4, 5}},    {"a0", Dims{4, 3, 5}}, {"a2", Dims{2, 3, 4}},
      // -1 keeps every dimension behind the count, -2 none; the rank puts the
      // count last, past it there is no place for it.
      {"a_last", Dims{4, 2, 3, 5}}, {"a_minus2", Dims{4}}, {"a3", Dims{2, 3, 5, 4}},
      {"a4", std::nullopt},     {"af", std::nullopt},  // neither 32- nor 64-bit integers
  };
  for (const auto& c : cases) {
    auto got = Infer(Gather("i4").In("Axis", {c.axis}), {"out"});
    if (c.out) {
      EXPECT_EQ(got, One(*c.out)) << c.axis;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.axis;
    }
  }
  // X without dimensions has no rows to pick; along axis 0 Out is the count.
  Shape("x", {});
  EXPECT_EQ(Infer(Gather("i5"), {"out"}), std::nullopt);
  EXPECT_EQ(Infer(Gather("i4").In("Axis", {"a0"}), {"out"}), One({4}));
}

TEST_F(GatherOpTest, AttachNeedsOneAxisValueAndEveryTensor) {
  Shape("x", {4});
  Shape("i", {2});
  Values<int32_t>("two", {2}, {0, 1});
  auto op = OpLiteFactory::Global().Create("gather");
  EXPECT_THROW(op->Attach(Gather("i").In("Axis", {"two"}), &scope_), std::exception);
  auto lacking = OpLiteFactory::Global().Create("gather");
  EXPECT_THROW(lacking->Attach(Gather("nowhere"), &scope_), std::exception);
  // Axis is strict: a name the scope lacks fails too.
  auto strict = OpLiteFactory::Global().Create("gather");
  EXPECT_THROW(strict->Attach(Gather("i").In("Axis", {"nowhere"}), &scope_), std::exception);
  auto plain = Attach(Gather("i"));
  Probe probe;
  EXPECT_EQ(KernelRecord<GatherParam>(plain.get(), &probe).Axis, nullptr);
}

}  // namespace
}  // namespace varsok::lite::operators::testing
