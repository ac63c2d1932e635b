// The mean reduction on images against the x86 reduce_mean on the same
// inputs, with Out kept at the input's rank and with the reduced axes dropped.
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
using testing::DownloadImage;
using testing::Ramp;
using testing::UploadImage;

struct ReduceCase {
  std::string what;
  std::vector<int64_t> in;
  std::vector<int32_t> dim;
};

std::vector<int64_t> KeptDims(const ReduceCase& c) {
  std::vector<int64_t> out = c.in;
  const int rank = static_cast<int>(c.in.size());
  if (c.dim.empty()) std::fill(out.begin(), out.end(), 1);
  for (int32_t d : c.dim) out[d < 0 ? d + rank : d] = 1;
  return out;
}

std::vector<double> OnX86(const ReduceCase& c, const std::vector<float>& x) {
  TensorLite hx, hout;
  hx.Resize(c.in);
  std::copy(x.begin(), x.end(), hx.mutable_data<float>());
  hout.Resize(KeptDims(c));
  operators::ReduceParam p;
  p.X = &hx;
  p.Out = &hout;
  // The x86 kernel takes each axis once.
  p.dim.clear();
  for (int32_t d : c.dim) {
    if (std::find(p.dim.begin(), p.dim.end(), d) == p.dim.end()) p.dim.push_back(d);
  }
  p.keep_dim = true;
  auto k = KernelFactory::Global().Create("reduce_mean", TargetType::kX86, PrecisionType::kFloat,
                                          DataLayoutType::kNCHW);
  EXPECT_FALSE(k.empty());
  k.front()->SetContext(std::make_unique<KernelContext>());
  k.front()->SetParam(p);
  k.front()->Launch();
  const float* v = hout.data<float>();
  return std::vector<double>(v, v + hout.numel());
}

class ReduceMeanImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }
  std::unique_ptr<KernelBase> Make(const std::vector<int32_t>& dim, bool keep_dim = true) {
    auto k = testing::CreateOpenCLKernel("reduce_mean", PrecisionType::kFP16,
                                         DataLayoutType::kImageDefault, "def");
    EXPECT_NE(k, nullptr);
    operators::ReduceParam p;
    p.X = &x_;
    p.Out = &out_;
    p.dim = dim;
    p.keep_dim = keep_dim;
    if (k != nullptr) k->SetParam(p);
    return k;
  }
  TensorLite x_, out_;
};

TEST_F(ReduceMeanImageTest, EveryFunctionMatchesTheX86Kernel) {
  const std::vector<ReduceCase> cases = {
      {"C of (2,8,4,4)", {2, 8, 4, 4}, {1}},
      {"C of (1,3,2,2), a partial block only", {1, 3, 2, 2}, {1}},
      {"C of 7 over two blocks", {2, 7, 3, 2}, {1}},
      {"N", {3, 5, 2, 3}, {0}},
      {"H", {2, 5, 4, 3}, {2}},
      {"W", {2, 6, 3, 5}, {3}},
      {"rank 2, dim 1", {3, 5}, {1}},
      {"rank 2, dim -1", {3, 5}, {-1}},
      {"rank 3, dim 0 is C", {6, 2, 3}, {0}},
      {"N and H, N twice", {2, 3, 4, 5}, {0, 0, 2}},
      {"C and W", {2, 6, 3, 4}, {1, 3}},
      {"H and W", {2, 5, 3, 4}, {-2, -1}},
      {"N, C, H and W", {2, 5, 2, 3}, {0, 1, 2, 3}},
      {"no dim: everything", {2, 5, 3, 2}, {}},
  };
  for (const ReduceCase& c : cases) {
    const auto x = Ramp(Count(c.in), -2.0f, 0.071f);
    UploadImage(&x_, c.in, x);
    out_.Resize(KeptDims(c));
    auto k = Make(c.dim);
    ASSERT_NE(k, nullptr);
    k->Launch();
    testing::ExpectNear(DownloadImage(out_), OnX86(c, x), c.what);
  }
}

// Out of lower rank is read in the layout of its own shape, so the values
// must sit where that shape puts them, not where the input's rank does.
TEST_F(ReduceMeanImageTest, WithoutKeptAxesOutHoldsItsOwnLayout) {
  struct DroppedCase {
    ReduceCase c;
    std::vector<int64_t> out;
  };
  const std::vector<DroppedCase> cases = {
      {{"C of (2,8,4,4)", {2, 8, 4, 4}, {1}}, {2, 4, 4}},
      {{"C of (2,7,3,2)", {2, 7, 3, 2}, {1}}, {2, 3, 2}},
      {{"H of (1,3,4,4)", {1, 3, 4, 4}, {2}}, {1, 3, 4}},
      {{"W of (2,6,3,5)", {2, 6, 3, 5}, {3}}, {2, 6, 3}},
      {{"N of (3,5,2,3), the same layout", {3, 5, 2, 3}, {0}}, {5, 2, 3}},
      {{"C and W of (2,6,3,4)", {2, 6, 3, 4}, {1, 3}}, {2, 3}},
      {{"rank 2, dim 1", {3, 5}, {1}}, {3}},
      {{"rank 3, dim 0", {6, 2, 3}, {0}}, {2, 3}},
      {{"no dim: everything", {2, 5, 3, 2}, {}}, {1}},
  };
  for (const DroppedCase& d : cases) {
    const auto x = Ramp(Count(d.c.in), -1.5f, 0.037f);
    UploadImage(&x_, d.c.in, x);
    out_.Resize(d.out);
    auto k = Make(d.c.dim, false);
    ASSERT_NE(k, nullptr);
    k->Launch();
    EXPECT_EQ(out_.dims().data(), d.out) << d.c.what;
    testing::ExpectNear(DownloadImage(out_), OnX86(d.c, x), d.c.what);
  }
  // A second shape through the same kernel moves its values again.
  auto k = Make({1}, false);
  for (const std::vector<int64_t>& in : {std::vector<int64_t>{2, 8, 4, 4}, {3, 5, 2, 6}}) {
    const ReduceCase c{"", in, {1}};
    const auto x = Ramp(Count(in), 0.5f, 0.021f);
    UploadImage(&x_, in, x);
    out_.Resize({in[0], in[2], in[3]});
    k->Launch();
    testing::ExpectNear(DownloadImage(out_), OnX86(c, x), "C of a second shape");
  }
}

