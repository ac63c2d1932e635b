// The further activation types on the activation definition, and the power,
// sign, negation and normalisation operators.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/activation_ops.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

// Checks how activation, normalisation and a few arithmetic operators read their attributes, judge
// their input shapes and size their outputs. The fixture tests shape variables in a shared scope,
// describe an operator that names them, and then look at the record a probe receives in place of a
// kernel, at the verdict of the shape check, or at the dimensions after inference. Shapes written
// by one step stay in the scope for the next, so cases set them again where that matters. The test
// of parameter lists needs no scope and works on bare records.
class ExtraActivationOpTest : public OpTest {};

TEST_F(ExtraActivationOpTest, TypeNamePicksCodeAndAttributes) {
  Shape("x", {2, 3})->set_lod({{0, 1, 2}});
  const struct {
    Desc desc;
    // Seven rows expect kIdentity although their types compute something else, so act_type alone
    // does not tell those operators apart.
    ActivationType code;
  } cases[] = {
      {Unary("square"), ActivationType::kIdentity},
      {Unary("floor"), ActivationType::kIdentity},
      {Unary("sqrt"), ActivationType::kIdentity},
      {Unary("rsqrt"), ActivationType::kIdentity},
      {Unary("softsign"), ActivationType::kIdentity},
      {Unary("gelu"), ActivationType::kIdentity},
      {Unary("relu_clipped").Attr<float>("Relu_clipped_coef", 3), ActivationType::kIdentity},
      {Unary("swish").Attr<float>("beta", 1.5f), ActivationType::kSwish},
      {Unary("hard_sigmoid").Attr<float>("slope", 0.3f).Attr<float>("offset", 0.4f),
       ActivationType::kHardSigmoid},
      {Unary("exp"), ActivationType::kExp},
      {Unary("log"), ActivationType::kLog},
      {Unary("abs"), ActivationType::kAbs},
      {Unary("hard_swish")
           .Attr<float>("threshold", 4)
           .Attr<float>("scale", 5)
           .Attr<float>("offset", 2),
       ActivationType::kHardSwish},
      {Unary("reciprocal"), ActivationType::kReciprocal},
  };
  for (const auto& c : cases) {
    auto op = Attach(c.desc);
    Probe probe;
    const auto& r = KernelRecord<ActivationParam>(op.get(), &probe);
    const std::string type = c.desc.get().Type();
    EXPECT_EQ(r.act_type, c.code) << type;
    // From here to the offsets, each line expects the row's own value for the one type that sets
    // the attribute and the default for the other types. The row values differ from the defaults
    // (3 against 6 here, 0.3 against 0.2 for the slope), so an attribute that was never read would
    // show. Exact float comparison works because the same literal goes in and comes out.
    EXPECT_EQ(r.relu_clipped_coef, type == "relu_clipped" ? 3.0f : 6.0f);
    EXPECT_EQ(r.swish_beta, type == "swish" ? 1.5f : 1.0f);
    EXPECT_EQ(r.hard_sigmoid_slope, type == "hard_sigmoid" ? 0.3f : 0.2f);
    EXPECT_EQ(r.hard_sigmoid_offset, type == "hard_sigmoid" ? 0.4f : 0.5f);
    EXPECT_EQ(r.hard_swish_threshold, type == "hard_swish" ? 4.0f : 6.0f);
    EXPECT_EQ(r.hard_swish_scale, type == "hard_swish" ? 5.0f : 6.0f);
    EXPECT_EQ(r.hard_swish_offset, type == "hard_swish" ? 2.0f : 3.0f);
    EXPECT_EQ(op->DebugString(), "activation_op");
    EXPECT_EQ(Infer(c.desc, {"out"}), One({2, 3})) << type;
    EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1, 2}}));
  }
}

