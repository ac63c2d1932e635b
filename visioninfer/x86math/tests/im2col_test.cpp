// Unfolding and folding against direct index formulas: the block-copy paths
// equal the general one, the output-first layout ignores dilation, folds add
// into what the image holds and refuse inconsistent sizes untouched, volumes
// unfold like images, and the bias routines' activations.
#include "visioninfer/x86math/im2col.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "visioninfer/x86math/conv_bias.h"

namespace varsok::lite::x86::math {
namespace {

using Ints = std::vector<int>;
const X86Context kContext;

// Fills a tensor with start + 0.5 · (i mod 23). These halves are exact in float, so copies can be
// compared with EXPECT_EQ, and the default start of 1 keeps every element non-zero and thus
// distinct from padding.
template <typename T = float>
TensorLite Tensor(const std::vector<int64_t>& dims, float start = 1) {
  TensorLite t;
  t.Resize(dims);
  T* d = t.mutable_data<T>();
  for (int64_t i = 0; i < t.numel(); ++i) d[i] = static_cast<T>(start + 0.5f * (i % 23));
  return t;
}

template <typename T = float>
std::vector<T> Values(const TensorLite& t) {
  return std::vector<T>(t.data<T>(), t.data<T>() + t.numel());
}

// Sets the shape and allocates nothing, leaving storage to the routine under test. The refusal
// check on memory_size() depends on this.
TensorLite Col(const std::vector<int64_t>& dims) {
  TensorLite c;
  c.Resize(dims);
  return c;
}

// col[c][i][j][y][x] from the definition, 0 outside the image.
std::vector<float> Unfolded(const TensorLite& im, int kh, int kw, int oh, int ow, Ints d, Ints s,
                            Ints p) {
  // Reference for the channels-first layout. The nesting order of the loops below is the memory
  // order, with the output column x running fastest. It accepts any output extents, not just those
  // that follow from the sizes.
  const auto C = im.dims()[0], H = im.dims()[1], W = im.dims()[2];
  const auto v = Values(im);
  std::vector<float> out;
  for (int c = 0; c < C; ++c)
    for (int i = 0; i < kh; ++i)
      for (int j = 0; j < kw; ++j)
        for (int y = 0; y < oh; ++y)
          for (int x = 0; x < ow; ++x) {
            // Output position times stride, less the leading padding, plus tap times dilation.
            // With y = 0, p = 1 and i = 0 the row is −1, outside the image, and the element
            // becomes 0.
            const int iy = y * s[0] - p[0] + i * d[0], ix = x * s[1] - p[1] + j * d[1];
            out.push_back(iy >= 0 && iy < H && ix >= 0 && ix < W ? v[(c * H + iy) * W + ix] : 0);
          }
  return out;
}

TEST(Im2ColTest, ChannelsFirstPathsAgreeWithTheDefinition) {
  const struct {
    int kh, kw;
    Ints dilation, stride, padding;
  } cases[] = {
      {3, 3, {1, 1}, {1, 1}, {1, 1, 1, 1}},  // padding-one path
      {3, 1, {1, 1}, {1, 1}, {1, 1}},        // its KW = 1 form
      {1, 3, {1, 1}, {1, 1}, {1, 1}},       {2, 4, {1, 1}, {1, 1}, {1, 1}},
      {3, 3, {1, 1}, {1, 1}, {0, 0}},  // unpadded block copies
      {3, 3, {1, 1}, {1, 1}, {1, 0}},  // general
      {3, 3, {2, 2}, {1, 1}, {2, 2}},       {3, 2, {1, 1}, {2, 3}, {1, 1}},
      {3, 3, {1, 1}, {1, 1}, {1, 1, 5, 5}},  // entries 2 and 3 are not read
  };
  const TensorLite im = Tensor({2, 5, 6});
  for (const auto& c : cases) {
    // The usual extent formula with the leading padding counted on both sides. A 3 × 3 kernel with
    // padding 1 gives (5 + 2 − 3) / 1 + 1 = 5 rows; kernel 3 × 2 with stride {2, 3} gives 3 rows
    // and 3 columns.
    const int oh = (5 + 2 * c.padding[0] - (c.dilation[0] * (c.kh - 1) + 1)) / c.stride[0] + 1;
    const int ow = (6 + 2 * c.padding[1] - (c.dilation[1] * (c.kw - 1) + 1)) / c.stride[1] + 1;
    TensorLite col = Col({2, c.kh, c.kw, oh, ow});
    Im2ColFunctor<ColFormat::kChannelsFirst, TargetType::kX86, float>()(kContext, im, c.dilation,
                                                                        c.stride, c.padding, &col);
    // Unfolding only copies values or writes zeros, so the comparison is exact.
    EXPECT_EQ(Values(col), Unfolded(im, c.kh, c.kw, oh, ow, c.dilation, c.stride, c.padding))
        << c.kh << "x" << c.kw << " pad " << c.padding[0] << "," << c.padding[1];
  }
  // The padding-one path called directly equals the general path.
  TensorLite direct = Col({2, 3, 3, 5, 6}), general = Col({2, 3, 3, 5, 6});
  // Calls both routines without the functor's choice between them, so a wrong dispatch cannot hide
  // a difference.
  im2col_sh1sw1dh1dw1ph1pw1<float>(im, &direct);
  im2col_common<float>(im, {1, 1}, {1, 1}, {1, 1}, &general);
  EXPECT_EQ(Values(direct), Values(general));
  // A column shape the block copies cannot serve takes the general path.
  TensorLite odd = Col({2, 3, 3, 4, 4});
  // The full extents would be 5 × 6; asking for 4 × 4 must still give the leading window
  // positions.
  Im2ColFunctor<ColFormat::kChannelsFirst, TargetType::kX86, float>()(kContext, im, {1, 1}, {1, 1},
                                                                      {1, 1}, &odd);
  EXPECT_EQ(Values(odd), Unfolded(im, 3, 3, 4, 4, {1, 1}, {1, 1}, {1, 1}));
}

TEST(Im2ColTest, DoublesAndTheOutputFirstLayout) {
  const TensorLite im = Tensor<double>({1, 4, 4});
  TensorLite col = Col({1, 2, 2, 4, 4});
  Im2ColFunctor<ColFormat::kChannelsFirst, TargetType::kX86, double>()(kContext, im, {1, 1}, {1, 1},
                                                                       {1, 1}, &col);
  // Each tap owns 16 positions, so 5 + 16 · 3 is tap (1, 1) at position (1, 1). Its pixel is row 1
  // − 1 + 1 = 1 and column 1, element 5 of the image.
  EXPECT_EQ(Values<double>(col)[5 + 16 * 3], Values<double>(im)[(1 + 0) * 4 + 1 + 0]);
  // Output-first: [OH, OW, C, KH, KW], neighbours whatever the dilation.
  const TensorLite f = Tensor({2, 4, 5});
  // Same shape for both calls, which differ in dilation alone, so equal contents show that it has
  // no effect.
  TensorLite a = Col({4, 5, 2, 3, 3}), b = Col({4, 5, 2, 3, 3});
  using OutputFirst = Im2ColFunctor<ColFormat::kOutputFirst, TargetType::kX86, float>;
  OutputFirst()(kContext, f, {1, 1}, {1, 1}, {1, 1}, &a);
  OutputFirst()(kContext, f, {2, 2}, {1, 1}, {1, 1}, &b);
  EXPECT_EQ(Values(a), Values(b));
  const auto v = Values(f), got = Values(a);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) {
            const int iy = y + i - 1, ix = x + j - 1;
            const float want =
                iy >= 0 && iy < 4 && ix >= 0 && ix < 5 ? v[(c * 4 + iy) * 5 + ix] : 0;
            // Here the window position varies slowest and the kernel column fastest, the reverse
            // grouping of the channels-first index.
            ASSERT_EQ(got[(((y * 5 + x) * 2 + c) * 3 + i) * 3 + j], want);
          }
  // Output-first reads no dilation at all, not even its entries.
  TensorLite undilated = Col({4, 5, 2, 3, 3});
  // An empty vector would make any access to a dilation entry out of range.
  OutputFirst()(kContext, f, {}, {1, 1}, {1, 1}, &undilated);
  EXPECT_EQ(Values(undilated), Values(a));
  // Ranks are checked.
  TensorLite flat = Col({4, 5, 2, 3});
  EXPECT_THROW(OutputFirst()(kContext, f, {1, 1}, {1, 1}, {1, 1}, &flat), std::exception);
}

TEST(Col2ImTest, FoldsAddIntoTheImageAndCheckSizesFirst) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "channels first" : "output first");
    // The image starts with content, so a fold that overwrites instead of adding is noticed.
    TensorLite im = Tensor({2, 5, 6}, 0);
    TensorLite col = first ? Tensor({2, 3, 3, 5, 6}) : Tensor({5, 6, 2, 3, 3});
    const auto before = Values(im);
    // Folding takes four padding entries and checks all of them against the sizes, whereas the
    // channels-first unfolding reads the first two.
    const Ints d{1, 1}, s{1, 1}, p{1, 1, 1, 1};
    auto fold = [&](TensorLite* target) {
      if (first) {
        Col2ImFunctor<ColFormat::kChannelsFirst, TargetType::kX86, float>()(kContext, col, d, s, p,
                                                                            target);
      } else {
        Col2ImFunctor<ColFormat::kOutputFirst, TargetType::kX86, float>()(kContext, col, d, s, p,
                                                                          target);
      }
    };
    fold(&im);
    const auto once = Values(im);
    fold(&im);
    const auto twice = Values(im);
    for (size_t e = 0; e < once.size(); ++e) {
      // If the first fold adds d to an element, the second must bring the total to 2d. This tests
      // accumulation without needing the fold's own index formula.
      EXPECT_FLOAT_EQ(twice[e] - before[e], 2 * (once[e] - before[e])) << e;
    }
    // Sizes that do not satisfy the relation: refused, the image unchanged.
    const Ints bad{1, 1, 2, 1};
    // Raising entry 2 from 1 to 2 makes one computed extent larger by one, so it no longer matches
    // the column's 5 × 6 positions.
    EXPECT_THROW((first ? Col2ImFunctor<ColFormat::kChannelsFirst, TargetType::kX86, float>()(
                              kContext, col, d, s, bad, &im)
                        : Col2ImFunctor<ColFormat::kOutputFirst, TargetType::kX86, float>()(
                              kContext, col, d, s, bad, &im)),
                 std::exception);
    // Comparing with the state after the second fold shows that the check comes before the first
    // addition.
    EXPECT_EQ(Values(im), twice);
  }
  // The fold of the unfold counts each pixel once per window that holds it.
  TensorLite im = Tensor({1, 3, 3});
  TensorLite col = Col({1, 3, 3, 3, 3});
  Im2ColFunctor<ColFormat::kChannelsFirst, TargetType::kX86, float>()(kContext, im, {1, 1}, {1, 1},
                                                                      {1, 1}, &col);
  TensorLite back = Tensor({1, 3, 3});
  float* z = back.mutable_data<float>();
  // The fold adds into the target, so it has to be cleared for the result to be the bare counts.
  for (int e = 0; e < 9; ++e) z[e] = 0;
  Col2ImFunctor<ColFormat::kChannelsFirst, TargetType::kX86, float>()(kContext, col, {1, 1}, {1, 1},
                                                                      {1, 1, 1, 1}, &back);
  const auto v = Values(im), folded = Values(back);
  // A corner pixel lies in 2 · 2 = 4 of the 3 × 3 windows, an edge pixel in 2 · 3 = 6, and the
  // centre in all 9.
  const int windows[9] = {4, 6, 4, 6, 9, 6, 4, 6, 4};
  for (int e = 0; e < 9; ++e) EXPECT_FLOAT_EQ(folded[e], windows[e] * v[e]);
}

