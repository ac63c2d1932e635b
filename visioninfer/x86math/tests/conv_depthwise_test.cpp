// Channel blocking against its index formula, zero borders, the lane
// activations, and the depthwise kernel against a double-precision
// convolution on every route it takes.
#include "visioninfer/x86math/conv_depthwise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/conv_depthwise_pack4.h"
#include "visioninfer/x86math/conv_depthwise_pack8.h"
#include "visioninfer/x86math/conv_utils.h"

namespace varsok::lite::x86::math {
namespace {

// Values step through 19 residues before repeating, since 7 and 19 share no factor, so
// neighbouring lanes, columns and planes differ and a swapped index shows up. At the default scale
// they run from -2.5 to 0.37 · 18 - 2.5 = 4.16, which gives both signs.
TensorLite Tensor(const std::vector<int64_t>& dims, float scale = 0.37f) {
  TensorLite t;
  t.Resize(dims);
  float* d = t.mutable_data<float>();
  for (int64_t i = 0; i < t.numel(); ++i) d[i] = scale * static_cast<float>((i * 7) % 19) - 2.5f;
  return t;
}

// Copies the elements in storage order, so the result stays valid when the tensor is written
// again, as in the second pass over a kernel.
std::vector<float> Values(const TensorLite& t) {
  return std::vector<float>(t.data<float>(), t.data<float>() + t.numel());
}

TEST(DepthwisePackTest, BlocksFollowTheIndexFormulaAndUnblockBack) {
  // Planes of 15 (one tile and 7 single positions), 6 (< 8, all single),
  // 9 (a 3×3 filter: one tile and one single) and 16 (two whole tiles).
  const struct {
    // NCHW dims for an input, or [C, 1, H, W] for a filter when `filter` is set.
    std::vector<int64_t> dims;
    int lanes;
    bool filter;
  } cases[] = {
      {{2, 16, 3, 5}, 8, false}, {{1, 8, 2, 3}, 8, false}, {{16, 1, 3, 3}, 8, true},
      {{1, 8, 4, 4}, 8, false},  {{2, 12, 3, 5}, 4, false}, {{1, 4, 1, 3}, 4, false},
      {{12, 1, 3, 3}, 4, true},  {{1, 4, 4, 4}, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "lanes " << c.lanes << " dims " << c.dims[0] << "x"
                                      << c.dims[1] << "x" << c.dims[2] << "x" << c.dims[3]);
    const TensorLite src = Tensor(c.dims);
    // A depthwise filter keeps its channels in the first dimension, so it is packed as one image
    // of dims[0] channels: {16, 1, 3, 3} gives n = 1, ch = 16 and, at 8 lanes, b = 2.
    const int64_t n = c.filter ? 1 : c.dims[0], ch = c.filter ? c.dims[0] : c.dims[1];
    const int64_t plane = c.dims[2] * c.dims[3], b = ch / c.lanes;
    TensorLite packed, back;
    if (c.lanes == 8) {
      pack8_m256(&src, &packed, static_cast<int>(b), c.filter);
    } else {
      pack4_m128(&src, &packed, static_cast<int>(b), c.filter);
    }
    // The lanes become a fifth, innermost dimension; height and width stay as they were.
    EXPECT_EQ(packed.dims().Vectorize(),
              (std::vector<int64_t>{n, b, c.dims[2], c.dims[3], c.lanes}));
    const float* s = src.data<float>();
    const float* p = packed.data<float>();
    // Traced for {2, 16, 3, 5} at 8 lanes with i = 1, k = 1, x = 2, l = 3: packed element ((1 · 2
    // + 1) · 15 + 2) · 8 + 3 = 379 must equal source element (16 + 8 + 3) · 15 + 2 = 407.
    for (int64_t i = 0; i < n; ++i)
      for (int64_t k = 0; k < b; ++k)
        for (int64_t x = 0; x < plane; ++x)
          for (int64_t l = 0; l < c.lanes; ++l)
            ASSERT_EQ(p[((i * b + k) * plane + x) * c.lanes + l],
                      s[(i * ch + k * c.lanes + l) * plane + x]);
    // A packed filter has a leading 1 where an input has its batch, so the [C, 1, H, W] shape
    // cannot be recovered from it; only inputs make the round trip.
    if (c.filter) continue;
    if (c.lanes == 8) {
      unpack8_m256(&packed, &back);
    } else {
      unpack4_m128(&packed, &back);
    }
    EXPECT_EQ(back.dims().Vectorize(), c.dims);
    EXPECT_EQ(Values(back), Values(src));
  }
}

TEST(DepthwisePackTest, RefusesChannelsTheLanesDoNotDivide) {
  // 12 leaves 4 over when divided by 8, and 6 leaves 2 over when divided by 4.
  const TensorLite twelve = Tensor({1, 12, 2, 2}), six = Tensor({1, 6, 2, 2});
  TensorLite out;
  EXPECT_THROW(pack8_m256(&twelve, &out, 1, false), std::exception);
  EXPECT_THROW(pack4_m128(&six, &out, 1, false), std::exception);
  // The fused form has to refuse as well, even when the pads are all zero and there is no border
  // to add.
  EXPECT_THROW(pack_padding8_m256(&twelve, &out, 1, {0, 0, 0, 0}), std::exception);
  // A block count that disagrees with the channels would read past the input.
  EXPECT_THROW(pack4_m128(&twelve, &out, 4, false), std::exception);
  // One block of 2 × 2 positions at 8 lanes needs 32 floats, and this tensor holds 16. The next
  // call is refused for having four dimensions instead of five.
  const TensorLite five_dims = Tensor({1, 1, 2, 2, 4});
  EXPECT_THROW(unpack8_m256(&five_dims, &out), std::exception);
  EXPECT_THROW(unpack4_m128(&twelve, &out), std::exception);
}

// Extents that the routines only address by: a block count short of the
// channels blocks the first planes, and a fifth dimension other than the
// lane count is read as lane vectors.
TEST(DepthwisePackTest, ShapesAreReadAsTheLanesAddressThem) {
  const TensorLite sixteen = Tensor({1, 16, 2, 2});
  TensorLite first;
  // One block covers channels 0 to 7 of the 16; the call succeeds and the other eight channels are
  // left out.
  pack8_m256(&sixteen, &first, 1, false);
  EXPECT_EQ(first.dims().Vectorize(), (std::vector<int64_t>{1, 1, 2, 2, 8}));
  // Position s of channel l sits at l · 4 + s in the planes of four and at s · 8 + l in the block.
  for (int64_t s = 0; s < 4; ++s)
    for (int64_t l = 0; l < 8; ++l)
      ASSERT_EQ(first.data<float>()[s * 8 + l], sixteen.data<float>()[l * 4 + s]);

  // Holds 64 floats, of which the 8-lane reading uses the first 32: position s starts at float s ·
  // 8, not at s · 16.
  const TensorLite wide = Tensor({1, 1, 2, 2, 16});
  TensorLite back;
  unpack8_m256(&wide, &back);
  EXPECT_EQ(back.dims().Vectorize(), (std::vector<int64_t>{1, 8, 2, 2}));
  for (int64_t s = 0; s < 4; ++s)
    for (int64_t l = 0; l < 8; ++l)
      ASSERT_EQ(back.data<float>()[l * 4 + s], wide.data<float>()[s * 8 + l]);

  TensorLite padded;
  // Pads are ordered top, bottom, left, right, so this adds one zero column on the left and the
  // width goes from 2 to 3.
  padding8_m256(&wide, &padded, {0, 0, 1, 0});
  EXPECT_EQ(padded.dims().Vectorize(), (std::vector<int64_t>{1, 1, 2, 3, 8}));
  // Float 8 is row 0, column 1, the first position after the border. The next check is lane 7 of
  // row 1, column 1, which comes from row 1, column 0 of the input: float 2 · 8 + 7 = 23.
  EXPECT_EQ(padded.data<float>()[8], wide.data<float>()[0]);
  EXPECT_EQ(padded.data<float>()[3 * 8 + 8 + 7], wide.data<float>()[2 * 8 + 7]);
}

TEST(DepthwisePaddingTest, BordersAreZeroAndNoPaddingShares) {
  const TensorLite src = Tensor({1, 16, 3, 5});
  TensorLite packed;
  pack8_m256(&src, &packed, 2, false);
  // One row above, two below, none on the left, three on the right: 3 rows become 6 and 5 columns
  // become 8. Four different values expose any swapped pair.
  const std::vector<int> pads = {1, 2, 0, 3};
  TensorLite padded, fused;
  padding8_m256(&packed, &padded, pads);
  pack_padding8_m256(&src, &fused, 2, pads);
  EXPECT_EQ(padded.dims().Vectorize(), (std::vector<int64_t>{1, 2, 6, 8, 8}));
  EXPECT_EQ(fused.dims().Vectorize(), padded.dims().Vectorize());
  // Packing and padding in one call must give the same floats, borders included, as packing first
  // and padding afterwards.
  EXPECT_EQ(Values(fused), Values(padded));
  const float* p = padded.data<float>();
  const float* q = packed.data<float>();
  for (int64_t b = 0; b < 2; ++b)
    for (int64_t y = 0; y < 6; ++y)
      for (int64_t x = 0; x < 8; ++x)
        for (int64_t l = 0; l < 8; ++l) {
          // Input rows 0 to 2 land on rows 1 to 3 of the padded plane. With no left pad the
          // columns keep their index, so columns 5 to 7 are border.
          const bool inside = y >= 1 && y < 4 && x < 5;
          const float want = inside ? q[((b * 3 + y - 1) * 5 + x) * 8 + l] : 0.0f;
          ASSERT_EQ(p[((b * 6 + y) * 8 + x) * 8 + l], want);
        }

  // No padding: the blocked forms share the input; the fused form copies.
  TensorLite shared, copied;
  // With zero pads the result is the input's own buffer, so writing to one would change the other.
  // The 4-lane routine is given 8-lane blocks here, and the sharing holds all the same.
  padding4_m128(&packed, &shared, {0, 0, 0, 0});
  EXPECT_EQ(shared.buffer(), packed.buffer());
  // The fused form cannot share, because its input is still in planes and has to be rearranged
  // into blocks.
  pack_padding8_m256(&src, &copied, 2, {0, 0, 0, 0});
  EXPECT_NE(copied.buffer(), src.buffer());
  EXPECT_EQ(Values(copied), Values(packed));

  TensorLite plain;
  // One row below and two columns on the left turn 3 × 5 into 4 × 7. Element 2 is therefore the
  // first input value, and element 3 · 7 + 4 lies in the added bottom row.
  padding1_float(&src, &plain, {0, 1, 2, 0});
  EXPECT_EQ(plain.dims().Vectorize(), (std::vector<int64_t>{1, 16, 4, 7}));
  EXPECT_EQ(plain.data<float>()[0], 0.0f);
  EXPECT_EQ(plain.data<float>()[2], src.data<float>()[0]);
  EXPECT_EQ(plain.data<float>()[3 * 7 + 4], 0.0f);

  TensorLite bad;
  // Refused in turn: three pads instead of four, a four-dimensional tensor given to the blocked
  // form, and a five-dimensional one given to the plain form.
  EXPECT_THROW(padding4_m128(&packed, &bad, {1, 1, 1}), std::exception);
  EXPECT_THROW(padding4_m128(&src, &bad, {1, 1, 1, 1}), std::exception);
  EXPECT_THROW(padding1_float(&packed, &bad, {1, 1, 1, 1}), std::exception);
}

TEST(DepthwiseActivationTest, ReluAndReluSixLaneByLane) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float in[8] = {-3.0f, 0.0f, 2.5f, 6.0f, 7.5f, nan, -0.0f, 1e30f};
  // NaN must come out as 0. A maximum made with _mm256_max_ps returns its second operand when
  // either is NaN, so it gives this result only with the zero in second place. The -0.0 entry
  // compares equal to either zero, so its sign is not checked.
  const float relu[8] = {0.0f, 0.0f, 2.5f, 6.0f, 7.5f, 0.0f, 0.0f, 1e30f};
  const float relu6[8] = {0.0f, 0.0f, 2.5f, 6.0f, 6.0f, 0.0f, 0.0f, 6.0f};
  float out8[8], out4[4];
  _mm256_storeu_ps(out8, activation8_m256(_mm256_loadu_ps(in), ActivationType::kRelu));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out8[i], relu[i]) << i;
  _mm256_storeu_ps(out8, activation8_m256(_mm256_loadu_ps(in), ActivationType::kRelu6));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out8[i], relu6[i]) << i;
  // Loading from in + 4 puts 7.5, NaN, -0.0 and 1e30 in the four lanes, hence the offset of 4 into
  // the expected values.
  _mm_storeu_ps(out4, activation4_m128(_mm_loadu_ps(in + 4), ActivationType::kRelu6));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out4[i], relu6[i + 4]) << i;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(activation1_float(in[i], ActivationType::kRelu), relu[i]) << i;
    EXPECT_EQ(activation1_float(in[i], ActivationType::kRelu6), relu6[i]) << i;
  }
  EXPECT_THROW(activation1_float(1.0f, ActivationType::kLeakyRelu), std::exception);
  // Identity is refused too, so a caller with no activation to apply has to skip the call.
  EXPECT_THROW(activation8_m256(_mm256_setzero_ps(), ActivationType::kIdentity), std::exception);
}

