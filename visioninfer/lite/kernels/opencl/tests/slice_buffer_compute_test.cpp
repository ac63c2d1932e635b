// The slice kernels on device buffers of three element types, against a
// plain loop over the input and, for float, the x86 kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace {

using testing::Count;
using testing::CreateOpenCLKernel;

// The tensor is shaped before its device memory is requested, and the copy length comes from
// values, not from dims. Callers must therefore pass exactly one value per element.
template <typename T>
void UploadBuffer(TensorLite* t, const std::vector<int64_t>& dims, const std::vector<T>& values) {
  t->Resize(dims);
  void* dst = t->mutable_data<T>(TargetType::kOpenCL);
  kernels::opencl::CopyFromHostSync(dst, values.data(), values.size() * sizeof(T));
}

// The length follows the tensor's current shape, so T must be the element type the buffer was
// written with.
template <typename T>
std::vector<T> DownloadBuffer(const TensorLite& t) {
  std::vector<T> host(static_cast<size_t>(t.numel()));
  kernels::opencl::CopyToHostSync(host.data(), t.buffer()->data(), host.size() * sizeof(T));
  return host;
}

// The three lists run in parallel, one entry per sliced axis. Window indexes the shape directly
// with axes, so cases that go through it need non-negative axes within the rank.
struct SliceCase {
  std::string what;
  std::vector<int64_t> in;
  std::vector<int32_t> axes, starts, ends;
};

// The window of each axis after wrapping and clamping; the last entry of an
// axis listed twice wins.
void Window(const SliceCase& c, std::vector<int64_t>* begin, std::vector<int64_t>* extent) {
  *begin = std::vector<int64_t>(c.in.size(), 0);
  *extent = c.in;
  // Each entry starts from the input extent, not from an earlier entry's result, which is why a
  // repeated axis is replaced and not narrowed twice. On (4, 6), axis 1 with 0..3 and then 2..5
  // ends as begin 2, extent 3.
  for (size_t i = 0; i < c.axes.size(); ++i) {
    const int64_t dim = c.in[c.axes[i]];
    // Negative bounds count from the end: on extent 10, -3 and -1 become 7 and 9, a window of two
    // elements.
    int64_t s = c.starts[i] < 0 ? c.starts[i] + dim : c.starts[i];
    int64_t e = c.ends[i] < 0 ? c.ends[i] + dim : c.ends[i];
    // The start is clamped only from below. A start of 7 on extent 4 stays 7 while the end drops
    // to 4, and the extent is then raised from -3 to 0.
    s = std::max<int64_t>(s, 0);
    e = std::min<int64_t>(std::max<int64_t>(e, 0), dim);
    (*begin)[c.axes[i]] = s;
    (*extent)[c.axes[i]] = std::max<int64_t>(e - s, 0);
  }
}

// Walks the output in dense order and finds the input position behind each element, so it shares
// no stride tables with the kernel under test.
template <typename T>
std::vector<T> Reference(const SliceCase& c, const std::vector<T>& x) {
  std::vector<int64_t> begin, extent;
  Window(c, &begin, &extent);
  std::vector<T> out;
  // An empty window gives n = 0, so the divisions by extent below never see a zero.
  const int64_t n = Count(extent);
  const size_t rank = c.in.size();
  for (int64_t o = 0; o < n; ++o) {
    int64_t rest = o, src = 0, in_step = 1;
    std::vector<int64_t> coord(rank);
    // The last axis varies fastest, so coordinates are peeled off from the back. With extents (2,
    // 3, 2), o = 5 gives 5 % 2 = 1, then 2 % 3 = 2, then 0: coordinate (0, 2, 1).
    for (size_t j = rank; j-- > 0;) {
      coord[j] = rest % extent[j];
      rest /= extent[j];
    }
    // Recombines with the input's extents, not the output's. For (0, 2, 1) with begin 1 on the
    // last axis of (2, 3, 4), src = (1 + 1) * 1 + 2 * 4 = 10.
    for (size_t j = rank; j-- > 0;) {
      src += (coord[j] + begin[j]) * in_step;
      in_step *= c.in[j];
    }
    out.push_back(x[static_cast<size_t>(src)]);
  }
  return out;
}

class SliceBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // The bounds are passed on as the case lists them, unwrapped and unclamped, so the kernel has to
  // resolve them itself. A missing kernel is reported here, but null is still returned.
  std::unique_ptr<KernelBase> Make(PrecisionType precision, const SliceCase& c) {
    auto k = CreateOpenCLKernel("slice", precision, DataLayoutType::kNCHW, "def");
    EXPECT_NE(k, nullptr);
    operators::SliceParam p;
    p.Input = &x_;
    p.Out = &out_;
    p.axes = c.axes;
    p.starts = c.starts;
    p.ends = c.ends;
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  template <typename T>
  void Check(PrecisionType precision, const SliceCase& c) {
    std::vector<T> x(static_cast<size_t>(Count(c.in)));
    // The values start at -40 in steps of 3, so they are distinct, cover both signs and are exact
    // in all three element types. That allows the strict comparison below.
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<T>(3 * static_cast<int64_t>(i) - 40);
    UploadBuffer(&x_, c.in, x);
    std::vector<int64_t> begin, extent;
    Window(c, &begin, &extent);
    out_.Resize(extent);
    auto k = Make(precision, c);
    ASSERT_NE(k, nullptr);
    k->Launch();
    EXPECT_EQ(DownloadBuffer<T>(out_), Reference(c, x)) << c.what;
  }

  // Kernels hold pointers to these two, so tests change them in place between launches.
  TensorLite x_, out_;
};

const std::vector<SliceCase>& Cases() {
  static const std::vector<SliceCase> cases = {
      {"the worked example", {2, 3, 4}, {2}, {1}, {3}},
      {"negative start and end", {10}, {0}, {-3}, {-1}},
      {"end past the extent, start below minus it", {2, 5, 3}, {1}, {-9}, {2147483647}},
      {"two axes", {2, 3, 4, 5}, {1, 3}, {1, 0}, {3, 4}},
      {"an axis twice, the second wins", {4, 6}, {1, 1}, {0, 2}, {3, 5}},
      {"rank 6", {2, 1, 3, 2, 2, 3}, {0, 5}, {1, 1}, {2, 3}},
  };
  return cases;
}

// Each C++ type must be paired with its matching precision, since the precision selects the kernel
// while T sets the layout of the uploaded bytes.
TEST_F(SliceBufferTest, EveryElementTypeFollowsTheLoop) {
  for (const SliceCase& c : Cases()) {
    Check<float>(PrecisionType::kFloat, c);
    Check<int32_t>(PrecisionType::kInt32, c);
    Check<int64_t>(PrecisionType::kInt64, c);
  }
}

TEST_F(SliceBufferTest, FloatMatchesTheX86Kernel) {
  for (const SliceCase& c : Cases()) {
    std::vector<float> x = testing::Ramp(Count(c.in), -2.0f, 0.25f);
    UploadBuffer(&x_, c.in, x);
    std::vector<int64_t> begin, extent;
    Window(c, &begin, &extent);
    out_.Resize(extent);
    Make(PrecisionType::kFloat, c)->Launch();

    TensorLite host_in, host_out;
    host_in.Resize(c.in);
    std::copy(x.begin(), x.end(), host_in.mutable_data<float>());
    host_out.Resize(extent);
    operators::SliceParam p;
    p.Input = &host_in;
    p.Out = &host_out;
    p.axes = c.axes;
    p.starts = c.starts;
    p.ends = c.ends;
    auto x86 = KernelFactory::Global().Create("slice", TargetType::kX86, PrecisionType::kFloat,
                                              DataLayoutType::kNCHW);
    // Must stop the test here, because front() on an empty list is undefined.
    ASSERT_FALSE(x86.empty());
    x86.front()->SetContext(std::make_unique<KernelContext>());
    x86.front()->SetParam(p);
    x86.front()->Launch();
    const float* want = host_out.data<float>();
    // Slicing moves values without arithmetic, so equality is exact.
    EXPECT_EQ(DownloadBuffer<float>(out_), std::vector<float>(want, want + host_out.numel()))
        << c.what;
  }
}

