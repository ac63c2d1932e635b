// x86 "match_matrix_tensor", "var_conv_2d" and "search_seq_depadding": the
// worked examples, the convolution against a double loop over centred
// windows of maps of several sizes, and refused LoDs and settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "visioninfer/lite/core/tests/large_tensors.h"
#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::RunX86;
using large_tensors::AllocationFailed;
using large_tensors::HeldThenShaped;

// Tensors of one match_matrix_tensor call. Param hands out their addresses, so the object must
// outlive the run, and the tests read Out and Tmp back from it. Each test shapes Out itself
// beforehand, because the kernel is expected to refuse one that is too short.
struct MatchTensors {
  TensorLite x, y, w, out, tmp;
  operators::MatchMatrixTensorParam Param(int dim_t) {
    operators::MatchMatrixTensorParam p;
    p.X = &x;
    p.Y = &y;
    p.W = &w;
    p.Out = &out;
    p.Tmp = &tmp;
    p.dim_t = dim_t;
    return p;
  }
};

TEST(X86MatchMatrixTensorTest, OneMatrixPerChannelAndSequencePair) {
  MatchTensors t;
  Fill(&t.x, {3, 1}, {1, 2, 7});
  t.x.set_lod({{0, 2, 3}});
  // The second pair has no Y rows: it adds no element.
  Fill(&t.y, {3, 1}, {3, 4, 5});
  t.y.set_lod({{0, 3, 3}});
  Fill(&t.w, {1, 2, 1}, {1, 1});
  // Each pair needs X length · dim_t · Y length cells: 2 · 2 · 3 for the first and 1 · 2 · 0 for
  // the second make 12. Tmp takes X rows · dim_t · dim_in, here 3 · 2 · 1 = 6.
  t.out.Resize(std::vector<int64_t>{12, 1});
  t.tmp.Resize(std::vector<int64_t>{6, 1});
  RunX86("match_matrix_tensor", t.Param(2));
  // X rows 1 and 2 each multiply Y's 3, 4, 5, giving 3, 4, 5, 6, 8, 10. The second channel has the
  // same weight 1 and repeats them.
  EXPECT_EQ(Floats(t.out), (std::vector<float>{3, 4, 5, 6, 8, 10, 3, 4, 5, 6, 8, 10}));
  // The first level counts Out's elements per pair, with a repeated 12 for the empty one; the
  // other two are the LoDs of X and Y.
  EXPECT_EQ(t.out.lod(), (LoD{{0, 12, 12}, {0, 2, 3}, {0, 3, 3}}));
  // Tmp is X times W, one value per channel for each X row. Row 7 is projected too, although its
  // pair has no Y row to meet.
  EXPECT_EQ(Floats(t.tmp), (std::vector<float>{1, 1, 2, 2, 7, 7}));
}

TEST(X86MatchMatrixTensorTest, BilinearFormAgainstADoubleLoop) {
  constexpr int kIn = 3, kT = 2;
  MatchTensors t;
  std::vector<float> xs(5 * kIn), ys(4 * kIn), ws(kIn * kT * kIn);
  // The three fills repeat with periods 4, 5 and 3, so swapped indices or channels are likely to
  // change the sums.
  for (size_t i = 0; i < xs.size(); ++i) xs[i] = 0.5f * static_cast<float>(i % 4) - 0.7f;
  for (size_t i = 0; i < ys.size(); ++i) ys[i] = 0.3f * static_cast<float>(i % 5) - 0.4f;
  for (size_t i = 0; i < ws.size(); ++i) ws[i] = 0.2f * static_cast<float>(i % 3) - 0.1f;
  const std::vector<uint64_t> xl = {0, 2, 5}, yl = {0, 3, 4};
  Fill(&t.x, {5, kIn}, xs);
  t.x.set_lod({xl});
  Fill(&t.y, {4, kIn}, ys);
  t.y.set_lod({yl});
  Fill(&t.w, {kIn, kT, kIn}, ws);
  t.out.Resize(std::vector<int64_t>{2 * kT * 3 + 3 * kT * 1, 1});
  t.tmp.Resize(std::vector<int64_t>{5 * kT * kIn, 1});
  RunX86("match_matrix_tensor", t.Param(kT));
  const auto got = Floats(t.out);
  // Runs through Out in its storage order, pair, channel, X row, Y row, without using the LoD the
  // kernel wrote.
  size_t at = 0;
  for (int i = 0; i < 2; ++i) {
    for (int c = 0; c < kT; ++c) {
      for (uint64_t r = xl[i]; r < xl[i + 1]; ++r) {
        for (uint64_t q = yl[i]; q < yl[i + 1]; ++q, ++at) {
          double want = 0;
          for (int a = 0; a < kIn; ++a) {
            for (int b = 0; b < kIn; ++b) {
              // W is laid out as dim_in × dim_t × dim_in, so the channel sits between the two
              // feature indices: a = 1, c = 1, b = 2 reads value (1 · 2 + 1) · 3 + 2 = 11.
              want += double{xs[r * kIn + a]} * ws[(a * kT + c) * kIn + b] * ys[q * kIn + b];
            }
          }
          EXPECT_NEAR(got[at], want, 1e-5) << i << " " << c << " " << r << " " << q;
        }
      }
    }
  }
  // Out must end where the loops do: 2 · 2 · 3 + 3 · 2 · 1 = 18 values.
  EXPECT_EQ(at, got.size());
}

