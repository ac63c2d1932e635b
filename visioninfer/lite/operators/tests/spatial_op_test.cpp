// Transpose, padding, interpolation, channel shuffle and affine grid: the
// operators that move or resize spatial data.
#include <gtest/gtest.h>

#include <cmath>

#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

// Checks the shape rules, kernel records and failure modes of the operators that permute, pad,
// resize or regroup spatial data. Most tests walk a table: a case sets the input's shape, Infer
// attaches its description and returns the output dimensions, and nullopt stands for a refusal.
// Infer does not tell a false answer from an exception, so tests that care attach the operator and
// look at the check or the inference directly. Values fills tensors whose contents decide a shape,
// such as sizes, scales and paddings, and these must be in the scope before the operator that
// names them is attached.
class TransposeOpTest : public OpTest {};

TEST_F(TransposeOpTest, Permutations) {
  // The two operators give the same shapes but may refuse differently, hence one verdict for each.
  struct Case {
    std::vector<int32_t> axis;
    std::optional<Dims> out;
    Verdict transpose, transpose2;
  };
  // Out's dimension i is X's dimension axis[i]: {2, 0, 1} over {2, 3, 4} gives {4, 2, 3}. A
  // repeated, negative or too large axis answers false in both. A list shorter than X's rank
  // answers false in "transpose" and throws in "transpose2".
  const Case cases[] = {
      {{0, 2, 1}, Dims{2, 4, 3}, Verdict::kTrue, Verdict::kTrue},
      {{2, 0, 1}, Dims{4, 2, 3}, Verdict::kTrue, Verdict::kTrue},
      {{0, 1, 2}, Dims{2, 3, 4}, Verdict::kTrue, Verdict::kTrue},
      {{0, 0, 1}, std::nullopt, Verdict::kFalse, Verdict::kFalse},
      {{0, 1, 3}, std::nullopt, Verdict::kFalse, Verdict::kFalse},
      {{0, -1, 1}, std::nullopt, Verdict::kFalse, Verdict::kFalse},
      {{1, 0}, std::nullopt, Verdict::kFalse, Verdict::kThrows},
  };
  for (const auto& c : cases) {
    Shape("x", {2, 3, 4});
    for (const char* type : {"transpose", "transpose2"}) {
      auto desc = Desc(type).In("X", {"x"}).Out("Out", {"out"}).Ints("axis", c.axis);
      auto op = Attach(desc);
      EXPECT_EQ(CheckOf(*op), std::string(type) == "transpose" ? c.transpose : c.transpose2);
      // For a refused list this is nullopt whether the check threw or answered false, which is why
      // the verdict is compared separately above.
      auto got = Infer(desc, {"out"});
      if (c.out) {
        EXPECT_EQ(got, One(*c.out)) << type;
      } else {
        EXPECT_EQ(got, std::nullopt) << type;
      }
    }
  }
  // An X without dimensions goes with an empty axis list and gives an Out without dimensions.
  Shape("x", {});
  EXPECT_EQ(Infer(Desc("transpose").In("X", {"x"}).Out("Out", {"out"}).Ints("axis", {}), {"out"}),
            One({}));
}

TEST_F(TransposeOpTest, XShapeAndRecord) {
  Shape("x", {2, 3})->set_lod({{0, 1, 2}});
  // Out gets a LoD of its own, to show below that the transpose neither clears it nor replaces it
  // with X's.
  Shape("out", {7})->set_lod({{0, 7}});
  auto desc = Desc("transpose2")
                  .In("X", {"x"})
                  .Out("Out", {"out"})
                  .Out("XShape", {"xs"})
                  .Ints("axis", {1, 0});
  // XShape is X's dimensions behind a leading 0, {0, 2, 3}, so it records the shape while holding
  // no elements. It takes X's LoD as well.
  EXPECT_EQ(Infer(desc, {"out", "xs"}), (std::vector<Dims>{{3, 2}, {0, 2, 3}}));
  EXPECT_EQ(Get("xs")->lod(), (LoD{{0, 1, 2}}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 7}}));
  // XShape is optional: without it the record holds null, and the check and inference must still
  // succeed.
  auto plain = Attach(Desc("transpose2").In("X", {"x"}).Out("Out", {"out"}).Ints("axis", {1, 0}));
  Probe probe;
  const auto& r = KernelRecord<TransposeParam>(plain.get(), &probe);
  EXPECT_EQ(r.xshape, nullptr);
  EXPECT_EQ(r.data_format, "AnyLayout");
  EXPECT_EQ(plain->DebugString(), "transpose2");
  ASSERT_TRUE(plain->CheckShape() && plain->InferShape());
  // "axis" has no default, so an attach without it throws.
  auto failed = OpLiteFactory::Global().Create("transpose");
  EXPECT_THROW(failed->Attach(Desc("transpose").In("X", {"x"}).Out("Out", {"out"}), &scope_),
               std::exception);
}