TEST_F(ExtraActivationOpTest, MissingAttributesFailAfterWhatWasRead) {
  Shape("x", {2});
  // With both variables present, the absent attribute is what is left to make attachment fail.
  scope_.Var("out");
  auto swish = OpLiteFactory::Global().Create("swish");
  EXPECT_THROW(swish->Attach(Unary("swish"), &scope_), std::exception);
  ActivationOp hard("hard_sigmoid");
  EXPECT_THROW(hard.Attach(Unary("hard_sigmoid").Attr<float>("slope", 0.7f), &scope_),
               std::exception);
  Probe probe;
  hard.AttachKernel(&probe);
  // The slope was given and the offset was not. Finding 0.7 instead of the default 0.2 shows that
  // a failed Attach is not rolled back: what was read before the throw stays in the record.
  EXPECT_EQ(probe.Param<ActivationParam>().hard_sigmoid_slope, 0.7f);
  // Out naming X's variable keeps its dimensions and LoD.
  Shape("x", {4})->set_lod({{0, 4}});
  EXPECT_EQ(Infer(Desc("exp").In("X", {"x"}).Out("Out", {"x"}), {"x"}), One({4}));
  EXPECT_EQ(Get("x")->lod(), (LoD{{0, 4}}));
}

// A record's tensor lists are built by their first call from the
// references it holds then, kept when the references are rebound, and
// shared by the copies made after (each kernel's).
TEST(ParamListsTest, BuiltOnTheFirstCallKeptAndSharedByCopies) {
  // Only the addresses of these tensors matter. The lists hold plain pointers, so the tensors must
  // outlive the records.
  TensorLite a, b, c;
  ActivationParam act;
  act.x = &a;
  act.output = &b;
  const auto* in = act.input_tensor_ptrs();
  auto* out = act.output_tensor_ptrs();
  ASSERT_EQ(*in, (std::vector<const TensorLite*>{&a}));
  // The copy is taken after both lists exist and before the rebinding below; this is why it can
  // share them.
  ActivationParam copy = act;
  act.x = &c;
  act.output = &c;
  EXPECT_EQ(act.input_tensor_ptrs(), in);
  // The list still names a although x now points to c, so code that rebinds a field after the
  // first call goes on seeing the old tensor.
  EXPECT_EQ(*act.input_tensor_ptrs(), (std::vector<const TensorLite*>{&a}));
  EXPECT_EQ(*act.output_tensor_ptrs(), (std::vector<TensorLite*>{&b}));
  EXPECT_EQ(copy.input_tensor_ptrs(), in);
  EXPECT_EQ(copy.output_tensor_ptrs(), out);

  ConcatParam concat;
  concat.x = {&a, &b};
  concat.output = &c;
  const auto* joined = concat.input_tensor_ptrs();
  // Growing x after the list was built has no effect on the list: x now has three entries, the
  // list still two.
  concat.x.push_back(&c);
  ConcatParam concat_copy = concat;
  EXPECT_EQ(concat_copy.input_tensor_ptrs(), joined);
  EXPECT_EQ(joined->size(), 2u);

  SplitParam split;
  split.x = &a;
  split.output = {&b};
  auto* parts = split.output_tensor_ptrs();
  split.output.push_back(&c);
  SplitParam split_copy = split;
  EXPECT_EQ(split_copy.output_tensor_ptrs(), parts);
  EXPECT_EQ(*parts, (std::vector<TensorLite*>{&b}));
}

class PowSignNormOpTest : public OpTest {};

// Dimensions reach Out, the LoD does not.
TEST_F(PowSignNormOpTest, PowAndSignCopyDimensionsOnly) {
  for (const auto& desc : {Unary("pow").Attr<float>("factor", 2), Unary("sign"),
                           Unary("norm").Attr<int32_t>("axis", 1).Attr<float>("epsilon", 1e-6f)}) {
    Shape("x", {2, 5})->set_lod({{0, 2}});
    // Out starts with a shape and LoD unlike X's, and is reset on each turn because the previous
    // one left it at [2, 5]. A copied LoD would read {0, 2} instead of {0, 1}.
    Shape("out", {1})->set_lod({{0, 1}});
    EXPECT_EQ(Infer(desc, {"out"}), One({2, 5})) << desc.get().Type();
    EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1}}));
  }
  auto op = Attach(Unary("pow").Attr<float>("factor", 3));
  Probe probe;
  EXPECT_EQ(KernelRecord<PowParam>(op.get(), &probe).factor, 3.0f);
  // Three ways to fail: pow without its factor, norm with epsilon but no axis, and sign with an X
  // that the scope does not hold.
  for (const auto& desc : {Unary("pow"), Unary("norm").Attr<float>("epsilon", 1e-6f),
                           Unary("sign").In("X", {"nowhere"})}) {
    auto failed = OpLiteFactory::Global().Create(desc.get().Type());
    EXPECT_THROW(failed->Attach(desc, &scope_), std::exception) << desc.get().Type();
  }
  // "norm" of X into X keeps the shape.
  Shape("x", {3, 4});
  EXPECT_EQ(Infer(Desc("norm")
                      .In("X", {"x"})
                      .Out("Out", {"x"})
                      .Attr<int32_t>("axis", 1)
                      .Attr<float>("epsilon", 1e-6f),
                  {"x"}),
            One({3, 4}));
}

