#pragma once
// Models the predictor tests write: feed col 1 -> b before col 0 -> a, fetch
// col 0 <- a and col 1 <- b, and a persistable w, in every storage form.

#include <cstdlib>
#include <cstring>
#include <string>

#include "visioninfer/lite/model_parser/compatible_pb.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/model_parser.h"
#include "visioninfer/lite/model_parser/naive_buffer/param_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/program_desc.h"
#include "visioninfer/lite/model_parser/tests/test_files.h"

namespace varsok::lite::testing {

inline general::VarDesc* AddVar(general::BlockDesc* block, const std::string& name,
                                VarDataType kind, bool persistable) {
  auto* var = block->AddVar<general::VarDesc>();
  var->SetName(name);
  var->SetType(kind);
  var->SetPersistable(persistable);
  return var;
}

inline general::OpDesc* AddBoundaryOp(general::BlockDesc* block, const std::string& type,
                                      const std::string& var, int col) {
  auto* op = block->AddOp<general::OpDesc>();
  op->SetType(type);
  op->SetInput("X", {type == "feed" ? "feed" : var});
  op->SetOutput("Out", {type == "feed" ? var : "fetch"});
  op->SetAttr<int32_t>("col", col);
  return op;
}

inline general::ProgramDesc TwoInputProgram() {
  general::ProgramDesc program;
  auto* block = program.AddBlock<general::BlockDesc>();
  AddVar(block, "feed", VarDataType::FEED_MINIBATCH, true);
  AddVar(block, "a", VarDataType::LOD_TENSOR, false);
  AddVar(block, "b", VarDataType::LOD_TENSOR, false);
  AddVar(block, "w", VarDataType::LOD_TENSOR, true);
  AddVar(block, "fetch", VarDataType::FETCH_LIST, true);
  AddBoundaryOp(block, "feed", "b", 1);
  AddBoundaryOp(block, "feed", "a", 0);
  AddBoundaryOp(block, "fetch", "a", 0);
  AddBoundaryOp(block, "fetch", "b", 1);
  return program;
}

inline void PutWeight(Scope* scope) { PutTensor<float>(scope, "w", {2}, {0.5f, 4.0f}); }

// Meta version 0 has no saver: the header, the naive program table and the
// naive combined parameters, written here from their layout.
inline std::string SaveMetaZero(const general::ProgramDesc& program, const Scope& scope,
                                const TempDir& dir) {
  naive_buffer::BinaryTable table;
  naive_buffer::proto::ProgramDesc record(&table);
  naive_buffer::ProgramDesc desc(&record);
  TransformProgramDescCppToAny(program, &desc);
  record.Save();
  SaveCombinedParamsNaive(dir / "params", scope, program);
  const uint16_t meta = 0;
  const uint64_t size = table.size();
  std::string bytes(reinterpret_cast<const char*>(&meta), 2);
  bytes += std::string(16, '\0');
  bytes += std::string(reinterpret_cast<const char*>(&size), 8);
  bytes += std::string(reinterpret_cast<const char*>(table.data()), size);
  bytes += ReadFile(dir / "params");
  WriteFile(dir / "model0.nb", bytes);
  return dir / "model0.nb";
}

// Meta version 1 or 2 through the engine's saver; returns the file's path.
inline std::string SaveSingleFile(const general::ProgramDesc& program, const Scope& scope,
                                  const TempDir& dir, int meta) {
  if (meta == 1) ::setenv("VARSOK_LITE_MODEL_VERSION1", "1", 1);
  const std::string base = dir / ("model" + std::to_string(meta));
  SaveModelNaive(base, scope, program);
  ::unsetenv("VARSOK_LITE_MODEL_VERSION1");
  return base + ".nb";
}

inline std::string SaveModel(const general::ProgramDesc& program, const Scope& scope,
                             const TempDir& dir, int meta) {
  return meta == 0 ? SaveMetaZero(program, scope, dir) : SaveSingleFile(program, scope, dir, meta);
}

}  // namespace varsok::lite::testing