// The first two paddings go to dimension 2 and the last two to dimension 3: {1, 2, 3, 4} over 4 x
// 5 gives 4 + 1 + 2 = 7 and 5 + 3 + 4 = 12.
Desc Pad(const std::vector<int32_t>& paddings, const std::string& mode = "constant") {
  return Desc("pad2d")
      .In("X", {"x"})
      .Out("Out", {"out"})
      .Ints("paddings", paddings)
      .Text("mode", mode)
      .Attr<float>("pad_value", 0.0f)
      .Text("data_format", "NCHW");
}

class Pad2dOpTest : public OpTest {};

TEST_F(Pad2dOpTest, Shapes) {
  struct Case {
    Dims x;
    Desc desc;
    std::optional<Dims> out;
  };
  // Negative paddings crop: {-1, 0, 0, -2} turns 4 x 5 into 3 x 3, and -4 leaves 0 of 4. The mode
  // does not change the size. The last case goes beyond 32 bits, so the sums must be made in 64:
  // 3000000000 + 1 + 1.
  const Case cases[] = {
      {{1, 3, 4, 5}, Pad({1, 2, 3, 4}), Dims{1, 3, 7, 12}},
      {{1, 3, 4, 5}, Pad({-1, 0, 0, -2}), Dims{1, 3, 3, 3}},
      {{1, 3, 4, 5}, Pad({1, 1, 1, 1}, "reflect"), Dims{1, 3, 6, 7}},
      {{1, 3, 4, 5}, Pad({1, 1, 1, 1}, "edge"), Dims{1, 3, 6, 7}},
      {{1, 4, 5, 3}, Pad({1, 1, 1, 1}).Text("data_format", "NHWC"), Dims{1, 4, 7, 5}},
      // Dimensions 2 and 3 are padded: a smaller rank has nothing to pad.
      {{4, 5}, Pad({1, 1, 1, 1}), std::nullopt},
      {{3, 4, 5}, Pad({1, 1, 1, 1}), std::nullopt},
      // Negative paddings may leave nothing of a dimension.
      {{1, 3, 4, 5}, Pad({-4, 0, 0, 0}), Dims{1, 3, 0, 5}},
      {{1, 1, 1, 3000000000}, Pad({0, 0, 1, 1}), Dims{1, 1, 1, 3000000002}},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    auto got = Infer(c.desc, {"out"});
    if (c.out) {
      EXPECT_EQ(got, One(*c.out)) << DDimLite(c.x).repr();
    } else {
      EXPECT_EQ(got, std::nullopt) << DDimLite(c.x).repr();
    }
  }
  Shape("x", {1, 3, 4, 5});
  // Mode names are matched by case, so "Constant" throws just as the unknown "symmetric" does.
  // Three paddings instead of four throw as well.
  for (const auto& [desc, verdict] : {std::pair{Pad({1, 1, 1, 1}, "Constant"), Verdict::kThrows},
                                      {Pad({1, 1, 1, 1}, "symmetric"), Verdict::kThrows},
                                      {Pad({1, 1, 1}), Verdict::kThrows},
                                      {Pad({1, 1, 1, 1}), Verdict::kTrue}}) {
    EXPECT_EQ(CheckOf(*Attach(desc)), verdict);
  }
}