// One convolution: strides and dilations are {height, width}, paddings are {top, bottom, left,
// right}. `type` has an effect only when `act` is set.
struct ConvCase {
  std::string name;
  int64_t n, c, h, w, kh, kw;
  std::vector<int> strides, paddings, dilations;
  bool bias;
  bool act;
  ActivationType type;
};

// A dilated filter spans (k - 1) · d + 1 positions. Extent 9 with pads 1 and 1, k = 3, d = 1, s =
// 2 gives (11 - 3) / 2 + 1 = 5; extent 2 without pads at step 1 gives (2 - 3) / 1 + 1 = 0, an
// empty output.
int64_t OutExtent(int64_t in, int p0, int p1, int64_t k, int d, int s) {
  return (in + p0 + p1 - ((k - 1) * d + 1)) / s + 1;
}

// Depthwise convolution in double over NCHW, with the bias and relu or relu6.
std::vector<double> Reference(const ConvCase& c, const TensorLite& x, const TensorLite& f,
                              const TensorLite& b) {
  const int64_t ho = OutExtent(c.h, c.paddings[0], c.paddings[1], c.kh, c.dilations[0],
                               c.strides[0]);
  const int64_t wo = OutExtent(c.w, c.paddings[2], c.paddings[3], c.kw, c.dilations[1],
                               c.strides[1]);
  std::vector<double> out;
  for (int64_t i = 0; i < c.n; ++i)
    for (int64_t ch = 0; ch < c.c; ++ch)
      for (int64_t oy = 0; oy < ho; ++oy)
        for (int64_t ox = 0; ox < wo; ++ox) {
          double acc = c.bias ? b.data<float>()[ch] : 0.0;
          for (int64_t ky = 0; ky < c.kh; ++ky)
            for (int64_t kx = 0; kx < c.kw; ++kx) {
              // Coordinates in the unpadded input, so they can be negative: the first output row
              // under a top pad of 1 starts at y = -1.
              const int64_t y = oy * c.strides[0] - c.paddings[0] + ky * c.dilations[0];
              const int64_t xx = ox * c.strides[1] - c.paddings[2] + kx * c.dilations[1];
              // Skipping a tap outside the input is the same as multiplying it by a zero border.
              if (y < 0 || y >= c.h || xx < 0 || xx >= c.w) continue;
              acc += double(x.data<float>()[((i * c.c + ch) * c.h + y) * c.w + xx]) *
                     f.data<float>()[(ch * c.kh + ky) * c.kw + kx];
            }
          if (c.act) acc = std::max(acc, 0.0);
          if (c.act && c.type == ActivationType::kRelu6) acc = std::min(acc, 6.0);
          // Values are appended in NCHW order, which lets the caller compare them index by index
          // with the kernel's output.
          out.push_back(acc);
        }
  return out;
}