// Out's count is not compared with the means': its own layout takes them in
// dense order, and positions past them read the result's zero border.
TEST_F(ReduceMeanImageTest, AnOutOfMoreElementsTakesTheMeansFirst) {
  const ReduceCase c{"", {3, 5}, {1}};
  const auto x = Ramp(15, 0.5f, 0.25f);
  UploadImage(&x_, c.in, x);
  out_ = TensorLite();
  out_.Resize({5});
  auto k = Make(c.dim, false);
  ASSERT_NO_THROW(k->Launch());
  std::vector<double> want = OnX86(c, x);
  want.insert(want.end(), {0.0, 0.0});
  testing::ExpectNear(DownloadImage(out_), want, "five places for three means");
}

TEST_F(ReduceMeanImageTest, ANewShapeOfTheSameRankIsServed) {
  auto k = Make({2});
  for (const std::vector<int64_t>& in : {std::vector<int64_t>{1, 4, 3, 2}, {2, 6, 5, 3}}) {
    const ReduceCase c{"", in, {2}};
    const auto x = Ramp(Count(in), 1, 0.5f);
    UploadImage(&x_, in, x);
    out_.Resize(KeptDims(c));
    k->Launch();
    testing::ExpectNear(DownloadImage(out_), OnX86(c, x), "H of a new shape");
  }
}

// An axis counted from the end reaches the shape padded to four: on (2, 3)
// the axes -3 (C) and -4 (N) are the padding's ones and average one value.
TEST_F(ReduceMeanImageTest, AnAxisIntoThePaddingAveragesOneValue) {
  const std::vector<float> x = {0.5f, -1.0f, 2.0f, 3.5f, -4.0f, 6.0f};
  for (const std::vector<int32_t>& dim : {std::vector<int32_t>{-3}, {-4}, {-4, -3}}) {
    UploadImage(&x_, {2, 3}, x);
    out_.Resize({2, 3});
    auto k = Make(dim);
    ASSERT_NE(k, nullptr);
    k->Launch();
    testing::ExpectNear(DownloadImage(out_), std::vector<double>(x.begin(), x.end()),
                        "dim " + std::to_string(dim[0]) + " of " + std::to_string(dim.size()));
  }
}

// A scalar is the shape padded to (1, 1, 1, 1): its mean is itself, and -1
// names its W.
TEST_F(ReduceMeanImageTest, AScalarIsItsOwnMean) {
  for (const std::vector<int32_t>& dim : {std::vector<int32_t>{}, {-1}}) {
    UploadImage(&x_, std::vector<int64_t>{}, {-2.5f});
    out_.Resize(std::vector<int64_t>{});
    auto k = Make(dim);
    ASSERT_NE(k, nullptr);
    k->Launch();
    testing::ExpectNear(DownloadImage(out_), {-2.5}, std::to_string(dim.size()) + " axes");
  }
}

TEST_F(ReduceMeanImageTest, RefusesWhatItCannotReduce) {
  // Axes outside the shape, a rank above 4, a rank change after preparation
  // and an extent beyond the 16-bit counters.
  UploadImage(&x_, {2, 3}, Ramp(6, 0, 1));
  out_.Resize({2, 1});
  EXPECT_ANY_THROW(Make({2})->Launch());
  EXPECT_ANY_THROW(Make({-5})->Launch());
  EXPECT_ANY_THROW(Make({3, 1})->Launch());
  x_.Resize({1, 2, 1, 3, 1});
  EXPECT_ANY_THROW(Make({1})->Launch());

  UploadImage(&x_, {2, 3}, Ramp(6, 0, 1));
  auto k = Make({1});
  k->Launch();
  UploadImage(&x_, {1, 2, 3}, Ramp(6, 0, 1));
  out_.Resize({1, 2, 1});
  EXPECT_ANY_THROW(k->Launch());

  // No device holds such an image; the refusal comes before it is read.
  UploadImage(&x_, {1, 3}, Ramp(3, 0, 1));
  x_.Resize({1, 65536});
  out_.Resize({1, 1});
  EXPECT_ANY_THROW(Make({1})->Launch());
}

}  // namespace
}  // namespace varsok::lite
