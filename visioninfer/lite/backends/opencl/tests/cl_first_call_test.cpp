// Its own binary: an exported forwarder is the very first OpenCL call.
#include <gtest/gtest.h>

#include "visioninfer/lite/backends/opencl/cl_wrapper.h"

namespace varsok::lite {
namespace {

TEST(CLFirstCallTest, AForwarderCreatesTheLoaderAndPassesTheCallOn) {
  cl_uint platforms = 0;
  ASSERT_EQ(clGetPlatformIDs(0, nullptr, &platforms), CL_SUCCESS);
  EXPECT_GE(platforms, 1u);
  auto& wrapper = CLWrapper::Global();
  EXPECT_TRUE(wrapper.library_found_);
  EXPECT_TRUE(wrapper.entry_points_resolved_);
  void* handle = wrapper.library_handle_;
  // Changing the candidates afterwards changes nothing: the library is never looked for again.
  CLWrapper::CandidateLibraries().clear();
  EXPECT_EQ(CLWrapper::Global().library_handle_, handle);
  EXPECT_EQ(clGetPlatformIDs(0, nullptr, &platforms), CL_SUCCESS);
}

}  // namespace
}  // namespace varsok::lite