TEST_F(PowSignNormOpTest, NegativeNeedsTwoDimensions) {
  const struct {
    Dims x;
    Verdict check;
  } cases[] = {{{2, 3}, Verdict::kTrue},
               {{2, 3, 4}, Verdict::kTrue},
               {{5}, Verdict::kFalse},
               {{}, Verdict::kFalse}};
  for (const auto& c : cases) {
    Shape("x", c.x);
    auto op = Attach(Unary("negative"));
    // Too few dimensions make the check answer false here, where group_norm below throws; Verdict
    // keeps the two outcomes apart.
    EXPECT_EQ(CheckOf(*op), c.check);
    if (c.check == Verdict::kTrue) EXPECT_EQ(Infer(Unary("negative"), {"out"}), One(c.x));
  }
}

class GroupNormOpTest : public OpTest {};

// Varies only the three attributes under test. The variable names are fixed, so a test must shape
// x, scale and bias itself.
Desc GroupNorm(float epsilon, int32_t groups, int32_t channels) {
  return Desc("group_norm")
      .In("X", {"x"})
      .In("Scale", {"scale"})
      .In("Bias", {"bias"})
      .Out("SavedMean", {"mean"})
      .Out("SavedVariance", {"var"})
      .Out("Y", {"y"})
      .Attr<float>("epsilon", epsilon)
      .Attr<int32_t>("groups", groups)
      .Attr<int32_t>("channels", channels);
}

TEST_F(GroupNormOpTest, ChecksThrow) {
  // The first row is the valid base: four dimensions, 32 channels in 8 groups. The others vary
  // epsilon (0.01 and 0 are both refused), the rank of X (six and one), the channel count, the
  // rank of Scale ([4, 8] fails although it holds 32 elements) and the group count. Divisibility
  // goes by remainder: 30 % 8 is 6 and 32 % -5 is 2, so both throw, while 32 % -8 is 0 and passes.
  const struct {
    Dims x, scale;
    float epsilon;
    int32_t groups, channels;
    Verdict check;
  } cases[] = {
      {{2, 32, 8, 8}, {32}, 1e-5f, 8, 32, Verdict::kTrue},
      {{2, 32, 8, 8}, {32}, 0.01f, 8, 32, Verdict::kThrows},
      {{2, 32, 8, 8}, {32}, 0.0f, 8, 32, Verdict::kThrows},
      {{2, 32, 8, 8, 2, 2}, {32}, 1e-5f, 8, 32, Verdict::kThrows},
      {{2}, {32}, 1e-5f, 8, 32, Verdict::kThrows},
      {{2, 32, 8, 8}, {32}, 1e-5f, 8, 30, Verdict::kThrows},
      {{2, 30, 8, 8}, {30}, 1e-5f, 8, 30, Verdict::kThrows},
      {{2, 32, 8, 8}, {4, 8}, 1e-5f, 8, 32, Verdict::kThrows},
      {{2, 32, 8, 8}, {32}, 1e-5f, 0, 32, Verdict::kThrows},  // no groups to divide into
      // 32 is a multiple of -8.
      {{2, 32, 8, 8}, {32}, 1e-5f, -8, 32, Verdict::kTrue},
      {{2, 32, 8, 8}, {32}, 1e-5f, -5, 32, Verdict::kThrows},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    Shape("scale", c.scale);
    Shape("bias", {32});
    auto op = Attach(GroupNorm(c.epsilon, c.groups, c.channels));
    EXPECT_EQ(CheckOf(*op), c.check) << c.x.size() << " " << c.epsilon << " " << c.groups;
  }
  Shape("x", {2, 32, 8, 8});
  Shape("scale", {32});
  // The statistics have 2 · (32 / 8) = 8 entries, X's first dimension times the channels per
  // group; that the group count is also 8 is a coincidence of these numbers.
  EXPECT_EQ(Infer(GroupNorm(1e-5f, 8, 32), {"mean", "var", "y"}),
            (std::vector<Dims>{{8}, {8}, {2, 32, 8, 8}}));
  // 32 / -8 channels per group: the statistics are sized 2 · -4.
  EXPECT_EQ(Infer(GroupNorm(1e-5f, -8, 32), {"mean", "y"}),
            (std::vector<Dims>{{-8}, {2, 32, 8, 8}}));
  // Y takes X's dimensions once the statistics are sized: X named as
  // SavedMean has become [8] by then.
  Shape("x", {2, 32, 8, 8});
  EXPECT_EQ(Infer(GroupNorm(1e-5f, 8, 32).Out("SavedMean", {"x"}), {"x", "var", "y"}),
            (std::vector<Dims>{{8}, {8}, {8}}));
  // The inference above left x at [8], so it needs its four dimensions back.
  Shape("x", {2, 32, 8, 8});
  // No group count reaches the division, checked or not.
  auto zero = Attach(GroupNorm(1e-5f, 0, 32));
  // Calls inference without the shape check, which throws for zero groups; inference itself
  // answers false instead.
  EXPECT_FALSE(zero->InferShapeImpl());
}

