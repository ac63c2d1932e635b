// The pad2d image kernel against double loops in its three modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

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

struct PadCase {
  std::string mode;
  std::vector<int64_t> in;
  std::vector<int32_t> pads;  // top, bottom, left, right
};

// Source row or column of output index `o` for an input extent `n`.
int64_t Source(const std::string& mode, int64_t o, int32_t before, int64_t n) {
  int64_t i = o - before;
  if (mode == "edge") return std::clamp<int64_t>(i, 0, n - 1);
  if (mode == "reflect") {
    i = std::abs(i);
    return i >= n ? 2 * n - 2 - i : i;
  }
  return i;  // constant: may lie outside
}

std::vector<double> Reference(const PadCase& c, const std::vector<float>& x, float fill) {
  const int64_t N = c.in[0], C = c.in[1], H = c.in[2], W = c.in[3];
  const int64_t OH = H + c.pads[0] + c.pads[1], OW = W + c.pads[2] + c.pads[3];
  std::vector<double> out;
  for (int64_t n = 0; n < N; ++n)
    for (int64_t ch = 0; ch < C; ++ch)
      for (int64_t oy = 0; oy < OH; ++oy)
        for (int64_t ox = 0; ox < OW; ++ox) {
          const int64_t y = Source(c.mode, oy, c.pads[0], H);
          const int64_t xx = Source(c.mode, ox, c.pads[2], W);
          out.push_back(y < 0 || y >= H || xx < 0 || xx >= W
                            ? fill
                            : x[static_cast<size_t>(((n * C + ch) * H + y) * W + xx)]);
        }
  return out;
}

class Pad2dImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  std::unique_ptr<KernelBase> Make(const PadCase& c, float fill) {
    out_.Resize(std::vector<int64_t>{c.in[0], c.in[1], c.in[2] + c.pads[0] + c.pads[1],
                                     c.in[3] + c.pads[2] + c.pads[3]});
    operators::Pad2dParam p;
    p.x = &x_;
    p.output = &out_;
    p.paddings = c.pads;
    p.mode = c.mode;
    p.pad_value = fill;
    auto k = CreateOpenCLKernel("pad2d", PrecisionType::kFP16, DataLayoutType::kImageDefault,
                                "ImageDefault");
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  TensorLite x_, out_;
};

TEST_F(Pad2dImageTest, EachModeMatchesTheDefinition) {
  const std::vector<PadCase> cases = {
      {"constant", {2, 5, 3, 4}, {1, 2, 3, 1}},
      {"constant", {1, 3, 2, 2}, {0, 0, 0, 0}},
      // Rows 1, 0, 1, 2, 1; columns 2, 1, 0, 1, 2, 3, 2.
      {"reflect", {1, 6, 3, 4}, {1, 1, 2, 1}},
      {"reflect", {2, 3, 5, 5}, {4, 4, 4, 4}},
      {"reflect", {1, 2, 2, 3}, {0, 0, 0, 0}},
      // Top and left borders wider than the plane fold back once: rows 1, 2,
      // 1, 0, 1, 2; columns 2, 3, 2, 1, 0, 1, 2, 3.
      {"reflect", {1, 5, 3, 4}, {3, 0, 4, 0}},
      // Columns 0 .. 3 all take column 0.
      {"edge", {1, 5, 3, 4}, {2, 5, 3, 0}},
      {"edge", {2, 4, 3, 2}, {0, 0, 0, 0}}};
  for (const PadCase& c : cases) {
    const std::string what = c.mode + " " + std::to_string(c.pads[0]) + std::to_string(c.pads[2]);
    const auto x = Ramp(Count(c.in), -2.0f, 0.05f);
    UploadImage(&x_, c.in, x);
    auto k = Make(c, 7.5f);
    ASSERT_NE(k, nullptr);
    k->Launch();
    ExpectNear(DownloadImage(out_), Reference(c, x, 7.5f), what);
    if (c.pads == std::vector<int32_t>{0, 0, 0, 0}) EXPECT_EQ(DownloadImage(out_), x) << what;
  }
}

TEST_F(Pad2dImageTest, TheConstantFillsEveryLaneOfTheBorder) {
  // Five channels: the second channel block holds one channel and three
  // padding lanes, all filled on the border.
  const PadCase c{"constant", {1, 5, 1, 1}, {0, 0, 1, 0}};
  UploadImage(&x_, c.in, {1, 2, 3, 4, 5});
  auto k = Make(c, -1.25f);
  k->Launch();
  const auto pixels = RawPixels(out_, 4, 1);
  for (int lane = 0; lane < 4; ++lane) {
    EXPECT_EQ(pixels[lane], -1.25f);          // block 0, column 0
    EXPECT_EQ(pixels[2 * 4 + lane], -1.25f);  // block 1, column 0
  }
  EXPECT_EQ(pixels[3 * 4], 5.0f);
}

// Four paddings are read: a longer list gives its first four.
TEST_F(Pad2dImageTest, PaddingsPastTheFourthAreNotRead) {
  const PadCase c{"constant", {1, 2, 2, 3}, {1, 0, 2, 1}};
  const auto x = Ramp(Count(c.in), 1.0f, 1.0f);
  UploadImage(&x_, c.in, x);
  auto k = Make(c, 9.0f);
  k->Param<operators::Pad2dParam>().paddings = {1, 0, 2, 1, 5};
  ASSERT_NO_THROW(k->Launch());
  ExpectNear(DownloadImage(out_), Reference(c, x, 9.0f), "five paddings");
}

TEST_F(Pad2dImageTest, RefusesOtherModes) {
  UploadImage(&x_, {1, 1, 3, 4}, Ramp(12, 0, 1));
  auto other = Make({"circular", {1, 1, 3, 4}, {1, 1, 1, 1}}, 0);
  EXPECT_ANY_THROW(other->Launch());
}

// Mirrors wider than the plane keep the one reflection and one fold; a
// source that then lies before the plane's first row or column reads the
// image's zero border.
TEST_F(Pad2dImageTest, MirrorsWiderThanThePlaneFoldOnce) {
  for (const std::vector<int32_t>& pads :
       std::vector<std::vector<int32_t>>{{5, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 7, 0}, {0, 0, 0, 4}}) {
    const PadCase c{"reflect", {1, 1, 3, 4}, pads};
    const auto x = Ramp(12, 1, 1);
    UploadImage(&x_, c.in, x);
    auto wide = Make(c, 0);
    ASSERT_NE(wide, nullptr);
    wide->Launch();
    ExpectNear(DownloadImage(out_), Reference(c, x, 0),
               std::to_string(pads[0]) + std::to_string(pads[1]) + std::to_string(pads[2]) +
                   std::to_string(pads[3]));
  }
}

}  // namespace
}  // namespace varsok::lite
