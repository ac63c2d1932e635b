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

// Flat NCHW, nine values per channel. The first cell is 1*-5 + 0.5*2 - 1*-3 + 2*4 + 0.5 = 7.5,
// which relu6 cuts to 6; its right neighbour comes to -7 and is cut to 0. So both ends of the
// activation are exercised.
const std::vector<double> kSameConvRelu6 = {6, 0, 0,    0, 0,   6, 3,    0, 0,
                                            0, 0, 2.25, 0, 4.5, 0, 0.25, 0, 0};
const std::vector<double> kSameConvBatchNormPool = {
    0.599999375, 2.0999975, 0.599999375, -0.89999875, 0.4249875, 0.4249875, -0.5749925, -0.69999};
// Each line is one row of four probabilities and sums to 1. In the first row the fc scores of the
// first two classes are -0.65 and 0.825, so their ratio is exp(1.475), about 4.37.
const std::vector<double> kFcSoftmax = {0.148093453, 0.647321782,  0.112487659, 0.0920971056,
                                        0.173484986, 0.358199847,  0.278966321, 0.189348846,
                                        0.137079876, 0.133695362,  0.466642664, 0.262582099,
                                        0.083131032, 0.0382987807, 0.599093729, 0.279476458};
// Two channels of 5 × 3. Channel 0 after the addition and the transpose is [[10, 13], [11, 14],
// [12, 15]]; reflection copies the row and column next to the edge, not the edge itself, so the
// top row is 14, 11, 14.
const std::vector<double> kAddTransposeReflect = {14, 11, 14, 13, 10, 13, 14, 11, 14, 15,
                                                  12, 15, 14, 11, 14, 0,  -3, 0,  -1, -4,
                                                  -1, 0,  -3, 0,  1,  -2, 1,  0,  -3, 0};
// Source column (j + 0.5) * 3 / 5 - 0.5: for j = 1 that is 0.4, giving 1.4 between 1 and 2, and
// for j = 3 it is 1.6, giving 3.2 between 2 and 4. Positions outside the input take the edge
// value.
const std::vector<double> kBilinearHalfPixel = {1,    1.4, 2, 3.2,  4,  4.5,  6.3, 9,
                                                14.4, 18,  8, 11.2, 16, 25.6, 32};
// Source column j * (3 - 1) / (5 - 1): j = 1 lands on 0.5 and gives 1.5, where the half pixel rule
// gives 1.4. The middle row agrees in its first value, 4.5, because both rules put it halfway
// between the two input rows.
const std::vector<double> kBilinearAlignCorners = {1,    1.5, 2, 3,  4,  4.5, 6.75, 9,
                                                   13.5, 18,  8, 12, 16, 24,  32};
// x * min(max(x + 2, 0), 4) / 5 for x from -3 to 2.5 in steps of 0.5. At -1.5 this is -1.5 * 0.5 /
// 5 = -0.15; at 2.5 the upper limit 4 applies and gives 2 instead of 2.25.
const std::vector<double> kHardSwish = {-0, -0, -0, -0.15, -0.2, -0.15, 0, 0.25, 0.6, 1.05, 1.6, 2};
// x / (1 + exp(-1.5 * x)) over the same twelve inputs; x = 1 gives 0.8176, where a beta of 1 would
// give 0.7311.
const std::vector<double> kSwish = {
    -0.0329608279, -0.0574434248, -0.0948517464, -0.143024197, -0.182425524, -0.16041065, 0,
    0.33958935,    0.817574476,   1.3569758,     1.90514825,   2.44255658};
// The first value is -3 / (2 + 0.1 * (9 + 1))^0.75 = -1.316. The window is cut at the first
// channel, and alpha multiplies the sum of squares as it stands, without being divided by n.
const std::vector<double> kLrn = {-1.31607401,  -1.03722163, -0.428034455, 0,
                                  0.428034455,  0.816854189, 1.19815241,   -1.19815241,
                                  -0.816854189, -0.438691338};
// The second sequence averages (0.5 - 1 + 6) / 3 = 1.8333 and (8 + 2 - 3) / 3 = 2.3333.
const std::vector<double> kSequenceAverage = {2, 1, 1.83333333, 2.33333333};
// The maximum is taken per column, so the 6 and the 8 of the second sequence come from different
// rows.
const std::vector<double> kSequenceMax = {3, 4, 6, 8};
const std::vector<double> kClipByMinTensor = {-0.5, -0.25, 0, 0.75, 1, -0.5};
// The first group 0.5, -1, 2 has mean 0.5 and variance 1.5. Its second value is -1.5 / sqrt(1.5) *
// 0.5 + 1 = 0.3876: scale and bias are applied per position inside the group, after the
// normalisation.
const std::vector<double> kLayerNorm = {0, 0.387629606, 1.44948158, 0.60403996, 1.40269331, -3.81885315, 0.925819108, 1.23145478, -3.77745732, 1.25491072, 0.968627232, -3.38433037};
const std::vector<double> kLayerNormMean = {0.5, 1.5, -1, 2.66666667};
// The squared deviations are divided by the group size 3, not by 2: (0 + 2.25 + 2.25) / 3 = 1.5.
// The epsilon is not included in the reported value.
const std::vector<double> kLayerNormVariance = {1.5, 6.16666667, 4.66666667, 7.05555556};
// Ids 0, 3, 2, 3, 1 in order. Id 3 yields zeros although row 3 of the table holds 7 and 8.
const std::vector<double> kLookupPadding = {1, 2, 0, 0, 5, 6, 0, 0, 3, 4};
const std::vector<double> kSliceNegative = {22, 23, 24, 27, 28, 29, 32, 33, 34, 37, 38, 39};

