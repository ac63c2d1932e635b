// Pixel shuffle, expand and shuffle channel on images, against the host
// kernels of the same ops on the same inputs.
#include <gtest/gtest.h>

#include <algorithm>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::Count;
using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::Ramp;
using testing::UploadImage;

// Runs the host kernel of `op` with the record that `bind` points at the
// host tensors; returns Out's values.
template <typename P, typename Bind>
std::vector<double> OnHost(const std::string& op, PrecisionType precision, DataLayoutType layout,
                           P p, const std::vector<int64_t>& in_dims,
                           const std::vector<float>& values, const std::vector<int64_t>& out_dims,
                           Bind bind) {
  TensorLite in, out;
  in.Resize(in_dims);
  std::copy(values.begin(), values.end(), in.mutable_data<float>());
  out.Resize(out_dims);
  bind(&p, &in, &out);
  auto kernels = KernelFactory::Global().Create(op, TargetType::kHost, precision, layout);
  EXPECT_FALSE(kernels.empty()) << op;
  if (kernels.empty()) return {};
  kernels.front()->SetContext(std::make_unique<KernelContext>());
  kernels.front()->SetParam(p);
  kernels.front()->Launch();
  const float* v = out.data<float>();
  return std::vector<double>(v, v + out.numel());
}

class RearrangeImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }
  TensorLite x_, out_;
};

std::unique_ptr<KernelBase> Make(const std::string& op, const std::string& alias) {
  return CreateOpenCLKernel(op, PrecisionType::kFP16, DataLayoutType::kImageDefault, alias);
}

// The pixel shuffle by `r` of an X of `in` holding `x` into an Out of `out`.
std::unique_ptr<KernelBase> PixelShuffle(TensorLite* x_t, const std::vector<int64_t>& in,
                                         const std::vector<float>& x, TensorLite* out_t,
                                         const std::vector<int64_t>& out, int r) {
  UploadImage(x_t, in, x);
  out_t->Resize(out);
  operators::PixelShuffleParam p;
  p.X = x_t;
  p.Out = out_t;
  p.upscale_factor = r;
  auto k = Make("pixel_shuffle", "image2d");
  if (k != nullptr) k->SetParam(p);
  return k;
}

TEST_F(RearrangeImageTest, PixelShuffleMatchesTheHostKernel) {
  struct Case {
    std::vector<int64_t> in;
    int r;
  };
  for (const Case& c : std::vector<Case>{
           {{1, 4, 2, 2}, 2}, {{2, 8, 3, 5}, 2}, {{1, 18, 2, 3}, 3}, {{1, 5, 3, 2}, 1}}) {
    const std::vector<int64_t> out{c.in[0], c.in[1] / (c.r * c.r), c.in[2] * c.r, c.in[3] * c.r};
    const auto x = Ramp(Count(c.in), -3, 0.125f);
    UploadImage(&x_, c.in, x);
    out_.Resize(out);
    operators::PixelShuffleParam p;
    p.X = &x_;
    p.Out = &out_;
    p.upscale_factor = c.r;
    auto k = Make("pixel_shuffle", "image2d");
    ASSERT_NE(k, nullptr);
    k->SetParam(p);
    k->Launch();
    const auto want = OnHost("pixel_shuffle", PrecisionType::kFloat, DataLayoutType::kNCHW, p, c.in,
                             x, out, [](auto* q, TensorLite* i, TensorLite* o) {
                               q->X = i;
                               q->Out = o;
                             });
    testing::ExpectNear(DownloadImage(out_), want, "r " + std::to_string(c.r));
  }
  // The worked case: output (0, 0, 2a + i, 2b + j) is input (0, 2i + j, a, b).
  const auto x = Ramp(16, 0, 1);
  PixelShuffle(&x_, {1, 4, 2, 2}, x, &out_, {1, 1, 4, 4}, 2)->Launch();
  const auto got = DownloadImage(out_);
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
          EXPECT_EQ(got[(2 * a + i) * 4 + 2 * b + j], x[(2 * i + j) * 4 + a * 2 + b]);
}

TEST_F(RearrangeImageTest, PixelShuffleRefusesAFactorOfZero) {
  EXPECT_ANY_THROW(
      PixelShuffle(&x_, {1, 8, 2, 2}, Ramp(32, 0, 1), &out_, {1, 1, 4, 4}, 0)->Launch());
}

