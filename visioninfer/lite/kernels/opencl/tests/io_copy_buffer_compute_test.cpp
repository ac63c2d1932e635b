// The host ↔ device copies on the build machine's OpenCL device.
#include <gtest/gtest.h>

#include <cstring>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/type_system.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

// Copy prepares a kernel without running it, so each test decides when to launch and whether to
// expect an exception.
class IoCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }
  // The kernel gets pointers to x and y, so both tensors must outlive the launch.
  std::unique_ptr<KernelBase> Copy(const std::string& op, const std::string& alias,
                                   const TensorLite* x, TensorLite* y, int process_type = 0) {
    // Precision and layout are kAny for both directions; the alias is what picks host_to_device or
    // device_to_host.
    auto k = testing::CreateOpenCLKernel(op, PrecisionType::kAny, DataLayoutType::kAny, alias);
    EXPECT_NE(k, nullptr) << op << " " << alias;
    operators::IoCopyParam p;
    p.x = x;
    p.y = y;
    p.process_type = process_type;
    k->SetParam(p);
    return k;
  }
};

// Sends six integers to the device and back for each host-side target and each process_type, and
// expects the same bytes.
TEST_F(IoCopyTest, RoundTripsFromHostAndArmAndMarksThePrecision) {
  for (TargetType host : {TargetType::kHost, TargetType::kARM}) {
    for (int process_type : {0, 1}) {
      TensorLite x, dev, back;
      x.Resize({2, 3});
      int32_t* v = x.mutable_data<int32_t>();
      for (int i = 0; i < 6; ++i) v[i] = 1000 * i - 7;
      // Relabels the tensor after its values are written. The pointer v still refers to the same
      // memory and serves as the reference at the end.
      x.set_target(host);
      Copy("io_copy", "host_to_device", &x, &dev)->Launch();
      EXPECT_EQ(dev.target(), TargetType::kOpenCL);
      EXPECT_EQ(dev.memory_size(), 24u);
      back.Resize({2, 3});
      Copy("io_copy_once", "device_to_host", &dev, &back, process_type)->Launch();
      EXPECT_EQ(back.target(), TargetType::kHost);
      // The label depends on process_type alone: 1 gives kUInt8 and 0 gives kFloat, even though
      // the data are int32. That is why the contents are compared as raw bytes, 6 × 4 = 24 of
      // them.
      EXPECT_EQ(back.precision(),
                process_type == 1 ? PrecisionType::kUInt8 : PrecisionType::kFloat);
      ASSERT_EQ(back.memory_size(), 24u);
      EXPECT_EQ(std::memcmp(back.raw_data(), v, 24), 0) << TargetToStr(host);
    }
  }
}

TEST_F(IoCopyTest, ALargerDeviceBufferIsReused) {
  TensorLite big, small, dev, back;
  big.Resize({8});
  float* b = big.mutable_data<float>();
  for (int i = 0; i < 8; ++i) b[i] = static_cast<float>(i);
  Copy("io_copy", "host_to_device", &big, &dev)->Launch();
  // Remembers the device handle after the 32-byte copy, to see whether the 12-byte copy below
  // allocates a new buffer.
  const void* handle = dev.buffer()->data();
  small.Resize({3});
  float* s = small.mutable_data<float>();
  for (int i = 0; i < 3; ++i) s[i] = -1.0f - static_cast<float>(i);
  Copy("io_copy", "host_to_device", &small, &dev)->Launch();
  // The handle stays while the reported size drops to 3 × 4 = 12 bytes: memory_size follows the
  // latest copy, not the room in the buffer.
  EXPECT_EQ(dev.buffer()->data(), handle);
  EXPECT_EQ(dev.memory_size(), 12u);
  dev.Resize({3});
  back.Resize({3});
  Copy("io_copy", "device_to_host", &dev, &back)->Launch();
  EXPECT_EQ(std::vector<float>(back.data<float>(), back.data<float>() + 3),
            (std::vector<float>{-1, -2, -3}));
}

