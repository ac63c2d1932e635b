// x86 "box_coder" and "density_prior_box": output shapes, which variances
// are read, the step and prior-count rules, and refusals of shapes and
// lists the routines would read past.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

// Feeds the two box kernels small hand-made inputs and checks output shapes, coordinates and
// refusals. Boxes supplies corner-form boxes both as priors and as targets to encode, while the
// decode targets are plain offsets. Each box_coder case fills a fresh param and output, so no
// result carries over from one case to the next. The density tests start from DensityParam, a
// valid configuration that they then vary. Where a refusal is expected, the output's memory size
// tells whether the kernel failed before or after obtaining storage.
std::vector<float> Boxes(int64_t n) {
  std::vector<float> v;
  for (int64_t i = 0; i < n; ++i) {
    const float x = 0.1f * i, y = 0.05f * i;
    // Width grows with the index and height stays 2, so priors are told apart by size as well as
    // place: box 2 is (0.2, 0.1, 1.4, 2.1), 1.2 wide.
    v.insert(v.end(), {x, y, x + 1.0f + 0.1f * i, y + 2.0f});
  }
  return v;
}

TEST(X86BoxCoderTest, ShapesAndVarianceSources) {
  TensorLite prior5, prior3, var5, target_enc, target_dec;
  Fill(&prior5, {5, 4}, Boxes(5));
  Fill(&prior3, {3, 4}, Boxes(3));
  std::vector<float> v;
  for (int i = 0; i < 5; ++i) v.insert(v.end(), {0.1f, 0.2f, 0.3f, 0.4f});
  Fill(&var5, {5, 4}, v);
  Fill(&target_enc, {3, 4}, Boxes(3));
  std::vector<float> offsets(60);
  // The offsets run from -0.1 to 0.2 in a cycle of seven. Seven shares no factor with the four
  // coordinates, so each coordinate meets different values from box to box.
  for (size_t i = 0; i < offsets.size(); ++i) offsets[i] = 0.05f * static_cast<float>(i % 7) - 0.1f;
  Fill(&target_dec, {3, 5, 4}, offsets);
  const struct {
    const char* code;
    const TensorLite* prior;
    const TensorLite* var;
    const TensorLite* target;
    int axis;
    std::vector<float> list;
  } cases[] = {
      {"encode_center_size", &prior5, nullptr, &target_enc, 0, {}},
      {"decode_center_size", &prior5, nullptr, &target_dec, 0, {}},
      {"decode_center_size", &prior5, nullptr, &target_dec, 0, {0.1f, 0.1f, 0.2f, 0.2f}},
      {"decode_center_size", &prior5, &var5, &target_dec, 0, {9, 9, 9, 9}},
      {"decode_center_size", &prior3, nullptr, &target_dec, 1, {}},
  };
  for (const auto& c : cases) {
    TensorLite out;
    operators::BoxCoderParam p;
    p.prior_box = c.prior;
    p.prior_box_var = c.var;
    p.target_box = c.target;
    p.output_box = &out;
    p.code_type = c.code;
    p.axis = c.axis;
    p.variance = c.list;
    auto kernel = X86Kernel("box_coder");
    kernel->SetParam(p);
    kernel->Run();
    // All cases share one shape: encoding pairs 3 targets with 5 priors, and decoding keeps the
    // target's 3 rows and 5 columns. Encoded values are not compared, only their shape.
    ASSERT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{3, 5, 4}));
    if (c.code[0] == 'e') continue;
    // Decoding by the definition in double.
    const auto t = Floats(*c.target), pr = Floats(*c.prior), got = Floats(out);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 5; ++j) {
        // Axis 0 takes one prior per column and axis 1 one per row. At i = 2, j = 4 that is prior
        // 4, offset 16, or prior 2, offset 8.
        const int po = (c.axis == 0 ? j : i) * 4;
        double f[4] = {1, 1, 1, 1};
        for (int k = 0; k < 4; ++k) {
          // A variance tensor wins over the list, and with neither the factors stay 1. The case
          // that has both fills the list with 9, so using the list by mistake would move the boxes
          // far outside the margin.
          if (c.var) f[k] = v[po + k];
          else if (!c.list.empty()) f[k] = c.list[k];
        }
        // Sizes are plain differences of the corners, with no extra 1 added as for inclusive pixel
        // bounds.
        const double pw = pr[po + 2] - pr[po], ph = pr[po + 3] - pr[po + 1];
        const double pcx = pr[po] + pw / 2, pcy = pr[po + 1] + ph / 2;
        const float* tt = &t[(i * 5 + j) * 4];
        const double cx = pcx + pw * f[0] * tt[0], cy = pcy + ph * f[1] * tt[1];
        // Centres shift in proportion to the prior's size, while width and height are scaled by an
        // exponential, so a zero offset gives the prior back.
        const double w = std::exp(f[2] * tt[2]) * pw, h = std::exp(f[3] * tt[3]) * ph;
        const double want[4] = {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[(i * 5 + j) * 4 + k], want[k], 1e-5);
      }
    }
  }
}