// r = -1: input row n·in_H + h / r and column w / r, channel oc·r·r + (h mod r)·r
// + w mod r = oc, in C's truncating division; positions left of or above the
// image read 0.
TEST_F(RearrangeImageTest, PixelShuffleRunsANegativeFactorAsTheLoopReadsIt) {
  const std::vector<int64_t> dims{2, 4, 2, 3};
  const auto x = Ramp(Count(dims), 1, 1);
  ASSERT_NO_THROW(PixelShuffle(&x_, dims, x, &out_, dims, -1)->Launch());
  std::vector<float> want;
  for (int n = 0; n < 2; ++n)
    for (int oc = 0; oc < 4; ++oc)
      for (int h = 0; h < 2; ++h)
        for (int w = 0; w < 3; ++w) {
          const int row = n * 2 - h, col = -w;  // image row and column in block 0
          want.push_back(row < 0 || col < 0 ? 0.0f
                                            : x[((row / 2) * 4 + oc) * 6 + (row % 2) * 3 + col]);
        }
  EXPECT_EQ(DownloadImage(out_), want);
}

// Channels that r² does not divide: output channel oc still reads input
// channels 4·oc + 2i + j, and those past X's six read 0.
TEST_F(RearrangeImageTest, PixelShuffleRunsChannelsThatTheFactorDoesNotDivide) {
  const auto x = Ramp(24, 1, 1);
  for (int64_t out_c : {1, 2}) {
    UploadImage(&x_, {1, 6, 2, 2}, x);
    out_.Resize({1, out_c, 4, 4});
    operators::PixelShuffleParam p;
    p.X = &x_;
    p.Out = &out_;
    p.upscale_factor = 2;
    auto k = Make("pixel_shuffle", "image2d");
    k->SetParam(p);
    k->Launch();
    std::vector<float> want;
    for (int64_t oc = 0; oc < out_c; ++oc)
      for (int h = 0; h < 4; ++h)
        for (int w = 0; w < 4; ++w) {
          const int64_t ic = oc * 4 + (h % 2) * 2 + w % 2;
          want.push_back(ic < 6 ? x[ic * 4 + (h / 2) * 2 + w / 2] : 0.0f);
        }
    EXPECT_EQ(DownloadImage(out_), want) << out_c << " output channels";
  }
}

TEST_F(RearrangeImageTest, ShuffleChannelMatchesTheHostKernel) {
  struct Case {
    std::vector<int64_t> in;
    int group;
  };
  for (const Case& c : std::vector<Case>{{{1, 6, 1, 1}, 2},
                                         {{2, 6, 3, 4}, 2},
                                         {{1, 12, 2, 3}, 3},
                                         {{1, 7, 2, 2}, 1},
                                         {{1, 9, 1, 5}, 9}}) {
    const auto x = Ramp(Count(c.in), 1, 0.5f);
    UploadImage(&x_, c.in, x);
    out_.Resize(c.in);
    operators::ShuffleChannelParam p;
    p.x = &x_;
    p.output = &out_;
    p.group = c.group;
    auto k = Make("shuffle_channel", "def");
    ASSERT_NE(k, nullptr);
    k->SetParam(p);
    k->Launch();
    const auto want = OnHost("shuffle_channel", PrecisionType::kFloat, DataLayoutType::kNCHW, p,
                             c.in, x, c.in, [](auto* q, TensorLite* i, TensorLite* o) {
                               q->x = i;
                               q->output = o;
                             });
    testing::ExpectNear(DownloadImage(out_), want, "group " + std::to_string(c.group));
  }
  // C 6, group 2: channels 0, 3, 1, 4, 2, 5.
  UploadImage(&x_, {1, 6, 1, 1}, {0, 1, 2, 3, 4, 5});
  out_.Resize({1, 6, 1, 1});
  operators::ShuffleChannelParam p;
  p.x = &x_;
  p.output = &out_;
  p.group = 2;
  auto k = Make("shuffle_channel", "def");
  k->SetParam(p);
  k->Launch();
  EXPECT_EQ(DownloadImage(out_), (std::vector<float>{0, 3, 1, 4, 2, 5}));
  k->Param<operators::ShuffleChannelParam>().group = 0;
  EXPECT_ANY_THROW(k->Launch());
  // A negative group divides without fault: with |group| above C the group
  // size C / group and oc / group are 0, so every channel takes channel 0.
  UploadImage(&x_, {1, 3, 2, 1}, {1, 2, 3, 4, 5, 6});
  out_.Resize({1, 3, 2, 1});
  k->Param<operators::ShuffleChannelParam>().group = -4;
  ASSERT_NO_THROW(k->Launch());
  EXPECT_EQ(DownloadImage(out_), (std::vector<float>{1, 2, 1, 2, 1, 2}));
}

