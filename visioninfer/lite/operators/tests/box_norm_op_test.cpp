// Detection box and normalisation operators.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

class BoxOpTest : public OpTest {};

// box_normalized is set here because Attach throws without it, as the last description of the test
// below shows. The axis and the variances stay out, so that the cases can add them or rely on the
// defaults.
Desc BoxCoder(const std::string& code_type) {
  return Desc("box_coder")
      .In("PriorBox", {"prior"})
      .In("TargetBox", {"target"})
      .Out("OutputBox", {"out"})
      .Text("code_type", code_type)
      .Attr("box_normalized", true);
}

TEST_F(BoxOpTest, BoxCoderShapesAndLoD) {
  struct Case {
    const char* what;
    Dims prior, target;
    Desc desc;
    // Holds nothing when the operator is expected to refuse the input shapes.
    std::optional<Dims> out;
    LoD lod;  // of the output, when it fits
  };
  // The two LoDs differ so that the output's LoD shows which input it was taken from.
  const LoD prior_lod = {{0, 100}};
  const LoD target_lod = {{0, 3, 5}};
  // Encoding pairs each target with each prior: 5 targets and 100 priors give {5, 100, 4}.
  // Decoding keeps the target's shape, but the priors must match one of its dimensions: dimension
  // 1 for axis 0, as in {8, 100, 4}, and dimension 0 for axis 1, as in {100, 6, 4}. With axis 1,
  // {6, 100, 4} is refused because 6 is not 100. The LoD comes from the target, except on axis 1,
  // where it comes from the priors.
  const Case cases[] = {
      {"encode", {100, 4}, {5, 4}, BoxCoder("encode_center_size"), Dims{5, 100, 4}, target_lod},
      {"encode, five values", {100, 4}, {5, 5}, BoxCoder("encode_center_size"), std::nullopt, {}},
      {"decode on axis 0",
       {100, 4},
       {8, 100, 4},
       BoxCoder("decode_center_size"),
       Dims{8, 100, 4},
       target_lod},
      {"decode on axis 1",
       {100, 4},
       {100, 6, 4},
       BoxCoder("decode_center_size").Attr<int32_t>("axis", 1),
       Dims{100, 6, 4},
       prior_lod},
      {"decode on axis 1, priors elsewhere",
       {100, 4},
       {6, 100, 4},
       BoxCoder("decode_center_size").Attr<int32_t>("axis", 1),
       std::nullopt,
       {}},
      {"axis 2",
       {100, 4},
       {8, 100, 4},
       BoxCoder("decode_center_size").Attr<int32_t>("axis", 2),
       std::nullopt,
       {}},
      {"axis -1",
       {100, 4},
       {8, 100, 4},
       BoxCoder("decode_center_size").Attr<int32_t>("axis", -1),
       std::nullopt,
       {}},
      {"decode of rank 2", {100, 4}, {100, 4}, BoxCoder("decode_center_size"), std::nullopt, {}},
      {"unknown code type", {100, 4}, {5, 4}, BoxCoder("corner"), std::nullopt, {}},
      {"prior of five values", {100, 5}, {5, 4}, BoxCoder("encode_center_size"), std::nullopt, {}},
  };
  for (const auto& c : cases) {
    Shape("prior", c.prior)->set_lod(prior_lod);
    Shape("target", c.target)->set_lod(target_lod);
    auto got = Infer(c.desc, {"out"});
    if (!c.out) {
      EXPECT_EQ(got, std::nullopt) << c.what;
      continue;
    }
    EXPECT_EQ(got, One(*c.out)) << c.what;
    EXPECT_EQ(Get("out")->lod(), c.lod) << c.what;
  }
  Shape("prior", {100, 4});
  Shape("target", {5, 4});
  // Three variances for each prior do not match its four coordinates, so the shapes are refused;
  // the same description passes once the tensor is {100, 4}.
  Shape("var", {100, 3});
  EXPECT_EQ(Infer(BoxCoder("encode_center_size").In("PriorBoxVar", {"var"}), {"out"}),
            std::nullopt);
  Shape("var", {100, 4});
  // A variance tensor and a variance list are given together. Both reach the kernel parameter, and
  // the list of one value is neither refused nor widened to four.
  auto op =
      Attach(BoxCoder("encode_center_size").In("PriorBoxVar", {"var"}).Floats("variance", {0.1f}));
  EXPECT_EQ(CheckOf(*op), Verdict::kTrue);
  Probe probe;
  const auto& r = KernelRecord<BoxCoderParam>(op.get(), &probe);
  EXPECT_EQ(r.prior_box_var, Get("var"));
  EXPECT_EQ(r.variance, (std::vector<float>{0.1f}));
  // The variance input is optional: a name that the scope does not know leaves the pointer null,
  // and Attach still succeeds.
  auto skipped = Attach(BoxCoder("encode_center_size").In("PriorBoxVar", {"nowhere"}));
  EXPECT_EQ(KernelRecord<BoxCoderParam>(skipped.get(), &probe).prior_box_var, nullptr);
  // This variable exists but holds no tensor. For the required PriorBox that is an error at
  // Attach, unlike the unknown name of the optional input above.
  scope_.Var("empty");
  for (const Desc& desc : {BoxCoder("encode_center_size").In("PriorBox", {"empty"}),
                           Desc("box_coder")
                               .In("PriorBox", {"prior"})
                               .In("TargetBox", {"target"})
                               .Out("OutputBox", {"out"})
                               .Text("code_type", "encode_center_size")}) {
    auto failed = OpLiteFactory::Global().Create("box_coder");
    EXPECT_THROW(failed->Attach(desc, &scope_), std::exception);
  }
}

