// Activations, scale, softmax, dropout and the quantisation operators: one
// input, an output of its shape, and what each reads into its record.
#include <gtest/gtest.h>

#include <functional>

#include "visioninfer/lite/operators/activation_ops.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

class ActivationOpTest : public OpTest {};

TEST_F(ActivationOpTest, TypeNamePicksCodeAndAttributes) {
  // X carries a LoD so that the comparison after inference can tell whether Out received it.
  Shape("x", {2, 3})->set_lod({{0, 2}});
  Shape("alpha", {7});
  // One row per activation type: the description to attach, the code its record must carry, and a
  // check of the attributes that type reads.
  struct Case {
    Desc desc;
    ActivationType code;
    // Null for types that read no attribute; the loop tests the function before calling it.
    std::function<void(const ActivationParam&)> fields;
  };
  // A default-constructed record supplies the expected value where an attribute must be ignored,
  // so the test does not repeat the number.
  const ActivationParam defaults;
  // relu is given an alpha of 9 that must not reach leaky_relu_alpha. The other rows pass values
  // that differ from the defaults checked in this test, such as a threshold of 4 where relu6
  // starts at 6, so an unread attribute shows up.
  const Case cases[] = {
      {Unary("relu").Attr<float>("alpha", 9.0f), ActivationType::kRelu,
       [&](const ActivationParam& p) { EXPECT_EQ(p.leaky_relu_alpha, defaults.leaky_relu_alpha); }},
      {Unary("sigmoid"), ActivationType::kSigmoid, nullptr},
      {Unary("tanh"), ActivationType::kTanh, nullptr},
      {Unary("leaky_relu").Attr<float>("alpha", 0.1f), ActivationType::kLeakyRelu,
       [](const ActivationParam& p) {
         EXPECT_EQ(p.leaky_relu_alpha, 0.1f);
         // Reading alpha must leave the fields of other activations alone, here the relu6
         // threshold at 6.
         EXPECT_EQ(p.relu6_threshold, 6.0f);
       }},
      {Unary("relu6").Attr<float>("threshold", 4.0f), ActivationType::kRelu6,
       [](const ActivationParam& p) { EXPECT_EQ(p.relu6_threshold, 4.0f); }},
      {Unary("prelu").Text("mode", "element").In("Alpha", {"alpha"}), ActivationType::kPRelu,
       [&](const ActivationParam& p) {
         EXPECT_EQ(p.prelu_mode, "element");
         // Compares pointers, not contents: the record has to refer to the tensor in the scope
         // itself.
         EXPECT_EQ(p.prelu_alpha, Get("alpha"));
       }},
      {Unary("thresholded_relu").Attr<float>("threshold", 0.5f), ActivationType::kThresholdedRelu,
       [](const ActivationParam& p) { EXPECT_EQ(p.thresholded_relu_threshold, 0.5f); }},
      {Unary("elu").Attr<float>("alpha", 0.3f), ActivationType::kElu,
       [](const ActivationParam& p) { EXPECT_EQ(p.elu_alpha, 0.3f); }},
  };
  for (const auto& c : cases) {
    auto op = Attach(c.desc);
    Probe probe;
    const auto& record = KernelRecord<ActivationParam>(op.get(), &probe);
    EXPECT_EQ(record.act_type, c.code) << c.desc.get().Type();
    // The flag belongs to activations fused into another operator. The reference kernel's relu6
    // clips at relu6_threshold while it is false and at relu_clipped_coef once it is true.
    EXPECT_FALSE(record.act_enabled);
    if (c.fields) c.fields(record);
    EXPECT_EQ(op->DebugString(), "activation_op");
    // The cases share one scope, so Out still has the right shape from the case before. The wrong
    // shape {9} makes sure {2, 3} comes from this operator's inference.
    Get("out")->Resize(std::vector<int64_t>{9});
    ASSERT_TRUE(op->CheckShape() && op->InferShape());
    EXPECT_EQ(Get("out")->dims(), DDimLite({2, 3}));
    EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2}}));
  }
}