// A single-file model written op by op: inputs fed in order, weights kept
// in a scope, every operator on its reference kernel unless asked otherwise.
class Model {
 public:
  // The block has to exist before the two list variables can be declared in it. Their names are
  // the ones Input and Output hand to AddBoundaryOp, so they must stay the same in all three
  // places.
  Model() {
    block_ = program_.AddBlock<general::BlockDesc>();
    AddVar(block_, "feed", VarDataType::FEED_MINIBATCH, true);
    AddVar(block_, "fetch", VarDataType::FETCH_LIST, true);
  }
  // The order of the calls fixes the index a test later passes to GetInput. The tests call this
  // before adding operators, so that the feeds precede the operators that read them.
  void Input(const std::string& name) {
    AddVar(block_, name, VarDataType::LOD_TENSOR, false);
    AddBoundaryOp(block_, "feed", name, feeds_++);
  }
  // Declares a variable that operators write. Secondary outputs a test never looks at, such as
  // XShape, are declared this way too.
  void Temp(const std::string& name) { AddVar(block_, name, VarDataType::LOD_TENSOR, false); }
  template <typename T>
  void Weight(const std::string& name, const std::vector<int64_t>& dims,
              const std::vector<T>& values) {
    // The declaration and the tensor in weights_ are tied only by the name. The flag is true here
    // and false for inputs and temporaries, since the values are to be saved along with the
    // program.
    AddVar(block_, name, VarDataType::LOD_TENSOR, true);
    testing::PutTensor<T>(&weights_, name, dims, values);
  }
  // Appends to the program in call order, so an operator must be added after those that produce
  // its inputs. Passing false for reference leaves the kernel choice to the engine, which the
  // tests of host kernels and of types without a kernel depend on.
  void Op(const Desc& desc, bool reference = true) {
    auto* op = block_->AddOp<general::OpDesc>();
    *op = desc.get();
    // Has to follow the assignment above, which replaces the whole record and would wipe an
    // attribute set earlier.
    if (reference)
      op->SetAttr<std::string>(kKernelTypeAttr, testing::ReferenceKernelType(op->Type()));
  }
  // Call it after the operator that writes the variable. As with inputs, the call order is the
  // index for GetOutput: the first call is output 0.
  void Output(const std::string& name) { AddBoundaryOp(block_, "fetch", name, fetches_++); }
  // Takes the route of a deployed model: program and weights are written to the temporary
  // directory, read back as bytes and given to the predictor as a buffer. A test therefore covers
  // saving and loading as well, and changes made to the Model afterwards do not reach a predictor
  // already built.
  std::shared_ptr<lite_api::VarsokPredictor> Build() {
    lite_api::MobileConfig config;
    config.set_model_from_buffer(
        testing::ReadFile(testing::SaveModel(program_, weights_, dir_, 2)));
    return lite_api::CreateVarsokPredictor(config);
  }

 private:
  TempDir dir_;
  general::ProgramDesc program_;
  // Points into program_, which owns the block. A copied Model would still write to the program of
  // the first one, so use each Model in place.
  general::BlockDesc* block_;
  Scope weights_;
  int feeds_ = 0;
  int fetches_ = 0;
};

// The number of values must equal the product of dims, because the copy runs to the end of values
// without a check. Only float inputs go through here; tests with bool, int32 or int64 inputs fill
// the tensor themselves.
void Feed(lite_api::VarsokPredictor& predictor, int index, const std::vector<int64_t>& dims,
          const std::vector<float>& values, const lite_api::LoD& lod = {}) {
  auto input = predictor.GetInput(index);
  // Must come before mutable_data, which needs the dims to know how much memory to provide.
  input->Resize(dims);
  std::copy(values.begin(), values.end(), input->mutable_data<float>());
  // An empty LoD means that the input's LoD is left as it is, not that it is cleared.
  if (!lod.empty()) input->SetLoD(lod);
}

// The step comes before the start: Ramp(12, 0.5f, -3) runs from -3 to 2.5. With step 1 and start 0
// each value equals its own flat position, so an output value tells which element it was taken
// from.
std::vector<float> Ramp(int count, float step, float start) {
  std::vector<float> values(count);
  for (int i = 0; i < count; ++i) values[i] = static_cast<float>(i) * step + start;
  return values;
}

// A failed ASSERT returns from this helper only; the calling test goes on with its next line. Both
// assertions precede the loop so that a wrong shape cannot lead to reading past the output.
void ExpectOutput(const lite_api::VarsokPredictor& predictor, int index,
                  const std::vector<int64_t>& dims, const std::vector<double>& values) {
  auto output = predictor.GetOutput(index);
  ASSERT_EQ(output->shape(), dims);
  const float* data = output->data<float>();
  // Guards the table of expected values rather than the output: a table whose length does not fit
  // dims would otherwise be compared only in part.
  ASSERT_EQ(values.size(), static_cast<size_t>(DDimLite(dims).production()));
  for (size_t i = 0; i < values.size(); ++i) {
    // The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-5 for an expected
    // 0.6, but 3.2e-4 for an expected 32.
    EXPECT_NEAR(data[i], values[i], 1e-5 * std::max(1.0, std::fabs(values[i]))) << "at " << i;
  }
}

std::vector<float> SameConvInput() {
  std::vector<float> x(25);
  // Gives -5, 2, -2, 5, 1, -3, 4 and so on: whole numbers from -5 to 5, exact in float, with mixed
  // signs so that the convolution results fall on both sides of the relu6 limits.
  for (int i = 0; i < 25; ++i) x[i] = static_cast<float>((i * 7) % 11 - 5);
  return x;
}

