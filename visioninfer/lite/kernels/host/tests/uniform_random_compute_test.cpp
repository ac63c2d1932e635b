// The uniform random host kernel: its values against std::minstd_rand mapped
// to [min, max), the seeds that reduce to 1, fresh values for seed 0, and the
// dtypes it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

struct Draw {
  float min{-1.0f};
  float max{1.0f};
  int32_t seed{7};
  int32_t dtype{5};
};

void RunKernel(const Draw& d, TensorLite* out) {
  operators::UniformRandomParam param;
  param.Out = out;
  param.min = d.min;
  param.max = d.max;
  param.seed = d.seed;
  param.dtype = d.dtype;
  auto kernels = KernelFactory::Global().Create("uniform_random", TargetType::kHost,
                                                PrecisionType::kAny, DataLayoutType::kAny);
  ASSERT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(param);
  kernels.front()->Run();
}

template <typename T>
std::vector<T> Values(const Draw& d, int64_t count) {
  TensorLite out;
  out.Resize({count});
  RunKernel(d, &out);
  EXPECT_EQ(out.precision(), PrecisionOf<T>());
  return std::vector<T>(out.data<T>(), out.data<T>() + count);
}

// The mapping written out on the library's own generator.
std::vector<float> ExpectedFloats(const Draw& d, uint32_t seed, int64_t count) {
  std::minstd_rand g(seed);
  std::vector<float> v;
  for (int64_t i = 0; i < count; ++i) {
    const float u = static_cast<float>(static_cast<int64_t>(g()) - 1) * 0x1p-31f;
    v.push_back(d.min + (d.max - d.min) * u);
  }
  return v;
}

std::vector<double> ExpectedDoubles(const Draw& d, uint32_t seed, int64_t count) {
  std::minstd_rand g(seed);
  std::vector<double> v;
  for (int64_t i = 0; i < count; ++i) {
    const double y1 = static_cast<double>(g()) - 1;
    const double y2 = static_cast<double>(g()) - 1;
    const double u = (y1 + y2 * 2147483646.0) / 4.6116860098374533e18;
    v.push_back(double{d.min} + (double{d.max} - double{d.min}) * u);
  }
  return v;
}

TEST(UniformRandomComputeTest, FixedSeedsFollowTheMinimalStandardGenerator) {
  const Draw f{-2.5f, 3.0f, 7, 5};
  const auto floats = Values<float>(f, 1000);
  EXPECT_EQ(floats, ExpectedFloats(f, 7, 1000));
  EXPECT_EQ(Values<float>(f, 1000), floats) << "a second run repeats the values";
  for (float v : floats) {
    EXPECT_GE(v, f.min);
    EXPECT_LT(v, f.max);
  }

  const Draw d{-2.5f, 3.0f, 7, 6};
  const auto doubles = Values<double>(d, 1000);
  EXPECT_EQ(doubles, ExpectedDoubles(d, 7, 1000));
  // Two draws per element: the first double is not the first float widened.
  EXPECT_NE(static_cast<float>(doubles[0]), floats[0]);

  // -1 is 4294967295 ≡ 1 and 2^31 − 1 ≡ 0, which becomes 1.
  for (int32_t seed : {-1, 2147483647}) {
    EXPECT_EQ(Values<float>({0.0f, 1.0f, seed, 5}, 64), Values<float>({0.0f, 1.0f, 1, 5}, 64))
        << seed;
  }
  EXPECT_EQ(Values<float>({0.0f, 1.0f, 1, 5}, 64), ExpectedFloats({0.0f, 1.0f, 1, 5}, 1, 64));
  // A seed above 2^31 − 1 as an unsigned value, reduced before it starts.
  EXPECT_EQ(Values<double>({0.0f, 1.0f, -5, 6}, 16),
            ExpectedDoubles({0.0f, 1.0f, -5, 6}, static_cast<uint32_t>(-5), 16));
}

TEST(UniformRandomComputeTest, SeedZeroDrawsAfreshEachRun) {
  const Draw d{0.0f, 1.0f, 0, 5};
  EXPECT_NE(Values<float>(d, 64), Values<float>(d, 64));
  const Draw wide{0.0f, 1.0f, 0, 6};
  EXPECT_NE(Values<double>(wide, 64), Values<double>(wide, 64));
}

TEST(UniformRandomComputeTest, DegenerateRangesAndOtherDtypes) {
  for (float v : Values<float>({4.0f, 4.0f, 3, 5}, 32)) EXPECT_EQ(v, 4.0f);
  for (double v : Values<double>({-1.5f, -1.5f, 3, 6}, 32)) EXPECT_EQ(v, -1.5);

  for (int32_t dtype : {2, 3, 4}) {
    TensorLite out;
    out.Resize({8});
    RunKernel({0.0f, 1.0f, 7, dtype}, &out);
    EXPECT_EQ(out.memory_size(), 0u) << dtype;
  }

  // Nothing to write for an empty Out, with either seed form.
  for (int32_t seed : {0, 7}) {
    TensorLite out;
    out.Resize({0, 3});
    RunKernel({0.0f, 1.0f, seed, 5}, &out);
    EXPECT_EQ(out.numel(), 0);
  }

  // A negative shape, or one whose block cannot be allocated, fails with Out
  // claiming no memory.
  for (const std::vector<int64_t>& dims :
       {std::vector<int64_t>{-1, 4}, std::vector<int64_t>{int64_t{1} << 46}}) {
    TensorLite out;
    out.Resize(dims);
    EXPECT_THROW(RunKernel({0.0f, 1.0f, 7, 5}, &out), std::exception);
    EXPECT_EQ(out.memory_size(), 0u);
  }

  // Past 2^28 elements, where a fixed cap once stood, Out is filled whole.
  {
    const int64_t count = (int64_t{1} << 28) + 1;
    TensorLite out;
    out.Resize({count});
    RunKernel({2.0f, 2.0f, 7, 5}, &out);
    const float* values = out.data<float>();
    EXPECT_EQ(std::count(values, values + count, 2.0f), count);
  }

  // The kernel keeps nothing: a second, separate kernel repeats the first.
  TensorLite a, b;
  a.Resize({2, 5});
  b.Resize({2, 5});
  RunKernel({-1.0f, 1.0f, 11, 5}, &a);
  RunKernel({-1.0f, 1.0f, 11, 5}, &b);
  EXPECT_EQ(0, std::memcmp(a.data<float>(), b.data<float>(), 10 * sizeof(float)));
}

}  // namespace
}  // namespace varsok::lite::kernels::host