// The same class serves types registered elsewhere: one without a branch
// keeps every construction value.
TEST_F(ActivationOpTest, TypesWithoutABranchAndFailures) {
  // An empty dimension list makes X a scalar, which inference has to pass on unchanged.
  Shape("x", {});
  // Built directly instead of through the factory, so the type name can be one that has no branch
  // in the class.
  ActivationOp op("gelu");
  scope_.Var("out");
  ASSERT_TRUE(op.Attach(Unary("gelu"), &scope_));
  Probe probe;
  op.AttachKernel(&probe);
  const auto& record = probe.Param<ActivationParam>();
  // Without a branch the code stays at kIdentity, and the checks below pin the other construction
  // values.
  EXPECT_EQ(record.act_type, ActivationType::kIdentity);
  EXPECT_EQ(record.swish_beta, 1.0f);
  EXPECT_EQ(record.relu_clipped_coef, 6.0f);
  EXPECT_EQ(record.prelu_mode, "channel");
  ASSERT_TRUE(op.InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite(Dims{}));

  ActivationOp clipped("relu_clipped");
  ASSERT_TRUE(
      clipped.Attach(Unary("relu_clipped").Attr<float>("Relu_clipped_coef", 3.0f), &scope_));
  // The probe now serves a second operator, so the checks below fetch the record from it again
  // instead of using the earlier reference.
  clipped.AttachKernel(&probe);
  EXPECT_EQ(probe.Param<ActivationParam>().relu_clipped_coef, 3.0f);
  // relu_clipped reads its coefficient (3 instead of 6) but picks no activation code, so the
  // identity remains.
  EXPECT_EQ(probe.Param<ActivationParam>().act_type, ActivationType::kIdentity);

  // In order: relu6 without its threshold, leaky_relu with an integer alpha, prelu without the
  // Alpha input, prelu with an integer mode, and elu whose X names no variable.
  const Desc failing[] = {
      Unary("relu6"),
      Unary("leaky_relu").Attr<int32_t>("alpha", 1),
      Unary("prelu").Text("mode", "channel"),
      Unary("prelu").Attr<int32_t>("mode", 1).In("Alpha", {"x"}),
      Unary("elu").In("X", {"missing"}).Attr<float>("alpha", 1.0f),
  };
  for (const auto& desc : failing) {
    // A new operator for each description keeps what one failed attach left behind out of the
    // next.
    auto failed = OpLiteFactory::Global().Create(desc.get().Type());
    EXPECT_THROW(failed->Attach(desc, &scope_), std::exception) << desc.get().Type();
  }
}

class ScaleSoftmaxDropoutTest : public OpTest {};

TEST_F(ScaleSoftmaxDropoutTest, ScaleActivationsAndShape) {
  Shape("x", {2, 3})->set_lod({{0, 2}});
  // Each call returns a fresh description, so an attribute added for one case cannot leak into
  // another.
  auto base = [] {
    return Unary("scale")
        .Attr<float>("scale", 2.0f)
        .Attr<float>("bias", 1.0f)
        .Attr("bias_after_scale", false);
  };
  Probe probe;
  auto plain = Attach(base());
  const auto& p = KernelRecord<ScaleParam>(plain.get(), &probe);
  EXPECT_EQ(p.scale, 2.0f);
  EXPECT_FALSE(p.bias_after_scale);
  EXPECT_FALSE(p.fuse_relu);
  EXPECT_EQ(p.alpha, 6.0f);
  auto relu = Attach(base().Text("activation_type", "relu").Attr<float>("alpha", 3.0f));
  EXPECT_TRUE(KernelRecord<ScaleParam>(relu.get(), &probe).fuse_relu);
  // With relu the given alpha of 3 is ignored and the record keeps 6; with relu6 below the same
  // attribute is taken as 3.
  EXPECT_EQ(KernelRecord<ScaleParam>(relu.get(), &probe).alpha, 6.0f);
  auto six = Attach(base().Text("activation_type", "relu6").Attr<float>("alpha", 3.0f));
  EXPECT_EQ(KernelRecord<ScaleParam>(six.get(), &probe).alpha, 3.0f);
  // relu alone sets fuse_relu. For relu6 the reference kernel goes by the activation name and
  // clips at alpha.
  EXPECT_FALSE(KernelRecord<ScaleParam>(six.get(), &probe).fuse_relu);

  // Differs from X's {{0, 2}}, so a copied LoD could not go unnoticed.
  Get("out")->set_lod({{0, 1}});
  ASSERT_TRUE(plain->CheckShape() && plain->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({2, 3}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1}}));  // scale leaves Out's LoD alone

  // In order: an activation that scale does not accept, leaky_relu without alpha, an Out that
  // names no variable, and a description with neither bias nor bias_after_scale.
  for (const Desc& desc :
       {base().Text("activation_type", "sigmoid"), base().Text("activation_type", "leaky_relu"),
        base().Out("Out", {"missing"}), Unary("scale").Attr<float>("scale", 1)}) {
    auto failed = OpLiteFactory::Global().Create("scale");
    EXPECT_THROW(failed->Attach(desc, &scope_), std::exception);
  }
}