// Holds a kernel together with the tensors it works on. `param` points at the members of this same
// object, so a ConvRun must stay where it was built and outlive each Run.
struct ConvRun {
  TensorLite x, f, b, out;
  operators::ConvParam param;
  kernels::x86::DepthwiseConv<float> kernel;

  explicit ConvRun(const ConvCase& c) {
    x = Tensor({c.n, c.c, c.h, c.w});
    // At scale 0.11 the taps run from -2.5 to -0.52, all negative; the sums still take both signs
    // because the input does.
    f = Tensor({c.c, 1, c.kh, c.kw}, 0.11f);
    b = Tensor({c.c}, 0.5f);
    // The output shape is set before the kernel runs; a test can resize it afterwards to ask for
    // an extent the input does not support.
    out.Resize({c.n, c.c,
                OutExtent(c.h, c.paddings[0], c.paddings[1], c.kh, c.dilations[0], c.strides[0]),
                OutExtent(c.w, c.paddings[2], c.paddings[3], c.kw, c.dilations[1],
                          c.strides[1])});
    param.input = &x;
    param.filter = &f;
    // The bias tensor is filled either way, and a null pointer is what tells the kernel there is
    // none.
    param.bias = c.bias ? &b : nullptr;
    param.output = &out;
    param.strides = c.strides;
    param.paddings = std::make_shared<std::vector<int32_t>>(c.paddings);
    param.dilations = std::make_shared<std::vector<int32_t>>(c.dilations);
    // As many groups as channels makes the convolution depthwise.
    param.groups = static_cast<int32_t>(c.c);
    param.activation_param.act_enabled = c.act;
    param.activation_param.act_type = c.type;
    param.activation_param.relu_clipped_coef = 3.0f;  // never read: the clip is 6
    kernel.SetContext(std::make_unique<KernelContext>());
    kernel.SetParam(param);
  }
};

