/*
 * Builds one context per target at first use and hands out new ones that share its state. For
 * OpenCL that state is the CLContext, so kernels created through the scheduler use one cache; host
 * and x86 have nothing to share.
 */
#include "visioninfer/lite/core/context.h"

#include "visioninfer/lite/backends/opencl/cl_context.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"

namespace varsok::lite {

void Context<TargetType::kOpenCL>::InitOnce() {
  CLRuntime::Global();
  cl_context_ = std::make_shared<CLContext>();
}

ContextScheduler& ContextScheduler::Global() {
  static auto* scheduler = new ContextScheduler();  // lives for the process
  return *scheduler;
}

ContextScheduler::ContextScheduler() {
  // Indexing the map inserts an empty holder, and As then fixes its type.
  kernel_contexts_[TargetType::kHost].As<HostContext>().InitOnce();
  kernel_contexts_[TargetType::kX86].As<X86Context>().InitOnce();
  kernel_contexts_[TargetType::kOpenCL].As<OpenCLContext>().InitOnce();
}

std::unique_ptr<KernelContext> ContextScheduler::NewContext(TargetType target, int) {
  auto ctx = std::make_unique<KernelContext>();
  switch (target) {
    case TargetType::kHost:
      // As on the new holder creates the matching context before the shared state is copied in.
      kernel_contexts_[target].As<HostContext>().CopySharedTo(&ctx->As<HostContext>());
      break;
    case TargetType::kX86:
      kernel_contexts_[target].As<X86Context>().CopySharedTo(&ctx->As<X86Context>());
      break;
    case TargetType::kOpenCL:
      kernel_contexts_[target].As<OpenCLContext>().CopySharedTo(&ctx->As<OpenCLContext>());
      break;
    default:
      CheckFailed();
  }
  return ctx;
}

}  // namespace varsok::lite