// W is read for its first dim_in · dim_t · dim_in values, whatever its count.
TEST(X86MatchMatrixTensorTest, WeightsWithValuesToSpare) {
  std::vector<float> outs[2];
  for (int spare = 0; spare < 2; ++spare) {
    MatchTensors t;
    Fill(&t.x, {3, 2}, {0.5f, -1, 2, 0.25f, 1, 1});
    t.x.set_lod({{0, 1, 3}});
    Fill(&t.y, {3, 2}, {1, 2, -0.5f, 3, 0.75f, -2});
    t.y.set_lod({{0, 2, 3}});
    std::vector<float> ws = {0.1f, 0.2f, -0.3f, 0.4f, 0.5f, -0.6f, 0.7f, 0.8f};
    // Two features and two channels use 2 · 2 · 2 = 8 weights. The ninth is large enough to show
    // in the sums if it were read, and W is flat, so its shape gives no hint of the layout.
    if (spare) ws.push_back(100);
    Fill(&t.w, {static_cast<int64_t>(ws.size())}, ws);
    t.out.Resize(std::vector<int64_t>{2 * 1 * 2 + 2 * 2 * 1, 1});
    t.tmp.Resize(std::vector<int64_t>{3 * 2 * 2, 1});
    RunX86("match_matrix_tensor", t.Param(2));
    outs[spare] = Floats(t.out);
  }
  EXPECT_EQ(outs[1], outs[0]);
}