TEST(DepthwiseConvTest, EveryRouteMatchesTheDoubleConvolution) {
  const auto relu = ActivationType::kRelu, relu6 = ActivationType::kRelu6;
  // The output widths in the names follow from OutExtent: "c8 s2 wo3" has (6 + 1 + 0 - 3) / 2 + 1
  // = 3 columns.
  const ConvCase cases[] = {
      // 8 lanes, 3×3 stride 1: Wo = 5 is one tile of 4 and one column.
      {"c16 s1 wo5", 2, 16, 4, 5, 3, 3, {1, 1}, {1, 1, 1, 1}, {1, 1}, true, false, relu},
      {"c16 s1 wide", 1, 16, 7, 19, 3, 3, {1, 1}, {1, 1, 1, 1}, {1, 1}, true, true, relu6},
      {"c32 s2", 1, 32, 9, 11, 3, 3, {2, 2}, {1, 1, 1, 1}, {1, 1}, true, true, relu},
      {"c8 s2 wo1", 1, 8, 3, 3, 3, 3, {2, 2}, {0, 0, 0, 0}, {1, 1}, false, false, relu},
      {"c8 s2 wo3", 1, 8, 6, 6, 3, 3, {2, 2}, {1, 0, 1, 0}, {1, 1}, true, false, relu},
      // 8 lanes through the generic routine: 5×5 and 2×3 filters.
      {"c8 5x5", 1, 8, 6, 7, 5, 5, {1, 1}, {2, 2, 2, 2}, {1, 1}, true, true, relu6},
      {"c16 2x3", 1, 16, 4, 4, 2, 3, {1, 1}, {0, 1, 1, 1}, {1, 1}, false, false, relu},
      // Steps the 8-lane routines lack go through 4 lanes.
      {"c8 s1x2", 1, 8, 5, 7, 3, 3, {1, 2}, {1, 1, 1, 1}, {1, 1}, true, false, relu},
      {"c16 d2", 1, 16, 7, 7, 3, 3, {1, 1}, {2, 2, 2, 2}, {2, 2}, true, false, relu},
      // 4 lanes: C = 12 (3 blocks) with the op's steps, C = 4 unpadded.
      {"c12 s2", 2, 12, 7, 6, 3, 3, {2, 2}, {1, 1, 1, 1}, {1, 1}, true, true, relu},
      {"c12 s1 d2", 1, 12, 8, 8, 3, 3, {1, 1}, {1, 2, 0, 2}, {2, 2}, false, false, relu},
      {"c4 no pad", 1, 4, 5, 5, 3, 3, {1, 1}, {0, 0, 0, 0}, {1, 1}, true, true, relu6},
      {"c8 no pad", 1, 8, 5, 5, 3, 3, {1, 1}, {0, 0, 0, 0}, {1, 1}, false, true, relu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConvRun run(c);
    // Twice: the scratch tensors keep their memory and must not carry data.
    for (int pass = 0; pass < 2; ++pass) {
      run.kernel.Run();
      const auto want = Reference(c, run.x, run.f, run.b);
      const auto got = Values(run.out);
      // Whatever lane blocks were used inside, the output must be back in four dimensions with its
      // full channel count.
      EXPECT_EQ(run.out.dims().size(), 4u);
      EXPECT_EQ(run.out.dims()[1], c.c);
      // Has to stop the test on a mismatch, because the loop below indexes both vectors by the
      // same i.
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); ++i) {
        // The tolerance is absolute near zero and relative for large sums: 1e-5 at 0 and about
        // 1e-3 at 100.
        ASSERT_NEAR(got[i], want[i], 1e-5 * (1 + std::fabs(want[i]))) << i;
        // The clamp bounds are checked exactly, since the tolerance above would let a slightly
        // negative value or one just over 6 pass.
        if (c.act) ASSERT_GE(got[i], 0.0f);
        if (c.act && c.type == relu6) ASSERT_LE(got[i], 6.0f);
      }
    }
  }
}