// flip, the image sizes, the steps and order are left out on purpose, so that the test can read
// their defaults from the kernel parameter.
Desc PriorBox() {
  return Desc("prior_box")
      .In("Input", {"feature"})
      .In("Image", {"image"})
      .Out("Boxes", {"boxes"})
      .Out("Variances", {"variances"})
      .Attr("clip", true)
      .Floats("min_sizes", {16})
      .Floats("max_sizes", {32})
      .Floats("aspect_ratios", {1, 2})
      .Floats("variances", {0.1f, 0.1f, 0.2f, 0.2f})
      .Attr<float>("offset", 0.5f);
}

TEST_F(BoxOpTest, PriorBoxAttributesWithoutShapes) {
  Shape("feature", {1, 8, 4, 4});
  Shape("image", {1, 3, 32, 32});
  // An arbitrary shape that serves as a marker: if shape inference wrote to Boxes, {3} would be
  // gone afterwards.
  Shape("boxes", {3});
  auto op = Attach(PriorBox());
  Probe probe;
  const auto& r = KernelRecord<PriorBoxParam>(op.get(), &probe);
  EXPECT_FALSE(r.flip);
  EXPECT_TRUE(r.clip);
  EXPECT_EQ(r.img_w, 0);
  EXPECT_EQ(r.step_w, 0.0f);
  EXPECT_EQ(r.prior_num, 0);
  EXPECT_TRUE(r.order.empty());
  EXPECT_EQ(r.aspect_ratios, (std::vector<float>{1, 2}));
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  EXPECT_EQ(Get("boxes")->dims(), DDimLite({3}));  // the kernel sizes the boxes

  // The same description with the optional attributes given, to show that each value replaces the
  // default checked above.
  auto full = Attach(PriorBox()
                         .Attr("flip", true)
                         .Attr<int32_t>("img_w", 320)
                         .Attr<float>("step_h", 8.0f)
                         .Attr<std::vector<std::string>>("order", {"min", "max"})
                         .Attr("min_max_aspect_ratios_order", true));
  const auto& f = KernelRecord<PriorBoxParam>(full.get(), &probe);
  EXPECT_TRUE(f.flip);
  EXPECT_EQ(f.img_w, 320);
  EXPECT_EQ(f.step_h, 8.0f);
  EXPECT_EQ(f.order, (std::vector<std::string>{"min", "max"}));
  EXPECT_TRUE(f.min_max_aspect_ratios_order);

  // Spelled out in full because PriorBox() already carries max_sizes, the one attribute of that
  // description that is absent here. Attach throws, so the list has to be given by each model.
  const general::OpDesc no_max = Desc("prior_box")
                                     .In("Input", {"feature"})
                                     .In("Image", {"image"})
                                     .Out("Boxes", {"boxes"})
                                     .Out("Variances", {"variances"})
                                     .Attr("clip", true)
                                     .Floats("min_sizes", {16})
                                     .Floats("aspect_ratios", {1})
                                     .Floats("variances", {0.1f})
                                     .Attr<float>("offset", 0.5f)
                                     .get();
  auto failed = OpLiteFactory::Global().Create("prior_box");
  EXPECT_THROW(failed->Attach(no_max, &scope_), std::exception);
}