// conv2d "SAME" (stride 2, dilations 2, bias, relu6) → batch_norm → pool2d.
void SameConvChain(Model& m) {
  m.Input("x");
  for (const char* name : {"conv", "bn", "pool"}) m.Temp(name);
  // Two output channels over one input channel: [[1, 0.5], [-1, 2]] and [[0.25, -0.5], [1, 1]].
  m.Weight<float>("w", {2, 1, 2, 2}, {1, 0.5f, -1, 2, 0.25f, -0.5f, 1, 1});
  m.Weight<float>("b", {2}, {0.5f, -1});
  m.Weight<float>("scale", {2}, {2, 0.5f});
  m.Weight<float>("shift", {2}, {0.1f, -0.2f});
  m.Weight<float>("mean", {2}, {1, 0.5f});
  m.Weight<float>("var", {2}, {4, 0.25f});
  // The record's paddings and dilations are meant to be overruled by "SAME". If the zero paddings
  // were used, five rows would give (5 - 2) / 2 + 1 = 2 output rows instead of 3, and the shape
  // check would catch it.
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
  // Computes (x - mean) / sqrt(variance + epsilon) * scale + shift with the stored statistics. The
  // epsilon of 1e-5 is why the expected averages read 0.599999 and not 0.6.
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
  // Without ceil_mode a 3 × 3 map would give a single window, and the last row and column would
  // drop out of the result.
  m.Op(Desc("pool2d")
           .In("X", {"bn"})
           .Out("Out", {"pool"})
           .Text("pooling_type", "avg")
           .Ints("ksize", {2, 2})
           .Attr("global_pooling", false)
           .Ints("strides", {2, 2})
           .Ints("paddings", {0, 0})
           .Attr("ceil_mode", true));
  // The convolution is fetched although batch_norm also reads it, so an error can be placed before
  // or after the normalisation. Both tests that use this chain rely on index 0 being "conv" and
  // index 1 being "pool".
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
  // Counts, then defers to the real inference, so results are the same as with the plain operator.
  // A call answered from remembered shapes does not reach this method, and that is what makes the
  // count meaningful.
  bool InferShapeImpl() const override {
    ++inferences;
    return ConvOpLite::InferShapeImpl();
  }
  // Static because the registry creates the operator inside the predictor, where a test cannot
  // reach the instance. It is shared by all instances and keeps its value between tests, so it
  // must be reset before use.
  static inline int inferences = 0;
};

// Puts the counting convolution in the registry for one test.
class CountingConvScope {
 public:
  // Must run before Build, which is when the operators of a model are created; a predictor built
  // earlier keeps its plain convolution.
  CountingConvScope() {
    OpLiteFactory::Global().RegisterCreator(
        "conv2d", [] { return std::make_shared<CountingConv>("conv2d"); });
  }
  // Runs on an early return from a failed assertion as well, so later tests get the plain operator
  // again. It registers ConvOpLite outright instead of remembering the creator it replaced, so
  // nesting two of these scopes would end the outer one's effect too early.
  ~CountingConvScope() {
    OpLiteFactory::Global().RegisterCreator(
        "conv2d", [] { return std::make_shared<operators::ConvOpLite>("conv2d"); });
  }
};

TEST(VisionModelsTest, EqualShapesSkipTheInferenceAndNewSizesRedoIt) {
  // Declared before the predictor, so it is destroyed after it, and the registry stays changed for
  // the whole life of the model.
  CountingConvScope counting;
  CountingConv::inferences = 0;
  Model m;
  SameConvChain(m);
  auto predictor = m.Build();
  Feed(*predictor, 0, {1, 1, 5, 5}, SameConvInput());
  predictor->Run();
  // Same dims as the run before, so the remembered shapes are used and the count stays at 1.
  predictor->Run();
  EXPECT_EQ(CountingConv::inferences, 1);
  // Taken after the second run, so it also shows that skipping the inference leaves padding,
  // dilation and output shape as they were.
  ExpectOutput(*predictor, 0, {1, 2, 3, 3}, kSameConvRelu6);
  // Seven rows: out 4, total (4 - 1) * 2 + 2 - 7 = 1 again.
  Feed(*predictor, 0, {1, 1, 7, 7}, std::vector<float>(49, 1.0f));
  predictor->Run();
  // The changed input dims force one new inference. The output shape below would still be 3 × 3 if
  // the old result had been reused.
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
  // With in_num_col_dims 2 the first two dims count as rows: [2, 2, 3] is treated as four rows of
  // three, multiplied by the 3 × 4 weight and returned as [2, 2, 4].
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
  // Axis 1 lines the two values of y up with the channels: channel 0 gets 10 added and channel 1
  // gets -10. Channels that were mixed up later in the chain would show in the sign of the values.
  m.Op(Desc("elementwise_add")
           .In("X", {"x"})
           .In("Y", {"y"})
           .Out("Out", {"sum"})
           .Attr<int32_t>("axis", 1));
  // Swaps height and width, turning [1, 2, 2, 3] into [1, 2, 3, 2], so the padding that follows
  // works on three rows of two.
  m.Op(Desc("transpose2")
           .In("X", {"sum"})
           .Out("Out", {"t"})
           .Out("XShape", {"xshape"})
           .Ints("axis", {0, 1, 3, 2}));
  // The paddings are top, bottom, left, right: 3 + 1 + 1 = 5 rows and 2 + 1 + 0 = 3 columns.
  // Leaving the right side at 0 makes a swapped pair visible in the shape or the values.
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
    // The corner rule is an attribute and is fixed once the model is built, hence a new model for
    // each setting.
    Model m;
    m.Input("x");
    m.Input("size");
    m.Temp("y");
    // The size of 9 × 9 in the attributes is a decoy: the OutSize tensor has priority, and the
    // expected shape is 3 × 5.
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
    // Height first, then width, as int32, which is why the float helper Feed is not used for this
    // input.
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
  // The order of the two codes matters: encoding writes "encoded", and the decoder added after it
  // reads that same variable, so swapping them would place the reader before the writer.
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
  // One target against one prior gives [1, 1, 4]. The values are (2 - 1) / 2 / 0.1 = 5, (3 - 1) /
  // 2 / 0.1 = 10, log(2 / 2) / 0.2 = 0 and log(4 / 2) / 0.2.
  ExpectOutput(*predictor, 0, {1, 1, 4}, {5, 10, 0, std::log(2.0) / 0.2});
  ExpectOutput(*predictor, 1, {1, 1, 4}, {1, 1, 3, 5});
}

