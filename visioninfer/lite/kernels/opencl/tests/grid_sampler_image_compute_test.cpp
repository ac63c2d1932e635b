// The grid sampler image kernel against bilinear sampling in double loops.
#include <gtest/gtest.h>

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
using testing::Ramp;
using testing::UploadImage;

// Zero padding, corners aligned.
std::vector<double> Reference(const std::vector<int64_t>& d, const std::vector<float>& x,
                              const std::vector<float>& grid) {
  const int64_t N = d[0], C = d[1], H = d[2], W = d[3];
  std::vector<double> out(static_cast<size_t>(N * C * H * W));
  for (int64_t n = 0; n < N; ++n)
    for (int64_t h = 0; h < H; ++h)
      for (int64_t w = 0; w < W; ++w) {
        const size_t g = static_cast<size_t>(((n * H + h) * W + w) * 2);
        const double px = (grid[g] + 1.0) * static_cast<double>(W - 1) / 2;
        const double py = (grid[g + 1] + 1.0) * static_cast<double>(H - 1) / 2;
        const auto x0 = static_cast<int64_t>(std::floor(px));
        const auto y0 = static_cast<int64_t>(std::floor(py));
        for (int64_t c = 0; c < C; ++c) {
          double v = 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
              const int64_t xx = x0 + dx, yy = y0 + dy;
              if (xx < 0 || xx >= W || yy < 0 || yy >= H) continue;
              const double wx = dx ? px - x0 : x0 + 1 - px;
              const double wy = dy ? py - y0 : y0 + 1 - py;
              v += wx * wy * x[static_cast<size_t>(((n * C + c) * H + yy) * W + xx)];
            }
          out[static_cast<size_t>(((n * C + c) * H + h) * W + w)] = v;
        }
      }
  return out;
}

class GridSamplerImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  std::vector<float> Run(const std::vector<int64_t>& d, const std::vector<float>& x,
                         const std::vector<float>& grid, operators::GridSamplerParam p = {}) {
    UploadImage(&x_, d, x);
    UploadImage(&grid_, {d[0], d[2], d[3], 2}, grid);
    out_.Resize(d);
    p.X = &x_;
    p.Grid = &grid_;
    p.Output = &out_;
    if (kernel_ == nullptr) {
      kernel_ = CreateOpenCLKernel("grid_sampler", PrecisionType::kFP16,
                                   DataLayoutType::kImageDefault, "ImageDefault");
    }
    kernel_->SetParam(p);
    kernel_->Launch();
    return DownloadImage(out_);
  }

  std::unique_ptr<KernelBase> kernel_;
  TensorLite x_, grid_, out_;
};

TEST_F(GridSamplerImageTest, SamplesLikeTheDefinition) {
  // Heights 8, 5 (the last group holds one row) and 3, batches of 1 and 2, on
  // one kernel: the sizes follow each new shape.
  for (const std::vector<int64_t>& d : std::vector<std::vector<int64_t>>{
           {1, 3, 8, 4}, {2, 5, 5, 6}, {2, 2, 3, 7}}) {
    const std::string what = std::to_string(d[0]) + "×" + std::to_string(d[2]);
    const int64_t H = d[2], W = d[3];
    const auto x = Ramp(Count(d), -1.5f, 0.07f);
    std::vector<float> grid;
    for (int64_t i = 0; i < d[0] * H * W; ++i) {
      // Points inside, on the corners, at the centre and outside the plane.
      const float t = static_cast<float>((i * 37) % 29) / 14.0f - 1.0f;
      const float s = static_cast<float>((i * 11) % 31) / 15.0f - 1.0f;
      switch (i % 7) {
        case 0: grid.insert(grid.end(), {-1, -1}); break;
        case 1: grid.insert(grid.end(), {1, 1}); break;
        case 2: grid.insert(grid.end(), {0, 0}); break;
        case 3: grid.insert(grid.end(), {-1.0f - 1.0f / static_cast<float>(W - 1), s}); break;
        case 4: grid.insert(grid.end(), {t, 1.0f + 2.5f / static_cast<float>(H - 1)}); break;
        default: grid.insert(grid.end(), {t * 1.1f, s * 1.1f}); break;
      }
    }
    ExpectNear(Run(d, x, grid), Reference(d, x, grid), what);
  }
}

TEST_F(GridSamplerImageTest, TheCornersAndTheCentreOfOnePlane) {
  // 3 × 5: (−1, −1) the top-left pixel, (1, 1) the bottom-right, (0, 0) (2, 1).
  const auto x = Ramp(15, 0, 1);
  const auto got = Run({1, 1, 3, 5}, x,
                       {-1, -1, 1, 1, 0, 0, -1.25f, -1, 5, 5,  //
                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
  EXPECT_NEAR(got[0], 0, 1e-5);
  EXPECT_NEAR(got[1], 14, 1e-4);
  EXPECT_NEAR(got[2], 7, 1e-4);
  EXPECT_NEAR(got[3], 0.5 * x[0], 1e-4);  // x = −0.5: half of column 0
  EXPECT_EQ(got[4], 0);                   // both columns outside
}

TEST_F(GridSamplerImageTest, RefusesOtherModes) {
  const auto x = Ramp(8, 0, 1);
  const std::vector<float> grid(8, 0.0f);
  operators::GridSamplerParam unaligned, border, nearest;
  unaligned.align_corners = false;
  border.padding_mode = "border";
  nearest.mode = "nearest";
  for (const auto& p : {unaligned, border, nearest}) {
    kernel_.reset();
    EXPECT_ANY_THROW(Run({1, 2, 2, 2}, x, grid, p)) << p.mode << p.padding_mode;
  }
}

// The grid's shape is not compared with Output's: gx and gy of rows 4g ..
// 4g + 3 at column w are the lanes of its image's pixels (2g, nW + w) and
// (2g + 1, nW + w), wherever its own shape put its values.
TEST_F(GridSamplerImageTest, AGridOfAnotherShapeIsReadWhereItsImagePutsItsValues) {
  const std::vector<int64_t> d{1, 2, 4, 2}, gd{1, 2, 4, 2};  // the grid's H and W swapped
  const auto x = Ramp(Count(d), -1.5f, 0.25f);
  const auto g = Ramp(Count(gd), -0.9f, 0.11f);
  UploadImage(&x_, d, x);
  UploadImage(&grid_, gd, g);
  out_.Resize(d);
  operators::GridSamplerParam p;
  p.X = &x_;
  p.Grid = &grid_;
  p.Output = &out_;
  kernel_ = CreateOpenCLKernel("grid_sampler", PrecisionType::kFP16, DataLayoutType::kImageDefault,
                               "ImageDefault");
  ASSERT_NE(kernel_, nullptr);
  kernel_->SetParam(p);
  ASSERT_NO_THROW(kernel_->Launch());
  // The points as the device reads them, in the (N, H, W, 2) order of Reference.
  std::vector<float> as_read;
  for (int64_t h = 0; h < d[2]; ++h)
    for (int64_t w = 0; w < d[3]; ++w)
      for (int k = 0; k < 2; ++k) {
        as_read.push_back(
            static_cast<float>(testing::ImagePixel(gd, g, 2 * (h / 4) + k, w)[h % 4]));
      }
  ExpectNear(DownloadImage(out_), Reference(d, x, as_read), "swapped grid");
}

}  // namespace
}  // namespace varsok::lite