// The anchors form a flat list with two numbers for each anchor, so six values describe three
// anchors. clip_bbox and scale_x_y are left to their defaults.
Desc Yolo(const std::vector<int32_t>& anchors, int class_num) {
  return Desc("yolo_box")
      .In("X", {"x"})
      .In("ImgSize", {"img"})
      .Out("Boxes", {"boxes"})
      .Out("Scores", {"scores"})
      .Ints("anchors", anchors)
      .Attr<int32_t>("class_num", class_num)
      .Attr<float>("conf_thresh", 0.01f)
      .Attr<int32_t>("downsample_ratio", 32);
}

TEST_F(BoxOpTest, YoloBoxShapes) {
  const std::vector<int32_t> three = {10, 13, 16, 30, 33, 23};
  struct Case {
    const char* what;
    Dims x, img;
    Desc desc;
    std::optional<std::vector<Dims>> out;
  };
  // X needs anchors · (5 + classes) channels: 3 · (5 + 80) = 255, and 254 is refused. The output
  // has one box for each anchor and cell, 3 · 13 · 13 = 507. The cases without classes and without
  // anchors use 15 = 3 · (5 + 0) and 0 channels, so the channel count agrees and the refusal must
  // come from the empty count itself. Image sizes need rank 2 and the batch size of X.
  const Case cases[] = {
      {"three anchors, 80 classes",
       {1, 255, 13, 13},
       {1, 2},
       Yolo(three, 80),
       std::vector<Dims>{{1, 507, 4}, {1, 507, 80}}},
      {"image sizes of another batch", {1, 255, 13, 13}, {2, 2}, Yolo(three, 80), std::nullopt},
      {"image sizes of rank 1", {1, 255, 13, 13}, {2}, Yolo(three, 80), std::nullopt},
      {"odd anchors", {1, 255, 13, 13}, {1, 2}, Yolo({10, 13, 16, 30, 33}, 80), std::nullopt},
      {"no class", {1, 15, 13, 13}, {1, 2}, Yolo(three, 0), std::nullopt},
      {"channels against anchors", {1, 254, 13, 13}, {1, 2}, Yolo(three, 80), std::nullopt},
      {"no anchor", {1, 0, 13, 13}, {1, 2}, Yolo({}, 80), std::nullopt},
      // 3 · 65536 · 65536 boxes: more than 32 bits count.
      {"large plane",
       {1, 255, 65536, 65536},
       {1, 2},
       Yolo(three, 80),
       std::vector<Dims>{{1, 12884901888, 4}, {1, 12884901888, 80}}},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    Shape("img", c.img);
    EXPECT_EQ(Infer(c.desc, {"boxes", "scores"}), c.out) << c.what;
  }
  Shape("x", {1, 255, 13, 13});
  Shape("img", {1, 2});
  auto op = Attach(Yolo(three, 80));
  Probe probe;
  const auto& r = KernelRecord<YoloBoxParam>(op.get(), &probe);
  // Neither clip_bbox nor scale_x_y is in the description, so these two are defaults.
  EXPECT_TRUE(r.clip_bbox);
  EXPECT_EQ(r.scale_x_y, 1.0f);
  EXPECT_EQ(r.downsample_ratio, 32);
  // The debug name has no underscore and so differs from the registered type "yolo_box"; it cannot
  // be used to create the operator.
  EXPECT_EQ(op->DebugString(), "yolobox");
  auto failed = OpLiteFactory::Global().Create("yolo_box");
  // The number is still 80, but a float does not pass for the int32 class count.
  EXPECT_THROW(failed->Attach(Yolo(three, 80).Attr<float>("class_num", 80), &scope_),
               std::exception);
}

class NormOpTest : public OpTest {
 protected:
  // Gives all four statistics the same length. A test that wants one of them to differ has to
  // reshape it after this call.
  void Statistics(int64_t channels) {
    for (const char* name : {"scale", "bias", "mean", "var"}) Shape(name, {channels});
  }
};

// is_test is left out because Attach requires it and the tests pass it in several types. The
// statistics outputs are always named here, so a description without them has to be built
// separately.
Desc BatchNorm(const std::string& type = "batch_norm") {
  return Desc(type)
      .In("X", {"x"})
      .In("Scale", {"scale"})
      .In("Bias", {"bias"})
      .In("Mean", {"mean"})
      .In("Variance", {"var"})
      .Out("Y", {"y"})
      .Out("MeanOut", {"mean_out"})
      .Out("VarianceOut", {"var_out"})
      .Out("SavedMean", {"saved_mean"})
      .Out("SavedVariance", {"saved_var"})
      .Attr<float>("epsilon", 1e-5f)
      .Attr<float>("momentum", 0.9f)
      .Text("data_layout", "NCHW");
}

