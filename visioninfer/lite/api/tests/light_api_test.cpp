#include "visioninfer/lite/api/light_api.h"

#include <gtest/gtest.h>

#include <random>

#include "visioninfer/lite/api/tests/test_models.h"
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/program.h"

namespace varsok::lite {
namespace {

using lite::testing::AddBoundaryOp;
using lite::testing::AddVar;
using lite::testing::PutTensor;
using lite::testing::SaveModel;
using lite::testing::TempDir;
using lite::testing::TwoInputProgram;
using lite::testing::Values;

// Stand-ins for operators that carry quantized weights; they do nothing when run.
class WeightOp : public OpLite {
 public:
  using OpLite::OpLite;
  std::string DebugString() const override { return op_type_; }
  void AttachKernel(KernelBase*) override {}
  // Accepts any description without looking up its variables, so one set of slot names can serve
  // every operator type in QuantizedProgram.
  bool AttachImpl(const general::OpDesc&, Scope*) override { return true; }
};

// The target, precision and layout here are the same three under which kWeightOps registers the
// kernel; change them together.
class NoopKernel
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {}
};

// The initializer runs for its side effects, and the bool only gives it something to initialize.
// Each type needs both an operator creator and a kernel creator. relu is included as a type that
// loads but has no dequantization rule.
const bool kWeightOps = [] {
  for (const char* type : {"conv2d", "depthwise_conv2d", "fc", "mul", "relu"}) {
    // Capturing the pointer by value is enough, because it refers to a string literal that
    // outlives the loop and the stored creator.
    OpLiteFactory::Global().RegisterCreator(type,
                                            [type] { return std::make_shared<WeightOp>(type); });
    KernelFactory::Global().RegisterCreator(
        type, TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
        [] { return std::unique_ptr<KernelBase>(std::make_unique<NoopKernel>()); });
  }
  return true;
}();

TEST(LightPredictorTest, InputsAndOutputsFollowTheirColumns) {
  TempDir dir;
  Scope scope;
  lite::testing::PutWeight(&scope);
  for (int meta : {0, 1, 2}) {
    LightPredictor predictor(SaveModel(TwoInputProgram(), scope, dir, meta));
    EXPECT_EQ(predictor.GetInputNames(), (std::vector<std::string>{"a", "b"})) << meta;
    EXPECT_EQ(predictor.GetOutputNames(), (std::vector<std::string>{"a", "b"})) << meta;
    EXPECT_EQ(predictor.program_desc(), nullptr);  // released after a single-file build
    // Lookup by name and by column must give the same tensor: "b" has column 1. "w" is in the
    // scope but is not an input, hence the null below.
    EXPECT_EQ(predictor.GetInputByName("b"), predictor.GetInput(1));
    EXPECT_EQ(predictor.GetInputByName("w"), nullptr);
    EXPECT_THROW(predictor.GetInput(2), std::exception);
    EXPECT_THROW(predictor.GetOutput(2), std::exception);
    EXPECT_EQ(Values<float>(predictor.scope()->FindVar("w")->Get<TensorLite>()),
              (std::vector<float>{0.5f, 4.0f}));
    // Feed and fetch are not run: an input is read back as written.
    TensorLite* a = predictor.GetInput(0);
    // The pointer was taken before this write, so the comparison after Run also shows that input
    // and output "a" are still one tensor in the execution scope.
    PutTensor<float>(predictor.program()->exec_scope(), "a", {3}, {1, 2, 3});
    predictor.program()->Run();
    EXPECT_EQ(predictor.GetOutput(0), a);
    EXPECT_EQ(Values<float>(*predictor.GetOutput(0)), (std::vector<float>{1, 2, 3}));
  }
}

TEST(LightPredictorTest, LoadsProtobufAndNaiveDirectories) {
  TempDir dir;
  Scope scope;
  lite::testing::PutWeight(&scope);
  const general::ProgramDesc program = TwoInputProgram();
  SaveModelPb(dir / "pb", scope, program);
  LightPredictor pb(dir / "pb", "", "", false, lite_api::LiteModelType::kProtobuf);
  EXPECT_EQ(pb.GetInputNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(pb.program_desc(), nullptr);  // kept after a directory build
  EXPECT_EQ(Values<float>(pb.scope()->FindVar("w")->Get<TensorLite>()),
            (std::vector<float>{0.5f, 4.0f}));
  // The same directory loads as kProtobuf above, so the model type alone causes this throw.
  EXPECT_THROW(LightPredictor(dir / "pb", "", "", false, static_cast<lite_api::LiteModelType>(2)),
               std::exception);
}

// Columns must be a permutation of [0, count): anything else would index past
// the name lists.
TEST(LightPredictorTest, RefusesBadColumns) {
  TempDir dir;
  Scope scope;
  lite::testing::PutWeight(&scope);
  // In turn: a duplicate 0, a column past the end, a negative column, and a duplicate 1 that is in
  // range but leaves 0 unassigned.
  for (const auto& cols : std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {-1, 0}, {1, 1}}) {
    general::ProgramDesc program = TwoInputProgram();
    auto* block = program.GetBlock<general::BlockDesc>(0);
    block->GetOp<general::OpDesc>(0)->SetAttr<int32_t>("col", cols.first);
    block->GetOp<general::OpDesc>(1)->SetAttr<int32_t>("col", cols.second);
    EXPECT_THROW(LightPredictor(SaveModel(program, scope, dir, 2)), std::exception)
        << cols.first << "," << cols.second;
  }
}

// A quantized-weight program: feed, one weight operator, fetch.
general::ProgramDesc QuantizedProgram(const std::string& type, int bits,
                                      const std::vector<float>& scales) {
  // Operator order matters: feed is 0, the weight operator 1 and fetch 2, and LoadDequantized
  // edits operator 1 by index.
  general::ProgramDesc program;
  auto* block = program.AddBlock<general::BlockDesc>();
  AddVar(block, "feed", VarDataType::FEED_MINIBATCH, true);
  AddVar(block, "x", VarDataType::LOD_TENSOR, false);
  AddVar(block, "w", VarDataType::LOD_TENSOR, true);
  AddVar(block, "fetch", VarDataType::FETCH_LIST, true);
  AddBoundaryOp(block, "feed", "x", 0);
  auto* op = block->AddOp<general::OpDesc>();
  op->SetType(type);
  op->SetInput("Input", {"x"});
  op->SetInput("Filter", {"w"});
  // The operator writes back to its own input, so the fetch can name "x" and no further variable
  // is needed.
  op->SetOutput("Out", {"x"});
  // The declared width is independent of the element type LoadDequantized stores, which lets a
  // case make the two disagree.
  op->SetAttr<int32_t>("quantize_weight_bits", bits);
  op->SetAttr<std::vector<float>>("w_quant_scale", scales);
  AddBoundaryOp(block, "fetch", "x", 0);
  return program;
}

template <typename Q>
std::vector<float> LoadDequantized(const std::string& type, int bits, std::vector<int64_t> dims,
                                   const std::vector<Q>& values, const std::vector<float>& scales,
                                   const std::string& quantization_type = "") {
  TempDir dir;
  Scope scope;
  PutTensor<Q>(&scope, "w", dims, values);
  general::ProgramDesc program = QuantizedProgram(type, bits, scales);
  if (!quantization_type.empty()) {
    program.GetBlock<general::BlockDesc>(0)->GetOp<general::OpDesc>(1)->SetAttr<std::string>(
        "quantization_type", quantization_type);
  }
  // Construction alone does the conversion; the program is never run.
  LightPredictor predictor(SaveModel(program, scope, dir, 2));
  const auto& w = predictor.scope()->FindVar("w")->Get<TensorLite>();
  // An empty result tells the caller that the weight was left in its stored integer type.
  if (w.precision() != PrecisionType::kFloat) return {};
  return Values<float>(w);
}

TEST(LightPredictorTest, DequantizesWeightsAsTheReferenceLoops) {
  // Convolution weights take one scale per first extent: 1, 2, 3 are multiplied by 0.5 and 4, 5, 6
  // by 2.
  EXPECT_EQ(LoadDequantized<int8_t>("conv2d", 8, {2, 3}, {1, 2, 3, 4, 5, 6}, {0.5f, 2.0f}),
            (std::vector<float>{0.5f, 1, 1.5f, 8, 10, 12}));
  // fc weights take one scale per column, so the second row 4, 5, 6 times 1, 2, 3 gives 4, 10, 18.
  EXPECT_EQ(LoadDequantized<int16_t>("fc", 16, {2, 3}, {1, 2, 3, 4, 5, 6}, {1, 2, 3}),
            (std::vector<float>{1, 4, 9, 4, 10, 18}));

  std::mt19937 random(7);
  // Values are drawn as int and then narrowed, since the standard distribution does not support
  // 8-bit types. Both ranges include the most negative value.
  std::uniform_int_distribution<int> int8(-128, 127);
  std::uniform_int_distribution<int> int16(-32768, 32767);
  std::uniform_real_distribution<float> scale(0.001f, 2.0f);
  // Channel-wise: 4 output channels of 3 x 2 x 2.
  std::vector<int8_t> conv(48);
  for (auto& v : conv) v = static_cast<int8_t>(int8(random));
  std::vector<float> conv_scales(4);
  for (auto& s : conv_scales) s = scale(random);
  std::vector<float> expected(48);
  for (int i = 0; i < 4; ++i) {
    // Each channel holds 3 * 2 * 2 = 12 values, so element 29 is channel 2, offset 5, and uses
    // conv_scales[2]. The results are compared exactly, so keep this a single float
    // multiplication.
    for (int j = 0; j < 12; ++j) expected[i * 12 + j] = float(conv[i * 12 + j]) * conv_scales[i];
  }
  EXPECT_EQ(LoadDequantized<int8_t>("depthwise_conv2d", 8, {4, 3, 2, 2}, conv, conv_scales),
            expected);
  // Column-wise: 5 x 7.
  std::vector<int16_t> fc(35);
  for (auto& v : fc) v = static_cast<int16_t>(int16(random));
  std::vector<float> fc_scales(7);
  for (auto& s : fc_scales) s = scale(random);
  std::vector<float> fc_expected(35);
  for (int i = 0; i < 5; ++i) {
    // The scale follows the column: element 23 is row 3, column 2, and uses fc_scales[2].
    for (int j = 0; j < 7; ++j) fc_expected[i * 7 + j] = float(fc[i * 7 + j]) * fc_scales[j];
  }
  EXPECT_EQ(LoadDequantized<int16_t>("mul", 16, {5, 7}, fc, fc_scales), fc_expected);
  // Rows and columns are the first two extents of a weight of higher rank.
  EXPECT_EQ(LoadDequantized<int16_t>("fc", 16, {2, 3, 1}, {1, 2, 3, 4, 5, 6}, {1, 2, 3}),
            (std::vector<float>{1, 4, 9, 4, 10, 18}));
}

TEST(LightPredictorTest, QuantizationAttributesDecideWhatIsExpanded) {
  // Another quantization type is skipped, so is an operator type without a rule.
  EXPECT_TRUE(
      LoadDequantized<int8_t>("conv2d", 8, {2, 3}, {1, 2, 3, 4, 5, 6}, {1, 1}, "other").empty());
  EXPECT_TRUE(LoadDequantized<int8_t>("relu", 8, {2, 3}, {1, 2, 3, 4, 5, 6}, {1, 1}).empty());
  // Naming this type explicitly expands the weight just as leaving the attribute out does: 3 * 1
  // and 4 * 2.
  EXPECT_EQ(LoadDequantized<int8_t>("conv2d", 8, {2, 1}, {3, 4}, {1, 2},
                                    "post_weight_channel_wise_abs_max"),
            (std::vector<float>{3, 8}));
  // The load is held as a callable so that it throws inside EXPECT_THROW and not while the table
  // is being built.
  struct Case {
    const char* what;
    std::function<void()> load;
  };
  // A width of 4 is refused even for relu, which is merely skipped at 8 bits. With zero channels
  // the empty scale list matches the count, so a count comparison alone would let it through. The
  // one-dimensional fc weight has no second extent to match its scales against.
  const Case failures[] = {
      {"4 bits", [] { LoadDequantized<int8_t>("conv2d", 4, {2, 1}, {1, 2}, {1, 1}); }},
      {"4 bits on another type", [] { LoadDequantized<int8_t>("relu", 4, {2, 1}, {1, 2}, {1, 1}); }},
      {"scale count", [] { LoadDequantized<int8_t>("conv2d", 8, {2, 1}, {1, 2}, {1}); }},
      {"fc scale count", [] { LoadDequantized<int16_t>("fc", 16, {2, 3}, {1, 2, 3, 4, 5, 6}, {1}); }},
      // Stored as 8-bit but declared 16: the values would be read past the tensor.
      {"width mismatch", [] { LoadDequantized<int8_t>("conv2d", 16, {2, 1}, {1, 2}, {1, 1}); }},
      {"float weight", [] { LoadDequantized<float>("fc", 8, {1, 1}, {1.0f}, {1}); }},
      {"zero channels", [] { LoadDequantized<int8_t>("conv2d", 8, {0, 3}, {}, {}); }},
      {"fc not 2-D", [] { LoadDequantized<int8_t>("fc", 8, {2}, {1, 2}, {1, 1}); }},
  };
  for (const auto& c : failures) EXPECT_THROW(c.load(), std::exception) << c.what;
}

}  // namespace
}  // namespace varsok::lite