TEST(Vol2ColTest, UnfoldsLikeTheDefinitionAndFoldsBack) {
  const TensorLite vol = Tensor({2, 3, 4, 5});
  // Entries run depth, height, width. Values differ between the axes so that mixing them up
  // changes the result.
  const Ints d{1, 2, 1}, s{2, 1, 1}, p{1, 2, 0};
  // Output extents: depth (3+2−2)/2+1 = 2, height (4+4−5)/1+1 = 4, width 4.
  TensorLite col = Col({2, 2, 3, 2, 2, 4, 4});
  Vol2ColFunctor<TargetType::kX86, float>()(kContext, vol, d, s, p, &col);
  const auto v = Values(vol), got = Values(col);
  size_t at = 0;
  for (int c = 0; c < 2; ++c)
    for (int kd = 0; kd < 2; ++kd)
      for (int kh = 0; kh < 3; ++kh)
        for (int kw = 0; kw < 2; ++kw)
          for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 4; ++y)
              for (int x = 0; x < 4; ++x, ++at) {
                // The general index formula with this test's numbers put in: stride 2 and padding
                // 1 in depth, dilation 2 and padding 2 in height, neither padding nor a larger
                // step in width.
                const int iz = z * 2 - 1 + kd, iy = y - 2 + kh * 2, ix = x + kw;
                const bool in = iz >= 0 && iz < 3 && iy >= 0 && iy < 4 && ix >= 0 && ix < 5;
                ASSERT_EQ(got[at], in ? v[((c * 3 + iz) * 4 + iy) * 5 + ix] : 0) << at;
              }
  // An output extent off the relation: refused before anything is written.
  TensorLite wrong = Col({2, 2, 3, 2, 2, 4, 3});
  // The last extent is 3 where the relation gives 4.
  EXPECT_THROW((Vol2ColFunctor<TargetType::kX86, float>()(kContext, vol, d, s, p, &wrong)),
               std::exception);
  // No storage was ever requested, so the size check precedes allocation as well as writing.
  EXPECT_EQ(wrong.memory_size(), 0u);
  // Folding the column back adds each in-range element once.
  TensorLite sum = Tensor({2, 3, 4, 5});
  float* zero = sum.mutable_data<float>();
  for (int64_t e = 0; e < sum.numel(); ++e) zero[e] = 0;
  Col2VolFunctor<TargetType::kX86, float>()(kContext, col, d, s, p, &sum);
  double total = 0, want = 0;
  for (float x : Values(sum)) total += x;
  for (float x : got) want += x;
  // Out-of-range elements of the column are 0, so its sum equals that of the folded volume. The
  // tolerance allows for values being added in float inside the fold.
  EXPECT_NEAR(total, want, 1e-3);
}

