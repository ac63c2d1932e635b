// Vision models end to end through CreateVarsokPredictor: the operator
// definitions infer the shapes and hand their records to the reference
// kernels, whose results are checked against values worked out by
// data/gen_vision_model_values.py from the operators' definitions.
#include <gtest/gtest.h>

#include <cmath>

#include "visioninfer/lite/api/tests/test_models.h"
#include "visioninfer/lite/api/varsok_api.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/program.h"
#include "visioninfer/lite/operators/conv_op.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"
#include "visioninfer/lite/operators/tests/reference_kernels.h"

namespace varsok::lite {
namespace {

using operators::testing::Desc;
using testing::AddBoundaryOp;
using testing::AddVar;
using testing::TempDir;

const std::vector<double> kSameConvRelu6 = {6, 0, 0,    0, 0,   6, 3,    0, 0,
                                            0, 0, 2.25, 0, 4.5, 0, 0.25, 0, 0};
const std::vector<double> kSameConvBatchNormPool = {
    0.599999375, 2.0999975, 0.599999375, -0.89999875, 0.4249875, 0.4249875, -0.5749925, -0.69999};
const std::vector<double> kFcSoftmax = {0.148093453, 0.647321782,  0.112487659, 0.0920971056,
                                        0.173484986, 0.358199847,  0.278966321, 0.189348846,
                                        0.137079876, 0.133695362,  0.466642664, 0.262582099,
                                        0.083131032, 0.0382987807, 0.599093729, 0.279476458};
const std::vector<double> kAddTransposeReflect = {14, 11, 14, 13, 10, 13, 14, 11, 14, 15,
                                                  12, 15, 14, 11, 14, 0,  -3, 0,  -1, -4,
                                                  -1, 0,  -3, 0,  1,  -2, 1,  0,  -3, 0};
const std::vector<double> kBilinearHalfPixel = {1,    1.4, 2, 3.2,  4,  4.5,  6.3, 9,
                                                14.4, 18,  8, 11.2, 16, 25.6, 32};
const std::vector<double> kBilinearAlignCorners = {1,    1.5, 2, 3,  4,  4.5, 6.75, 9,
                                                   13.5, 18,  8, 12, 16, 24,  32};

// A single-file model written op by op: inputs fed in order, weights kept
// in a scope, every operator on its reference kernel unless asked otherwise.
class Model {
 public:
  Model() {
    block_ = program_.AddBlock<general::BlockDesc>();
    AddVar(block_, "feed", VarDataType::FEED_MINIBATCH, true);
    AddVar(block_, "fetch", VarDataType::FETCH_LIST, true);
  }
  void Input(const std::string& name) {
    AddVar(block_, name, VarDataType::LOD_TENSOR, false);
    AddBoundaryOp(block_, "feed", name, feeds_++);
  }
  void Temp(const std::string& name) { AddVar(block_, name, VarDataType::LOD_TENSOR, false); }
  template <typename T>
  void Weight(const std::string& name, const std::vector<int64_t>& dims,
              const std::vector<T>& values) {
    AddVar(block_, name, VarDataType::LOD_TENSOR, true);
    testing::PutTensor<T>(&weights_, name, dims, values);
  }
  void Op(const Desc& desc, bool reference = true) {
    auto* op = block_->AddOp<general::OpDesc>();
    *op = desc.get();
    if (reference)
      op->SetAttr<std::string>(kKernelTypeAttr, testing::ReferenceKernelType(op->Type()));
  }
  void Output(const std::string& name) { AddBoundaryOp(block_, "fetch", name, fetches_++); }
  std::shared_ptr<lite_api::VarsokPredictor> Build() {
    lite_api::MobileConfig config;
    config.set_model_from_buffer(
        testing::ReadFile(testing::SaveModel(program_, weights_, dir_, 2)));
    return lite_api::CreateVarsokPredictor(config);
  }

