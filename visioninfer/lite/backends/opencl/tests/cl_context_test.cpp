#include "visioninfer/lite/backends/opencl/cl_context.h"

#include <gtest/gtest.h>

#include <exception>

#include "visioninfer/lite/backends/opencl/cl_kernel_sources.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"

namespace varsok::lite {
namespace {

constexpr const char* kProbeFile = "test/probe_kernel.cl";
constexpr const char* kBrokenFile = "test/broken_kernel.cl";

void AddSource(const std::string& name, const std::string& body) {
  const auto& prelude = opencl_kernels_files.at("image/activation_kernel.cl");
  std::string text(prelude.begin(), prelude.end());
  text += body;
  opencl_kernels_files[name] = std::vector<unsigned char>(text.begin(), text.end());
}

class CLContextTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    AddSource(kProbeFile,
              "__kernel void scale(__global CL_DTYPE* x) { x[get_global_id(0)] *= 2; }\n");
    AddSource(kBrokenFile, "__kernel void broken(__global float* x) { x[0] = undeclared; }\n");
  }
};

TEST_F(CLContextTest, OneBuildServesKernelsThatDifferInTimeStamp) {
  CLContext ctx;
  ctx.AddKernel("scale", kProbeFile, "", "t1");
  ctx.AddKernel("scale", kProbeFile, "", "t2");
  EXPECT_EQ(ctx.program_count(), 1u);
  EXPECT_EQ(ctx.kernel_count(), 2u);
  EXPECT_NE(ctx.GetKernel("scalet1")(), ctx.GetKernel("scalet2")());
  EXPECT_EQ(ctx.GetKernel("scalet2")(), ctx.GetKernel(1)());
  EXPECT_THROW(ctx.GetKernel("scale"), std::exception);
  EXPECT_THROW(ctx.GetKernel(2), std::exception);
  EXPECT_THROW(ctx.GetKernel(-1), std::exception);

  ctx.AddKernel("scale", kProbeFile, "", "t2");  // the key now names the third kernel
  EXPECT_EQ(ctx.kernel_count(), 3u);
  EXPECT_EQ(ctx.GetKernel("scalet2")(), ctx.GetKernel(2)());

  ctx.AddKernel("scale", kProbeFile, " -DRELU");
  EXPECT_EQ(ctx.program_count(), 2u);
  EXPECT_NO_THROW(ctx.GetKernel("scale -DRELU"));
}

TEST_F(CLContextTest, KernelsRunOnTheRuntimeQueue) {
  CLContext ctx;
  ctx.AddKernel("scale", kProbeFile);
  cl::Kernel& kernel = ctx.GetKernel("scale");
  float values[3] = {1, 2, 3};
  cl::Buffer buffer(ctx.GetContext(), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(values),
                    values);
  kernel.setArg(0, buffer);
  ASSERT_EQ(ctx.GetCommandQueue().enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(3)),
            CL_SUCCESS);
  ctx.GetCommandQueue().enqueueReadBuffer(buffer, CL_TRUE, 0, sizeof(values), values);
  EXPECT_EQ(values[2], 6.0f);
}

TEST_F(CLContextTest, BrokenProgramsAreNotCachedAndMissingKernelsAreRefused) {
  CLContext ctx;
  // A kernel the program lacks is kept empty and refused when it is asked for.
  ctx.AddKernel("no_such_kernel", kProbeFile);
  EXPECT_EQ(ctx.kernel_count(), 1u);
  EXPECT_THROW(ctx.GetKernel("no_such_kernel"), std::exception);
  EXPECT_THROW(ctx.GetKernel(0), std::exception);
  EXPECT_THROW(ctx.GetProgram(kBrokenFile, ""), std::exception);
  EXPECT_EQ(ctx.program_count(), 1u);  // only the good program
  EXPECT_THROW(ctx.GetProgram(kBrokenFile, ""), std::exception);
}