TEST_F(Pad2dOpTest, VariablePaddings) {
  Shape("x", {1, 3, 4, 5});
  // A padding tensor has rank 4 with its four values in the last dimension.
  Values<int32_t>("p", {1, 1, 1, 4}, {1, 2, 3, 4});
  // Both spellings of the switch are accepted. The attribute's zeros would leave 4 x 5 as it is,
  // so 7 x 12 proves that the tensor was read.
  for (const char* name : {"variable_paddings", "variable_padding"}) {
    auto got = Infer(Pad({0, 0, 0, 0}).In("Paddings", {"p"}).Attr(name, true), {"out"});
    EXPECT_EQ(got, One({1, 3, 7, 12})) << name;
  }
  // Switched off, the attribute gives the paddings.
  EXPECT_EQ(
      Infer(Pad({0, 0, 0, 0}).In("Paddings", {"p"}).Attr("variable_paddings", false), {"out"}),
      One({1, 3, 4, 5}));

  // A tensor of too few dimensions: the message, and the attach answers false.
  Values<int32_t>("flat", {4}, {1, 2, 3, 4});
  scope_.Var("out");
  auto op = OpLiteFactory::Global().Create("pad2d");
  ::testing::internal::CaptureStdout();
  const bool attached = op->Attach(
      Pad({5, 5, 5, 5}, "edge").In("Paddings", {"flat"}).Attr("variable_paddings", true), &scope_);
  // The number in the message is the tensor's rank, not its element count: "flat" holds four
  // values in one dimension.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Paddings size must be four: 1 \n");
  EXPECT_FALSE(attached);
  Probe probe;
  // The record is read although the attach failed, to see how far the binding went.
  op->AttachKernel(&probe);
  const auto& r = probe.Param<Pad2dParam>();
  // Neither the attribute's fives nor the tensor's 1 to 4 got into the record, whereas the layout
  // and the mode did.
  EXPECT_EQ(r.paddings, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(r.data_format, "NCHW");
  EXPECT_EQ(r.mode, "edge");

  // The tensor must hold four 32-bit integers.
  Values<float>("floats", {1, 1, 1, 4}, {1, 2, 3, 4});
  Values<int32_t>("short", {1, 1, 1, 3}, {1, 2, 3});
  // Both tensors have rank 4, so they get past the rank test above. The wrong element type and the
  // missing fourth value then throw instead of answering false.
  for (const char* name : {"floats", "short"}) {
    auto refused = OpLiteFactory::Global().Create("pad2d");
    EXPECT_THROW(
        refused->Attach(Pad({}).In("Paddings", {name}).Attr("variable_padding", true), &scope_),
        std::exception)
        << name;
  }
}

// Leaves out every size and scale, so a test adds just the source it is about. The method text
// stays "Bilinear" for the nearest types too; the expected sizes do not depend on it.
Desc Interp(const std::string& type) {
  return Desc(type)
      .In("X", {"x"})
      .Out("Out", {"out"})
      .Attr("align_corners", false)
      .Text("interp_method", "Bilinear");
}

class InterpolateOpTest : public OpTest {};

TEST_F(InterpolateOpTest, SizeSourcesInBothGenerations) {
  // Several tensors differ from an accepted one in a single property: size21 holds the two values
  // of size79 but has rank 2, scale11 does the same to scale2, and size_floats and scale_int
  // change the element type.
  Values<int32_t>("size79", {2}, {7, 9});
  Values<int32_t>("size3", {3}, {7, 9, 1});
  Values<int32_t>("size21", {2, 1}, {7, 9});
  Values<float>("size_floats", {2}, {7, 9});
  Values<int32_t>("four", {1}, {4});
  Values<int32_t>("six", {1}, {6});
  Values<float>("scale2", {1}, {2.0f});
  Values<float>("scale11", {1, 1}, {2.0f});
  Values<int32_t>("scale_int", {1}, {2});
  struct Case {
    const char* what;
    Dims x;
    Desc v1, v2;  // the same sources for each generation
    std::optional<Dims> out1, out2;
  };
  // Applies the same sources to both generations, so the two expectations of a case differ only by
  // operator type.
  auto both = [](const std::function<Desc(Desc)>& f) {
    return std::pair{f(Interp("bilinear_interp")), f(Interp("bilinear_interp_v2"))};
  };
  auto sized = both([](Desc d) { return d.Attr<int32_t>("out_h", 5).Attr<int32_t>("out_w", 8); });
  // out_h and out_w are set to 5 and 8 besides the tensor, so 7 x 9 in the result shows which
  // source was taken.
  auto out_size = both([](Desc d) {
    return d.In("OutSize", {"size79"}).Attr<int32_t>("out_h", 5).Attr<int32_t>("out_w", 8);
  });
  // OutSize is present as well and would give 7 x 9; 4 x 6 shows that SizeTensor goes before it.
  auto size_tensors = both([](Desc d) {
    return d.In("SizeTensor", {"four", "six"}).In("OutSize", {"size79"});
  });
  auto three_tensors = both([](Desc d) { return d.In("SizeTensor", {"four", "six", "four"}); });
  auto bad_out_size = both([](Desc d) { return d.In("OutSize", {"size3"}); });
  auto tall_out_size = both([](Desc d) { return d.In("OutSize", {"size21"}); });
  auto float_out_size = both([](Desc d) { return d.In("OutSize", {"size_floats"}); });
  auto scale_tensor = both([](Desc d) { return d.In("Scale", {"scale2"}); });
  auto tall_scale = both([](Desc d) { return d.In("Scale", {"scale11"}); });
  auto int_scale = both([](Desc d) { return d.In("Scale", {"scale_int"}); });
  auto nothing = both([](Desc d) { return d; });
  // With the scale tensor of 2 the first generation computes 10 · 2 = 20 and 20 · 2 = 40. The
  // second one gives -1 for both extents and accepts integers there, but still refuses a scale
  // tensor of rank 2. With no source at all the first generation fails, while the second leaves
  // both extents at -1. X must have four dimensions.
  const Case cases[] = {
      {"out_h and out_w",
       {1, 3, 10, 20},
       sized.first,
       sized.second,
       Dims{1, 3, 5, 8},
       Dims{1, 3, 5, 8}},
      {"OutSize wins",
       {1, 3, 10, 20},
       out_size.first,
       out_size.second,
       Dims{1, 3, 7, 9},
       Dims{1, 3, 7, 9}},
      {"SizeTensor wins",
       {1, 3, 10, 20},
       size_tensors.first,
       size_tensors.second,
       Dims{1, 3, 4, 6},
       Dims{1, 3, 4, 6}},
      {"three SizeTensor",
       {1, 3, 10, 20},
       three_tensors.first,
       three_tensors.second,
       std::nullopt,
       std::nullopt},
      {"OutSize of three",
       {1, 3, 10, 20},
       bad_out_size.first,
       bad_out_size.second,
       std::nullopt,
       std::nullopt},
      {"OutSize of [2, 1]",
       {1, 3, 10, 20},
       tall_out_size.first,
       tall_out_size.second,
       std::nullopt,
       std::nullopt},
      {"OutSize of floats",
       {1, 3, 10, 20},
       float_out_size.first,
       float_out_size.second,
       std::nullopt,
       std::nullopt},
      // The first generation reads the factor; the second leaves the size unknown.
      {"Scale tensor",
       {1, 3, 10, 20},
       scale_tensor.first,
       scale_tensor.second,
       Dims{1, 3, 20, 40},
       Dims{1, 3, -1, -1}},
      {"Scale of [1, 1]",
       {1, 3, 10, 20},
       tall_scale.first,
       tall_scale.second,
       std::nullopt,
       std::nullopt},
      {"Scale of integers",
       {1, 3, 10, 20},
       int_scale.first,
       int_scale.second,
       std::nullopt,
       Dims{1, 3, -1, -1}},
      {"no source",
       {1, 3, 10, 20},
       nothing.first,
       nothing.second,
       std::nullopt,
       Dims{1, 3, -1, -1}},
      {"three dimensions", {3, 10, 20}, sized.first, sized.second, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    // The pairs hold pointers into the case, so the expectation is dereferenced twice below: once
    // for the pointer, once for the optional.
    for (const auto& [desc, want] : {std::pair{&c.v1, &c.out1}, {&c.v2, &c.out2}}) {
      auto got = Infer(*desc, {"out"});
      if (*want) {
        EXPECT_EQ(got, One(**want)) << c.what << " " << desc->get().Type();
      } else {
        EXPECT_EQ(got, std::nullopt) << c.what << " " << desc->get().Type();
      }
    }
  }
}

TEST_F(InterpolateOpTest, ScaleFactors) {
  struct Case {
    Dims x;
    Desc desc;
    std::optional<Dims> out;
  };
  // Scaled extents are cut to integers: 5 · 0.5 = 2.5 gives 2 and 7 · 0.5 = 3.5 gives 3. In the
  // second generation the list holds the height factor and then the width factor, so {2, 3} turns
  // 10 x 20 into 20 x 60. A factor that is zero, negative or NaN is refused. With an empty list,
  // out_h and out_w pass through as they are, so a height of 0 stands next to an unset width of
  // -1.
  const Case cases[] = {
      {{1, 3, 5, 7}, Interp("nearest_interp").Attr<float>("scale", 0.5f), Dims{1, 3, 2, 3}},
      {{1, 3, 10, 20}, Interp("nearest_interp").Attr<float>("scale", 2.0f), Dims{1, 3, 20, 40}},
      // A size needs both extents: out_w -1 leaves the scale to decide.
      {{1, 3, 10, 20},
       Interp("nearest_interp")
           .Attr<int32_t>("out_h", 5)
           .Attr<int32_t>("out_w", -1)
           .Attr<float>("scale", 0.5f),
       Dims{1, 3, 5, 10}},
      {{1, 3, 10, 20}, Interp("nearest_interp").Attr<int32_t>("out_h", 5), std::nullopt},
      {{1, 3, 10, 20}, Interp("nearest_interp").Attr<float>("scale", NAN), std::nullopt},
      {{1, 3, 10, 20}, Interp("nearest_interp").Attr<float>("scale", -1.0f), std::nullopt},
      // 1e10 has no 32-bit value; an unknown extent scales as any other.
      {{1, 3, 10, 20}, Interp("nearest_interp").Attr<float>("scale", 1e9f), std::nullopt},
      {{1, 3, -1, 20}, Interp("nearest_interp").Attr<float>("scale", 2.0f), Dims{1, 3, -2, 40}},
      {{1, 3, 10, 20}, Interp("nearest_interp_v2").Floats("scale", {2, 3}), Dims{1, 3, 20, 60}},
      {{1, 3, 10, 20}, Interp("nearest_interp_v2").Floats("scale", {0, 2}), std::nullopt},
      // One factor serves both axes.
      {{1, 3, 10, 20}, Interp("nearest_interp_v2").Floats("scale", {1.5f}), Dims{1, 3, 15, 30}},
      {{1, 3, 10, 20}, Interp("nearest_interp_v2").Floats("scale", {}), Dims{1, 3, -1, -1}},
      {{1, 3, 10, 20},
       Interp("nearest_interp_v2").Floats("scale", {}).Attr<int32_t>("out_h", 0),
       Dims{1, 3, 0, -1}},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    auto got = Infer(c.desc, {"out"});
    if (c.out) {
      EXPECT_EQ(got, One(*c.out)) << c.desc.get().Type();
    } else {
      EXPECT_EQ(got, std::nullopt) << c.desc.get().Type();
    }
  }
}

// The failures of a size or scale source throw; they are not a false answer.
TEST_F(InterpolateOpTest, MalformedSourcesThrow) {
  Shape("x", {1, 3, 10, 20});
  Values<int32_t>("four", {1}, {4});
  Values<int32_t>("size3", {3}, {7, 9, 1});
  Values<int32_t>("size21", {2, 1}, {7, 9});
  Values<float>("scale11", {1, 1}, {2.0f});
  // These repeat refused sources from the tables above, where nullopt could also have meant a
  // false answer.
  const Desc cases[] = {
      Interp("bilinear_interp").In("SizeTensor", {"four", "four", "four"}),
      Interp("bilinear_interp_v2").In("SizeTensor", {"four"}),
      Interp("bilinear_interp").In("OutSize", {"size3"}),
      Interp("bilinear_interp_v2").In("OutSize", {"size21"}),
      Interp("bilinear_interp").In("Scale", {"scale11"}),
      Interp("bilinear_interp_v2").In("Scale", {"scale11"}),
      Interp("nearest_interp").Attr<float>("scale", -1.0f),
      Interp("nearest_interp").Attr<float>("scale", NAN),
      Interp("nearest_interp").Attr<int32_t>("out_h", 5),
      Interp("nearest_interp_v2").Floats("scale", {0, 2}),
  };
  for (const Desc& desc : cases) {
    auto op = Attach(desc);
    // The check does not look at the sources, so a malformed one shows only at the inference.
    ASSERT_TRUE(op->CheckShape()) << desc.get().Type();
    EXPECT_THROW(op->InferShape(), std::exception) << desc.get().Type();
    // Out has not been given a shape in this test; finding it still without dimensions shows that
    // the exception comes before any resize.
    EXPECT_EQ(Get("out")->dims(), DDimLite(std::vector<int64_t>{})) << desc.get().Type();
  }
}

TEST_F(InterpolateOpTest, RecordLoDAndAttachFailures) {
  Shape("x", {1, 3, 10, 20})->set_lod({{0, 1}});
  // An OutSize described with an empty list counts as absent and is bound as null.
  auto op = Attach(Interp("bilinear_interp_v2")
                       .Floats("scale", {2, 3})
                       .Attr<int32_t>("align_mode", 0)
                       .In("OutSize", {}));
  Probe probe;
  const auto& r = KernelRecord<InterpolateParam>(op.get(), &probe);
  EXPECT_EQ(r.scales, (std::vector<float>{2, 3}));
  // The single factor is the first entry of the list, here the height's.
  EXPECT_EQ(r.scale, 2.0f);
  EXPECT_EQ(r.align_mode, 0);
  EXPECT_FALSE(r.align_corners);
  EXPECT_EQ(r.interp_method, "Bilinear");
  EXPECT_EQ(r.out_size, nullptr);
  EXPECT_EQ(op->DebugString(), "interpolate");
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  // Resizing the spatial extents leaves the batch as it is, and Out takes over X's LoD.
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1}}));

  // In turn: no align_corners, a list where the first generation wants one float, a float where
  // the second wants a list, an out_h that is not an integer, and a SizeTensor that is not in the
  // scope. All of them throw at the attach, before any shape is looked at.
  const Desc failing[] = {
      Desc("nearest_interp").In("X", {"x"}).Out("Out", {"out"}).Text("interp_method", "Nearest"),
      Interp("nearest_interp").Floats("scale", {2}),
      Interp("nearest_interp_v2").Attr<float>("scale", 2),
      Interp("nearest_interp").Attr<float>("out_h", 2),
      Interp("nearest_interp").In("SizeTensor", {"missing"}),
  };
  for (const auto& desc : failing) {
    auto failed = OpLiteFactory::Global().Create(desc.get().Type());
    EXPECT_THROW(failed->Attach(desc, &scope_), std::exception);
  }
}

