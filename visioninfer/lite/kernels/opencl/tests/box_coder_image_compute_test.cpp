// The box coder image kernel against the x86 box coder's decoding.
#include <gtest/gtest.h>

#include <cmath>

#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/kernels/opencl/tests/x86_reference.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::UploadImage;

// Decodes box offsets against prior boxes on the OpenCL device and compares the corners with the
// x86 kernel's, within a half-float margin, or with exact half-float values. Each test uploads its
// inputs as images, shapes the output, fills a param and gets a kernel from Make, which leaves the
// launch to the test. The comparison with x86 uses one param twice, pointing it first at images
// and then at host tensors with the same values.
void Fill(TensorLite* t, const std::vector<int64_t>& dims, const std::vector<float>& v) {
  t->Resize(dims);
  std::copy(v.begin(), v.end(), t->mutable_data<float>());
}

// Priors as corners inside the unit square, variances and offsets.
std::vector<float> Priors(int64_t m) {
  std::vector<float> v;
  for (int64_t i = 0; i < m; ++i) {
    // Prior 2 is (0.10, 0.16, 0.44, 0.56). Position and width both change with i, so decoding
    // against the wrong prior gives another box.
    const float x0 = 0.05f * static_cast<float>(i), y0 = 0.1f + 0.03f * static_cast<float>(i);
    v.insert(v.end(), {x0, y0, x0 + 0.3f + 0.02f * static_cast<float>(i), y0 + 0.4f});
  }
  return v;
}
std::vector<float> Offsets(int64_t n) {
  std::vector<float> v(static_cast<size_t>(n));
  // Spreads the offsets over -1 to about 0.91: i = 1 gives 17 / 11.5 - 1, about 0.48. 17 and 23
  // share no factor, so values repeat only after 23 entries.
  for (int64_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<float>((i * 17) % 23) / 11.5f - 1.0f;
  return v;
}

class BoxCoderImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  std::unique_ptr<KernelBase> Make(operators::BoxCoderParam p) {
    auto k = CreateOpenCLKernel("box_coder", PrecisionType::kFP16, DataLayoutType::kImageDefault,
                                "ImageDefault");
    // A missing kernel is passed on as null, for the caller to assert on.
    if (k != nullptr) k->SetParam(p);
    return k;
  }
};

TEST_F(BoxCoderImageTest, DecodesLikeTheX86Kernel) {
  const struct {
    int64_t n, m;
    bool variances;
  } cases[] = {{5, 3, true}, {4, 2, true}, {1, 6, true}, {7, 3, false}};
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.n) + " rows, " + std::to_string(c.m) + " priors" +
                             (c.variances ? "" : ", no variances");
    const auto prior = Priors(c.m);
    std::vector<float> var;
    // The first two variances scale the centre offsets, the last two the size offsets.
    for (int64_t i = 0; i < c.m; ++i) var.insert(var.end(), {0.1f, 0.1f, 0.2f, 0.2f});
    const auto target = Offsets(c.n * c.m * 4);
    TensorLite prior_img, var_img, target_img, out_img;
    UploadImage(&prior_img, {c.m, 4}, prior);
    UploadImage(&var_img, {c.m, 4}, var);
    UploadImage(&target_img, {c.n, c.m, 4}, target);
    out_img.Resize({c.n, c.m, 4});
    operators::BoxCoderParam p;
    p.code_type = "decode_center_size";
    p.box_normalized = true;
    p.prior_box = &prior_img;
    // Null means that the offsets are used unscaled. The variance image is uploaded either way but
    // not handed over.
    p.prior_box_var = c.variances ? &var_img : nullptr;
    p.target_box = &target_img;
    p.output_box = &out_img;
    auto k = Make(p);
    ASSERT_NE(k, nullptr);
    // Has to come before the param is pointed at the host tensors below.
    k->Launch();

    TensorLite prior_host, var_host, target_host, out_host;
    Fill(&prior_host, {c.m, 4}, prior);
    Fill(&var_host, {c.m, 4}, var);
    Fill(&target_host, {c.n, c.m, 4}, target);
    // The code type and the normalised flag carry over, so both kernels decode under the same
    // settings.
    p.prior_box = &prior_host;
    p.prior_box_var = c.variances ? &var_host : nullptr;
    p.target_box = &target_host;
    p.output_box = &out_host;
    testing::RunX86Kernel("box_coder", p);
    // The boxes leave as half floats even when the runtime computes in
    // single precision: within a half-float step of the reference.
    EXPECT_TRUE(testing::HasHalfFloatElements(out_img)) << what;
    const float* ref = out_host.data<float>();
    const std::vector<float> got = DownloadImage(out_img);
    ASSERT_EQ(got.size(), static_cast<size_t>(c.n * c.m * 4)) << what;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], ref[i], 1.0 / 1024 * (1 + std::fabs(ref[i]))) << what << " at " << i;
  }
}