class LrnAxpyOpTest : public OpTest {};

Desc Lrn() {
  return Unary("lrn")
      .Attr<int32_t>("n", 5)
      .Attr<float>("alpha", 1e-4f)
      .Attr<float>("beta", 0.75f)
      .Attr<float>("k", 1);
}

TEST_F(LrnAxpyOpTest, LrnNeedsFourDimensionsAndAFilledX) {
  Shape("x", {1, 3, 4});
  EXPECT_EQ(CheckOf(*Attach(Lrn())), Verdict::kThrows);
  Shape("x", {1, 3, 4, 4});
  auto op = Attach(Lrn());
  Probe probe;
  // Lrn() does not set norm_region, so this is the default.
  EXPECT_EQ(KernelRecord<LrnParam>(op.get(), &probe).norm_region, "AcrossChannels");
  EXPECT_EQ(Infer(Lrn(), {"out"}), One({1, 3, 4, 4}));
  auto within = Attach(Lrn().Text("norm_region", "WithinChannel"));
  EXPECT_EQ(KernelRecord<LrnParam>(within.get(), &probe).norm_region, "WithinChannel");
  // X is read-only: an empty variable does not attach.
  scope_.Var("empty");
  auto failed = OpLiteFactory::Global().Create("lrn");
  EXPECT_THROW(failed->Attach(Lrn().In("X", {"empty"}), &scope_), std::exception);
}

TEST_F(LrnAxpyOpTest, AxpyComparesScaleXAndBias) {
  // A mismatch answers false, so a bool is enough. Scale's two dimensions must equal X's first
  // two: [2, 4] fails against [2, 3, ...]. Bias is compared further along, since a last dimension
  // of 5 against 4 fails as well.
  const struct {
    Dims scale, x, bias;
    bool check;
  } cases[] = {
      {{2, 3}, {2, 3, 4, 4}, {2, 3, 4, 4}, true},
      {{2, 3}, {2, 3, 4, 4}, {2, 3, 4, 5}, false},
      {{2, 4}, {2, 3, 4, 4}, {2, 3, 4, 4}, false},
      {{2}, {2, 3, 4, 4}, {2, 3, 4, 4}, false},  // fewer than two dimensions to compare
      {{2, 3}, {2}, {2}, false},
  };
  for (const auto& c : cases) {
    Shape("scale", c.scale);
    Shape("x", c.x);
    Shape("bias", c.bias);
    auto desc =
        Desc("axpy").In("Scale", {"scale"}).In("X", {"x"}).In("Bias", {"bias"}).Out("Out", {"out"});
    EXPECT_EQ(Attach(desc)->CheckShape(), c.check);
    if (c.check) EXPECT_EQ(Infer(desc, {"out"}), One(c.bias));
  }
}

}  // namespace
}  // namespace varsok::lite::operators::testing