// The volume routines divide by the stride only: a dilation of 0 puts every
// tap on the same voxel, and a negative stride walks back, reading nothing
// outside.
TEST(Vol2ColTest, AnyDilationAndNonZeroStride) {
  const TensorLite vol = Tensor({1, 1, 1, 2});
  TensorLite col = Col({1, 1, 1, 2, 1, 1, 2});
  // Width: (2 - (0 · (2 − 1) + 1)) / 1 + 1 = 2.
  Vol2ColFunctor<TargetType::kX86, float>()(kContext, vol, {1, 1, 0}, {1, 1, 1}, {0, 0, 0}, &col);
  const auto v = Values(vol);
  // Both taps read voxel x itself, so the two voxels appear once per tap.
  EXPECT_EQ(Values(col), (std::vector<float>{v[0], v[1], v[0], v[1]}));
  // Width: (2 − 1) / −1 + 1 = 0.
  TensorLite back = Col({1, 1, 1, 1, 1, 1, 0});
  Vol2ColFunctor<TargetType::kX86, float>()(kContext, vol, {1, 1, 1}, {1, 1, -1}, {0, 0, 0},
                                            &back);
  // An extent of 0 is consistent with the relation and is accepted as an empty column.
  EXPECT_EQ(back.numel(), 0);
  // A stride of 0 would be a division by zero in the extent formula, so it has to raise an
  // exception.
  EXPECT_THROW((Vol2ColFunctor<TargetType::kX86, float>()(kContext, vol, {1, 1, 1}, {1, 1, 0},
                                                          {0, 0, 0}, &col)),
               std::exception);
}