TEST(X86MatchMatrixTensorTest, RefusesUnpairedLodsAndShortOutputs) {
  const struct {
    const char* name;
    LoD x_lod, y_lod;
    // Measured against the worked example, whose LoDs {0, 2, 3} and {0, 3, 3} need exactly 12
    // cells; 11 is one short.
    int64_t out_count;
    int dim_t;
  } cases[] = {{"more Y sequences", {{0, 2, 3}}, {{0, 1, 2, 3}}, 12, 2},
               {"fewer Y sequences", {{0, 2, 3}}, {{0, 3}}, 12, 2},
               {"X offsets past its rows", {{0, 2, 4}}, {{0, 3, 3}}, 12, 2},
               {"Y decreasing", {{0, 2, 3}}, {{0, 3, 2}}, 12, 2},
               {"Out too short", {{0, 2, 3}}, {{0, 3, 3}}, 11, 2},
               {"no channel", {{0, 2, 3}}, {{0, 3, 3}}, 12, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatchTensors t;
    Fill(&t.x, {3, 1}, {1, 2, 7});
    t.x.set_lod(c.x_lod);
    Fill(&t.y, {3, 1}, {3, 4, 5});
    t.y.set_lod(c.y_lod);
    Fill(&t.w, {1, 2, 1}, {1, 1});
    t.out.Resize(std::vector<int64_t>{c.out_count, 1});
    t.tmp.Resize(std::vector<int64_t>{6, 1});
    EXPECT_ANY_THROW(RunX86("match_matrix_tensor", t.Param(c.dim_t)));
    // Out was shaped but not allocated, so finding it uninitialized shows that the refusal came
    // before any memory was asked for.
    EXPECT_FALSE(t.out.IsInitialized());
  }
  // dim_in · dim_t · dim_in past 64 bits: W cannot hold it.
  MatchTensors t;
  // Three factors of 2^31 - 1 multiply to nearly 2^93, so the check on W's size has to cope with
  // the overflow. X and Y have this width but no rows and therefore hold no values.
  constexpr int64_t kWidest = std::numeric_limits<int32_t>::max();
  t.x.Resize(std::vector<int64_t>{0, kWidest});
  t.x.mutable_data<float>();
  t.y.Resize(std::vector<int64_t>{0, kWidest});
  t.y.mutable_data<float>();
  Fill(&t.w, {1, 2, 1}, {1, 1});
  t.out.Resize(std::vector<int64_t>{1, 1});
  EXPECT_ANY_THROW(RunX86("match_matrix_tensor", t.Param(static_cast<int>(kWidest))));
  EXPECT_FALSE(t.out.IsInitialized());
}

// The products' extents are ints, Out's offsets and size 64-bit: a pair of
// sequences whose matrices pass 2^31 - 1 values runs as far as memory goes,
// here to Out's allocation, which no machine holds.
TEST(X86MatchMatrixTensorTest, MatricesPastThirtyTwoBitsMeetOnlyTheAllocation) {
  // 2^17 · 32 · 2^17 is 2^39 floats, or 2^41 bytes, for Out, while Tmp needs just 2^22 values. The
  // extents of each product still fit an int.
  constexpr int64_t kLen = int64_t{1} << 17;
  constexpr int kDimT = 32;
  MatchTensors t;
  Fill(&t.x, {kLen, 1}, {});
  t.x.set_lod({{0, kLen}});
  Fill(&t.y, {kLen, 1}, {});
  t.y.set_lod({{0, kLen}});
  Fill(&t.w, {1, kDimT, 1}, std::vector<float>(kDimT, 1));
  HeldThenShaped(&t.out, {kLen * kDimT * kLen, 1});
  t.tmp.Resize(std::vector<int64_t>{kLen * kDimT, 1});
  EXPECT_ANY_THROW(RunX86("match_matrix_tensor", t.Param(kDimT)));
  EXPECT_TRUE(AllocationFailed(t.out));
}

// The tests fill this by position, so the order of the fields matters: {2, 3, 3, 3, 2, 2} is 2
// channels in, 3 out, a 3 × 3 window and stride 2 both ways.
struct ConvSettings {
  int in_channels, out_channels, kernel_h, kernel_w, stride_h, stride_w;
};

// Tensors of one var_conv_2d call, with Param pointing at them as in MatchTensors. Out is left
// unshaped here: its size follows from the maps, and the kernel sets it.
struct VarConv {
  TensorLite x, w, out, col;
  operators::VarConv2DParam Param(const ConvSettings& s) {
    operators::VarConv2DParam p;
    p.X = &x;
    p.W = &w;
    p.Out = &out;
    p.Col = &col;
    p.InputChannel = s.in_channels;
    p.OutputChannel = s.out_channels;
    p.KernelH = s.kernel_h;
    p.KernelW = s.kernel_w;
    p.StrideH = s.stride_h;
    p.StrideW = s.stride_w;
    return p;
  }
};

// Maps of (rows, columns), channel-major, back to back; values from i.
void FillMaps(VarConv* v, const std::vector<std::pair<int, int>>& sizes, int channels) {
  // The three LoD levels of X: elements, rows and columns, each summed over the maps. Maps of 3 ×
  // 3 and 2 × 4 with two channels give {0, 18, 34}, {0, 3, 5} and {0, 3, 7}.
  std::vector<uint64_t> elements = {0}, rows = {0}, cols = {0};
  for (const auto& [h, wd] : sizes) {
    // The cast comes first so that the whole product is computed in 64 bits.
    elements.push_back(elements.back() + uint64_t(channels) * h * wd);
    rows.push_back(rows.back() + h);
    cols.push_back(cols.back() + wd);
  }
  std::vector<float> values(elements.back());
  for (size_t i = 0; i < values.size(); ++i) values[i] = 0.1f * static_cast<float>(i % 11) - 0.3f;
  Fill(&v->x, {static_cast<int64_t>(values.size()), 1}, values);
  v->x.set_lod({elements, rows, cols});
}

TEST(X86VarConv2DTest, CentredWindowsAgainstADoubleLoop) {
  // Maps without rows or without columns stand between and after the others, so an empty one must
  // add no output and must not shift the maps behind it.
  const std::vector<std::pair<int, int>> sizes = {{3, 3}, {0, 4}, {4, 5}, {1, 2}, {2, 0}};
  // The third setting has an even window height and unequal strides; the last steps three rows
  // with a 1 × 1 window and so skips rows altogether.
  for (const ConvSettings& s : {ConvSettings{1, 1, 3, 3, 1, 1}, ConvSettings{2, 3, 3, 3, 2, 2},
                                ConvSettings{2, 2, 2, 3, 1, 2}, ConvSettings{1, 2, 1, 1, 3, 1}}) {
    SCOPED_TRACE(std::to_string(s.kernel_h) + "x" + std::to_string(s.kernel_w) + " stride " +
                 std::to_string(s.stride_h) + "," + std::to_string(s.stride_w));
    VarConv v;
    FillMaps(&v, sizes, s.in_channels);
    // The length of one filter, stored channel by channel, then row by row.
    const int k = s.in_channels * s.kernel_h * s.kernel_w;
    std::vector<float> ws(s.out_channels * k);
    for (size_t i = 0; i < ws.size(); ++i) ws[i] = 0.25f * static_cast<float>(i % 7) - 0.5f;
    Fill(&v.w, {s.out_channels, k}, ws);
    RunX86("var_conv_2d", v.Param(s));
    const auto got = Floats(v.out);
    const auto& lod = v.x.lod();
    const float* x = v.x.data<float>();
    std::vector<uint64_t> offsets = {0};
    size_t at = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
      const int h = sizes[i].first, wd = sizes[i].second;
      // The extent divided by the stride, rounded up: 4 rows at stride 2 give 3 / 2 + 1 = 2. Zero
      // needs its own branch because integer division truncates: -1 / 2 is 0, which would give an
      // empty map one row.
      const int top_y = h == 0 ? 0 : (h - 1) / s.stride_h + 1;
      const int top_x = wd == 0 ? 0 : (wd - 1) / s.stride_w + 1;
      offsets.push_back(offsets.back() + uint64_t(s.out_channels) * top_y * top_x);
      for (int oc = 0; oc < s.out_channels; ++oc) {
        for (int ty = 0; ty < top_y; ++ty) {
          for (int tx = 0; tx < top_x; ++tx, ++at) {
            double want = 0;
            for (int z = 0; z < s.in_channels; ++z) {
              for (int ky = 0; ky < s.kernel_h; ++ky) {
                for (int kx = 0; kx < s.kernel_w; ++kx) {
                  // Half the window is rounded down. A height of 3 at ty = 0 covers rows -1, 0 and
                  // 1; a height of 2 covers -1 and 0, so an even window reaches further up than
                  // down.
                  const int iy = ty * s.stride_h - s.kernel_h / 2 + ky;
                  const int ix = tx * s.stride_w - s.kernel_w / 2 + kx;
                  // Cells outside the map count as zero, and their weights are skipped.
                  if (iy < 0 || iy >= h || ix < 0 || ix >= wd) continue;
                  // The map's first element comes from the LoD's first level; inside it channel z
                  // starts z · h rows down. The weight index follows the same channel, row, column
                  // order with the window's sizes.
                  want += double{ws[oc * k + (z * s.kernel_h + ky) * s.kernel_w + kx]} *
                          x[lod[0][i] + (z * h + iy) * wd + ix];
                }
              }
            }
            ASSERT_LT(at, got.size());
            EXPECT_NEAR(got[at], want, 1e-5) << i << " " << oc << " " << ty << " " << tx;
          }
        }
      }
    }
    EXPECT_EQ(at, got.size());
    // Out has a single level counting its elements. For the first setting it is {0, 9, 9, 29, 31,
    // 31}, where the empty maps repeat an offset.
    EXPECT_EQ(v.out.lod(), (LoD{offsets}));
  }
}