// out[n][b][y][x] = bias + the 3×3 window at (y·s, x·s) times the first nine
// taps of block b's filter, which starts `step` vectors after block b − 1's.
std::vector<double> Blocked3x3(const TensorLite& in, const TensorLite& filter,
                               const TensorLite& bias, int64_t step, int s, int64_t ho,
                               int64_t wo) {
  const auto& d = in.dims();
  const int64_t n = d[0], blocks = d[1], hp = d[2], wp = d[3];
  std::vector<double> out;
  for (int64_t i = 0; i < n; ++i)
    for (int64_t b = 0; b < blocks; ++b)
      for (int64_t y = 0; y < ho; ++y)
        for (int64_t x = 0; x < wo; ++x)
          for (int64_t l = 0; l < 8; ++l) {
            double acc = bias.data<float>()[b * 8 + l];
            for (int64_t t = 0; t < 9; ++t) {
              // Tap t is read row by row from a window three wide: t = 5 is row 1, column 2.
              const int64_t yy = y * s + t / 3, xx = x * s + t % 3;
              acc += double(in.data<float>()[(((i * blocks + b) * hp + yy) * wp + xx) * 8 + l]) *
                     filter.data<float>()[(b * step + t) * 8 + l];
            }
            out.push_back(acc);
          }
  return out;
}

