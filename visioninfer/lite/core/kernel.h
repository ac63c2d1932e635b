#pragma once
// The base of every kernel: the code that runs one operator at one place
// (target, precision, layout). A kernel owns its execution context and a copy
// of its operator's parameter record.

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "visioninfer/lite/core/any.h"
#include "visioninfer/lite/core/place.h"
#include "visioninfer/lite/core/type_system.h"

namespace varsok::lite {

class KernelContext;

class KernelBase {
 public:
  using type_infer_handler_t =
      std::function<const Type*(const std::map<std::string, const Type*>&, const std::string&)>;

  // Obtains the process-wide OpenCL runtime (initialising it where OpenCL is
  // usable) and records whether it computes in half precision.
  KernelBase();
  virtual ~KernelBase();
  KernelBase(const KernelBase&) = delete;
  KernelBase& operator=(const KernelBase&) = delete;

  virtual void PrepareForRun() {}
  virtual void ReInitWhenNeeded() {}
  virtual void Run() = 0;
  virtual type_infer_handler_t GetTypeInferHandler() { return {}; }
  virtual Place place() const = 0;
  virtual TargetType target() const = 0;
  virtual PrecisionType precision() const = 0;
  virtual DataLayoutType layout() const = 0;
  virtual std::string name() const = 0;
  virtual std::string doc() const { return ""; }

  // PrepareForRun on the first launch, then ReInitWhenNeeded, a reset host
  // workspace and Run.
  void Launch();

  // op_type:target/precision/layout(alias), e.g. feed:host/any/any(def).
  std::string summary() const;
  // op_type/alias: the key of this kernel's argument types.
  std::string GenParamTypeKey() const;
  // Throw std::exception when the op type is empty or the argument was never registered.
  const Type* GetInputDeclType(const std::string& arg_name) const;
  const Type* GetOutputDeclType(const std::string& arg_name) const;

  // op_type/alias/target/precision/layout in decimal, without the device.
  static std::string SerializeKernelType(const std::string& op_type, const std::string& alias,
                                         const Place& place);
  // The inverse; leaves the place's device as the caller set it. Throws
  // unless the text splits into exactly five non-empty pieces.
  static void ParseKernelType(const std::string& kernel_type, std::string* op_type,
                              std::string* alias, Place* place);

  void SetContext(std::unique_ptr<KernelContext>&& ctx);
  KernelContext* mutable_context() { return ctx_.get(); }
  template <typename Param>
  void SetParam(const Param& param) {
    param_.set<Param>(param);
  }
  // The attached record; throws when none is attached or it is of another type.
  template <typename P>
  P& Param() {
    Check(param_.is_type<P>());
    return *param_.get_mutable<P>();
  }
  template <typename Param>
  Param& Param_() {
    return *param_.get_mutable<Param>();
  }
  const Any& param() const { return param_; }
  void set_op_type(const std::string& type) { op_type_ = type; }
  const std::string& op_type() const { return op_type_; }
  void set_alias(const std::string& alias) { alias_ = alias; }
  const std::string& alias() const { return alias_; }
  bool is_first_epoch() const { return is_first_epoch_; }
  bool fp16_support() const { return fp16_support_; }
  // An OpenCL event the kernel waits on; released with the kernel, or when
  // another replaces it.
  void set_event(void* event);

 protected:
  std::unique_ptr<KernelContext> ctx_;
  Any param_;
  std::string op_type_;
  std::string alias_;
  bool is_first_epoch_{true};
  void* event_{nullptr};
  bool fp16_support_{false};
};

template <TargetType Target, PrecisionType Precision, DataLayoutType Layout = DataLayoutType::kNCHW>
class KernelLite : public KernelBase {
 public:
  Place place() const override { return Place(Target, Precision, Layout); }
  TargetType target() const override { return Target; }
  PrecisionType precision() const override { return Precision; }
  DataLayoutType layout() const override { return Layout; }
  std::string name() const override {
    return op_type_ + ":" + TargetToStr(Target) + "/" + PrecisionToStr(Precision) + "/" +
           DataLayoutToStr(Layout);
  }
};

}  // namespace varsok::lite
