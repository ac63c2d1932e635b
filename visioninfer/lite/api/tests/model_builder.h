#pragma once
// Single-file models of one or more blocks written op by op for the
// predictor tests; every variable is declared in block 0 and every op runs on
// the kernel the engine picks, or on the host kernel of a given precision.

#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/api/tests/test_models.h"
#include "visioninfer/lite/api/varsok_api.h"
#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/program.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::testing {

// A model of several blocks; every variable is declared in block 0.
class Blocks {
 public:
  explicit Blocks(int count) {
    for (int i = 0; i < count; ++i) program_.AddBlock<general::BlockDesc>();
    AddVar(Block(0), "feed", VarDataType::FEED_MINIBATCH, true);
    AddVar(Block(0), "fetch", VarDataType::FETCH_LIST, true);
  }
  void Input(const std::string& name, VarDataType type) {
    Var(name, type);
    AddBoundaryOp(Block(0), "feed", name, feeds_++);
  }
  void Var(const std::string& name, VarDataType type) {
    AddVar(Block(0), name, VarDataType::LOD_TENSOR, false)->SetDataType(type);
  }
  void Array(const std::string& name) {
    AddVar(Block(0), name, VarDataType::LOD_TENSOR_ARRAY, false);
  }
  template <typename T>
  void Weight(const std::string& name, const std::vector<int64_t>& dims,
              const std::vector<T>& values) {
    AddVar(Block(0), name, VarDataType::LOD_TENSOR, true);
    PutTensor<T>(&weights_, name, dims, values);
  }
  // `precision` picks the host kernel of that precision, as integer
  // comparisons need.
  general::OpDesc* Op(int block, const operators::testing::Desc& desc,
                      PrecisionType precision = PrecisionType::kUnk) {
    auto* op = Block(block)->AddOp<general::OpDesc>();
    *op = desc.get();
    if (precision != PrecisionType::kUnk) {
      op->SetAttr<std::string>(
          kKernelTypeAttr,
          KernelBase::SerializeKernelType(
              op->Type(), "def", Place(TargetType::kHost, precision, DataLayoutType::kAny)));
    }
    return op;
  }
  void Output(const std::string& name) { AddBoundaryOp(Block(0), "fetch", name, fetches_++); }
  std::shared_ptr<lite_api::VarsokPredictor> Build() {
    lite_api::MobileConfig config;
    config.set_model_from_buffer(ReadFile(SaveModel(program_, weights_, dir_, 2)));
    return lite_api::CreateVarsokPredictor(config);
  }

 private:
  general::BlockDesc* Block(int i) { return program_.GetBlock<general::BlockDesc>(i); }

  TempDir dir_;
  general::ProgramDesc program_;
  Scope weights_;
  int feeds_ = 0;
  int fetches_ = 0;
};

}  // namespace varsok::lite::testing