TEST(DepthwiseConvTest, ThreeByThreeRoutinesTakeTheFirstNineTapsOfAnyFilter) {
  const TensorLite padded = Tensor({2, 2, 7, 8, 8}, 0.3f), bias = Tensor({16}, 0.2f);
  const struct {
    std::vector<int64_t> filter;
    // Lane vectors per block, the filter's height times its width. At 10 the tenth tap of each
    // block goes unused; at 4 the blocks overlap, block 1 reading vectors 4 to 12 of the 16
    // stored.
    int64_t step;
  } filters[] = {{{1, 2, 2, 5, 8}, 10}, {{1, 2, 3, 3, 8}, 9}, {{1, 4, 1, 4, 8}, 4}};
  for (const auto& f : filters) {
    const TensorLite filter = Tensor(f.filter, 0.13f);
    for (int s : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "step " << f.step << " stride " << s);
      // The extents follow the 3×3 window and not the filter's own shape: 5 × 6 at stride 1, 3 × 3
      // at stride 2.
      const int64_t ho = (7 - 3) / s + 1, wo = (8 - 3) / s + 1;
      TensorLite out;
      out.Resize({2, 2, ho, wo, 8});
      if (s == 1) {
        // The activation flag is false, so the kRelu argument is not applied and the negative sums
        // that Blocked3x3 expects remain.
        conv_depthwise_3x3s1_m256(&padded, &out, &filter, &bias, false, ActivationType::kRelu);
      } else {
        conv_depthwise_3x3s2_m256(&padded, &out, &filter, &bias, false, ActivationType::kRelu);
      }
      const auto want = Blocked3x3(padded, filter, bias, f.step, s, ho, wo);
      const auto got = Values(out);
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_NEAR(got[i], want[i], 1e-5 * (1 + std::fabs(want[i]))) << i;
      }
    }
  }
  // The window is 3×3 whatever the filter: a fourth output row of a 2×5
  // filter would read past the padded rows, and a filter whose last block
  // ends before its nine taps past the filter.
  TensorLite out;
  // Six rows is what a filter two rows high would give on 7 padded rows. Output row 5 would need
  // input rows 5 to 7, and the last one is row 6.
  out.Resize({2, 2, 6, 6, 8});
  const TensorLite two_rows = Tensor({1, 2, 2, 5, 8});
  EXPECT_THROW(conv_depthwise_3x3s1_m256(&padded, &out, &two_rows, &bias, false,
                                         ActivationType::kRelu),
               std::exception);
  // Back to an output that fits, so that the filter alone causes the refusal: block 1 needs
  // vectors 4 to 12 and only 8 are stored.
  out.Resize({2, 2, 5, 6, 8});
  const TensorLite short_filter = Tensor({1, 2, 1, 4, 8});
  EXPECT_THROW(conv_depthwise_3x3s1_m256(&padded, &out, &short_filter, &bias, false,
                                         ActivationType::kRelu),
               std::exception);
}