// Each attach adds the "SizeTensor" tensors to those bound before: attached twice,
// the operator holds four and its inference fails.
TEST_F(InterpolateOpTest, AttachAddsToTheSizeTensors) {
  Shape("x", {1, 3, 10, 20});
  Values<int32_t>("four", {1}, {4});
  Values<int32_t>("six", {1}, {6});
  // Out is put into the scope by hand, as the operators below are attached directly to it.
  Shape("out", {});
  for (const char* type : {"bilinear_interp", "nearest_interp_v2"}) {
    const Desc desc = Interp(type).In("SizeTensor", {"four", "six"});
    auto op = OpLiteFactory::Global().Create(type);
    ASSERT_TRUE(op->Attach(desc, &scope_)) << type;
    ASSERT_TRUE(op->CheckShape() && op->InferShape()) << type;
    EXPECT_EQ(Get("out")->dims().data(), (Dims{1, 3, 4, 6})) << type;
    // The second attach itself succeeds; the surplus shows only when the sizes are read.
    ASSERT_TRUE(op->Attach(desc, &scope_)) << type;
    Probe probe;
    const auto& r = KernelRecord<InterpolateParam>(op.get(), &probe);
    // The record holds the same two tensors twice, in the order of the attaches. The inference
    // wants exactly two entries and therefore throws.
    EXPECT_EQ(r.size_tensor,
              (std::vector<TensorLite*>{Get("four"), Get("six"), Get("four"), Get("six")}))
        << type;
    EXPECT_THROW(op->InferShape(), std::exception) << type;
  }
}

