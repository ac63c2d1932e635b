#include "visioninfer/lite/backends/opencl/cl_image_converter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <exception>
#include <functional>
#include <memory>

#include "visioninfer/lite/backends/opencl/cl_half.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"

namespace varsok::lite {
namespace {

// Sets the runtime's precision for one test and puts it back.
class ScopedPrecision {
 public:
  explicit ScopedPrecision(lite_api::CLPrecisionType p) : saved_(CLRuntime::Global()->precision_) {
    CLRuntime::Global()->precision_ = p;
  }
  ~ScopedPrecision() { CLRuntime::Global()->precision_ = saved_; }

 private:
  lite_api::CLPrecisionType saved_;
};

struct Texel {
  size_t x, y, k;
};
using Placement = std::function<Texel(size_t n, size_t c, size_t h, size_t w)>;

// Where each layout puts element (n, c, h, w), written from the layout
// definitions rather than from the conversion loops.
Texel DefaultAt(size_t n, size_t c, size_t h, size_t w, size_t H, size_t W) {
  return {(c / 4) * W + w, n * H + h, c % 4};
}

struct LayoutCase {
  const char* name;
  std::function<std::unique_ptr<CLImageConverterBase>()> make;
  std::vector<int64_t> shape;  // as given to the converter
  size_t width, height;
  bool channel_major;  // the source is read in (c, n, h, w) order
  bool reads_back;
};

std::vector<LayoutCase> Cases() {
  auto def = [] { return std::make_unique<CLImageConverterDefault>(); };
  auto folder = [] { return std::make_unique<CLImageConverterFolder>(); };
  auto normal = [] { return std::make_unique<CLImageConverterNormal>(); };
  auto nw = [] { return std::make_unique<CLImageConverterNWBlock>(); };
  auto dw = [] { return std::make_unique<CLImageConverterDWBlock>(); };
  auto nb = [] { return std::make_unique<CLImageConverterNBlock>(); };
  return {
      {"default 1x3x2x2", def, {1, 3, 2, 2}, 2, 2, false, true},
      {"default 2x5x1x1", def, {2, 5, 1, 1}, 2, 2, false, true},
      {"default 7", def, {7}, 7, 1, false, true},
      {"default 2x6x3x2", def, {2, 6, 3, 2}, 4, 6, false, true},
      {"default 3x4x5", def, {3, 4, 5}, 5, 4, false, true},
      {"folder 2x3x4", folder, {2, 3, 4}, 4, 3, false, true},
      {"normal 1x9x2x3", normal, {1, 9, 2, 3}, 9, 2, false, true},
      {"nw 5x2x3x3", nw, {5, 2, 3, 3}, 6, 6, false, true},
      {"dw 6x3x2x2", dw, {6, 3, 2, 2}, 4, 6, true, true},
      {"nblock 5x2x3x3", nb, {5, 2, 3, 3}, 2, 18, false, false},
  };
}

Texel PlacementOf(const std::string& name, const std::vector<size_t>& d, size_t n, size_t c,
                  size_t h, size_t w) {
  const size_t H = d[2];
  const size_t W = d[3];
  if (name.rfind("nw", 0) == 0 || name.rfind("dw", 0) == 0)
    return {(n / 4) * W + w, c * H + h, n % 4};
  if (name.rfind("nblock", 0) == 0) return {c, (n / 4) * H * W + h * W + w, n % 4};
  return DefaultAt(n, c, h, w, H, W);
}

float ValueAt(size_t i) { return 0.25f * static_cast<float>(i + 1); }  // exact in half

void CheckLayouts(bool fp16) {
  for (const auto& lc : Cases()) {
    auto converter = lc.make();
    ASSERT_EQ(converter->use_fp16(), fp16);
    DDimLite shape(lc.shape);
    DDimLite image_dim = converter->InitImageDimInfoWith(shape);
    ASSERT_EQ(image_dim,
              DDimLite({static_cast<int64_t>(lc.width), static_cast<int64_t>(lc.height)}))
        << lc.name;

    std::vector<size_t> d(4, 1);
    for (size_t i = 0; i < lc.shape.size(); ++i) d[4 - lc.shape.size() + i] = lc.shape[i];
    const size_t count = d[0] * d[1] * d[2] * d[3];
    std::vector<float> source(count);
    for (size_t i = 0; i < count; ++i) source[i] = ValueAt(i);

    std::vector<float> expected(lc.width * lc.height * 4, 0.0f);
    size_t i = 0;
    auto place = [&](size_t n, size_t c, size_t h, size_t w) {
      Texel t = PlacementOf(lc.name, d, n, c, h, w);
      ASSERT_LT(t.x, lc.width) << lc.name;
      ASSERT_LT(t.y, lc.height) << lc.name;
      expected[(t.y * lc.width + t.x) * 4 + t.k] = source[i++];
    };
    if (lc.channel_major) {
      for (size_t c = 0; c < d[1]; ++c)
        for (size_t n = 0; n < d[0]; ++n)
          for (size_t h = 0; h < d[2]; ++h)
            for (size_t w = 0; w < d[3]; ++w) place(n, c, h, w);
    } else {
      for (size_t n = 0; n < d[0]; ++n)
        for (size_t c = 0; c < d[1]; ++c)
          for (size_t h = 0; h < d[2]; ++h)
            for (size_t w = 0; w < d[3]; ++w) place(n, c, h, w);
    }

    std::vector<float> image_f(expected.size(), -99.0f);
    std::vector<uint16_t> image_h(expected.size(), 0xFFFF);
    void* image = fp16 ? static_cast<void*>(image_h.data()) : static_cast<void*>(image_f.data());
    converter->NCHWToImage(source.data(), image, shape);
    for (size_t j = 0; j < expected.size(); ++j) {
      const float got = fp16 ? Half2Float(image_h[j]) : image_f[j];
      ASSERT_EQ(got, expected[j]) << lc.name << " element " << j;
    }
    if (!lc.reads_back) continue;
    std::vector<float> back(count, -1.0f);
    converter->ImageToNCHW(image, back.data(), image_dim, shape);
    EXPECT_EQ(back, source) << lc.name;
  }
}

TEST(CLImageConverterTest, LayoutsPlaceElementsWhereTheyBelongInFloat) {
  ScopedPrecision fp32(lite_api::CL_PRECISION_FP32);
  CheckLayouts(false);
}

TEST(CLImageConverterTest, LayoutsPlaceElementsWhereTheyBelongInHalf) {
  ScopedPrecision fp16(lite_api::CL_PRECISION_FP16);
  CheckLayouts(true);
}

TEST(CLImageConverterTest, FolderRowsOfTwoDimensionalShapes) {
  ScopedPrecision fp32(lite_api::CL_PRECISION_FP32);
  CLImageConverterFolder folder;
  DDimLite shape({3, 10});
  EXPECT_EQ(folder.InitImageDimInfoWith(shape), DDimLite({3, 3}));
  EXPECT_EQ(folder.GetCBlock(), 1);
  EXPECT_EQ(folder.GetWidth(), 3);
  EXPECT_EQ(folder.GetHeight(), 3);
  std::vector<float> source(30);
  for (size_t i = 0; i < 30; ++i) source[i] = static_cast<float>(i + 1);
  std::vector<float> image(3 * 3 * 4, -1.0f);
  folder.NCHWToImage(source.data(), image.data(), shape);
  for (size_t h = 0; h < 3; ++h) {
    for (size_t w = 0; w < 12; ++w) {
      const float want = w < 10 ? source[h * 10 + w] : 0.0f;
      EXPECT_EQ(image[h * 12 + w], want) << h << "," << w;
    }
  }
  std::vector<float> back(30);
  folder.ImageToNCHW(image.data(), back.data(), DDimLite({3, 3}), shape);
  EXPECT_EQ(back, source);
  EXPECT_EQ(folder.InitImageDimInfoWith(DDimLite({5})), DDimLite({2, 1}));
}

TEST(CLImageConverterTest, FolderFollowsTheRuntimePrecisionForDeepShapes) {
  CLImageConverterFolder folder;  // made under fp32
  ScopedPrecision fp16(lite_api::CL_PRECISION_FP16);
  std::vector<float> source(24);
  for (size_t i = 0; i < 24; ++i) source[i] = static_cast<float>(i);
  std::vector<uint16_t> image(4 * 3 * 4);
  folder.NCHWToImage(source.data(), image.data(), DDimLite({2, 3, 4}));
  // Texel (1, 2) channel 1 holds element (0, 1, 2, 1).
  EXPECT_EQ(Half2Float(image[(2 * 4 + 1) * 4 + 1]), source[1 * 12 + 2 * 4 + 1]);
}

TEST(CLImageConverterTest, OtherSizesAndRejectedShapes) {
  EXPECT_EQ(CLImageConverterWinoTransWeight().InitImageDimInfoWith(DDimLite({8, 6, 3, 3})),
            DDimLite({2, 128}));
  EXPECT_THROW(CLImageConverterNWBlock().InitImageDimInfoWith(DDimLite({2, 3, 3})), std::exception);
  float dummy[64] = {};
  EXPECT_THROW(CLImageConverterNWBlock().NCHWToImage(dummy, dummy, DDimLite({2, 3, 3})),
               std::exception);
  EXPECT_THROW(CLImageConverterDWBlock().ImageToNCHW(dummy, dummy, DDimLite({1, 1}), DDimLite({1})),
               std::exception);
  EXPECT_THROW(CLImageConverterNBlock().NCHWToImage(dummy, dummy, DDimLite({2, 3})),
               std::exception);
  EXPECT_THROW(CLImageConverterFolder().NCHWToImage(dummy, dummy, DDimLite()), std::exception);
  EXPECT_THROW(CLImageConverterFolder().NCHWToImage(dummy, dummy, DDimLite({1, 1, 1, 1, 1})),
               std::exception);
  EXPECT_THROW(CLImageConverterNormal().NCHWToImage(dummy, dummy, DDimLite({1, 1, 1, 1, 1})),
               std::exception);
  // Negative dimensions are rejected.
  const DDimLite negative({1, -3, 2, 2});
  EXPECT_THROW(CLImageConverterDefault().NCHWToImage(dummy, dummy, negative), std::exception);
  EXPECT_THROW(CLImageConverterNWBlock().NCHWToImage(dummy, dummy, negative), std::exception);
  EXPECT_THROW(CLImageConverterDWBlock().NCHWToImage(dummy, dummy, negative), std::exception);
  // An extent of 0 gives an image of no texel, and nothing is written.
  const DDimLite no_column({1, 3, 2, 0});
  EXPECT_EQ(CLImageConverterDefault().InitImageDimInfoWith(no_column), DDimLite({0, 2}));
  EXPECT_EQ(CLImageConverterNWBlock().InitImageDimInfoWith(no_column), DDimLite({0, 6}));
  EXPECT_EQ(CLImageConverterNBlock().InitImageDimInfoWith(DDimLite({4, 1, 0, 3})),
            DDimLite({1, 0}));
  float untouched[64];
  std::fill(std::begin(untouched), std::end(untouched), 7.0f);
  CLImageConverterDefault().NCHWToImage(dummy, untouched, no_column);
  CLImageConverterNWBlock().NCHWToImage(dummy, untouched, no_column);
  CLImageConverterDWBlock().NCHWToImage(dummy, untouched, no_column);
  CLImageConverterNBlock().NCHWToImage(dummy, untouched, DDimLite({4, 1, 0, 3}));
  for (float v : untouched) ASSERT_EQ(v, 7.0f);
  EXPECT_THROW(CLImageConverterDefault().InitImageDimInfoWith(DDimLite({1, 1, 1, 1, 1})),
               std::exception);
}

}  // namespace
}  // namespace varsok::lite