TEST_F(CLContextTest, LocalWorkSizes) {
  struct Case {
    cl::NDRange global;
    size_t max;
    int divisor;
    bool reverse;
    size_t user_max;
    size_t expected[3];
  };
  const Case cases[] = {
      {cl::NDRange(64, 64, 1), 256, 1, false, 0, {4, 64, 1}},
      {cl::NDRange(3, 300, 5), 256, 1, false, 0, {1, 150, 1}},
      {cl::NDRange(64, 64, 64), 256, 2, false, 0, {1, 64, 2}},
      {cl::NDRange(64, 64, 64), 256, 1, false, 64, {1, 64, 1}},
      {cl::NDRange(64, 8, 64), 256, 1, false, 512, {1, 8, 32}},
      {cl::NDRange(64, 8, 64), 256, 1, true, 0, {32, 8, 1}},
      {cl::NDRange(7, 9, 11), 0, 1, false, 0, {7, 9, 11}},
  };
  for (const auto& c : cases) {
    cl::NDRange lws =
        CLContext::DefaultLocalWorkSize(c.global, c.max, c.divisor, c.reverse, c.user_max);
    EXPECT_EQ(lws.dimensions(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(lws[i], c.expected[i]) << c.global[0] << "," << c.global[1] << "," << c.global[2]
                                       << " max " << c.max << " div " << c.divisor << " dim " << i;
    }
  }
}

TEST_F(CLContextTest, CandidateCountsFollowTheTuningMode) {
  CLContext ctx;
  auto& mode = CLRuntime::Global()->tune_mode_;
  const auto saved = mode;
  const std::pair<lite_api::CLTuneMode, size_t> modes[] = {{lite_api::CL_TUNE_NONE, 1},
                                                           {lite_api::CL_TUNE_RAPID, 11},
                                                           {lite_api::CL_TUNE_NORMAL, 15},
                                                           {lite_api::CL_TUNE_EXHAUSTIVE, 29}};
  for (auto [m, count] : modes) {
    mode = m;
    EXPECT_EQ(ctx.GenerateLocalWorkSizes(cl::NDRange(16, 16, 16), 256).size(), count) << m;
  }
  mode = static_cast<lite_api::CLTuneMode>(4);
  EXPECT_THROW(ctx.GenerateLocalWorkSizes(cl::NDRange(16, 16, 16), 256), std::exception);
  mode = saved;
  EXPECT_FALSE(ctx.IsArmMali());
}

TEST_F(CLContextTest, GlobalWorkSizesByRank) {
  struct Case {
    std::vector<int64_t> dims;
    size_t width, height;
    size_t expected[3];
  };
  const Case cases[] = {{{5}, 2, 1, {1, 2, 1}},
                        {{3, 5}, 2, 3, {1, 2, 3}},
                        {{6, 4, 9}, 18, 4, {2, 9, 4}},
                        {{2, 8, 5, 7}, 14, 10, {2, 7, 10}}};
  for (const auto& c : cases) {
    cl::NDRange gws = CLContext::DefaultGlobalWorkSize(c.dims, c.width, c.height);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(gws[i], c.expected[i]) << c.dims.size() << " " << i;
  }
  EXPECT_THROW(CLContext::DefaultGlobalWorkSize({}, 1, 1), std::exception);
  EXPECT_THROW(CLContext::DefaultGlobalWorkSize({1, 1, 1, 1, 1}, 1, 1), std::exception);
  EXPECT_THROW(CLContext::DefaultGlobalWorkSize({1, 1, 1, 0}, 1, 1), std::exception);
}

TEST_F(CLContextTest, TunedSizesAreStoredOnce) {
  CLContext ctx;
  cl::NDRange lws(1, 2, 3);
  EXPECT_FALSE(ctx.HasTunedLocalWorkSizeMap("k", &lws));
  EXPECT_EQ(lws[2], 3u);
  EXPECT_EQ(ctx.GetTunedLocalWorkSizeFromMap("k").dimensions(), 0u);
  ctx.SetTunedLocalWorkSizeMap("k", cl::NDRange(4, 5, 6));
  EXPECT_THROW(ctx.SetTunedLocalWorkSizeMap("k", cl::NDRange(1, 1, 1)), std::exception);
  ASSERT_TRUE(ctx.HasTunedLocalWorkSizeMap("k", &lws));
  EXPECT_EQ(lws[0], 4u);
  EXPECT_EQ(ctx.GetTunedLocalWorkSizeFromMap("k")[1], 5u);
  EXPECT_EQ(ctx.GetTunedLocalWorkSizeMap().size(), 1u);
}

}  // namespace
}  // namespace varsok::lite
