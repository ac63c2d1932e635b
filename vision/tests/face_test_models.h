#pragma once
// Small engine models for the face tests, written with the engine's writer:
// each feeds "x" and fetches what it is asked for.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "visioninfer/lite/api/tests/test_models.h"

namespace qzface::testing {

using ConstantOutput = std::pair<std::vector<int64_t>, std::vector<float>>;

// The bytes of a program and its weights as the engine reads them.
inline std::string save_engine_model(const varsok::lite::general::ProgramDesc& program,
                                     const varsok::lite::Scope& weights) {
  // A folder of its own, without the test framework, so that fuzzers write models too.
  char folder[] = "/tmp/face_model_XXXXXX";
  if (::mkdtemp(folder) == nullptr) return {};
  const std::string base = std::string(folder) + "/model";
  varsok::lite::SaveModelNaive(base, weights, program);
  std::string bytes = varsok::lite::testing::ReadFile(base + ".nb");
  std::filesystem::remove_all(folder);
  return bytes;
}

// Fetches "x" itself when `outputs` is empty, else one weight per output.
inline std::string write_engine_model(const std::vector<ConstantOutput>& outputs) {
  namespace lite = varsok::lite;
  lite::general::ProgramDesc program;
  auto* block = program.AddBlock<lite::general::BlockDesc>();
  lite::testing::AddVar(block, "feed", lite::VarDataType::FEED_MINIBATCH, true);
  lite::testing::AddVar(block, "fetch", lite::VarDataType::FETCH_LIST, true);
  lite::testing::AddVar(block, "x", lite::VarDataType::LOD_TENSOR, false);
  lite::testing::AddBoundaryOp(block, "feed", "x", 0);
  lite::Scope weights;
  if (outputs.empty()) lite::testing::AddBoundaryOp(block, "fetch", "x", 0);
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string name = "out" + std::to_string(i);
    lite::testing::AddVar(block, name, lite::VarDataType::LOD_TENSOR, true);
    lite::testing::PutTensor<float>(&weights, name, outputs[i].first, outputs[i].second);
    lite::testing::AddBoundaryOp(block, "fetch", name, static_cast<int>(i));
  }
  return save_engine_model(program, weights);
}

// A network that follows its input by lookup: feed -> flatten -> arg_max ->
// gather(table) -> fetch 0, so each image gets the table row of its
// brightest value; then constant outputs.
inline std::string write_lookup_model(const std::vector<float>& table, int64_t row_len,
                         const std::vector<ConstantOutput>& constants) {
  namespace lite = varsok::lite;
  lite::general::ProgramDesc program;
  auto* block = program.AddBlock<lite::general::BlockDesc>();
  lite::testing::AddVar(block, "feed", lite::VarDataType::FEED_MINIBATCH, true);
  lite::testing::AddVar(block, "fetch", lite::VarDataType::FETCH_LIST, true);
  for (const char* name : {"x", "flat", "xshape", "out0"})
    lite::testing::AddVar(block, name, lite::VarDataType::LOD_TENSOR, false);
  lite::testing::AddVar(block, "best", lite::VarDataType::LOD_TENSOR, false)
      ->SetDataType(lite::VarDataType::INT64);
  lite::testing::AddVar(block, "table", lite::VarDataType::LOD_TENSOR, true);
  lite::testing::AddBoundaryOp(block, "feed", "x", 0);
  auto* flatten = block->AddOp<lite::general::OpDesc>();
  flatten->SetType("flatten_contiguous_range");
  flatten->SetInput("X", {"x"});
  flatten->SetOutput("Out", {"flat"});
  flatten->SetOutput("XShape", {"xshape"});
  flatten->SetAttr<int32_t>("start_axis", 1);
  flatten->SetAttr<int32_t>("stop_axis", 3);
  auto* argmax = block->AddOp<lite::general::OpDesc>();
  argmax->SetType("arg_max");
  argmax->SetInput("X", {"flat"});
  argmax->SetOutput("Out", {"best"});
  argmax->SetAttr<int64_t>("axis", 1);
  argmax->SetAttr<int32_t>("dtype", 3);
  auto* gather = block->AddOp<lite::general::OpDesc>();
  gather->SetType("gather");
  gather->SetInput("X", {"table"});
  gather->SetInput("Index", {"best"});
  gather->SetOutput("Out", {"out0"});
  lite::testing::AddBoundaryOp(block, "fetch", "out0", 0);
  lite::Scope weights;
  lite::testing::PutTensor<float>(&weights, "table",
                                  {static_cast<int64_t>(table.size()) / row_len, row_len}, table);
  for (size_t i = 0; i < constants.size(); ++i) {
    const std::string name = "out" + std::to_string(i + 1);
    lite::testing::AddVar(block, name, lite::VarDataType::LOD_TENSOR, true);
    lite::testing::PutTensor<float>(&weights, name, constants[i].first, constants[i].second);
    lite::testing::AddBoundaryOp(block, "fetch", name, static_cast<int>(i + 1));
  }
  return save_engine_model(program, weights);
}

}  // namespace qzface::testing
