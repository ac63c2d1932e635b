// Initialises the OpenCL runtime, makes a context and kernel, then exits
// normally so that the teardown runs at process exit. With --no-library the
// runtime is created without any OpenCL library and never initialises. With
// --leak it also drops a block of 4321 bytes, for the leak check at exit to find.
//
// A witness made after the runtime and before the first program build
// stands where the statics that the OpenCL compiler makes during a build
// stand in the order of exit; when it goes it reports on standard error
// whether the runtime had released its queue by then.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "visioninfer/lite/backends/opencl/cl_context.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/backends/opencl/cl_wrapper.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--no-library") == 0) {
    varsok::lite::CLWrapper::CandidateLibraries().clear();
    return varsok::lite::CLRuntime::Global()->initialized_ ? 3 : 0;
  }
  auto* runtime = varsok::lite::CLRuntime::Global();
  if (!runtime->initialized_) return 2;
  struct Witness {
    ~Witness() {
      std::fputs(varsok::lite::CLRuntime::Global()->command_queue_ == nullptr
                     ? "witness: queue released\n"
                     : "witness: queue held\n",
                 stderr);
    }
  };
  static Witness witness;
  {
    varsok::lite::CLContext ctx;
    ctx.GetProgram("image/activation_kernel.cl", "");
  }
  // Queued work that teardown must wait for.
  cl::Buffer buffer(runtime->context(), CL_MEM_READ_WRITE, 1024);
  static const char zeros[1024] = {};
  runtime->command_queue().enqueueWriteBuffer(buffer, CL_FALSE, 0, sizeof(zeros), zeros);
  if (argc > 1 && std::strcmp(argv[1], "--leak") == 0) {
    // On a thread that ends, so that no stale copy of the pointer on a stack
    // still reaches the block.
    static void* volatile sink;
    std::thread([] {
      sink = std::malloc(4321);
      std::memset(sink, 1, 4321);
      sink = nullptr;
    }).join();
  }
  std::puts("probe ready");
  return 0;
}
