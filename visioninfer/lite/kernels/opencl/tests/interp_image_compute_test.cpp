// The nearest and bilinear resize kernels against their sampling rules in
// double loops.
#include <gtest/gtest.h>

#include <algorithm>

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

// Resize runs one case from upload to download and leaves the host copy of the input in in_, from
// which the tests compute what they expect. A call to Resize replaces that copy, so the expected
// values must be computed before the next one.
class InterpImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // Batch and channels are copied from the input; the caller chooses just the output height and
  // width.
  std::vector<float> Resize(const std::string& op, const std::vector<int64_t>& in_dims,
                            int64_t out_h, int64_t out_w, bool align_corners, int align_mode) {
    // Fresh tensors, so no shape or image from the previous case is carried over.
    x_ = TensorLite();
    out_ = TensorLite();
    in_ = Ramp(Count(in_dims), -1.0f, 0.37f);
    UploadImage(&x_, in_dims, in_);
    out_.Resize({in_dims[0], in_dims[1], out_h, out_w});
    operators::InterpolateParam p;
    p.x = &x_;
    p.output = &out_;
    p.align_corners = align_corners;
    p.align_mode = align_mode;
    auto k =
        CreateOpenCLKernel(op, PrecisionType::kFP16, DataLayoutType::kImageDefault, "ImageDefault");
    // The ASSERT macros need a function returning void, so a missing kernel is recorded here and
    // an empty result is returned before the pointer is used.
    EXPECT_NE(k, nullptr) << op;
    if (k == nullptr) return {};
    k->SetParam(p);
    k->Launch();
    return DownloadImage(out_);
  }

  TensorLite x_, out_;
  std::vector<float> in_;
};

// in[n, c, h, w] of (N, C, H, W).
double At(const std::vector<float>& in, const std::vector<int64_t>& d, int64_t n, int64_t c,
          int64_t h, int64_t w) {
  // Row-major position. For {1, 2, 3, 3}, element (0, 1, 2, 0) is ((0 × 2 + 1) × 3 + 2) × 3 + 0 =
  // 15.
  return in[static_cast<size_t>(((n * d[1] + c) * d[2] + h) * d[3] + w)];
}

TEST_F(InterpImageTest, NearestTakesTheFlooredSource) {
  struct Case {
    std::vector<int64_t> in;
    int64_t out_h, out_w;
  };
  for (const Case& c :
       {Case{{1, 2, 3, 3}, 6, 6}, Case{{2, 5, 2, 3}, 2, 7}, Case{{1, 3, 4, 8}, 2, 4}}) {
    for (const char* op : {"nearest_interp", "nearest_interp_v2"}) {
      // The expected values do not depend on align, so both settings must give the same result for
      // nearest.
      for (bool align : {false, true}) {
        const auto got = Resize(op, c.in, c.out_h, c.out_w, align, 1);
        // The scale is output over input. Going from 3 to 7 columns gives 7 / 3, and output column
        // 6 reads source 6 / 2.333 = 2.57, floored to 2. Float is part of the rule: near a whole
        // number, float and double can floor to different sources.
        const auto sh = static_cast<float>(c.out_h) / static_cast<float>(c.in[2]);
        const auto sw = static_cast<float>(c.out_w) / static_cast<float>(c.in[3]);
        std::vector<double> want;
        for (int64_t n = 0; n < c.in[0]; ++n)
          for (int64_t ch = 0; ch < c.in[1]; ++ch)
            for (int64_t h = 0; h < c.out_h; ++h)
              for (int64_t w = 0; w < c.out_w; ++w) {
                const auto sy = static_cast<int64_t>(static_cast<float>(h) / sh);
                const auto sx = static_cast<int64_t>(static_cast<float>(w) / sw);
                want.push_back(At(in_, c.in, n, ch, sy, sx));
              }
        ExpectNear(got, want, std::string(op) + " to " + std::to_string(c.out_w));
      }
    }
  }
}