// W is read for its first OutputChannel · k values, whatever its count.
TEST(X86VarConv2DTest, WeightsWithValuesToSpare) {
  const ConvSettings s{2, 2, 3, 3, 1, 1};
  std::vector<float> outs[2];
  for (int spare = 0; spare < 2; ++spare) {
    VarConv v;
    FillMaps(&v, {{3, 3}, {2, 4}}, s.in_channels);
    std::vector<float> ws(2 * 18);
    for (size_t i = 0; i < ws.size(); ++i) ws[i] = 0.25f * static_cast<float>(i % 7) - 0.5f;
    // Two filters of 2 · 3 · 3 = 18 weights use the first 36 values; these five come after them
    // and must not change the output.
    if (spare) ws.insert(ws.end(), 5, 100.0f);
    Fill(&v.w, {static_cast<int64_t>(ws.size())}, ws);
    RunX86("var_conv_2d", v.Param(s));
    outs[spare] = Floats(v.out);
  }
  EXPECT_EQ(outs[1], outs[0]);
}

TEST(X86VarConv2DTest, RefusesSettingsAndLodsThatDoNotDescribeTheMaps) {
  const ConvSettings fine{1, 1, 3, 3, 1, 1};
  // X holds nine ones, a single 3 × 3 map. In one case the levels disagree with each other, 9
  // elements for 3 · 4 cells; in the next they agree on 12, but X has no more than 9.
  const struct {
    const char* name;
    ConvSettings s;
    LoD lod;
  } cases[] = {{"stride 0", {1, 1, 3, 3, 0, 1}, {{0, 9}, {0, 3}, {0, 3}}},
               {"output channels 0", {1, 0, 3, 3, 1, 1}, {{0, 9}, {0, 3}, {0, 3}}},
               {"input channels 0", {0, 1, 3, 3, 1, 1}, {{0, 9}, {0, 3}, {0, 3}}},
               {"two levels", fine, {{0, 9}, {0, 3}}},
               {"elements not rows × columns", fine, {{0, 9}, {0, 3}, {0, 4}}},
               {"elements past X", fine, {{0, 12}, {0, 3}, {0, 4}}},
               {"levels of other counts", fine, {{0, 9}, {0, 3, 3}, {0, 3}}},
               {"rows decreasing", fine, {{0, 0, 9}, {0, 3, 0}, {0, 0, 3}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarConv v;
    Fill(&v.x, {9, 1}, std::vector<float>(9, 1));
    v.x.set_lod(c.lod);
    Fill(&v.w, {1, 9}, std::vector<float>(9, 1));
    EXPECT_ANY_THROW(RunX86("var_conv_2d", v.Param(c.s)));
    EXPECT_FALSE(v.out.IsInitialized());
  }
}

// Offsets and block sizes are 64-bit, each sequence's output cells an int (the
// product's columns): maps past 2^31 - 1 rows run, and unfolded blocks past
// 2^31 - 1 values meet only Col's allocation, which no machine holds.
TEST(X86VarConv2DTest, MapsPastThirtyTwoBitCounts) {
  {
    // A map of 2^31 + 1 rows and no columns has no cell.
    VarConv v;
    v.x.Resize(std::vector<int64_t>{0, 1});
    // X holds no element, so the row level alone carries the large number: the offset 2^31 + 1
    // would turn negative or wrap if it were narrowed to 32 bits.
    v.x.set_lod({{0, 0}, {0, (uint64_t{1} << 31) + 1}, {0, 0}});
    Fill(&v.w, {1, 9}, std::vector<float>(9, 1));
    RunX86("var_conv_2d", v.Param({1, 1, 3, 3, 1, 1}));
    EXPECT_EQ(v.out.dims().Vectorize(), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(v.out.lod(), (LoD{{0, 0}}));
  }
  {
    // A 2^13 × 2^13 window over a 128 × 128 map unfolds to 2^40 values.
    constexpr int kWindow = 1 << 13;
    VarConv v;
    FillMaps(&v, {{128, 128}}, 1);
    // W is given its shape and no values: 2^26 weights would be costly to fill, and the run is
    // expected to stop before it multiplies.
    v.w.Resize(std::vector<int64_t>{1, int64_t{kWindow} * kWindow});
    HeldThenShaped(&v.col, {1});
    // At stride 1 each of the 2^14 map cells gets a window of 2^26 values. That makes 2^40 floats
    // for Col, although the cell count itself fits an int easily.
    EXPECT_ANY_THROW(RunX86("var_conv_2d", v.Param({1, 1, kWindow, kWindow, 1, 1})));
    EXPECT_TRUE(AllocationFailed(v.col));
  }
}

TEST(X86SearchSeqDepaddingTest, CutsEachPaddedSequenceToItsSourceLength) {
  TensorLite pad, src, out;
  std::vector<float> values(20 * 2);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i);
  Fill(&pad, {20, 2}, values);
  pad.set_lod({{0, 5, 10, 15, 20}});  // four padded sequences, two read
  // Src supplies its row count and LoD and is given no values. Its width of 7 differs from Pad's
  // 2, and Out takes its width from Pad.
  src.Resize(std::vector<int64_t>{5, 7});
  src.set_lod({{0, 3, 5}});
  operators::SearchSeqDepaddingParam p;
  p.Pad = &pad;
  p.Src = &src;
  p.Out = &out;
  RunX86("search_seq_depadding", p);
  EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{5, 2}));
  EXPECT_EQ(out.lod(), (LoD{{0, 3, 5}}));
  // Source lengths 3 and 2 keep Pad rows 0 to 2 and then 5 and 6. Row 5 starts at value 10, so the
  // padding in rows 3 and 4 is dropped.
  EXPECT_EQ(Floats(out), (std::vector<float>{0, 1, 2, 3, 4, 5, 10, 11, 12, 13}));
}

