// The LRN image kernel against local response normalisation in double loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::Count;
using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::ExpectNear;
using testing::RawPixels;
using testing::Ramp;
using testing::UploadImage;

// The window reaches (n - 1) / 2 channels to each side, so an even n acts like the odd number
// below it: n 4 gives a pad of 1 and three channels. alpha multiplies the plain sum of squares,
// without division by n.
std::vector<double> Reference(const std::vector<int64_t>& d, const std::vector<float>& x,
                              const operators::LrnParam& p) {
  const int64_t N = d[0], C = d[1], HW = d[2] * d[3];
  const int64_t pad = (p.n - 1) / 2;
  std::vector<double> out;
  for (int64_t n = 0; n < N; ++n)
    for (int64_t c = 0; c < C; ++c)
      for (int64_t i = 0; i < HW; ++i) {
        double s = 0;
        // The window is cut at the first and last channel: with five channels and a pad of 2,
        // channel 0 sums channels 0 to 2.
        for (int64_t k = std::max<int64_t>(c - pad, 0); k <= std::min(c + pad, C - 1); ++k) {
          const double v = x[static_cast<size_t>((n * C + k) * HW + i)];
          s += v * v;
        }
        out.push_back(x[static_cast<size_t>((n * C + c) * HW + i)] /
                      std::pow(p.k + p.alpha * s, p.beta));
      }
  return out;
}

class LrnImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // The record is taken by value, so setting its tensor pointers leaves the caller's copy alone.
  // out_ keeps the result image for tests that go on to read its raw pixels.
  std::vector<float> Run(const std::vector<int64_t>& d, const std::vector<float>& x,
                         operators::LrnParam p) {
    UploadImage(&x_, d, x);
    out_.Resize(d);
    p.X = &x_;
    p.Out = &out_;
    auto k = CreateOpenCLKernel("lrn", PrecisionType::kFP16, DataLayoutType::kImageDefault,
                                "ImageDefault");
    k->SetParam(p);
    k->Launch();
    return DownloadImage(out_);
  }

  TensorLite x_, out_;
};

// X is read at Out's channels and columns: an X of fewer channels has 0 in
// the ones it lacks, as the lanes past its last channel hold.
TEST_F(LrnImageTest, AnXOfFewerChannelsReadsZeroInTheRest) {
  const std::vector<float> x = Ramp(12, -1.0f, 0.2f);
  UploadImage(&x_, {1, 3, 2, 2}, x);
  out_.Resize({1, 4, 2, 2});
  operators::LrnParam p;
  p.n = 3;
  p.alpha = 0.5f;
  p.X = &x_;
  p.Out = &out_;
  auto k = CreateOpenCLKernel("lrn", PrecisionType::kFP16, DataLayoutType::kImageDefault,
                              "ImageDefault");
  k->SetParam(p);
  ASSERT_NO_THROW(k->Launch());
  // The reference gets the missing channel as explicit zeros. Channel 3 then comes out 0, and it
  // adds nothing to the window of channel 2.
  std::vector<float> padded = x;
  padded.resize(16, 0.0f);
  ExpectNear(DownloadImage(out_), Reference({1, 4, 2, 2}, padded, p), "three channels of four");
}

// Windows cross the four-lane blocks: with n 5, channel 4 sums channels 2 to 6 where they exist,
// which lie in two blocks. With n 1 a channel sees only itself.
TEST_F(LrnImageTest, WindowsOfOneFourAndFiveChannels) {
  const struct {
    std::vector<int64_t> dims;
    int n;
    float alpha, beta, k;
  } cases[] = {{{1, 5, 2, 3}, 5, 0.1f, 0.75f, 1.0f},
               {{2, 7, 3, 2}, 4, 0.2f, 0.5f, 2.0f},
               {{1, 3, 2, 2}, 1, 0.5f, 1.0f, 1.0f},
               {{2, 9, 1, 4}, 5, 1e-4f, 0.75f, 1.0f}};
  for (const auto& c : cases) {
    const auto x = Ramp(Count(c.dims), -2.0f, 0.11f);
    operators::LrnParam p;
    p.n = c.n;
    p.alpha = c.alpha;
    p.beta = c.beta;
    p.k = c.k;
    ExpectNear(Run(c.dims, x, p), Reference(c.dims, x, p), "n " + std::to_string(c.n));
  }
}

TEST_F(LrnImageTest, TheDefaultsOnALoneValueAndClearPaddingLanes) {
  // Channel 2 of five holds 10: 10 / 1.01^0.75; its neighbours within two
  // channels see it too.
  std::vector<float> x(5, 0.0f);
  x[2] = 10;
  const auto got = Run({1, 5, 1, 1}, x, operators::LrnParam{});
  EXPECT_NEAR(got[2], 10 / std::pow(1.01, 0.75), 1e-4);
  // The literal checks the formula in the line above as well as the kernel.
  EXPECT_NEAR(got[2], 9.926, 1e-3);
  // Channel 2 is inside this window too, but it only enlarges the divisor, and 0 divided by it
  // stays exactly 0.
  EXPECT_EQ(got[0], 0);
  // The second channel group holds channel 4 alone: lanes 1 .. 3 are 0.
  const auto pixels = RawPixels(out_, 2, 1);
  // Index 4 is channel 4 itself, lane 0 of the second pixel, so the padding starts at 5.
  EXPECT_EQ(pixels[5], 0);
  EXPECT_EQ(pixels[6], 0);
  EXPECT_EQ(pixels[7], 0);
}

TEST_F(LrnImageTest, RefusesOtherNormRegions) {
  operators::LrnParam p;
  p.norm_region = "WithinChannel";
  // Run launches the kernel too, so the refusal may come from SetParam or from Launch.
  EXPECT_ANY_THROW(Run({1, 2, 1, 1}, {1, 2}, p));
}

}  // namespace
}  // namespace varsok::lite