TEST_F(InterpImageTest, BilinearOnEachAlignment) {
  struct Case {
    std::vector<int64_t> in;
    int64_t out_h, out_w;
    bool align;
    int mode;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3, 3}, 5, 5, true, 1},  {{1, 5, 2, 2}, 4, 4, false, 0},
      {{2, 3, 3, 4}, 5, 7, false, 1}, {{1, 2, 4, 6}, 2, 3, false, 0},
      {{1, 1, 3, 4}, 1, 1, true, 0},  // a single output row and column: position 0
      {{1, 3, 3, 4}, 1, 6, true, 1},
  };
  for (const Case& c : cases) {
    for (const char* op : {"bilinear_interp", "bilinear_interp_v2"}) {
      const auto got = Resize(op, c.in, c.out_h, c.out_w, c.align, c.mode);
      // Source step per output pixel. With aligned corners 3 to 5 gives 2 / 4 = 0.5, so the first
      // and last pixels coincide. A single output pixel would divide by zero and gets step 0,
      // which reads position 0. Otherwise the step is in / out.
      const auto factor = [&](int64_t in, int64_t out) {
        if (c.align) return out > 1 ? double(in - 1) / double(out - 1) : 0.0;
        return double(in) / double(out);
      };
      const double fy = factor(c.in[2], c.out_h), fx = factor(c.in[3], c.out_w);
      // Half-pixel centres apply just to mode 0 without aligned corners; the other combinations
      // start at position 0.
      const double delta = !c.align && c.mode == 0 ? 0.5 : 0.0;
      std::vector<double> want;
      for (int64_t n = 0; n < c.in[0]; ++n)
        for (int64_t ch = 0; ch < c.in[1]; ++ch)
          for (int64_t h = 0; h < c.out_h; ++h)
            for (int64_t w = 0; w < c.out_w; ++w) {
              // Shifted positions can fall before the first row and are held at 0. For 2 to 4 rows
              // with delta 0.5, row 0 gives 0.5 × 0.5 − 0.5 = −0.25, which becomes 0. As the value
              // is then not negative, the integer cast below acts as a floor.
              const double cy = std::max(0.0, (h + delta) * fy - delta);
              const double cx = std::max(0.0, (w + delta) * fx - delta);
              const auto y0 = static_cast<int64_t>(cy), x0 = static_cast<int64_t>(cx);
              // The second neighbour is held at the last row. In the same 2 to 4 case, row 3 lies
              // at 1.25, so y0 = 1 and y1 = min(2, 1) = 1, and both weights fall on the last row.
              const int64_t y1 = std::min(y0 + 1, c.in[2] - 1);
              const int64_t x1 = std::min(x0 + 1, c.in[3] - 1);
              const double ay = cy - y0, ax = cx - x0;
              // Blends along the columns first, then blends the two rows by ay.
              want.push_back(
                  (At(in_, c.in, n, ch, y0, x0) * (1 - ax) + At(in_, c.in, n, ch, y0, x1) * ax) *
                      (1 - ay) +
                  (At(in_, c.in, n, ch, y1, x0) * (1 - ax) + At(in_, c.in, n, ch, y1, x1) * ax) *
                      ay);
            }
      ExpectNear(got, want,
                 std::string(op) + (c.align ? " aligned" : " mode ") + std::to_string(c.mode) +
                     " to " + std::to_string(c.out_w));
    }
  }
}

TEST_F(InterpImageTest, BatchesAndChannelsPastTheInputReadTheZeroBorder) {
  // Out takes its batch and channels from the shapes alone; the sampler's
  // border gives 0 wherever they lie past X.
  const std::vector<float> in = Ramp(16, 1.0f, 1.0f);
  struct Case {
    std::vector<int64_t> out;
    std::vector<float> want;
  };
  // Appending 16 zeros is right for both shapes: a second batch follows the first in memory, and
  // with a single batch channels 4 to 7 follow channels 0 to 3.
  std::vector<float> more_batches = in, more_channels = in;
  more_batches.resize(32, 0.0f);
  more_channels.resize(32, 0.0f);
  for (const Case& c : {Case{{2, 4, 2, 2}, more_batches}, Case{{1, 8, 2, 2}, more_channels}}) {
    for (const char* op : {"nearest_interp", "bilinear_interp"}) {
      x_ = TensorLite();
      out_ = TensorLite();
      UploadImage(&x_, {1, 4, 2, 2}, in);
      out_.Resize(c.out);
      operators::InterpolateParam p;
      p.x = &x_;
      p.output = &out_;
      // Height and width stay 2 × 2, so the step is 1, and mode 1 adds no half-pixel shift.
      // Bilinear then samples whole positions, and the small integers survive half floats, which
      // is why the comparison below can be exact.
      p.align_mode = 1;
      auto k = CreateOpenCLKernel(op, PrecisionType::kFP16, DataLayoutType::kImageDefault,
                                  "ImageDefault");
      ASSERT_NE(k, nullptr);
      k->SetParam(p);
      k->Launch();
      EXPECT_EQ(DownloadImage(out_), c.want) << op << " to " << c.out[0] << "x" << c.out[1];
    }
  }
}

// A two-dimensional tensor can be uploaded as an image, so the refusal has to come from the
// kernel. It is expected at Launch, after the parameters have been set.
TEST_F(InterpImageTest, RefusesShapesOtherThanNCHW) {
  x_ = TensorLite();
  UploadImage(&x_, {2, 3}, Ramp(6, 0, 1));
  out_.Resize({4, 6});
  operators::InterpolateParam p;
  p.x = &x_;
  p.output = &out_;
  for (const char* op : {"nearest_interp", "bilinear_interp"}) {
    auto k =
        CreateOpenCLKernel(op, PrecisionType::kFP16, DataLayoutType::kImageDefault, "ImageDefault");
    ASSERT_NE(k, nullptr);
    k->SetParam(p);
    EXPECT_ANY_THROW(k->Launch()) << op;
  }
}

}  // namespace
}  // namespace varsok::lite