TEST_F(NormOpTest, BatchNormIsTestForms) {
  Shape("x", {2, 3, 4, 5})->set_lod({{0, 2}});
  Statistics(3);
  for (const char* type : {"batch_norm", "sync_batch_norm"}) {
    Probe probe;
    // is_test is accepted as an int32, where 0 means training, and as a bool, as the inference
    // form below uses it. A float is refused.
    auto training = Attach(BatchNorm(type).Attr<int32_t>("is_test", 0));
    const auto& t = KernelRecord<BatchNormParam>(training.get(), &probe);
    EXPECT_FALSE(t.is_test);
    EXPECT_EQ(t.saved_variance, Get("saved_var"));
    EXPECT_EQ(t.data_layout, DataLayoutType::kNCHW);
    ASSERT_TRUE(training->CheckShape() && training->InferShape());
    // Each statistic has one value for each channel, which is dimension 1 of X: {2, 3, 4, 5} gives
    // {3}.
    for (const char* stat : {"mean_out", "var_out", "saved_mean", "saved_var"}) {
      EXPECT_EQ(Get(stat)->dims(), DDimLite({3})) << stat;
    }
    EXPECT_EQ(Get("y")->dims(), DDimLite({2, 3, 4, 5}));
    EXPECT_EQ(Get("y")->lod(), (LoD{{0, 2}}));
    // The sync type reports the same debug name, so the string does not tell the two types apart.
    EXPECT_EQ(training->DebugString(), "batch_norm");

    // Given as a bool, and without the training outputs.
    auto inference = Attach(Desc(type)
                                .In("X", {"x"})
                                .In("Scale", {"scale"})
                                .In("Bias", {"bias"})
                                .In("Mean", {"mean"})
                                .In("Variance", {"var"})
                                .Out("Y", {"y"})
                                .Attr<float>("epsilon", 1e-5f)
                                .Attr<float>("momentum", 0.9f)
                                .Text("data_layout", "NCHW")
                                .Attr("is_test", true));
    const auto& i = KernelRecord<BatchNormParam>(inference.get(), &probe);
    EXPECT_TRUE(i.is_test);
    // Outputs that the description does not name stay null in the parameter, and the shape check
    // that follows must pass without them.
    EXPECT_EQ(i.mean_out, nullptr);
    EXPECT_TRUE(inference->CheckShape());
  }
  // Each description breaks one rule of Attach: is_test given as a float, is_test missing, a
  // layout other than NCHW, and epsilon stored as an int32 instead of a float.
  for (const Desc& desc : {BatchNorm().Attr<float>("is_test", 1.0f), BatchNorm(),
                           BatchNorm().Attr<int32_t>("is_test", 1).Text("data_layout", "NHWC"),
                           BatchNorm().Attr<int32_t>("is_test", 1).Attr<int32_t>("epsilon", 0)}) {
    auto failed = OpLiteFactory::Global().Create("batch_norm");
    EXPECT_THROW(failed->Attach(desc, &scope_), std::exception);
  }
}

TEST_F(NormOpTest, BatchNormStatisticsCoverTheChannels) {
  struct Case {
    Dims x, scale;
    // A verdict rather than a bool, because a check that throws is told apart from one that
    // returns false.
    Verdict verdict;
  };
  // X of rank 2 and 4 passes, while rank 1 and rank 6 throw. The scale must have rank 1, so {3, 1}
  // throws although it holds three values. Its length is not compared with the three channels,
  // which is why 7 and 2 both pass.
  const Case cases[] = {
      {{2, 3, 4, 5}, {3}, Verdict::kTrue},         {{2, 3, 4, 5}, {7}, Verdict::kTrue},
      {{2, 3, 4, 5}, {2}, Verdict::kTrue},  // the lengths are the kernels' to check
      {{2, 3, 4, 5}, {3, 1}, Verdict::kThrows},    {{3}, {3}, Verdict::kThrows},
      {{1, 3, 1, 1, 1, 1}, {3}, Verdict::kThrows}, {{2, 3}, {3}, Verdict::kTrue},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    // The order matters: this call also shapes the scale, so after the next line it would replace
    // the case's own shape, and the {3, 1} case would no longer throw.
    Statistics(3);
    Shape("scale", c.scale);
    auto op = Attach(BatchNorm().Attr<int32_t>("is_test", 1));
    EXPECT_EQ(CheckOf(*op), c.verdict) << DDimLite(c.x).repr() << DDimLite(c.scale).repr();
  }
}