TEST(ConvBiasTest, ActivationsAndEmptyBlocks) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float in[] = {7.5f, -3.0f, 2.0f, nan};
  const float bias[] = {1.0f};
  float out[4];
  // Sums are 8.5, −2, 3 and NaN: the first is capped at 6, the second raised to 0. NaN must also
  // become 0, which depends on the operand order of the comparisons, so rewriting the min and max
  // can break it.
  bias_add_relu6_broadcast(in, bias, out, 1, 1, 4);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{6, 0, 3, 0}));
  // Same inputs without the upper cap, so 8.5 passes through while the negative sum and NaN still
  // give 0.
  bias_add_relu_broadcast(in, bias, out, 1, 1, 4);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{8.5f, 0, 3, 0}));
  // Two images of two channels, in place.
  float block[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const float two[] = {10, -10};
  // Input and output are the same array. The bias is chosen per channel and starts over for the
  // second image: 5 + 10 = 15, 7 − 10 = −3.
  bias_add_broadcast(block, two, block, 2, 2, 2);
  EXPECT_EQ(std::vector<float>(block, block + 8),
            (std::vector<float>{11, 12, -7, -6, 15, 16, -3, -2}));
  float untouched[] = {5};
  // One extent is 0 at a time. Any write would turn the 5 into 15, since the first bias is 10.
  for (auto [n, c, s] : {std::tuple{0, 1, 1}, std::tuple{1, 0, 1}, std::tuple{1, 1, 0}}) {
    bias_add_broadcast(untouched, two, untouched, n, c, s);
    EXPECT_EQ(untouched[0], 5);
  }
}