TEST_F(RearrangeImageTest, ExpandMatchesTheHostKernelAndFollowsTheChannels) {
  struct Case {
    std::vector<int64_t> in;
    std::vector<int32_t> times;
    std::string function;
  };
  auto k = Make("expand", "image2d");
  ASSERT_NE(k, nullptr);
  // One kernel object for every case: a new C chooses its function again.
  for (const Case& c : std::vector<Case>{{{1, 1, 2, 2}, {1, 1, 2, 2}, "expend_c1"},
                                         {{1, 3, 2, 3}, {2, 1, 1, 3}, "expend_c3"},
                                         {{2, 5, 1, 2}, {1, 1, 3, 2}, "expend_cn"},
                                         {{1, 2, 3, 1}, {1, 1, 1, 4}, "expend_c2"},
                                         {{1, 4, 2, 2}, {3, 1, 2, 1}, "expend_c4"}}) {
    std::vector<int64_t> out(4);
    for (int i = 0; i < 4; ++i) out[i] = c.in[i] * c.times[i];
    const auto x = Ramp(Count(c.in), -1, 0.25f);
    UploadImage(&x_, c.in, x);
    out_.Resize(out);
    operators::ExpandParam p;
    p.x = &x_;
    p.output = &out_;
    p.expand_times = c.times;
    k->SetParam(p);
    k->Launch();
    EXPECT_EQ(k->name().empty(), false);
    const auto want = OnHost("expand", PrecisionType::kFloat, DataLayoutType::kAny, p, c.in, x, out,
                             [](auto* q, TensorLite* i, TensorLite* o) {
                               q->x = i;
                               q->output = o;
                             });
    testing::ExpectNear(DownloadImage(out_), want, c.function);
    if (c.function == "expend_c3") {
      // The unused fourth lane is written as 0.
      const auto pixels = testing::RawPixels(out_, static_cast<size_t>(out[3]),
                                             static_cast<size_t>(out[0] * out[2]));
      for (size_t i = 3; i < pixels.size(); i += 4) EXPECT_EQ(pixels[i], 0.0f) << i;
    }
  }
}

TEST_F(RearrangeImageTest, ExpandRefusesWhatItCannotRepeat) {
  struct Case {
    std::vector<int64_t> in;
    std::vector<int32_t> times;
  };
  for (const Case& c : std::vector<Case>{{{1, 2, 2, 2}, {1, 2, 1, 1}},
                                         {{2, 2, 2}, {1, 1, 1}},
                                         {{1, 2, 2, 2}, {1, 1, 2}},
                                         {{1, 2, 0, 2}, {1, 1, 2, 1}}}) {
    UploadImage(&x_, c.in, Ramp(Count(c.in), 0, 1));
    // An X of no rows leaves nothing to tile Out's rows with.
    out_.Resize({1, 2, 2, 2});
    operators::ExpandParam p;
    p.x = &x_;
    p.output = &out_;
    p.expand_times = c.times;
    auto k = Make("expand", "image2d");
    k->SetParam(p);
    EXPECT_ANY_THROW(k->Launch());
  }
}

// The device tiles Out's shape with X, each position taken modulo X's
// extents, as the host kernels of expand compute it: the factors are never
// divided by, so one of 0 or below still runs.
TEST_F(RearrangeImageTest, ExpandTilesOutWhateverItsFactors) {
  for (const std::vector<int32_t>& times :
       {std::vector<int32_t>{1, 1, -1, -1}, {0, 1, 1, 0}, {1, 1, 1, 2}}) {
    UploadImage(&x_, {1, 1, 2, 2}, {5, 6, 7, 8});
    out_.Resize({1, 1, 2, 3});
    operators::ExpandParam p;
    p.x = &x_;
    p.output = &out_;
    p.expand_times = times;
    auto k = Make("expand", "image2d");
    k->SetParam(p);
    ASSERT_NO_THROW(k->Launch()) << times[0] << " " << times[3];
    EXPECT_EQ(DownloadImage(out_), (std::vector<float>{5, 6, 5, 7, 8, 7}));
  }
}

}  // namespace
}  // namespace varsok::lite