// A model may write a statistic over X itself; the shapes that follow are
// still taken from X as it came in.
TEST_F(NormOpTest, BatchNormStatisticWrittenOverX) {
  for (const char* written : {"MeanOut", "SavedVariance"}) {
    // X is shaped anew on each pass, because the pass before leaves it as {3}.
    Shape("x", {2, 3, 4, 5});
    Statistics(3);
    Desc desc = BatchNorm().Attr<int32_t>("is_test", 0);
    // Rebinds one output to X's variable, so input and statistic share a tensor. If the dimensions
    // were read again after the statistic was resized, Y would become {3}, and the other
    // statistics would find no dimension 1 to take their channels from.
    desc.Out(written, {"x"});
    auto op = Attach(desc);
    ASSERT_TRUE(op->CheckShape() && op->InferShape()) << written;
    EXPECT_EQ(Get("x")->dims(), DDimLite({3})) << written;
    EXPECT_EQ(Get("y")->dims(), DDimLite({2, 3, 4, 5})) << written;
    EXPECT_EQ(Get("saved_mean")->dims(), DDimLite({3})) << written;
  }
}

// The cached inference restores Y's dimensions, also after they were changed.
TEST_F(NormOpTest, BatchNormCachedInference) {
  Shape("x", {2, 3, 4, 5});
  Statistics(3);
  auto op = Attach(BatchNorm().Attr<int32_t>("is_test", 1));
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  // X is unchanged since the last inference, so a cache that only compared the input and then
  // returned early would leave Y at {1}.
  Get("y")->Resize(std::vector<int64_t>{1});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("y")->dims(), DDimLite({2, 3, 4, 5}));
  // A new input shape must not be answered with the cached {2, 3, 4, 5}. The statistics still have
  // length 3, which does not stop the inference for two channels.
  Shape("x", {2, 2, 4, 5});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("y")->dims(), DDimLite({2, 2, 4, 5}));
  // Only the first run is checked: a new channel count is inferred as it is,
  // an X without channels has none to read.
  Shape("x", {2, 4, 4, 5});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("y")->dims(), DDimLite({2, 4, 4, 5}));
  // Rank 1 has no dimension 1. Inference reports this by returning false, whereas the shape check
  // throws for the same rank.
  Shape("x", {2});
  EXPECT_FALSE(op->InferShape());
}

// Scale, Bias and the activation are optional and left out; both saved statistics are named
// because Attach requires them.
Desc InstanceNorm() {
  return Desc("instance_norm")
      .In("X", {"x"})
      .Out("Y", {"y"})
      .Out("SavedMean", {"saved_mean"})
      .Out("SavedVariance", {"saved_var"})
      .Attr<float>("epsilon", 1e-5f);
}

// As with batch norm: a statistic written over X leaves the other outputs
// shaped from X as it came in.
TEST_F(NormOpTest, InstanceNormStatisticWrittenOverX) {
  // The statistics have length 2 · 3 = 6, so the one written over X turns {2, 3, 8, 8} into {6}. Y
  // and the other statistic are compared with values that can only come from the old shape.
  for (const char* written : {"SavedMean", "SavedVariance"}) {
    Shape("x", {2, 3, 8, 8});
    Desc desc = InstanceNorm();
    desc.Out(written, {"x"});
    auto op = Attach(desc);
    ASSERT_TRUE(op->CheckShape() && op->InferShape()) << written;
    EXPECT_EQ(Get("x")->dims(), DDimLite({6})) << written;
    EXPECT_EQ(Get("y")->dims(), DDimLite({2, 3, 8, 8})) << written;
    // Picks the statistic that still has its own variable; the rebound one is X itself and was
    // checked above.
    const char* other = std::string(written) == "SavedMean" ? "saved_var" : "saved_mean";
    EXPECT_EQ(Get(other)->dims(), DDimLite({6})) << written;
  }
}

