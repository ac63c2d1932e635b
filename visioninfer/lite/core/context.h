#pragma once
// Execution contexts: what a kernel needs from its target. Host and x86 need
// nothing; OpenCL kernels share a CLContext, the cache of their programs and
// kernels.

#include <map>
#include <memory>

#include "visioninfer/lite/core/any.h"
#include "visioninfer/lite/core/place.h"

namespace varsok::lite {

class CLContext;

template <TargetType Target>
class Context;

template <>
class Context<TargetType::kHost> {
 public:
  void InitOnce() {}
  void CopySharedTo(Context*) const {}
};

template <>
class Context<TargetType::kX86> {
 public:
  void InitOnce() {}
  void CopySharedTo(Context*) const {}
};

template <>
class Context<TargetType::kOpenCL> {
 public:
  // Makes sure the OpenCL runtime exists, then holds a new CLContext.
  void InitOnce();
  // The other context shares this one's CLContext, when there is one.
  void CopySharedTo(Context* other) const { other->cl_context_ = cl_context_; }
  CLContext* cl_context() const { return cl_context_.get(); }
  const std::shared_ptr<CLContext>& shared_cl_context() const { return cl_context_; }

 private:
  std::shared_ptr<CLContext> cl_context_;
};

using HostContext = Context<TargetType::kHost>;
using X86Context = Context<TargetType::kX86>;
using OpenCLContext = Context<TargetType::kOpenCL>;

class KernelContext {
 public:
  // Gives the holder a new C when it holds nothing; throws when it holds another type.
  template <typename C>
  C& As() {
    return *ctx_.get_mutable<C>();
  }
  template <typename C>
  bool Is() const {
    return ctx_.is_type<C>();
  }

 private:
  Any ctx_;
};

class ContextScheduler {
 public:
  // Created on first use with the host, x86 and OpenCL contexts initialised once.
  static ContextScheduler& Global();
  // A new context for the target, sharing the scheduler's CLContext for
  // OpenCL; throws for any other target than host, x86 or OpenCL.
  std::unique_ptr<KernelContext> NewContext(TargetType target, int device_id = 0);

 private:
  ContextScheduler();
  std::map<TargetType, KernelContext> kernel_contexts_;
};

}  // namespace varsok::lite