// cx = q0 t0 pw + pcx, rounded product by product in that order: priors
// centred on 0, zero size offsets, and values where (q0 pw) t0 would round to
// another float whose corner leaves as another half float.
TEST_F(BoxCoderImageTest, RoundsVarianceTimesOffsetBeforeThePriorSize) {
  // With pcx = 0, xmin is q0 t0 pw - pw / 2, here about 0.392499 - 0.398873. The two nearly
  // cancel, which leaves a corner close to zero, where half floats lie densely enough to show a
  // rounding difference in the product.
  const float ax = 0.398872971534729f, ay = 0.323338121175766f;
  TensorLite prior_img, var_img, target_img, out_img;
  UploadImage(&prior_img, {1, 4}, {-ax, -ay, ax, ay});
  UploadImage(&var_img, {1, 4}, {0.28080153465270996f, 0.24570544064044952f, 0.2f, 0.2f});
  // Zero size offsets give a factor exp(0) = 1, so the decoded box keeps the prior's size and the
  // corners depend on the centre alone.
  UploadImage(&target_img, {1, 1, 4}, {1.7521696090698242f, 1.6950979232788086f, 0, 0});
  out_img.Resize({1, 1, 4});
  operators::BoxCoderParam p;
  p.code_type = "decode_center_size";
  p.box_normalized = true;
  p.prior_box = &prior_img;
  p.prior_box_var = &var_img;
  p.target_box = &target_img;
  p.output_box = &out_img;
  auto k = Make(p);
  ASSERT_NE(k, nullptr);
  // Either order of rounding lands on neighbouring half floats, one step apart, so the comparison
  // below has to be exact; a tolerance would accept both.
  k->Launch();
  // In single precision, then to the nearest half float; the other order
  // gives xmin -0.00637054443359375 and ymin -0.05401611328125.
  EXPECT_EQ(DownloadImage(out_img), (std::vector<float>{-0.006374359130859375f, -0.053985595703125f,
                                                        0.79150390625f, 0.5927734375f}));
}

TEST_F(BoxCoderImageTest, RefusesEncodingAndUnnormalisedBoxes) {
  TensorLite prior, target, out;
  UploadImage(&prior, {1, 4}, {0, 0, 1, 1});
  UploadImage(&target, {1, 1, 4}, {0, 0, 0, 0});
  out.Resize({1, 1, 4});
  for (const auto& [type, normalized] :
       std::vector<std::pair<std::string, bool>>{{"encode_center_size", true},
                                                 {"decode_center_size", false}}) {
    operators::BoxCoderParam p;
    p.code_type = type;
    p.box_normalized = normalized;
    p.prior_box = &prior;
    p.target_box = &target;
    p.output_box = &out;
    // Built outside the EXPECT: the refusal is due at Launch, and an exception from SetParam would
    // fail the test.
    auto k = Make(p);
    EXPECT_ANY_THROW(k->Launch()) << type << normalized;
  }
}

}  // namespace
}  // namespace varsok::lite