TEST_F(NormOpTest, InstanceNorm) {
  Shape("x", {2, 3, 8, 8});
  // There is one mean and one variance for each channel of each image, 2 · 3 = 6, where batch norm
  // keeps just one for each channel.
  EXPECT_EQ(Infer(InstanceNorm(), {"y", "saved_mean", "saved_var"}),
            (std::vector<Dims>{{2, 3, 8, 8}, {6}, {6}}));
  Shape("scale", {3});
  Shape("bias", {3});
  // Four values against three channels. Here the length of Scale and Bias is checked and a
  // mismatch throws, unlike in batch norm, which leaves it to the kernels.
  Shape("wide", {4});
  EXPECT_TRUE(Infer(InstanceNorm().In("Scale", {"scale"}).In("Bias", {"bias"}), {"y"}));
  EXPECT_EQ(CheckOf(*Attach(InstanceNorm().In("Scale", {"wide"}))), Verdict::kThrows);
  EXPECT_EQ(CheckOf(*Attach(InstanceNorm().In("Bias", {"wide"}))), Verdict::kThrows);
  Shape("x", {2});
  EXPECT_EQ(CheckOf(*Attach(InstanceNorm())), Verdict::kThrows);

  Shape("x", {2, 3, 8, 8});
  Probe probe;
  // With no alpha in the description the parameter keeps its default of 6, even though the
  // activation is plain relu.
  auto relu = Attach(InstanceNorm().Text("activation_type", "relu"));
  EXPECT_TRUE(KernelRecord<InstanceNormParam>(relu.get(), &probe).fuse_relu);
  EXPECT_EQ(KernelRecord<InstanceNormParam>(relu.get(), &probe).alpha, 6.0f);
  // relu6 takes its limit from alpha and leaves fuse_relu unset, so that flag alone does not show
  // whether an activation was fused.
  auto six = Attach(InstanceNorm().Text("activation_type", "relu6").Attr<float>("alpha", 3.0f));
  EXPECT_EQ(KernelRecord<InstanceNormParam>(six.get(), &probe).alpha, 3.0f);
  EXPECT_FALSE(KernelRecord<InstanceNormParam>(six.get(), &probe).fuse_relu);
  // Attach refuses both activation names as given here. An output with an empty argument list
  // counts as missing, so SavedMean without a name throws as well.
  for (const Desc& desc : {InstanceNorm().Text("activation_type", "sigmoid"),
                           InstanceNorm().Text("activation_type", "leaky_relu"),
                           InstanceNorm().Out("SavedMean", {})}) {
    auto failed = OpLiteFactory::Global().Create("instance_norm");
    EXPECT_THROW(failed->Attach(desc, &scope_), std::exception);
  }
}

TEST_F(NormOpTest, AffineChannelLayouts) {
  auto affine = [](const std::string& layout) {
    Desc d = Desc("affine_channel")
                 .In("X", {"x"})
                 .In("Scale", {"scale"})
                 .In("Bias", {"bias"})
                 .Out("Out", {"out"});
    // An empty layout means that the attribute is not written at all, which tests the default
    // instead of passing an empty string to the operator.
    if (!layout.empty()) d.Text("data_layout", layout);
    return d;
  };
  struct Case {
    Dims x, scale, bias;
    std::string layout;
    bool fits;
  };
  // The channels are read from dimension 1 for NCHW and from dimension 3 for NHWC, so {1, 4, 4, 3}
  // fits three scales only in the latter. With AnyLayout the count is not compared: none of 1, 5,
  // 6 and 7 equals 3, yet the case fits. Scale and bias must both match the channels, and X must
  // have rank 4.
  const Case cases[] = {
      {{1, 3, 4, 4}, {3}, {3}, "", true},          {{1, 3, 4, 4}, {3}, {3}, "NCHW", true},
      {{1, 4, 4, 3}, {3}, {3}, "NHWC", true},      {{1, 3, 4, 4}, {3}, {3}, "NHWC", false},
      {{1, 5, 6, 7}, {3}, {3}, "AnyLayout", true}, {{1, 3, 4, 4}, {3}, {4}, "NCHW", false},
      {{3, 4, 4}, {3}, {3}, "NCHW", false},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    Shape("scale", c.scale);
    Shape("bias", c.bias);
    auto got = Infer(affine(c.layout), {"out"});
    EXPECT_EQ(got.has_value(), c.fits) << DDimLite(c.x).repr() << c.layout;
    if (got) EXPECT_EQ(got, One(c.x));
  }
  auto failed = OpLiteFactory::Global().Create("affine_channel");
  // The attribute must be a string; an int32 under the same name throws instead of falling back to
  // the default layout.
  EXPECT_THROW(failed->Attach(affine("").Attr<int32_t>("data_layout", 1), &scope_), std::exception);
}

}  // namespace
}  // namespace varsok::lite::operators::testing