TEST_F(SliceBufferTest, TablesFollowTheLastInputShapeOnly) {
  SliceCase c{"", {2, 3, 4}, {2}, {1}, {3}};
  std::vector<float> x = testing::Ramp(24, 0, 1);
  UploadBuffer(&x_, c.in, x);
  out_.Resize({2, 3, 2});
  auto k = Make(PrecisionType::kFloat, c);
  k->Launch();
  EXPECT_EQ(DownloadBuffer<float>(out_)[5], 10.0f);  // element (0, 2, 1) takes input 10
  // New starts on the same shape keep the tables of the first run.
  k->Param<operators::SliceParam>().starts = {0};
  k->Launch();
  // The reference still uses c with start 1, although the record now says 0: the window of the
  // first run is expected again.
  EXPECT_EQ(DownloadBuffer<float>(out_), Reference(c, x));
  // A new shape rebuilds them, with the starts now in the record.
  SliceCase wider{"", {2, 3, 6}, {2}, {0}, {3}};
  std::vector<float> y = testing::Ramp(36, 100, 1);
  UploadBuffer(&x_, wider.in, y);
  out_.Resize({2, 3, 3});
  // With start 0 from the earlier edit, the window is 0..3 of 6, which matches the last extent of
  // the resized Out.
  k->Param<operators::SliceParam>().ends = {3};
  k->Launch();
  EXPECT_EQ(DownloadBuffer<float>(out_), Reference(wider, y));
}

// An Out of more elements than the slice holds it in its first ones.
TEST_F(SliceBufferTest, ALargerOutTakesTheSliceInItsFirstElements) {
  const SliceCase c{"", {2, 3, 4}, {2}, {1}, {3}};
  const std::vector<float> x = testing::Ramp(24, 0, 1);
  UploadBuffer(&x_, c.in, x);
  out_.Resize({2, 3, 3});
  auto k = Make(PrecisionType::kFloat, c);
  ASSERT_NO_THROW(k->Launch());
  const std::vector<float> got = DownloadBuffer<float>(out_);
  // The slice has 2 * 3 * 2 = 12 elements and Out has 18; the last six are left unchecked.
  EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + 12), Reference(c, x));
  // Ten places cannot hold the twelve elements, so this launch must throw.
  out_.Resize({2, 5});
  EXPECT_ANY_THROW(Make(PrecisionType::kFloat, c)->Launch());
}

TEST_F(SliceBufferTest, EmptySlicesGetTheirBufferLaunchNothingAndShortListsFail) {
  for (const SliceCase& c :
       std::vector<SliceCase>{{"start at the end", {4, 5}, {1}, {3}, {3}},
                              {"start past the end", {4, 5}, {1}, {4}, {2}},
                              {"start past the extent", {4, 5}, {0}, {7}, {9}}}) {
    UploadBuffer(&x_, c.in, testing::Ramp(20, 0, 1));
    std::vector<int64_t> begin, extent;
    Window(c, &begin, &extent);
    // A fresh tensor drops the buffer of the previous case, so the checks on target and data below
    // see what this launch allocated.
    out_ = TensorLite();
    out_.Resize(extent);
    auto k = Make(PrecisionType::kFloat, c);
    ASSERT_NO_THROW(k->Launch()) << c.what;
    EXPECT_EQ(out_.numel(), 0) << c.what;
    // Out still gets its device buffer, as on any run.
    EXPECT_EQ(out_.target(), TargetType::kOpenCL) << c.what;
    EXPECT_NE(out_.buffer()->data(), nullptr) << c.what;
    using FloatKernel = kernels::opencl::ImageKernel<PrecisionType::kFloat, DataLayoutType::kNCHW>;
    // A null event shows that nothing was enqueued. The accessor belongs to ImageKernel, hence the
    // cast from the base pointer.
    EXPECT_EQ(static_cast<FloatKernel*>(k.get())->last_event(), nullptr) << c.what;
  }
  UploadBuffer(&x_, {4, 5}, testing::Ramp(20, 0, 1));
  out_.Resize({2, 2});
  // Two axes with one start, then two axes with one end, then axis 2 on a rank 2 input.
  EXPECT_ANY_THROW(Make(PrecisionType::kFloat, {"", {4, 5}, {0, 1}, {1}, {3, 3}})->Launch());
  EXPECT_ANY_THROW(Make(PrecisionType::kFloat, {"", {4, 5}, {0, 1}, {1, 1}, {3}})->Launch());
  EXPECT_ANY_THROW(Make(PrecisionType::kFloat, {"", {4, 5}, {2}, {0}, {1}})->Launch());
  // The device indexes with int: shapes of more elements than int counts fail.
  x_ = TensorLite();
  // 65536 * 65536 is 2^32, above the int limit of 2^31 - 1. Only shapes are set and nothing is
  // uploaded, as the float data would take 16 GiB.
  x_.Resize({65536, 65536});
  out_ = TensorLite();
  out_.Resize({65536, 65536});
  EXPECT_ANY_THROW(Make(PrecisionType::kFloat, {"", {65536, 65536}, {0}, {0}, {65536}})->Launch());
}

}  // namespace
}  // namespace varsok::lite