// An output of no rows, no columns or no channels computes nothing and
// succeeds; with no output vector, not even the activation is asked about.
TEST(DepthwiseConvTest, EmptyOutputsComputeNothing) {
  const TensorLite in = Tensor({1, 2, 5, 5, 8}), filter = Tensor({1, 2, 3, 3, 8});
  const TensorLite in4 = Tensor({1, 2, 5, 5, 4}), filter4 = Tensor({1, 2, 3, 3, 4});
  for (const std::vector<int64_t>& extent : {std::vector<int64_t>{0, 3}, {3, 0}, {0, 0}}) {
    SCOPED_TRACE(::testing::Message() << extent[0] << "x" << extent[1]);
    // This type is refused as soon as an activation is applied, so a call that returns normally
    // shows that no output vector was computed.
    const auto leaky = ActivationType::kLeakyRelu;
    TensorLite out;
    out.Resize({1, 2, extent[0], extent[1], 8});
    conv_depthwise_3x3s1_m256(&in, &out, &filter, nullptr, true, leaky);
    conv_depthwise_3x3s2_m256(&in, &out, &filter, nullptr, true, leaky);
    conv_depthwise_m256(&in, &out, &filter, nullptr, true, leaky);
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{1, 2, extent[0], extent[1], 8}));
    TensorLite out4;
    out4.Resize({1, 2, extent[0], extent[1], 4});
    conv_depthwise_m128(&in4, &out4, &filter4, nullptr, 2, 1, 1, 2, true, leaky);
    EXPECT_EQ(out4.dims().Vectorize(), (std::vector<int64_t>{1, 2, extent[0], extent[1], 4}));
  }

  const ConvCase cases[] = {
      {"no channel", 1, 0, 5, 5, 3, 3, {1, 1}, {1, 1, 1, 1}, {1, 1}, true, true,
       ActivationType::kLeakyRelu},
      {"no row", 1, 8, 2, 2, 3, 3, {1, 1}, {0, 0, 0, 0}, {1, 1}, true, false,
       ActivationType::kRelu},
      {"no column, 4 lanes", 2, 4, 3, 1, 3, 3, {2, 2}, {1, 1, 0, 0}, {1, 1}, true, false,
       ActivationType::kRelu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConvRun run(c);
    const auto dims = run.out.dims().Vectorize();
    // Confirms that the case really is empty before the kernel runs; the 4-lane one has 4 · 2 · 0
    // elements.
    EXPECT_EQ(dims[1] * dims[2] * dims[3], 0);
    run.kernel.Run();
    EXPECT_EQ(run.out.dims().Vectorize(), dims);
  }
}