// The engine's own host kernels: flatten2 folds [2, 3, 4, 5] at axis 2 into
// [6, 20]; gather picks columns 5, 0 and 19 along the Axis tensor's axis 1,
// so out[r][j] = x[r * 20 + index[j]]; shape reports [6, 3].
TEST(VisionModelsTest, FlattenGatherAlongAnAxisThenShapeOnHostKernels) {
  Model m;
  m.Input("x");
  for (const char* name : {"flat", "xshape", "picked", "dims"}) m.Temp(name);
  // Kept in a variable because the loop at the end derives the expected values from the same list.
  // Its order is neither rising nor falling, so a kernel that sorted the indices would fail.
  const std::vector<int32_t> index = {5, 0, 19};
  m.Weight<int32_t>("index", {3}, index);
  m.Weight<int32_t>("axis", {1}, {1});
  m.Op(Desc("flatten2")
           .In("X", {"x"})
           .Out("Out", {"flat"})
           .Out("XShape", {"xshape"})
           .Attr<int32_t>("axis", 2),
       false);
  m.Op(Desc("gather")
           .In("X", {"flat"})
           .In("Index", {"index"})
           .In("Axis", {"axis"})
           .Out("Out", {"picked"}),
       false);
  m.Op(Desc("shape").In("Input", {"picked"}).Out("Out", {"dims"}), false);
  m.Output("picked");
  m.Output("dims");
  auto predictor = m.Build();
  Feed(*predictor, 0, {2, 3, 4, 5}, Ramp(120, 1, 0));
  predictor->Run();
  auto picked = predictor->GetOutput(0);
  ASSERT_EQ(picked->shape(), (std::vector<int64_t>{6, 3}));
  for (int r = 0; r < 6; ++r) {
    for (int j = 0; j < 3; ++j) {
      // Compared exactly, since gather only copies. Row 2 of column 1, for example, must be 2 * 20
      // + 0 = 40.
      EXPECT_EQ(picked->data<float>()[r * 3 + j], static_cast<float>(r * 20 + index[j]))
          << r << ", " << j;
    }
  }
  auto dims = predictor->GetOutput(1);
  ASSERT_EQ(dims->shape(), (std::vector<int64_t>{2}));
  // The shape operator writes int32 values, so they are read as such and not through ExpectOutput,
  // which reads floats.
  EXPECT_EQ(dims->data<int32_t>()[0], 6);
  EXPECT_EQ(dims->data<int32_t>()[1], 3);
}

// reduce_all over dimension 1 of a bool [2, 3, 4], kept as 1:
// out[b][0][k] = x[b][0][k] and x[b][1][k] and x[b][2][k].
TEST(VisionModelsTest, ReduceAllKeepsTheReducedDimensionOnTheHostKernel) {
  Model m;
  m.Input("x");
  m.Temp("all");
  m.Op(
      Desc("reduce_all").In("X", {"x"}).Out("Out", {"all"}).Ints("dim", {1}).Attr("keep_dim", true),
      false);
  m.Output("all");
  auto predictor = m.Build();
  auto input = predictor->GetInput(0);
  input->Resize({2, 3, 4});
  bool* x = input->mutable_data<bool>();
  // False for i = 3, 6, 10 and 17 only. Those fall on the results (0, 3), (0, 2), (0, 2) and (1,
  // 1), so five of the eight results are true.
  auto value = [](int i) { return i % 7 != 3 && i % 11 != 6; };
  for (int i = 0; i < 24; ++i) x[i] = value(i);
  predictor->Run();
  auto all = predictor->GetOutput(0);
  ASSERT_EQ(all->shape(), (std::vector<int64_t>{2, 1, 4}));
  int held = 0;
  for (int b = 0; b < 2; ++b) {
    for (int k = 0; k < 4; ++k) {
      const bool expected = value(b * 12 + k) && value(b * 12 + 4 + k) && value(b * 12 + 8 + k);
      EXPECT_EQ(all->data<bool>()[b * 4 + k], expected) << b << ", " << k;
      held += expected;
    }
  }
  // Together with the next line this keeps the pattern useful: if value were changed so that all
  // results agreed, a kernel writing a constant could pass the loop above.
  EXPECT_GT(held, 0);
  EXPECT_LT(held, 8);
}

TEST(VisionModelsTest, HardSwishAndSwishWithTheirAttributes) {
  Model m;
  m.Input("x");
  m.Temp("hard");
  m.Temp("soft");
  // All three attributes differ from the customary 6, 6 and 3, so a kernel that fell back on those
  // would give other values.
  m.Op(Desc("hard_swish")
           .In("X", {"x"})
           .Out("Out", {"hard"})
           .Attr<float>("threshold", 4)
           .Attr<float>("scale", 5)
           .Attr<float>("offset", 2));
  m.Op(Desc("swish").In("X", {"x"}).Out("Out", {"soft"}).Attr<float>("beta", 1.5f));
  m.Output("hard");
  m.Output("soft");
  auto predictor = m.Build();
  Feed(*predictor, 0, {1, 3, 2, 2}, Ramp(12, 0.5f, -3));
  predictor->Run();
  ExpectOutput(*predictor, 0, {1, 3, 2, 2}, kHardSwish);
  ExpectOutput(*predictor, 1, {1, 3, 2, 2}, kSwish);
}

