// Its own binary: the only candidate is a library built here that lacks
// clCreateUserEvent.
#include <gtest/gtest.h>

#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/backends/opencl/cl_wrapper.h"

namespace varsok::lite {
namespace {

TEST(CLFakeLibraryTest, OneMissingEntryPointDisablesOpenCL) {
  CLWrapper::CandidateLibraries() = {VISIONINFER_FAKE_OPENCL};
  auto& wrapper = CLWrapper::Global();
  EXPECT_TRUE(wrapper.library_found_);
  EXPECT_FALSE(wrapper.entry_points_resolved_);
  EXPECT_EQ(wrapper.clCreateUserEvent_, nullptr);
  int resolved = 0;
#define VARSOK_COUNT(name) resolved += wrapper.name##_ != nullptr;
  VARSOK_CL_ENTRY_POINTS(VARSOK_COUNT)
#undef VARSOK_COUNT
  EXPECT_EQ(resolved, 48);
  EXPECT_FALSE(lite_api::IsOpenCLBackendValid(false));
  // A forwarder still passes through to what was found.
  cl_uint count = 0;
  EXPECT_EQ(clGetPlatformIDs(0, nullptr, &count), -1001);
}

}  // namespace
}  // namespace varsok::lite