TEST_F(IoCopyTest, RefusesTheWrongSideAndLeavesTheOutput) {
  TensorLite x, y;
  x.Resize({2});
  x.mutable_data<float>()[0] = 1;
  // Changes just the label, which is enough for the refusal: the copy judges the tensor by its
  // target.
  x.set_target(TargetType::kOpenCL);
  EXPECT_THROW(Copy("io_copy", "host_to_device", &x, &y)->Launch(), std::exception);
  // The host-to-device copy takes only host and ARM tensors.
  x.set_target(TargetType::kX86);
  EXPECT_THROW(Copy("io_copy", "host_to_device", &x, &y)->Launch(), std::exception);
  x.set_target(TargetType::kHost);
  EXPECT_THROW(Copy("io_copy", "device_to_host", &x, &y)->Launch(), std::exception);
  // One y goes through the three refusals, so these checks show that none of them allocated or
  // relabelled the output.
  EXPECT_EQ(y.memory_size(), 0u);
  EXPECT_EQ(y.target(), TargetType::kHost);
}

// A device buffer is one handle with no offset into it: a view that starts
// inside it would hand back the buffer's first rows as if they were its own.
TEST_F(IoCopyTest, RefusesADeviceViewThatStartsInsideItsBuffer) {
  TensorLite x, dev, y;
  x.Resize({4, 2});
  float* v = x.mutable_data<float>();
  for (int i = 0; i < 8; ++i) v[i] = static_cast<float>(i);
  Copy("io_copy", "host_to_device", &x, &dev)->Launch();
  // The slice below needs the shape to turn row numbers into bytes: two rows of two floats are 2 ×
  // 2 × 4 = 16 bytes.
  dev.Resize({4, 2});
  TensorLite rows = dev.Slice<float>(2, 4);
  rows.mutable_data<float>(TargetType::kOpenCL);  // the view's 16 bytes, 16 bytes in
  ASSERT_EQ(rows.offset(), 16u);
  EXPECT_THROW(Copy("io_copy", "device_to_host", &rows, &y)->Launch(), std::exception);
  // The refused copy must leave y empty, so the 16 bytes found later come from the copy of head.
  EXPECT_EQ(y.memory_size(), 0u);
  // The view of the first rows starts at the handle and copies.
  TensorLite head = dev.Slice<float>(0, 2);
  head.mutable_data<float>(TargetType::kOpenCL);
  Copy("io_copy", "device_to_host", &head, &y)->Launch();
  ASSERT_EQ(y.memory_size(), 16u);
  EXPECT_EQ(std::vector<float>(y.data<float>(), y.data<float>() + 4),
            (std::vector<float>{0, 1, 2, 3}));
}

// The handler maps the type of Input to the type of the output: the target becomes OpenCL, while
// precision and layout stay as they were.
TEST_F(IoCopyTest, TypeInferenceMovesAHostTypeToTheDevice) {
  auto k = testing::CreateOpenCLKernel("io_copy", PrecisionType::kAny, DataLayoutType::kAny,
                                       "host_to_device");
  ASSERT_NE(k, nullptr);
  auto infer = k->GetTypeInferHandler();
  ASSERT_TRUE(infer);
  const Type* host =
      Type::GetTensorTy(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW, 0);
  // This compares pointers, so it relies on GetTensorTy returning the same object for equal
  // arguments.
  EXPECT_EQ(
      infer({{"Input", host}}, "Out"),
      Type::GetTensorTy(TargetType::kOpenCL, PrecisionType::kFloat, DataLayoutType::kNCHW, 0));
  // Type inference is stricter than the copy: only a host type, not ARM or x86.
  for (TargetType t : {TargetType::kARM, TargetType::kX86}) {
    const Type* other = Type::GetTensorTy(t, PrecisionType::kInt32, DataLayoutType::kNCHW, 0);
    EXPECT_THROW(infer({{"Input", other}}, "Out"), std::exception) << TargetToStr(t);
  }
  // An empty set of inputs, a set without the name Input and a type already on the device are each
  // refused. The missing name is expected as std::out_of_range in particular.
  EXPECT_THROW(infer({}, "Out"), std::exception);
  EXPECT_THROW(infer({{"X", host}}, "Out"), std::out_of_range);
  const Type* dev = Type::GetTensorTy(TargetType::kOpenCL);
  EXPECT_THROW(infer({{"Input", dev}}, "Out"), std::exception);
  auto back = testing::CreateOpenCLKernel("io_copy", PrecisionType::kAny, DataLayoutType::kAny,
                                          "device_to_host");
  ASSERT_NE(back, nullptr);
  // The copy back to the host offers no type inference: its handler is empty and must be tested
  // before it is called.
  EXPECT_FALSE(back->GetTypeInferHandler());
}

}  // namespace
}  // namespace varsok::lite