TEST(DepthwiseConvTest, RefusesWhatItCannotCompute) {
  // The base case asks for an activation the kernel lacks. The later blocks switch it off, so each
  // is refused for its own reason only.
  const ConvCase base{"", 1, 8, 5, 5, 3, 3, {1, 1}, {1, 1, 1, 1}, {1, 1}, true, true,
                      ActivationType::kLeakyRelu};
  {
    ConvRun leaky(base);
    EXPECT_THROW(leaky.kernel.Run(), std::exception);
  }
  {
    ConvCase six = base;
    // Six channels divide into neither 8 nor 4 lanes.
    six.c = 6;
    six.act = false;
    ConvRun run(six);
    EXPECT_THROW(run.kernel.Run(), std::exception);
  }
  {
    // An output larger than the padded input allows would read past it.
    ConvCase big = base;
    big.act = false;
    ConvRun run(big);
    // Five rows with a pad of 1 on each side make 7, enough for 5 output rows of a 3×3 filter; a
    // sixth would need an eighth padded row.
    run.out.Resize({1, 8, 6, 5});
    run.kernel.SetParam(run.param);
    EXPECT_THROW(run.kernel.Run(), std::exception);
  }
  {
    ConvCase short_bias = base;
    short_bias.act = false;
    ConvRun run(short_bias);
    // Four bias values for eight channels. The parameter points at this tensor, so the kernel sees
    // the new size without another SetParam.
    run.b.Resize({4});
    EXPECT_THROW(run.kernel.Run(), std::exception);
  }
  {
    ConvCase no_context = base;
    no_context.act = false;
    ConvRun run(no_context);
    // This kernel gets valid parameters but no context. The tensors belong to `run`, which stays
    // in scope for the call.
    kernels::x86::DepthwiseConv<float> bare;
    bare.SetParam(run.param);
    EXPECT_THROW(bare.Run(), std::exception);
  }
}

}  // namespace
}  // namespace varsok::lite::x86::math