TEST(X86BoxCoderTest, RefusesWhatItWouldReadPast) {
  TensorLite prior5, prior3, prior_short, var3, target_enc, target_dec, target_wide;
  Fill(&prior5, {5, 4}, Boxes(5));
  Fill(&prior3, {3, 4}, Boxes(3));
  Fill(&prior_short, {5, 3}, std::vector<float>(15, 1.0f));
  Fill(&var3, {3, 4}, std::vector<float>(12, 1.0f));
  Fill(&target_enc, {3, 4}, Boxes(3));
  Fill(&target_dec, {3, 5, 4}, std::vector<float>(60, 0.0f));
  Fill(&target_wide, {3, 6}, std::vector<float>(18, 0.0f));
  TensorLite unbacked;
  // Resize sets the shape without obtaining storage, so the dimensions alone would pass for five
  // good priors.
  unbacked.Resize(std::vector<int64_t>{5, 4});
  const struct {
    const char* code;
    const TensorLite* prior;
    const TensorLite* var;
    const TensorLite* target;
    int axis;
    std::vector<float> list;
  } cases[] = {
      {"encode_center_size", &prior_short, nullptr, &target_enc, 0, {}},     // len below 4
      {"encode_center_size", &prior5, nullptr, &target_wide, 0, {}},         // target len differs
      {"encode_center_size", &prior5, nullptr, &target_enc, 0, {0.1f, 0.1f}},  // short list
      {"decode_center_size", &prior5, nullptr, &target_dec, 0, {0.1f, 0.2f, 0.3f}},
      {"decode_center_size", &prior5, nullptr, &target_dec, 1, {}},          // 5 priors, 3 rows
      {"decode_center_size", &prior3, nullptr, &target_dec, 0, {}},          // 3 priors, 5 columns
      {"decode_center_size", &prior5, &var3, &target_dec, 0, {}},            // variances short
      {"decode_center_size", &unbacked, nullptr, &target_dec, 0, {}},        // no data behind
      {"decode_center_size", &prior5, nullptr, &target_enc, 0, {}},          // rank 2 to decode
  };
  for (const auto& c : cases) {
    TensorLite out;
    operators::BoxCoderParam p;
    p.prior_box = c.prior;
    p.prior_box_var = c.var;
    p.target_box = c.target;
    p.output_box = &out;
    p.code_type = c.code;
    p.axis = c.axis;
    p.variance = c.list;
    auto kernel = X86Kernel("box_coder");
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception) << c.code << " axis " << c.axis;
    // These refusals must come before the output is allocated, unlike the unknown codes below.
    EXPECT_EQ(out.memory_size(), 0u);
  }
  // An unknown code fails after the output is shaped [row, col, len] and
  // its storage obtained, col being the prior count.
  for (const char* code : {"encode", "Encode_center_size", "decode_center_size "}) {
    TensorLite out;
    operators::BoxCoderParam p;
    p.prior_box = &prior5;
    p.target_box = &target_enc;
    p.output_box = &out;
    p.code_type = code;
    auto kernel = X86Kernel("box_coder");
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception) << code;
    EXPECT_EQ(out.dims(), DDimLite(std::vector<int64_t>{3, 5, 4})) << code;
    EXPECT_EQ(out.memory_size(), 60 * sizeof(float)) << code;
  }
}

// The lists are paired by index, size 32 with density 4 and so on. A density of d gives d * d
// boxes per ratio, so a cell has (16 + 4 + 1) * 2 = 42 priors, the count the tests expect.
operators::DensityPriorBoxParam DensityParam(TensorLite* input, TensorLite* image,
                                             TensorLite* boxes, TensorLite* vars) {
  operators::DensityPriorBoxParam p;
  p.input = input;
  p.image = image;
  p.boxes = boxes;
  p.box_variances = vars;
  p.variances = {0.1f, 0.1f, 0.2f, 0.2f};
  p.fixed_sizes = {32, 16, 8};
  p.fixed_ratios = {1, 2};
  p.densities = {4, 2, 1};
  p.offset = 0.5f;
  return p;
}