namespace varsok::lite {
namespace {

// Dimensions are 64-bit on the host and int32 in the output. The value 4294967297 is 2^32 + 1, so
// its low 32 bits are 1.
TEST(ShapeBufferTest, WritesTheLow32BitsOfEachDimension) {
  if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  struct Case {
    std::vector<int64_t> dims;
    std::vector<int32_t> want;
  };
  for (const Case& c : std::vector<Case>{
           {{1, 3, 224, 224}, {1, 3, 224, 224}}, {{4294967297LL, 2}, {1, 2}}, {{7}, {7}}}) {
    TensorLite x, out, back;
    x.Resize(c.dims);  // no data: the kernel reads only the shape
    // One output element per dimension, so a shape of rank 4 needs an Out of four.
    out.Resize({static_cast<int64_t>(c.dims.size())});
    auto k = testing::CreateOpenCLKernel("shape", PrecisionType::kAny, DataLayoutType::kAny, "def");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->doc(), "Shape using cl::Buffer, kAny");
    operators::ShapeParam p;
    p.Input = &x;
    p.Out = &out;
    k->SetParam(p);
    k->Launch();
    // The kernel sets precision and target itself; the test gave Out nothing but a shape.
    EXPECT_EQ(out.precision(), PrecisionType::kInt32);
    EXPECT_EQ(out.target(), TargetType::kOpenCL);
    std::vector<int32_t> got(c.want.size());
    // The size is in bytes, four for each int32.
    kernels::opencl::CopyToHostSync(got.data(), out.buffer()->data(), got.size() * 4);
    EXPECT_EQ(got, c.want);
  }
}

// Out's byte size is written from the list of dimensions: an Out of fewer
// elements takes the first ones, one of more would be read past the list.
TEST(ShapeBufferTest, AnOutOfFewerElementsTakesTheFirstDimensions) {
  if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  TensorLite x, out;
  x.Resize({5, 6, 7});
  operators::ShapeParam p;
  p.Input = &x;
  p.Out = &out;
  auto k = testing::CreateOpenCLKernel("shape", PrecisionType::kAny, DataLayoutType::kAny, "def");
  ASSERT_NE(k, nullptr);
  k->SetParam(p);
  // Resizing after SetParam still takes effect, because the parameters hold a pointer to out. Two
  // elements are 8 bytes, enough for the dimensions 5 and 6.
  out.Resize({2});
  ASSERT_NO_THROW(k->Launch());
  std::vector<int32_t> got(2);
  kernels::opencl::CopyToHostSync(got.data(), out.buffer()->data(), 8);
  EXPECT_EQ(got, (std::vector<int32_t>{5, 6}));
  // Four elements would need 16 bytes, but three dimensions supply 12, so the same kernel must now
  // refuse to launch.
  out.Resize({4});
  EXPECT_ANY_THROW(k->Launch());
}

}  // namespace
}  // namespace varsok::lite