// N and C pass to Out as X holds them, all 64 bits.
TEST_F(InterpolateOpTest, BatchAndChannelsKeepTheirWidth) {
  // Cut to 32 bits, these would become 1 and 3, so a narrowing anywhere on the way to Out would
  // show in the result.
  const int64_t n = (int64_t{1} << 32) + 1;
  const int64_t c = (int64_t{1} << 32) + 3;
  Shape("x", {n, c, 10, 20});
  for (const char* type : {"bilinear_interp", "nearest_interp_v2"}) {
    EXPECT_EQ(Infer(Interp(type).Attr<int32_t>("out_h", 5).Attr<int32_t>("out_w", 8), {"out"}),
              One({n, c, 5, 8}))
        << type;
  }
}

class ShuffleAndGridOpTest : public OpTest {};

TEST_F(ShuffleAndGridOpTest, ShuffleChannelGroups) {
  // Twelve channels divide evenly by the first two group counts, 3 and 12; the later counts do not
  // fit and must make no difference to the shape.
  Shape("x", {1, 12, 4, 4});
  auto shuffle = [](int group) {
    return Desc("shuffle_channel").In("X", {"x"}).Out("Out", {"out"}).Attr<int32_t>("group", group);
  };
  EXPECT_EQ(Infer(shuffle(3), {"out"}), One({1, 12, 4, 4}));
  EXPECT_EQ(Infer(shuffle(12), {"out"}), One({1, 12, 4, 4}));
  // The group count is not tested here, neither against zero nor against the
  // channels, and X of any rank keeps its shape.
  for (int group : {5, 0, -3})
    EXPECT_EQ(Infer(shuffle(group), {"out"}), One({1, 12, 4, 4})) << group;
  Shape("x", {7});
  EXPECT_EQ(Infer(shuffle(3), {"out"}), One({7}));
  // The group count has no default: leaving it out throws at the attach, although its value is not
  // tested.
  auto failed = OpLiteFactory::Global().Create("shuffle_channel");
  EXPECT_THROW(failed->Attach(Desc("shuffle_channel").In("X", {"x"}).Out("Out", {"out"}), &scope_),
               std::exception);
}