TEST(X86DensityPriorBoxTest, PriorCountAndStepsFromTheSizes) {
  TensorLite input, image;
  // Input and image get shapes but no data: this kernel's results depend on their sizes alone. 320
  // / 20 gives the step of 16.
  input.Resize(std::vector<int64_t>{1, 8, 20, 20});
  image.Resize(std::vector<int64_t>{1, 3, 320, 320});
  // step_w 8 with step_h 0 still takes both steps from the sizes: 16.
  for (float step_w : {0.0f, 8.0f}) {
    TensorLite boxes, vars;
    auto p = DensityParam(&input, &image, &boxes, &vars);
    p.step_w = step_w;
    auto kernel = X86Kernel("density_prior_box");
    kernel->SetParam(p);
    kernel->Run();
    ASSERT_EQ(boxes.dims().Vectorize(), (std::vector<int64_t>{20, 20, 42, 4}));
    ASSERT_EQ(vars.dims().Vectorize(), boxes.dims().Vectorize());
    // Cell (0, 1), size 8 (density 1), ratio 1: centred at (24, 8), 8 wide.
    const auto b = Floats(boxes);
    // Cell (0, 1) is the second cell, so 42 priors come before it. Within a cell, size 32 takes 2
    // * 16 = 32 places and size 16 takes 2 * 4 = 8, which puts size 8 with ratio 1 at place 40.
    const float* last = &b[(1 * 42 + 40) * 4];
    // With offset 0.5 the centre is (1.5 * 16, 0.5 * 16) = (24, 8). Half of 8 on either side gives
    // 20 to 28 and 4 to 12, divided by the image size.
    EXPECT_NEAR(last[0], 20.0 / 320, 1e-6);
    EXPECT_NEAR(last[1], 4.0 / 320, 1e-6);
    EXPECT_NEAR(last[2], 28.0 / 320, 1e-6);
    EXPECT_NEAR(last[3], 12.0 / 320, 1e-6);
    const auto v = Floats(vars);
    // The second-last value is the third variance of the last box, which shows that the four
    // variances are repeated up to the end.
    EXPECT_FLOAT_EQ(v[v.size() - 2], 0.2f);
  }
}

// A feature map of no row or column places no box: both outputs come out
// empty, whatever the steps.
TEST(X86DensityPriorBoxTest, AnEmptyFeatureMapHasNoBox) {
  TensorLite input, image;
  input.Resize(std::vector<int64_t>{1, 8, 0, 20});
  image.Resize(std::vector<int64_t>{1, 3, 320, 320});
  TensorLite boxes, vars;
  auto p = DensityParam(&input, &image, &boxes, &vars);
  auto kernel = X86Kernel("density_prior_box");
  kernel->SetParam(p);
  kernel->Run();
  EXPECT_EQ(boxes.dims().Vectorize(), (std::vector<int64_t>{0, 20, 42, 4}));
  EXPECT_EQ(vars.dims().Vectorize(), boxes.dims().Vectorize());
}

TEST(X86DensityPriorBoxTest, RefusesListsTheLoopsWouldOverrun) {
  TensorLite input, image, flat;
  input.Resize(std::vector<int64_t>{1, 8, 4, 4});
  image.Resize(std::vector<int64_t>{1, 3, 64, 64});
  flat.Resize(std::vector<int64_t>{4, 4});
  // Applies one change to an otherwise valid param, so the refusal can be put down to that change.
  // The outputs are new for each call and must both stay unallocated.
  const auto with = [&](auto change) {
    TensorLite boxes, vars;
    auto p = DensityParam(&input, &image, &boxes, &vars);
    change(p);
    auto kernel = X86Kernel("density_prior_box");
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception);
    EXPECT_EQ(boxes.memory_size(), 0u);
    EXPECT_EQ(vars.memory_size(), 0u);
  };
  with([](operators::DensityPriorBoxParam& p) { p.densities = {4, 2}; });
  with([](operators::DensityPriorBoxParam& p) { p.densities = {4, 0, 1}; });
  with([](operators::DensityPriorBoxParam& p) { p.densities = {4, -2, 1}; });
  with([](operators::DensityPriorBoxParam& p) { p.variances = {0.1f, 0.1f, 0.2f}; });
  // The square of 1 << 20 is 2 to the power 40, so the prior count no longer fits in 32 bits.
  with([](operators::DensityPriorBoxParam& p) { p.densities = {1 << 20, 2, 1}; });
  with([&](operators::DensityPriorBoxParam& p) { p.input = &flat; });
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
