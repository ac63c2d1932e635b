#pragma once
// What the operator definition tests share: descriptions written in one
// expression, a scope of named tensors, and the three answers of an
// operator (attach, check, inference) with the record its kernel gets.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators::testing {

using Dims = std::vector<int64_t>;
using Ints = std::vector<int32_t>;
using Names = std::vector<std::string>;

class Desc {
 public:
  explicit Desc(const std::string& type) { desc_.SetType(type); }
  Desc& In(const std::string& arg, const std::vector<std::string>& names) {
    desc_.SetInput(arg, names);
    return *this;
  }
  Desc& Out(const std::string& arg, const std::vector<std::string>& names) {
    desc_.SetOutput(arg, names);
    return *this;
  }
  template <typename T>
  Desc& Attr(const std::string& name, const T& value) {
    desc_.SetAttr<T>(name, value);
    return *this;
  }
  Desc& Ints(const std::string& name, const std::vector<int32_t>& value) {
    return Attr<std::vector<int32_t>>(name, value);
  }
  Desc& Floats(const std::string& name, const std::vector<float>& value) {
    return Attr<std::vector<float>>(name, value);
  }
  Desc& Text(const std::string& name, const std::string& value) {
    return Attr<std::string>(name, value);
  }
  operator const general::OpDesc&() const { return desc_; }
  const general::OpDesc& get() const { return desc_; }

 private:
  general::OpDesc desc_;
};

// A kernel that only keeps the record its operator gives it.
class Probe : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  void Run() override {}
};

enum class Verdict { kTrue, kFalse, kThrows };

class OpTest : public ::testing::Test {
 protected:
  // A tensor of these dimensions, without data.
  TensorLite* Shape(const std::string& name, const Dims& dims) {
    auto* t = scope_.Var(name)->GetMutable<TensorLite>();
    t->Resize(dims);
    return t;
  }
  template <typename T>
  TensorLite* Values(const std::string& name, const Dims& dims, const std::vector<T>& values) {
    TensorLite* t = Shape(name, dims);
    T* data = t->mutable_data<T>();
    for (size_t i = 0; i < values.size(); ++i) data[i] = values[i];
    return t;
  }
  // A one-dimensional int32 tensor of these values.
  TensorLite* Int32s(const std::string& name, const std::vector<int32_t>& values) {
    return Values<int32_t>(name, {static_cast<int64_t>(values.size())}, values);
  }
  TensorLite* Get(const std::string& name) {
    return scope_.FindVar(name)->GetMutable<TensorLite>();
  }

  // Creates the operator by type and attaches it; the description's outputs
  // get empty variables first. Throws what the attach throws.
  std::shared_ptr<OpLite> Attach(const general::OpDesc& desc) {
    for (const auto& arg : desc.OutputArgumentNames()) {
      for (const auto& name : desc.Output(arg)) scope_.Var(name);
    }
    auto op = OpLiteFactory::Global().Create(desc.Type());
    EXPECT_TRUE(op->Attach(desc, &scope_)) << desc.Type();
    return op;
  }

  static Verdict CheckOf(const OpLite& op) {
    try {
      return op.CheckShape() ? Verdict::kTrue : Verdict::kFalse;
    } catch (const std::exception&) {
      return Verdict::kThrows;
    }
  }

  // The dims of `outputs` after attach, a passing check and the inference;
  // nullopt when any of them refuses (false or a throw).
  std::optional<std::vector<Dims>> Infer(const general::OpDesc& desc,
                                         const std::vector<std::string>& outputs) {
    try {
      auto op = Attach(desc);
      if (!op->CheckShape() || !op->InferShape()) return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
    std::vector<Dims> dims;
    for (const auto& o : outputs) dims.push_back(Get(o)->dims().data());
    return dims;
  }

  // The copy of the record that a kernel gets from the operator.
  template <typename Record>
  static Record& KernelRecord(OpLite* op, Probe* probe) {
    op->AttachKernel(probe);
    return probe->Param<Record>();
  }

  Scope scope_;
};

inline std::optional<std::vector<Dims>> One(const Dims& dims) { return std::vector<Dims>{dims}; }

// An operator of X to Out, as the unary families take them.
inline Desc Unary(const std::string& type) { return Desc(type).In("X", {"x"}).Out("Out", {"out"}); }

}  // namespace varsok::lite::operators::testing