TEST_F(ShuffleAndGridOpTest, AffineGridSizes) {
  Values<int32_t>("shape", {4}, {4, 3, 16, 16});
  Values<int32_t>("short", {3}, {4, 3, 16});
  Values<float>("floats", {4}, {4, 3, 16, 16});
  // Both size sources are described every time; an empty output_shape hands the choice to the
  // tensor.
  auto grid = [](const std::vector<int32_t>& output_shape, const std::string& tensor) {
    return Desc("affine_grid")
        .In("Theta", {"theta"})
        .In("OutputShape", {tensor})
        .Out("Output", {"grid"})
        .Ints("output_shape", output_shape);
  };
  struct Case {
    Dims theta;
    Desc desc;
    std::optional<Dims> out;
  };
  // Out is {N, H, W, 2}, with N from Theta and H and W from the last two sizes. The leading 9s of
  // the second case are therefore ignored and N stays 4. A filled attribute goes before the
  // tensor, giving 32 x 48 rather than 16 x 16. Either source needs four entries, and the tensor
  // needs 32-bit integers. Theta must be {N, 2, 3}: swapped or additional dimensions are refused.
  const Case cases[] = {
      {{4, 2, 3}, grid({4, 3, 32, 48}, "shape"), Dims{4, 32, 48, 2}},
      {{4, 2, 3}, grid({9, 9, 32, 48}, "shape"), Dims{4, 32, 48, 2}},
      {{4, 2, 3}, grid({}, "shape"), Dims{4, 16, 16, 2}},
      {{4, 2, 3}, grid({}, "short"), std::nullopt},
      {{4, 2, 3}, grid({}, "floats"), std::nullopt},
      {{4, 3, 2}, grid({4, 3, 32, 48}, "shape"), std::nullopt},
      {{4, 2, 3, 1}, grid({4, 3, 32, 48}, "shape"), std::nullopt},
      {{4, 2, 3}, grid({4, 3, 32}, "shape"), std::nullopt},
  };
  for (const auto& c : cases) {
    Shape("theta", c.theta);
    auto got = Infer(c.desc, {"grid"});
    if (c.out) {
      EXPECT_EQ(got, One(*c.out)) << DDimLite(c.theta).repr();
    } else {
      EXPECT_EQ(got, std::nullopt) << DDimLite(c.theta).repr();
    }
  }
  Shape("theta", {4, 2, 3});
  auto op = Attach(grid({}, "shape"));
  Probe probe;
  // The description does not mention align_corners, so true is what the operator itself puts into
  // the record.
  EXPECT_TRUE(KernelRecord<AffineGridParam>(op.get(), &probe).align_corners);
  auto failed = OpLiteFactory::Global().Create("affine_grid");
  // OutputShape is left out while the attribute is empty, so nothing gives a size, and the attach
  // throws.
  EXPECT_THROW(failed->Attach(Desc("affine_grid")
                                  .In("Theta", {"theta"})
                                  .Out("Output", {"grid"})
                                  .Ints("output_shape", {}),
                              &scope_),
               std::exception);
}

}  // namespace
}  // namespace varsok::lite::operators::testing