TEST(VisionModelsTest, LocalResponseNormalisationAcrossChannels) {
  Model m;
  m.Input("x");
  m.Temp("y");
  // The window of three spans the channel before, the channel itself and the one after. With dims
  // [1, 5, 1, 2] neighbouring channels lie two floats apart, so a kernel that summed along the
  // width would give other numbers.
  m.Op(Desc("lrn")
           .In("X", {"x"})
           .Out("Out", {"y"})
           .Attr<int32_t>("n", 3)
           .Attr<float>("alpha", 0.1f)
           .Attr<float>("beta", 0.75f)
           .Attr<float>("k", 2));
  m.Output("y");
  auto predictor = m.Build();
  std::vector<float> x(10);
  for (int i = 0; i < 10; ++i) x[i] = static_cast<float>(i % 7 - 3);
  Feed(*predictor, 0, {1, 5, 1, 2}, x);
  predictor->Run();
  ExpectOutput(*predictor, 0, {1, 5, 1, 2}, kLrn);
}

// Rows [0, 2) and [2, 5) of one LoD level: one pooled row per sequence.
TEST(VisionModelsTest, SequencePoolAverageAndMaxOverTwoSequences) {
  Model m;
  m.Input("x");
  // Both pooling types sit in one program and need outputs of their own. MaxIndex is bound for the
  // average too, though neither index is fetched.
  for (const char* name : {"avg", "avg_index", "max", "max_index"}) m.Temp(name);
  for (const char* type : {"AVERAGE", "MAX"}) {
    const bool average = std::string(type) == "AVERAGE";
    m.Op(Desc("sequence_pool")
             .In("X", {"x"})
             .Out("Out", {average ? "avg" : "max"})
             .Out("MaxIndex", {average ? "avg_index" : "max_index"})
             .Text("pooltype", type));
  }
  m.Output("avg");
  m.Output("max");
  auto predictor = m.Build();
  // The offsets start at 0 and end at the row count 5, and two sequences need three of them.
  Feed(*predictor, 0, {5, 2}, {1, -2, 3, 4, 0.5f, 8, -1, 2, 6, -3}, {{0, 2, 5}});
  predictor->Run();
  ExpectOutput(*predictor, 0, {2, 2}, kSequenceAverage);
  ExpectOutput(*predictor, 1, {2, 2}, kSequenceMax);
}

// The Min tensor's -0.5 stands for the attribute's -10.
TEST(VisionModelsTest, ClipTakesItsLowerBoundFromTheMinTensor) {
  Model m;
  m.Input("x");
  m.Temp("y");
  m.Weight<float>("low", {1}, {-0.5f});
  // The input -2 tells the two bounds apart: it becomes -0.5 with the tensor's bound and would
  // stay -2 with the attribute's. The upper bound still comes from the attribute and cuts 1.5 to
  // 1.
  m.Op(Desc("clip")
           .In("X", {"x"})
           .In("Min", {"low"})
           .Out("Out", {"y"})
           .Attr<float>("min", -10)
           .Attr<float>("max", 1));
  m.Output("y");
  auto predictor = m.Build();
  Feed(*predictor, 0, {2, 3}, {-2, -0.25f, 0, 0.75f, 1.5f, -0.5f});
  predictor->Run();
  ExpectOutput(*predictor, 0, {2, 3}, kClipByMinTensor);
}

// The definitions of these types exist, but no kernel in this system runs them.
TEST(VisionModelsTest, TypesWithoutAKernelFailTheBuild) {
  // The records draw on the names x, w, y and v, which the loop below declares for each model; a
  // new record with another name needs a declaration there.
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
    // A new model for each record, so that one failing build cannot hide a type that builds.
    Model m;
    m.Input("x");
    m.Temp("y");
    m.Temp("v");
    m.Weight<float>("w", {1, 1, 1, 1}, {1});
    // No reference kernel is asked for, so the build has to look for a kernel of the engine and
    // find none. The exception must come from Build; no run is attempted.
    m.Op(desc, false);
    m.Output("y");
    EXPECT_THROW(m.Build(), std::exception) << desc.get().Type();
  }
}