TEST(Im2ColTest, UnfoldingsTakeAnyStepAndDilation) {
  // Every read is tested against the image, so steps of zero or below only
  // repeat or skip positions.
  const struct {
    Ints dilation, stride, padding;
  } cases[] = {
      {{1, 1}, {0, 0}, {0, 0}},
      {{0, 0}, {1, 1}, {1, 1}},
      {{1, 2}, {-1, 1}, {0, 1}},
  };
  const TensorLite im = Tensor({2, 3, 4});
  for (const auto& c : cases) {
    // The 3 × 3 extents are picked freely, as a step of 0 has no extent formula. With step −1 the
    // rows are −y + i, so y = 2 reads rows −2 and −1 and yields zeros.
    TensorLite col = Col({2, 2, 2, 3, 3});
    Im2ColFunctor<ColFormat::kChannelsFirst, TargetType::kX86, float>()(kContext, im, c.dilation,
                                                                        c.stride, c.padding, &col);
    EXPECT_EQ(Values(col), Unfolded(im, 2, 2, 3, 3, c.dilation, c.stride, c.padding))
        << c.stride[0] << "," << c.stride[1] << " dilation " << c.dilation[0];
  }
}

TEST(Im2ColTest, StridesPastThirtyTwoBitsReadNothingOutside) {
  // Window positions x·stride pass 2^31 long before the column ends.
  const TensorLite im = Tensor({1, 1, 1});
  TensorLite col = Col({1, 1, 1, 1, 20000});
  // At x = 16384 the position is 16384 · 131073 = 2147500032, past the 32-bit signed limit, so the
  // index arithmetic has to be wider than int.
  im2col_common<float>(im, {1, 1}, {1, 131073}, {0, 0}, &col);
  const auto v = Values(col);
  EXPECT_EQ(v[0], Values(im)[0]);
  // The image is one pixel wide, so every position after the first lies outside and must be 0.
  for (size_t i = 1; i < v.size(); ++i) ASSERT_EQ(v[i], 0.0f) << i;
}

}  // namespace
}  // namespace varsok::lite::x86::math
