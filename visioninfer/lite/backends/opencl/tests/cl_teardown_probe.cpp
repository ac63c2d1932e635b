// Initialises the OpenCL runtime, makes a context and kernel, then exits
// normally so that the teardown runs at process exit.
#include <cstdio>

#include "visioninfer/lite/backends/opencl/cl_context.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"

int main() {
  auto* runtime = varsok::lite::CLRuntime::Global();
  if (!runtime->initialized_) return 2;
  {
    varsok::lite::CLContext ctx;
    ctx.GetProgram("image/activation_kernel.cl", "");
  }
  // Queued work that teardown must wait for.
  cl::Buffer buffer(runtime->context(), CL_MEM_READ_WRITE, 1024);
  static const char zeros[1024] = {};
  runtime->command_queue().enqueueWriteBuffer(buffer, CL_FALSE, 0, sizeof(zeros), zeros);
  std::puts("probe ready");
  return 0;
}
