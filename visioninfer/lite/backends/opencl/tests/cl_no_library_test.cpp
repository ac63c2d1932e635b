// Its own binary: the candidate list is emptied before anything opens OpenCL.
#include <gtest/gtest.h>

#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/backends/opencl/cl_wrapper.h"

namespace varsok::lite {
namespace {

TEST(CLNoLibraryTest, NothingOpensAndOpenCLIsUnavailable) {
  CLWrapper::CandidateLibraries().clear();
  EXPECT_FALSE(lite_api::IsOpenCLBackendValid(false));
  auto& wrapper = CLWrapper::Global();
  EXPECT_FALSE(wrapper.library_found_);
  EXPECT_TRUE(wrapper.entry_points_resolved_);
  EXPECT_EQ(wrapper.library_handle_, nullptr);
  EXPECT_EQ(wrapper.clGetPlatformIDs_, nullptr);

  // An unresolved entry point answers as an invalid operation.
  cl_uint count = 7;
  EXPECT_EQ(clGetPlatformIDs(0, nullptr, &count), CL_INVALID_OPERATION);
  cl_int status = CL_SUCCESS;
  EXPECT_EQ(clCreateUserEvent(nullptr, &status), nullptr);
  EXPECT_EQ(status, CL_INVALID_OPERATION);

  CLRuntime* runtime = CLRuntime::Global();
  EXPECT_FALSE(runtime->initialized_);
  EXPECT_FALSE(runtime->OpenCLAvaliableForDevice(false));
  EXPECT_THROW(runtime->context(), std::exception);
  EXPECT_THROW(runtime->command_queue(), std::exception);
  EXPECT_TRUE(runtime->device_info_.empty());
}

}  // namespace
}  // namespace varsok::lite