TEST_F(ScaleSoftmaxDropoutTest, SoftmaxAxes) {
  Shape("x", {2, 3, 4});
  // Goes one step past both ends of the valid range: a rank of 3 allows -3 to 2, so -4 and 3 must
  // be refused.
  for (int axis = -4; axis <= 3; ++axis) {
    auto got = Infer(Unary("softmax").Attr<int32_t>("axis", axis), {"out"});
    const bool inside = axis >= -3 && axis <= 2;
    EXPECT_EQ(got.has_value(), inside) << axis;
  }
  Shape("x", {});
  EXPECT_EQ(Infer(Unary("softmax"), {"out"}), std::nullopt);  // -1 is no axis of a scalar
  Shape("x", {5});
  // The description says false, yet the record is expected to say true: the attribute's value does
  // not decide the field. Its type still matters, as the integer version below makes the attach
  // throw.
  auto op = Attach(Unary("softmax").Attr("use_cudnn", false));
  Probe probe;
  EXPECT_TRUE(KernelRecord<SoftmaxParam>(op.get(), &probe).use_cudnn);
  EXPECT_EQ(KernelRecord<SoftmaxParam>(op.get(), &probe).axis, -1);
  auto typed = OpLiteFactory::Global().Create("softmax");
  EXPECT_THROW(typed->Attach(Unary("softmax").Attr<int32_t>("use_cudnn", 1), &scope_),
               std::exception);
}

TEST_F(ScaleSoftmaxDropoutTest, DropoutIsTestForms) {
  Shape("x", {2, 3})->set_lod({{0, 1, 2}});
  // Leaves out is_test on purpose. Each case adds it in its own type, and the bare description
  // serves as a failing case further down.
  auto base = [] {
    return Unary("dropout")
        .Out("Mask", {"mask"})
        .Attr<float>("dropout_prob", 0.25f)
        .Attr("fix_seed", false)
        .Attr<int32_t>("seed", 7);
  };
  Probe probe;
  auto infer = Attach(base().Attr<int32_t>("is_test", 1));
  const auto& r = KernelRecord<DropoutParam>(infer.get(), &probe);
  EXPECT_TRUE(r.is_test);
  // In test mode the mask stays null although the description names one.
  EXPECT_EQ(r.mask, nullptr);
  EXPECT_EQ(r.dropout_implementation, "downgrade_in_infer");

  // The implementation name is stored as given, even "x"; the reference kernel is the one that
  // refuses unknown names.
  auto train = Attach(base().Attr<int32_t>("is_test", 0).Text("dropout_implementation", "x"));
  const auto& t = KernelRecord<DropoutParam>(train.get(), &probe);
  EXPECT_FALSE(t.is_test);
  // Training binds the mask, and inference then gives it X's shape but, unlike Out, not X's LoD.
  EXPECT_EQ(t.mask, Get("mask"));
  EXPECT_EQ(t.dropout_implementation, "x");
  ASSERT_TRUE(train->CheckShape() && train->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({2, 3}));
  EXPECT_EQ(Get("mask")->dims(), DDimLite({2, 3}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1, 2}}));
  EXPECT_TRUE(Get("mask")->lod().empty());

  // is_test may be an integer or a bool. The loop below shows that a float, or no attribute at
  // all, is refused.
  auto as_bool = Attach(base().Attr("is_test", true));
  EXPECT_TRUE(KernelRecord<DropoutParam>(as_bool.get(), &probe).is_test);
  for (const Desc& desc :
       {base().Attr<float>("is_test", 1.0f), base(),
        Unary("dropout").Attr<int32_t>("is_test", 0).Attr<float>("dropout_prob", 0.5f)}) {
    auto failed = OpLiteFactory::Global().Create("dropout");
    EXPECT_THROW(failed->Attach(desc, &scope_), std::exception);
  }
  // The check looks at X alone: a record that a failed attach left with X
  // and Out but no Mask still passes it, and only its inference refuses.
  auto no_mask = OpLiteFactory::Global().Create("dropout");
  EXPECT_THROW(
      no_mask->Attach(
          Unary("dropout").Attr<int32_t>("is_test", 0).Attr<float>("dropout_prob", 0.5f), &scope_),
      std::exception);
  EXPECT_TRUE(no_mask->CheckShape());
  EXPECT_THROW(no_mask->InferShape(), std::exception);
}

class QuantisationOpTest : public OpTest {};