// Types whose definitions attach, but which no kernel in this system runs:
// each attaches in a scope of its own, and its model fails to build.
TEST(VisionModelsTest, KernellessTypesAttachButFailTheBuild) {
  using Names = std::vector<std::string>;
  // Each record writes "y", the one variable the models below fetch. An empty list leaves a slot
  // present but unbound, as for PreState and State of rnn.
  const Desc kernelless[] = {
      Desc("rnn")
          .In("Input", {"x"})
          .In("PreState", {})
          .In("WeightList", {"w"})
          .Out("DropoutState", {"y"})
          .Out("Reserve", {"v"})
          .Out("Out", {"t"})
          .Out("State", {})
          .Attr<float>("dropout_prob", 0)
          .Attr("is_bidirec", false)
          .Attr<int32_t>("input_size", 1)
          .Attr<int32_t>("hidden_size", 2)
          .Attr<int32_t>("num_layers", 1)
          .Text("mode", "LSTM")
          .Attr("is_test", true)
          .Attr<int32_t>("seed", 0),
      Desc("gru_unit")
          .In("Input", {"x"})
          .In("HiddenPrev", {"w"})
          .In("Weight", {"w"})
          .Out("Gate", {"y"})
          .Out("ResetHiddenPrev", {"v"})
          .Out("Hidden", {"t"})
          .Attr<int32_t>("gate_activation", 1)
          .Attr<int32_t>("activation", 2)
          .Attr("origin_mode", false),
      Desc("decode_bboxes")
          .In("Loc", {"w"})
          .In("Prior", {"w"})
          .Out("Bbox", {"y"})
          .Attr<int32_t>("batch_num", 1)
          .Attr<int32_t>("num_priors", 1)
          .Attr<int32_t>("num_loc_classes", 1)
          .Attr("share_location", true)
          .Attr("variance_encoded_in_target", false)
          .Text("code_type", "corner"),
      Desc("anchor_generator")
          .In("Input", {"x"})
          .Out("Anchors", {"y"})
          .Out("Variances", {"v"})
          .Floats("anchor_sizes", {32})
          .Floats("aspect_ratios", {1})
          .Floats("stride", {16, 16}),
      Desc("box_clip").In("Input", {"x"}).In("ImInfo", {"w"}).Out("Output", {"y"}),
      Desc("roi_align")
          .In("X", {"x"})
          .In("ROIs", {"w"})
          .Out("Out", {"y"})
          .Attr<float>("spatial_scale", 1)
          .Attr<int32_t>("pooled_height", 1)
          .Attr<int32_t>("pooled_width", 1)
          .Attr<int32_t>("sampling_ratio", -1),
      Desc("generate_proposals")
          .In("Scores", {"x"})
          .In("BboxDeltas", {"w"})
          .In("ImInfo", {"w"})
          .In("Anchors", {"w"})
          .In("Variances", {"w"})
          .Out("RpnRois", {"y"})
          .Out("RpnRoiProbs", {"v"})
          .Attr<int32_t>("pre_nms_topN", 10)
          .Attr<int32_t>("post_nms_topN", 5)
          .Attr<float>("nms_thresh", 0.5f)
          .Attr<float>("min_size", 0.1f)
          .Attr<float>("eta", 1),
      Desc("sequence_expand")
          .In("X", {"w"})
          .In("Y", {"w"})
          .Out("Out", {"y"})
          .Attr<int32_t>("ref_level", -1),
      Desc("im2sequence")
          .In("X", {"x"})
          .In("Y", {})
          .Out("Out", {"y"})
          .Ints("strides", {1, 1})
          .Ints("paddings", {0, 0, 0, 0})
          .Ints("kernels", {1, 1})
          .Ints("out_stride", {1, 1}),
      Desc("fake_quantize_abs_max")
          .In("X", {"x"})
          .Out("Out", {"y"})
          .Out("OutScale", {"v"})
          .Attr<int32_t>("bit_length", 8),
      Desc("calib_once").In("Input", {"w"}).Out("Out", {"y"}).Attr<float>("scale", 2),
      Desc("assign_value")
          .Out("Out", {"y"})
          .Ints("shape", {1})
          .Attr<int32_t>("dtype", 5)
          .Floats("fp32_values", {1}),
      Desc("subgraph")
          .In("Inputs", {"x"})
          .Out("Outputs", {"y"})
          .Attr<Names>("input_data_names", {"x"})
          .Attr<Names>("output_data_names", {"y"})
          .Attr<int32_t>("sub_block", 0),
      Desc("split_lod_tensor")
          .In("X", {"x"})
          .In("Mask", {"w"})
          .Out("OutTrue", {"y"})
          .Out("OutFalse", {"v"})
          .Attr<int32_t>("level", 0),
      Desc("attention_padding_mask")
          .In("X", {"w"})
          .In("Y", {"w"})
          .Out("Out", {"y"})
          .Out("pad_begin", {"v"})
          .Attr<int32_t>("pad_id", 0)
          .Attr<float>("mask", -1),
      Desc("collect_fpn_proposals")
          .In("MultiLevelRois", {"w"})
          .In("MultiLevelScores", {"w"})
          .Out("FpnRois", {"y"})
          .Attr<int32_t>("post_nms_topN", 4),
      Desc("max_pool2d_with_index")
          .In("X", {"x"})
          .Out("Out", {"y"})
          .Out("Mask", {"v"})
          .Ints("ksize", {1, 1})
          .Attr("global_pooling", false)
          .Ints("strides", {1, 1})
          .Ints("paddings", {0, 0}),
      Desc("scatter").In("X", {"x"}).In("Ids", {"w"}).In("Updates", {"w"}).Out("Out", {"y"}),
      Desc("group_norm")
          .In("X", {"x"})
          .In("Scale", {"w"})
          .In("Bias", {"w"})
          .Out("SavedMean", {"y"})
          .Out("SavedVariance", {"v"})
          .Out("Y", {"t"})
          .Attr<float>("epsilon", 1e-5f)
          .Attr<int32_t>("groups", 1)
          .Attr<int32_t>("channels", 1),
      Desc("pow").In("X", {"x"}).Out("Out", {"y"}).Attr<float>("factor", 2),
      Desc("reduce_prod")
          .In("X", {"x"})
          .Out("Out", {"y"})
          .Ints("dim", {0})
          .Attr("keep_dim", false)
          .Attr("reduce_all", false),
  };
  for (const auto& desc : kernelless) {
    Scope scope;
    // Creates all five variables as tensors beforehand, so that each name a record may bind is
    // found, whichever of them the type uses.
    for (const char* name : {"x", "w", "y", "v", "t"}) scope.Var(name)->GetMutable<TensorLite>();
    auto op = OpLiteFactory::Global().Create(desc.get().Type());
    // Given before Attach because the subgraph record refers to a block by number. The loop of the
    // last test, which has no such record, attaches without a program.
    op->SetProgramDesc(std::make_shared<general::ProgramDesc>());
    // Needed besides the throw below: a build does not act on a refused attach, so the exception
    // alone would not show that the record was accepted.
    EXPECT_TRUE(op->Attach(desc, &scope)) << desc.get().Type();

    Model m;
    m.Input("x");
    for (const char* name : {"y", "v", "t"}) m.Temp(name);
    m.Weight<float>("w", {1, 1, 1, 1}, {1});
    m.Op(desc, false);
    m.Output("y");
    EXPECT_THROW(m.Build(), std::exception) << desc.get().Type();
  }
}

