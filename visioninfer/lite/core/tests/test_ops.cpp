/*
 * Fills the global operator, kernel and parameter-type registries while kRegistered is
 * initialised, so tests can refer to the operators by name. A copying operator binds its tensors
 * into a parameter record and hands that record to its kernel; shape inference then sizes the
 * output and the kernel's run allocates it. Operators and kernels append to the one list behind
 * Calls(), which keeps growing until Reset() empties it, so a test that compares the whole list
 * has to start from a reset.
 */
#include "visioninfer/lite/core/tests/test_ops.h"

#include "visioninfer/lite/core/op_registry.h"

namespace varsok::lite::testing_ops {

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

void Reset() { Calls().clear(); }

// Rebuilt from x on each call, so the list follows a rebinding of x. The pointer refers to a
// member and is good only as long as this record lives.
const std::vector<const TensorLite*>* CopyParam::input_tensor_ptrs() {
  inputs_ = {x};
  return &inputs_;
}

std::vector<TensorLite*>* CopyParam::output_tensor_ptrs() {
  outputs_ = {out};
  return &outputs_;
}

namespace {

class CopyOp : public OpLite {
 public:
  // Pointing param_ at the record is what lets the base class reach the tensor lists; PlainOp
  // leaves it unset.
  explicit CopyOp(const std::string& type) : OpLite(type) { param_ = &param_record_; }
  bool InferShapeImpl() const override {
    // Logged before the failure check, so a failing inference still leaves its entry.
    Calls().push_back("infer:" + op_type_);
    if (param_record_.fail_infer) return false;
    auto dims = param_record_.x->dims().Vectorize();
    // Only the presence of "double" counts, not its value. Dims {2, 3} become {4, 3}; an empty
    // shape has no outermost dimension to double and passes through as it is.
    if (!dims.empty() && op_info_->HasAttr("double")) dims[0] *= 2;
    param_record_.out->Resize(dims);
    param_record_.out->set_lod(param_record_.x->lod());
    return true;
  }
  std::string DebugString() const override { return op_type_; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<CopyParam>(param_record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    // The record holds x as a pointer to const, while AttachInput fills in a plain TensorLite*,
    // hence the cast.
    AttachInput(desc, scope, "X", false, const_cast<TensorLite**>(&param_record_.x));
    AttachOutput(desc, scope, "Out", false, &param_record_.out);
    param_record_.fail_infer = desc.HasAttr("fail_infer");
    // Refusal comes last: the tensors are already bound when this returns false.
    return !desc.HasAttr("refuse_attach");
  }

 protected:
  mutable CopyParam param_record_;
};

// Differs from CopyOp only in its run_once() answer, so a test can put any difference in the
// logged calls down to that.
class OnceOp : public CopyOp {
 public:
  using CopyOp::CopyOp;
  bool run_once() const override { return true; }
};

// No parameter record of its own: InferShape goes straight to InferShapeImpl.
class PlainOp : public OpLite {
 public:
  explicit PlainOp(const std::string& type) : OpLite(type) {}
  // Lets a test make the shape check fail by setting an attribute, whatever its value.
  bool CheckShape() const override { return !op_info_->HasAttr("bad_shape"); }
  bool InferShapeImpl() const override {
    Calls().push_back("infer:" + op_type_);
    return true;
  }
  std::string DebugString() const override { return op_type_; }
  void AttachKernel(KernelBase*) override {}
  bool AttachImpl(const general::OpDesc&, Scope*) override { return true; }
};

// One template serves every registered place; the alias in the log tells which kernel the engine
// chose.
template <TargetType T, PrecisionType P, DataLayoutType L>
class CountingKernel : public KernelLite<T, P, L> {
 public:
  void PrepareForRun() override { Calls().push_back("prepare:" + this->alias()); }
  void Run() override {
    Calls().push_back("run:" + this->op_type() + "/" + this->alias());
    // PlainOp attaches no parameter, so its kernels have no CopyParam to read and must skip the
    // output.
    if (this->param().template is_type<CopyParam>()) {
      auto& p = this->template Param_<CopyParam>();
      p.out->template mutable_data<float>();
    }
  }
  std::string doc() const override { return "counts"; }
};

template <TargetType T, PrecisionType P, DataLayoutType L>
void RegisterKernel(const std::string& op, const std::string& alias,
                    const std::vector<std::string>& inputs = {"X"},
                    const std::vector<std::string>& outputs = {"Out"}) {
  // The creator outlives this call, so it captures the two names by value.
  KernelFactory::Global().RegisterCreator(op, T, P, L, [op, alias] {
    auto kernel = std::make_unique<CountingKernel<T, P, L>>();
    kernel->set_op_type(op);
    kernel->set_alias(alias);
    return std::unique_ptr<KernelBase>(std::move(kernel));
  });
  const Place place(T, P, L, 0);
  for (const auto& arg : inputs) {
    // The argument types are filed under "<op>/<alias>", for example "copy/def", with the same
    // place as the kernel; a kernel's alias and place must agree in both registries.
    ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kInput>(
        op + "/" + alias, place, arg, ParamType{Type::GetTensorTy(T, P, L)});
  }
  for (const auto& arg : outputs) {
    ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kOutput>(
        op + "/" + alias, place, arg, ParamType{Type::GetTensorTy(T, P, L)});
  }
}

template <typename Op>
void RegisterOp(const std::string& type) {
  OpLiteFactory::Global().RegisterCreator(type, [type] { return std::make_shared<Op>(type); });
}

constexpr auto kHost = TargetType::kHost;
constexpr auto kX86 = TargetType::kX86;
constexpr auto kFloat = PrecisionType::kFloat;
constexpr auto kAnyP = PrecisionType::kAny;
constexpr auto kNCHW = DataLayoutType::kNCHW;
constexpr auto kAnyL = DataLayoutType::kAny;

const bool kRegistered = [] {
  RegisterOp<CopyOp>("copy");
  RegisterKernel<kHost, kFloat, kNCHW>("copy", "def");
  RegisterKernel<kX86, kFloat, kNCHW>("copy", "def");
  // Same place as the kernel before it, so only the alias and the registration order tell the two
  // apart.
  RegisterKernel<kX86, kFloat, kNCHW>("copy", "alt");

  // One kernel at every widening of a host and an x86 place, to show the order.
  RegisterOp<CopyOp>("order");
  // Registered from "f" down to "a", so a result that lists "a" first cannot come from
  // registration order alone.
  RegisterKernel<kX86, kAnyP, kAnyL>("order", "f");
  RegisterKernel<kX86, kFloat, kNCHW>("order", "e");
  RegisterKernel<kHost, kAnyP, kAnyL>("order", "d");
  RegisterKernel<kHost, kAnyP, kNCHW>("order", "c");
  RegisterKernel<kHost, kFloat, kAnyL>("order", "b");
  RegisterKernel<kHost, kFloat, kNCHW>("order", "a");

  RegisterOp<CopyOp>("x86_only");
  RegisterKernel<kX86, kAnyP, kAnyL>("x86_only", "def");

  RegisterOp<OnceOp>("once");
  RegisterKernel<kHost, kFloat, kNCHW>("once", "def");

  RegisterOp<PlainOp>("feed");
  RegisterKernel<kHost, kAnyP, kAnyL>("feed", "def", {"X"}, {"Out"});
  RegisterOp<PlainOp>("fetch");
  RegisterKernel<kHost, kAnyP, kAnyL>("fetch", "def", {"X"}, {"Out"});
  RegisterOp<PlainOp>("plain");
  RegisterKernel<kHost, kFloat, kNCHW>("plain", "def");

  // An operator with no kernel at all, for the case where a lookup finds nothing.
  RegisterOp<PlainOp>("kernelless");
  return true;
}();

}  // namespace
}  // namespace varsok::lite::testing_ops