// Rows are copied by 64-bit offsets: an Out of more than 2^31 - 1 values is
// shaped and its sequences' rows written (only the pages written take memory).
TEST(X86SearchSeqDepaddingTest, OutPastThirtyTwoBitCounts) {
  TensorLite pad, src, out;
  Fill(&pad, {2, 4}, {1, 2, 3, 4, 5, 6, 7, 8});
  pad.set_lod({{0, 2}});
  // 2^29 + 1 rows of 4 make 2^31 + 4 values. Out's rows come from Src's shape, while Src's LoD
  // names one row, so a single row is copied.
  const int64_t rows = (int64_t{1} << 29) + 1;
  src.Resize(std::vector<int64_t>{rows, 4});
  src.set_lod({{0, 1}});
  operators::SearchSeqDepaddingParam p;
  p.Pad = &pad;
  p.Src = &src;
  p.Out = &out;
  RunX86("search_seq_depadding", p);
  EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{rows, 4}));
  // Reads the first row through the pointer, because copying the whole tensor would touch more
  // than 8 GB.
  EXPECT_EQ(std::vector<float>(out.data<float>(), out.data<float>() + 4),
            (std::vector<float>{1, 2, 3, 4}));
}

// LoD offsets index in 64 bits: sequences past 2^31 - 1 rows are cut (rows of
// no values here, so nothing is held).
TEST(X86SearchSeqDepaddingTest, SequencesPastThirtyTwoBitRows) {
  // The row count passes the int range, but a width of 0 keeps both tensors without values. This
  // exercises the offsets and not the copying.
  const int64_t rows = (int64_t{1} << 31) + 1;
  TensorLite pad, src, out;
  for (TensorLite* t : {&pad, &src}) {
    t->Resize(std::vector<int64_t>{rows, 0});
    t->set_lod({{0, static_cast<uint64_t>(rows)}});
  }
  operators::SearchSeqDepaddingParam p;
  p.Pad = &pad;
  p.Src = &src;
  p.Out = &out;
  RunX86("search_seq_depadding", p);
  EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{rows, 0}));
  EXPECT_EQ(out.lod(), src.lod());
}