// Padding data makes the attach answer false, which the build does not act
// on: the operator keeps what it bound and convolves with zeros beyond each
// sequence, as without padding data.
TEST(VisionModelsTest, SequenceConvWithPaddingDataRunsAsBound) {
  for (bool padded : {false, true}) {
    SCOPED_TRACE(padded ? "padding data" : "none");
    Model m;
    m.Input("x");
    m.Temp("y");
    // Three context rows of two columns each. The weights 1, 10 and 100 keep the contributions
    // apart, so the digits of a result show which row went where.
    m.Weight<float>("filter", {6, 1}, {1, 1, 10, 10, 100, 100});
    m.Weight<float>("pad", {1, 2}, {50, 50});
    // A contextStart of -1 with length 3 reaches one row back and one row forward.
    m.Op(Desc("sequence_conv")
             .In("X", {"x"})
             .In("Filter", {"filter"})
             .In("PaddingData",
                 padded ? std::vector<std::string>{"pad"} : std::vector<std::string>{})
             .Out("Out", {"y"})
             .Attr<int32_t>("contextStart", -1)
             .Attr<int32_t>("contextStride", 1)
             .Attr<int32_t>("contextLength", 3),
         false);
    m.Output("y");
    auto predictor = m.Build();
    ASSERT_NE(predictor, nullptr);
    // Two sequences of two rows; row i gathers rows i - 1, i and i + 1 of its
    // own sequence, weighted 1, 10 and 100.
    Feed(*predictor, 0, {4, 2}, {1, 2, 3, 4, 5, 6, 7, 8}, {{0, 2, 4}});
    predictor->Run();
    // Row 0 has no row before it: 10 * (1 + 2) + 100 * (3 + 4) = 730; the padding data would have
    // added 50 + 50 and made it 830. Row 1 is 3 + 10 * 7 = 73; reading on into the second sequence
    // would have added 1100.
    ExpectOutput(*predictor, 0, {4, 1}, {730, 73, 1610, 161});
  }
}

// A false attach leaves the operator in the program with what it bound: the
// build succeeds and its first run fails, the record's "data_format" never
// having been read.
TEST(VisionModelsTest, RefusedAttachFailsTheFirstRun) {
  Model m;
  m.Input("x");
  m.Temp("y");
  // Four elements where pad3d wants six, which is what makes the attach answer false.
  m.Weight<int32_t>("p", {4}, {1, 1, 1, 1});
  m.Op(Desc("pad3d")
           .In("X", {"x"})
           .In("Paddings", {"p"})
           .Out("Out", {"y"})
           .Attr("Paddings", true)
           .Text("mode", "constant")
           .Attr<float>("value", 0.0f)
           .Text("data_format", "NCDHW"),
       false);
  m.Output("y");
  ::testing::internal::CaptureStdout();
  auto predictor = m.Build();
  // Reading the text also ends the capture, so this has to come before any later output should be
  // seen. The comparison is exact, down to the blank before the newline.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Paddings->dims()[0] must be six: 4 \n");
  ASSERT_NE(predictor, nullptr);
  Feed(*predictor, 0, {1, 1, 1, 2, 2}, {1, 2, 3, 4});
  // Feeding the input still works; the failure belongs to the run, once the operator that was only
  // partly bound takes its turn.
  EXPECT_THROW(predictor->Run(), std::exception);
}

TEST(VisionModelsTest, UnstackAlongTheLastAxisAndIsEmptyOnHostKernels) {
  Model m;
  m.Input("x");
  for (const char* name : {"y0", "y1", "y2", "empty"}) m.Temp(name);
  // The axis -1 means the last one, so [2, 3] falls into three outputs of shape [2]. The attribute
  // num has to match both that dimension and the number of names under Y.
  m.Op(Desc("unstack")
           .In("X", {"x"})
           .Out("Y", {"y0", "y1", "y2"})
           .Attr<int32_t>("axis", -1)
           .Attr<int32_t>("num", 3),
       false);
  // Reads the one unstacked part that is not fetched. It holds two elements, so the answer is
  // false.
  m.Op(Desc("is_empty").In("X", {"y1"}).Out("Out", {"empty"}), false);
  m.Output("y0");
  m.Output("y2");
  m.Output("empty");
  auto predictor = m.Build();
  Feed(*predictor, 0, {2, 3}, {1, 2, 3, 4, 5, 6});
  predictor->Run();
  auto y0 = predictor->GetOutput(0);
  auto y2 = predictor->GetOutput(1);
  ASSERT_EQ(y0->shape(), (std::vector<int64_t>{2}));
  ASSERT_EQ(y2->shape(), (std::vector<int64_t>{2}));
  // out_j[l] = x[l * 3 + j]
  EXPECT_EQ(y0->data<float>()[0], 1);
  EXPECT_EQ(y0->data<float>()[1], 4);
  EXPECT_EQ(y2->data<float>()[0], 3);
  EXPECT_EQ(y2->data<float>()[1], 6);
  auto empty = predictor->GetOutput(2);
  ASSERT_EQ(empty->shape(), (std::vector<int64_t>{1}));
  EXPECT_FALSE(empty->data<bool>()[0]);
}

// Normalised from axis 2: every [2, 2] position has its own statistics.
TEST(VisionModelsTest, LayerNormFromTheThirdAxis) {
  Model m;
  m.Input("x");
  for (const char* name : {"y", "mean", "var"}) m.Temp(name);
  // Scale and bias have one entry for each position from begin_norm_axis on, here 3. The
  // statistics have one entry for each group, 2 * 2 = 4, and come out as a flat [4].
  m.Weight<float>("scale", {3}, {1, 0.5f, 2});
  m.Weight<float>("bias", {3}, {0, 1, -1});
  m.Op(Desc("layer_norm")
           .In("X", {"x"})
           .In("Scale", {"scale"})
           .In("Bias", {"bias"})
           .Out("Y", {"y"})
           .Out("Mean", {"mean"})
           .Out("Variance", {"var"})
           .Attr<int32_t>("begin_norm_axis", 2)
           .Attr<float>("epsilon", 1e-5f));
  m.Output("y");
  m.Output("mean");
  m.Output("var");
  auto predictor = m.Build();
  Feed(*predictor, 0, {2, 2, 3}, {0.5f, -1, 2, 3, 3.5f, -2, 1, 0, -4, 6, 2.5f, -0.5f});
  predictor->Run();
  ExpectOutput(*predictor, 0, {2, 2, 3}, kLayerNorm);
  ExpectOutput(*predictor, 1, {4}, kLayerNormMean);
  ExpectOutput(*predictor, 2, {4}, kLayerNormVariance);
}