 private:
  TempDir dir_;
  general::ProgramDesc program_;
  general::BlockDesc* block_;
  Scope weights_;
  int feeds_ = 0;
  int fetches_ = 0;
};

void Feed(lite_api::VarsokPredictor& predictor, int index, const std::vector<int64_t>& dims,
          const std::vector<float>& values) {
  auto input = predictor.GetInput(index);
  input->Resize(dims);
  std::copy(values.begin(), values.end(), input->mutable_data<float>());
}

void ExpectOutput(const lite_api::VarsokPredictor& predictor, int index,
                  const std::vector<int64_t>& dims, const std::vector<double>& values) {
  auto output = predictor.GetOutput(index);
  ASSERT_EQ(output->shape(), dims);
  const float* data = output->data<float>();
  ASSERT_EQ(values.size(), static_cast<size_t>(DDimLite(dims).production()));
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_NEAR(data[i], values[i], 1e-5 * std::max(1.0, std::fabs(values[i]))) << "at " << i;
  }
}

std::vector<float> SameConvInput() {
  std::vector<float> x(25);
  for (int i = 0; i < 25; ++i) x[i] = static_cast<float>((i * 7) % 11 - 5);
  return x;
}

// conv2d "SAME" (stride 2, dilations 2, bias, relu6) → batch_norm → pool2d.
void SameConvChain(Model& m) {
  m.Input("x");
  for (const char* name : {"conv", "bn", "pool"}) m.Temp(name);
  m.Weight<float>("w", {2, 1, 2, 2}, {1, 0.5f, -1, 2, 0.25f, -0.5f, 1, 1});
  m.Weight<float>("b", {2}, {0.5f, -1});
  m.Weight<float>("scale", {2}, {2, 0.5f});
  m.Weight<float>("shift", {2}, {0.1f, -0.2f});
  m.Weight<float>("mean", {2}, {1, 0.5f});
  m.Weight<float>("var", {2}, {4, 0.25f});
  m.Op(Desc("conv2d")
           .In("Input", {"x"})
           .In("Filter", {"w"})
           .In("Bias", {"b"})
           .Out("Output", {"conv"})
           .Ints("strides", {2, 2})
           .Ints("paddings", {0, 0})
           .Ints("dilations", {2, 2})
           .Attr<int32_t>("groups", 1)
           .Text("padding_algorithm", "SAME")
           .Attr("with_act", true)
           .Text("act_type", "relu6")
           .Attr<float>("fuse_brelu_threshold", 6.0f));
  m.Op(Desc("batch_norm")
           .In("X", {"conv"})
           .In("Scale", {"scale"})
           .In("Bias", {"shift"})
           .In("Mean", {"mean"})
           .In("Variance", {"var"})
           .Out("Y", {"bn"})
           .Attr<int32_t>("is_test", 1)
           .Attr<float>("epsilon", 1e-5f)
           .Attr<float>("momentum", 0.9f)
           .Text("data_layout", "NCHW"));
  m.Op(Desc("pool2d")
           .In("X", {"bn"})
           .Out("Out", {"pool"})
           .Text("pooling_type", "avg")
           .Ints("ksize", {2, 2})
           .Attr("global_pooling", false)
           .Ints("strides", {2, 2})
           .Ints("paddings", {0, 0})
           .Attr("ceil_mode", true));
  m.Output("conv");
  m.Output("pool");
}

TEST(VisionModelsTest, SameConvolutionBatchNormAndCeilPooling) {
  Model m;
  SameConvChain(m);
  auto predictor = m.Build();
  Feed(*predictor, 0, {1, 1, 5, 5}, SameConvInput());
  predictor->Run();
  // Five rows with stride 2 give 3; the odd padding row goes after, and the
  // dilation is 1 by the time the kernel runs.
  ExpectOutput(*predictor, 0, {1, 2, 3, 3}, kSameConvRelu6);
  // Ceil mode: (3 - 2 + 1) / 2 + 1 = 2, the last window clipped to one row.
  ExpectOutput(*predictor, 1, {1, 2, 2, 2}, kSameConvBatchNormPool);
}

// A convolution that counts its full shape inferences.
class CountingConv : public operators::ConvOpLite {
 public:
  using ConvOpLite::ConvOpLite;
  bool InferShapeImpl() const override {
    ++inferences;
    return ConvOpLite::InferShapeImpl();
  }
  static inline int inferences = 0;
};

// Puts the counting convolution in the registry for one test.
class CountingConvScope {
 public:
  CountingConvScope() {
    OpLiteFactory::Global().RegisterCreator(
        "conv2d", [] { return std::make_shared<CountingConv>("conv2d"); });
  }
  ~CountingConvScope() {
    OpLiteFactory::Global().RegisterCreator(
        "conv2d", [] { return std::make_shared<operators::ConvOpLite>("conv2d"); });
  }
};

TEST(VisionModelsTest, EqualShapesSkipTheInferenceAndNewSizesRedoIt) {
  CountingConvScope counting;
  CountingConv::inferences = 0;
  Model m;
  SameConvChain(m);
  auto predictor = m.Build();
  Feed(*predictor, 0, {1, 1, 5, 5}, SameConvInput());
  predictor->Run();
  predictor->Run();
  EXPECT_EQ(CountingConv::inferences, 1);
  ExpectOutput(*predictor, 0, {1, 2, 3, 3}, kSameConvRelu6);
  // Seven rows: out 4, total (4 - 1) * 2 + 2 - 7 = 1 again.
  Feed(*predictor, 0, {1, 1, 7, 7}, std::vector<float>(49, 1.0f));
  predictor->Run();
  EXPECT_EQ(CountingConv::inferences, 2);
  auto output = predictor->GetOutput(0);
  EXPECT_EQ(output->shape(), (std::vector<int64_t>{1, 2, 4, 4}));
  // Ones through [[1, 0.5], [-1, 2]] plus 0.5: 3 where the window is whole;
  // on the last column the right half is padding, leaving 1 - 1 + 0.5.
  EXPECT_FLOAT_EQ(output->data<float>()[0], 3.0f);
  EXPECT_FLOAT_EQ(output->data<float>()[3], 0.5f);
}

TEST(VisionModelsTest, FullyConnectedThenSoftmax) {
  Model m;
  m.Input("x");
  m.Temp("fc");
  m.Temp("prob");
  m.Weight<float>("w", {3, 4}, {0.5f, -1, 0, 1, 1, 0.5f, -0.5f, 0, -1, 0, 2, 0.25f});
  m.Weight<float>("b", {4}, {0.1f, 0.2f, -0.3f, 0});
  m.Op(Desc("fc")
           .In("Input", {"x"})
           .In("W", {"w"})
           .In("Bias", {"b"})
           .Out("Out", {"fc"})
           .Attr<int32_t>("in_num_col_dims", 2));
  m.Op(Desc("softmax").In("X", {"fc"}).Out("Out", {"prob"}).Attr<int32_t>("axis", -1));
  m.Output("prob");
  auto predictor = m.Build();
  std::vector<float> x(12);
  for (int i = 0; i < 12; ++i) x[i] = static_cast<float>(i) * 0.25f - 1;
  Feed(*predictor, 0, {2, 2, 3}, x);
  predictor->Run();
  ExpectOutput(*predictor, 0, {2, 2, 4}, kFcSoftmax);
}

TEST(VisionModelsTest, AddTransposeThenReflectPadding) {
  Model m;
  m.Input("x");
  for (const char* name : {"sum", "t", "xshape", "padded"}) m.Temp(name);
  m.Weight<float>("y", {2}, {10, -10});
  m.Op(Desc("elementwise_add")
           .In("X", {"x"})
           .In("Y", {"y"})
           .Out("Out", {"sum"})
           .Attr<int32_t>("axis", 1));
  m.Op(Desc("transpose2")
           .In("X", {"sum"})
           .Out("Out", {"t"})
           .Out("XShape", {"xshape"})
           .Ints("axis", {0, 1, 3, 2}));
  m.Op(Desc("pad2d")
           .In("X", {"t"})
           .Out("Out", {"padded"})
           .Ints("paddings", {1, 1, 1, 0})
           .Text("mode", "reflect")
           .Attr<float>("pad_value", 0.0f)
           .Text("data_format", "NCHW"));
  m.Output("padded");
  auto predictor = m.Build();
  std::vector<float> x(12);
  for (int i = 0; i < 12; ++i) x[i] = static_cast<float>(i);
  Feed(*predictor, 0, {1, 2, 2, 3}, x);
  predictor->Run();
  ExpectOutput(*predictor, 0, {1, 2, 5, 3}, kAddTransposeReflect);
}

TEST(VisionModelsTest, BilinearResizeByOutSize) {
  for (bool align_corners : {false, true}) {
    Model m;
    m.Input("x");
    m.Input("size");
    m.Temp("y");
    m.Op(Desc("bilinear_interp_v2")
             .In("X", {"x"})
             .In("OutSize", {"size"})
             .Out("Out", {"y"})
             .Attr<int32_t>("out_h", 9)
             .Attr<int32_t>("out_w", 9)
             .Attr("align_corners", align_corners)
             .Attr<int32_t>("align_mode", 0)
             .Text("interp_method", "Bilinear"));
    m.Output("y");
    auto predictor = m.Build();
    Feed(*predictor, 0, {1, 1, 2, 3}, {1, 2, 4, 8, 16, 32});
    auto size = predictor->GetInput(1);
    size->Resize({2});
    size->mutable_data<int32_t>()[0] = 3;
    size->mutable_data<int32_t>()[1] = 5;
    predictor->Run();
    ExpectOutput(*predictor, 0, {1, 1, 3, 5},
                 align_corners ? kBilinearAlignCorners : kBilinearHalfPixel);
  }
}

// Encoding against the prior [0, 0, 2, 2] by hand: centre (1, 1) to (2, 3)
// over a 2 × 2 prior, sizes 2 × 4, divided by the variances; decoding gives
// the target back.
TEST(VisionModelsTest, BoxCoderEncodesAndDecodes) {
  Model m;
  m.Input("target");
  m.Temp("encoded");
  m.Temp("decoded");
  m.Weight<float>("prior", {1, 4}, {0, 0, 2, 2});
  for (const char* code : {"encode_center_size", "decode_center_size"}) {
    const bool encode = std::string(code) == "encode_center_size";
    m.Op(Desc("box_coder")
             .In("PriorBox", {"prior"})
             .In("TargetBox", {encode ? "target" : "encoded"})
             .Out("OutputBox", {encode ? "encoded" : "decoded"})
             .Text("code_type", code)
             .Attr("box_normalized", true)
             .Floats("variance", {0.1f, 0.1f, 0.2f, 0.2f}));
  }
  m.Output("encoded");
  m.Output("decoded");
  auto predictor = m.Build();
  Feed(*predictor, 0, {1, 4}, {1, 1, 3, 5});
  predictor->Run();
  ExpectOutput(*predictor, 0, {1, 1, 4}, {5, 10, 0, std::log(2.0) / 0.2});
  ExpectOutput(*predictor, 1, {1, 1, 4}, {1, 1, 3, 5});
}

// The definitions of these types exist, but no kernel in this system runs them.
TEST(VisionModelsTest, TypesWithoutAKernelFailTheBuild) {
  const Desc kernelless[] = {
      Desc("conv2d_transpose")
          .In("Input", {"x"})
          .In("Filter", {"w"})
          .Out("Output", {"y"})
          .Ints("strides", {1, 1})
          .Ints("paddings", {0, 0})
          .Ints("dilations", {1, 1})
          .Attr<int32_t>("groups", 1),
      Desc("prior_box")
          .In("Input", {"x"})
          .In("Image", {"w"})
          .Out("Boxes", {"y"})
          .Out("Variances", {"v"})
          .Attr("clip", true)
          .Floats("min_sizes", {2})
          .Floats("max_sizes", {4})
          .Floats("aspect_ratios", {1})
          .Floats("variances", {0.1f})
          .Attr<float>("offset", 0.5f),
      Desc("elu").In("X", {"x"}).Out("Out", {"y"}).Attr<float>("alpha", 1.0f),
  };
  for (const auto& desc : kernelless) {
    Model m;
    m.Input("x");
    m.Temp("y");
    m.Temp("v");
    m.Weight<float>("w", {1, 1, 1, 1}, {1});
    m.Op(desc, false);
    m.Output("y");
    EXPECT_THROW(m.Build(), std::exception) << desc.get().Type();
  }
}

// Attach refusing its description stops the build too.
TEST(VisionModelsTest, RefusedAttachFailsTheBuild) {
  Model m;
  m.Input("x");
  m.Temp("y");
  m.Weight<int32_t>("p", {4}, {1, 1, 1, 1});
  m.Op(Desc("pad2d")
           .In("X", {"x"})
           .In("Paddings", {"p"})
           .Out("Out", {"y"})
           .Attr("variable_paddings", true)
           .Text("mode", "constant")
           .Attr<float>("pad_value", 0.0f)
           .Text("data_format", "NCHW"));
  m.Output("y");
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(m.Build(), std::exception);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Paddings size must be four: 1 \n");
}

}  // namespace
}  // namespace varsok::lite