TEST_F(QuantisationOpTest, CalibCarriesItsScale) {
  Shape("in", {1, 3, 8, 8})->set_lod({{0, 1}});
  auto calib = [] { return Desc("calib").In("Input", {"in"}).Out("Out", {"out"}); };
  Probe probe;
  auto unscaled = Attach(calib());
  // The scale is optional and stays at 1 when absent, whereas one of the wrong type is refused
  // below rather than ignored.
  EXPECT_EQ(KernelRecord<CalibParam>(unscaled.get(), &probe).scale, 1.0f);
  auto scaled = Attach(calib().Attr<float>("scale", 0.125f));
  EXPECT_EQ(KernelRecord<CalibParam>(scaled.get(), &probe).scale, 0.125f);
  ASSERT_TRUE(scaled->CheckShape() && scaled->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({1, 3, 8, 8}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1}}));
  EXPECT_EQ(scaled->DebugString(), "calib");

  // Creates the variable without a tensor in it. Naming it as Input must fail the attach just as
  // an integer scale does.
  scope_.Var("empty");
  for (const Desc& desc : {calib().Attr<int32_t>("scale", 1), calib().In("Input", {"empty"})}) {
    auto failed = OpLiteFactory::Global().Create("calib");
    EXPECT_THROW(failed->Attach(desc, &scope_), std::exception);
  }
}

TEST_F(QuantisationOpTest, FakeQuantisationBindsWithoutShapes) {
  Shape("x", {4});
  Shape("s", {1});
  // A shape unrelated to X's {4}. It has to survive inference, which shows that these operators
  // leave Out's dimensions alone.
  Shape("out", {9});
  auto quant = Desc("fake_quantize_moving_average_abs_max")
                   .In("X", {"x"})
                   .In("InScale", {"s"})
                   .Out("Out", {"out"})
                   .Out("OutScale", {"os"});
  Probe probe;
  // Works on a copy so that the shared description stays without bit_length, which the failing
  // list below depends on.
  auto q = Attach(Desc(quant).Attr<int32_t>("bit_length", 4));
  const auto& qr = KernelRecord<FakeQuantizeMovingAvgMaxAbsParam>(q.get(), &probe);
  EXPECT_EQ(qr.bit_length, 4);
  EXPECT_EQ(qr.out_scale, Get("os"));
  EXPECT_TRUE(q->CheckShape() && q->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({9}));
  EXPECT_EQ(q->DebugString(), "fake_quantize_moving_avg_max_abs");

  auto dequant =
      Desc("fake_dequantize_max_abs").In("X", {"x"}).In("Scale", {"s"}).Out("Out", {"out"});
  auto d = Attach(Desc(dequant).Attr<float>("max_range", 127.0f));
  EXPECT_EQ(KernelRecord<FakeDequantizeMaxAbsParam>(d.get(), &probe).max_range, 127.0f);
  EXPECT_TRUE(d->CheckShape() && d->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({9}));

  // Each lacks something or has it in the wrong type: no bit_length, no max_range, and an integer
  // max_range where a float is expected.
  for (const Desc& desc :
       {Desc(quant), Desc(dequant), Desc(dequant).Attr<int32_t>("max_range", 1)}) {
    auto failed = OpLiteFactory::Global().Create(desc.get().Type());
    EXPECT_THROW(failed->Attach(desc, &scope_), std::exception);
  }
}

// Every argument name is taken before any variable is bound: a missing last
// argument leaves an empty X variable untouched.
TEST_F(QuantisationOpTest, FakeQuantisationTakesEveryNameBeforeBinding) {
  Shape("s", {1});
  // The first description lacks OutScale and the second lacks Out, the last argument of each.
  const Desc cases[] = {
      Desc("fake_quantize_moving_average_abs_max")
          .In("X", {"x"})
          .In("InScale", {"s"})
          .Out("Out", {"out"})
          .Attr<int32_t>("bit_length", 8),
      Desc("fake_dequantize_max_abs")
          .In("X", {"x"})
          .In("Scale", {"s"})
          .Attr<float>("max_range", 127.0f),
  };
  for (const Desc& desc : cases) {
    // Makes sure X exists but holds no tensor yet, so that any binding before the failure would
    // leave a trace.
    scope_.Var("x");
    auto op = OpLiteFactory::Global().Create(desc.get().Type());
    EXPECT_THROW(op->Attach(desc, &scope_), std::exception) << desc.get().Type();
    // A valid blob here would mean that the attach had created a tensor in X before it noticed the
    // missing name.
    EXPECT_FALSE(scope_.FindVar("x")->blob().valid()) << desc.get().Type();
  }
}

}  // namespace
}  // namespace varsok::lite::operators::testing