TEST(VisionModelsTest, LookupTableV2PaddingRowsAreZero) {
  Model m;
  m.Input("ids");
  m.Temp("rows");
  m.Weight<float>("w", {4, 2}, {1, 2, 3, 4, 5, 6, 7, 8});
  m.Op(Desc("lookup_table_v2")
           .In("W", {"w"})
           .In("Ids", {"ids"})
           .Out("Out", {"rows"})
           .Attr<int64_t>("padding_idx", 3));
  m.Output("rows");
  auto predictor = m.Build();
  // The ids are int64, so dims, values and LoD are set by hand instead of through Feed.
  auto ids = predictor->GetInput(0);
  ids->Resize({5});
  const int64_t values[] = {0, 3, 2, 3, 1};
  std::copy(std::begin(values), std::end(values), ids->mutable_data<int64_t>());
  ids->SetLoD({{0, 2, 5}});
  predictor->Run();
  ExpectOutput(*predictor, 0, {5, 2}, kLookupPadding);
  // The rows inherit the LoD of the ids, so sequence operators after the lookup would still find
  // the bounds of the two sequences.
  EXPECT_EQ(predictor->GetOutput(0)->lod(), (lite_api::LoD{{0, 2, 5}}));
}

// Bounds counted from the end; the decreased first axis leaves [4, 3].
TEST(VisionModelsTest, SliceWithNegativeStartsAndADecreasedAxis) {
  Model m;
  m.Input("x");
  m.Temp("y");
  // On axis 0 of length 3, -2 and -1 become 1 and 2, which picks the block starting at 20. On axis
  // 2 of length 5, -3 becomes 2 and the range is [2, 5), so the first row is 22, 23, 24.
  m.Op(Desc("slice")
           .In("Input", {"x"})
           .Out("Out", {"y"})
           .Ints("axes", {0, 2})
           .Ints("starts", {-2, -3})
           .Ints("ends", {-1, 5})
           .Ints("decrease_axis", {0})
           .Ints("infer_flags", {1, 1}));
  m.Output("y");
  auto predictor = m.Build();
  // The second run repeats the first with equal dims, so the resolved bounds and the dropped axis
  // must hold when the operator runs again and must not be applied a second time to their own
  // result.
  for (int run = 0; run < 2; ++run) {
    Feed(*predictor, 0, {3, 4, 5}, Ramp(60, 1, 0));
    predictor->Run();
    ExpectOutput(*predictor, 0, {4, 3}, kSliceNegative);
  }
}

TEST(VisionModelsTest, MatMulV2TopkBeamSearchLstmAndFusedConvAttachButFailTheBuild) {
  // The names are again limited to x, w, y, v and t. The lstm record binds "t" to two outputs,
  // which is enough here because nothing gets as far as running.
  const Desc kernelless[] = {
      Desc("matmul_v2")
          .In("X", {"w"})
          .In("Y", {"w"})
          .Out("Out", {"y"})
          .Attr("trans_x", false)
          .Attr("trans_y", false),
      Desc("top_k").In("X", {"x"}).Out("Out", {"y"}).Out("Indices", {"v"}).Attr<int32_t>("k", 1),
      Desc("beam_search")
          .In("pre_ids", {"w"})
          .In("pre_scores", {"w"})
          .In("ids", {"w"})
          .In("scores", {"w"})
          .Out("selected_ids", {"y"})
          .Out("selected_scores", {"v"})
          .Out("parent_idx", {"t"})
          .Attr<int32_t>("level", 0)
          .Attr<int32_t>("beam_size", 2)
          .Attr<int32_t>("end_id", 0)
          .Attr("is_accumulated", true),
      Desc("lstm")
          .In("Input", {"w"})
          .In("Weight", {"w"})
          .In("Bias", {"w"})
          .In("H0", {})
          .In("C0", {})
          .Out("Hidden", {"y"})
          .Out("Cell", {"v"})
          .Out("BatchGate", {"t"})
          .Out("BatchCellPreAct", {"t"})
          .Attr("use_peepholes", false)
          .Attr("is_reverse", false)
          .Text("gate_activation", "sigmoid")
          .Text("cell_activation", "tanh")
          .Text("candidate_activation", "tanh"),
      Desc("__vxu__conv2d")
          .In("Input", {"x"})
          .In("Filter", {"w"})
          .In("FilterMax", {"w"})
          .Out("Output", {"y"})
          .Out("OutputMax", {"v"})
          .Ints("strides", {1, 1})
          .Ints("paddings", {0, 0})
          .Ints("dilations", {1, 1})
          .Attr<int32_t>("groups", 1)
          .Attr<int32_t>("act_type", 0)
          .Attr<float>("act_param", 0.0f)
          .Ints("filter_dims", {1, 1, 1, 1})
          .Attr("has_branch", false),
  };
  for (const auto& desc : kernelless) {
    Scope scope;
    for (const char* name : {"x", "w", "y", "v", "t"}) scope.Var(name)->GetMutable<TensorLite>();
    auto op = OpLiteFactory::Global().Create(desc.get().Type());
    EXPECT_TRUE(op->Attach(desc, &scope)) << desc.get().Type();

    Model m;
    m.Input("x");
    for (const char* name : {"y", "v", "t"}) m.Temp(name);
    // A matrix here, where the two earlier lists use a weight of four dims.
    m.Weight<float>("w", {1, 1}, {1});
    m.Op(desc, false);
    m.Output("y");
    EXPECT_THROW(m.Build(), std::exception) << desc.get().Type();
  }
}

}  // namespace
}  // namespace varsok::lite