TEST(X86SearchSeqDepaddingTest, RefusesCountsAndLengthsThatDoNotFit) {
  // Pad has 20 rows and Src 5, so the offsets 21 and 6 in the last two cases each go one row too
  // far. Three padded sequences for two sources are refused, whereas four for two run in the
  // worked example.
  const struct {
    const char* name;
    LoD pad_lod, src_lod;
  } cases[] = {{"3 padded for 2", {{0, 5, 10, 15}}, {{0, 3, 5}}},
               {"no padded sequence", {{0}}, {{0, 3, 5}}},
               {"no source sequence", {{0, 5, 10}}, {{0}}},
               {"padded shorter than source", {{0, 2, 10}}, {{0, 3, 5}}},
               {"padded past its rows", {{0, 5, 21}}, {{0, 3, 5}}},
               {"source past its rows", {{0, 5, 10}}, {{0, 3, 6}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TensorLite pad, src, out;
    Fill(&pad, {20, 2}, std::vector<float>(40, 1));
    pad.set_lod(c.pad_lod);
    src.Resize(std::vector<int64_t>{5, 7});
    src.set_lod(c.src_lod);
    operators::SearchSeqDepaddingParam p;
    p.Pad = &pad;
    p.Src = &src;
    p.Out = &out;
    EXPECT_ANY_THROW(RunX86("search_seq_depadding", p));
    EXPECT_FALSE(out.IsInitialized());
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
