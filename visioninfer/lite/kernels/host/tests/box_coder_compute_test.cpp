// The box_coder host kernel: encoding and decoding with and without the end
// pixel, the three variance sources, both decoding axes, and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using Values = std::vector<float>;

TensorLite Floats(const Dims& dims, const Values& v) {
  TensorLite t;
  t.Resize(dims);
  std::copy(v.begin(), v.end(), t.mutable_data<float>());
  return t;
}

struct Coding {
  std::string code_type = "encode_center_size";
  bool normalized = true;
  int32_t axis = 0;
  Values variance;
  std::optional<Values> prior_var;
};

std::optional<std::pair<Dims, Values>> Code(const Dims& prior_dims, const Values& prior,
                                            const Dims& target_dims, const Values& target,
                                            const Coding& c) {
  TensorLite pb = Floats(prior_dims, prior), tb = Floats(target_dims, target), pv, out;
  operators::BoxCoderParam p;
  p.prior_box = &pb;
  p.target_box = &tb;
  p.output_box = &out;
  p.code_type = c.code_type;
  p.box_normalized = c.normalized;
  p.axis = c.axis;
  p.variance = c.variance;
  if (c.prior_var) {
    pv = Floats(prior_dims, *c.prior_var);
    p.prior_box_var = &pv;
  }
  auto kernels = KernelFactory::Global().Create("box_coder", TargetType::kHost,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
  EXPECT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(p);
  try {
    kernels.front()->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return std::pair{out.dims().data(), Values(out.data<float>(), out.data<float>() + out.numel())};
}

void ExpectNear(const std::optional<std::pair<Dims, Values>>& got, const Dims& dims,
                const Values& want) {
  ASSERT_TRUE(got);
  EXPECT_EQ(got->first, dims);
  ASSERT_EQ(got->second.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got->second[i], want[i], 1e-5) << i;
}

TEST(BoxCoderComputeTest, EncodeAgainstEveryPrior) {
  const Values prior = {0, 0, 9, 9, 0, 0, 4, 4};
  // Normalized: a target equal to its prior encodes to zeros.
  ExpectNear(Code({2, 4}, prior, {1, 4}, {0, 0, 9, 9}, {}), {1, 2, 4},
             {0, 0, 0, 0, 0.625f, 0.625f, std::log(9.0f / 4), std::log(9.0f / 4)});
  // With the end pixel the target's centre is 4.5, the prior's 5.
  Coding pixels;
  pixels.normalized = false;
  ExpectNear(Code({1, 4}, {0, 0, 9, 9}, {1, 4}, {0, 0, 9, 9}, pixels), {1, 1, 4},
             {-0.05f, -0.05f, 0, 0});
  // PriorBoxVar wins over the attribute.
  Coding var;
  var.normalized = false;
  var.variance = {1, 1, 1, 1};
  var.prior_var = Values{0.5f, 0.5f, 2, 2};
  ExpectNear(Code({1, 4}, {0, 0, 9, 9}, {1, 4}, {0, 0, 9, 9}, var), {1, 1, 4},
             {-0.1f, -0.1f, 0, 0});
  var.prior_var.reset();
  var.variance = {0.5f, 0.5f, 2, 2};
  ExpectNear(Code({1, 4}, {0, 0, 9, 9}, {1, 4}, {0, 0, 9, 9}, var), {1, 1, 4},
             {-0.1f, -0.1f, 0, 0});
  // A zero width logs to −∞.
  const auto zero = Code({1, 4}, {0, 0, 1, 1}, {1, 4}, {0, 0, 0, 1}, {});
  ASSERT_TRUE(zero);
  EXPECT_TRUE(std::isinf(zero->second[2]) && zero->second[2] < 0);
}

TEST(BoxCoderComputeTest, DecodeWithEachVarianceAndAxis) {
  Coding decode;
  decode.code_type = "decode_center_size";
  decode.normalized = false;
  ExpectNear(Code({1, 4}, {0, 0, 9, 9}, {1, 1, 4}, {0, 0, 0, 0}, decode), {1, 1, 4}, {0, 0, 9, 9});
  // Variance 0.1 on dx: the centre moves by a tenth of the width.
  decode.normalized = true;
  decode.variance = {0.1f, 0.1f, 0.2f, 0.2f};
  ExpectNear(Code({1, 4}, {0, 0, 10, 10}, {1, 1, 4}, {1, 0, 0, 0}, decode), {1, 1, 4},
             {1, 0, 11, 10});
  // The tensor, not the attribute.
  decode.prior_var = Values{1, 1, 1, 1};
  ExpectNear(Code({1, 4}, {0, 0, 10, 10}, {1, 1, 4}, {1, 0, 0, 0}, decode), {1, 1, 4},
             {10, 0, 20, 10});
  // Axis 1: row i decodes against prior i.
  Coding rows;
  rows.code_type = "decode_center_size";
  rows.axis = 1;
  ExpectNear(Code({2, 4}, {0, 0, 2, 2, 10, 10, 14, 14}, {2, 3, 4}, Values(24, 0), rows), {2, 3, 4},
             {0, 0, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2, 10, 10, 14, 14, 10, 10, 14, 14, 10, 10, 14, 14});
}

TEST(BoxCoderComputeTest, RefusesShapesTheCodingWouldOverrun) {
  Coding decode;
  decode.code_type = "decode_center_size";
  EXPECT_EQ(Code({1, 4}, Values(4), {1, 2, 4}, Values(8), decode), std::nullopt)
      << "two columns for one prior";
  EXPECT_EQ(Code({1, 3}, Values(3), {1, 1, 3}, Values(3), decode), std::nullopt);
  decode.variance = {0.1f, 0.1f};
  EXPECT_EQ(Code({1, 4}, Values(4), {1, 1, 4}, Values(4), decode), std::nullopt)
      << "a variance list shorter than four";
  Coding encode;
  EXPECT_EQ(Code({1, 4}, Values(4), {2, 3}, Values(6), encode), std::nullopt);
}

TEST(BoxCoderComputeTest, ShortVarianceListIsIgnoredBesidePriorBoxVar) {
  // The tensor is the source, so the attribute's length does not matter.
  Coding decode;
  decode.code_type = "decode_center_size";
  decode.variance = {0.1f, 0.1f};
  decode.prior_var = Values{1, 1, 1, 1};
  ExpectNear(Code({1, 4}, {0, 0, 10, 10}, {1, 1, 4}, {1, 0, 0, 0}, decode), {1, 1, 4},
             {10, 0, 20, 10});
  Coding encode;
  encode.normalized = false;
  encode.variance = {3};
  encode.prior_var = Values{0.5f, 0.5f, 2, 2};
  ExpectNear(Code({1, 4}, {0, 0, 9, 9}, {1, 4}, {0, 0, 9, 9}, encode), {1, 1, 4},
             {-0.1f, -0.1f, 0, 0});
}

}  // namespace
}  // namespace varsok::lite::kernels::host
