/*
 * Moves models between three stored encodings and the engine, with general::ProgramDesc as the
 * common form. A load parses the stored program, transforms it into the general one and then fills
 * the scope with parameters; a save runs the other way. The program comes first because the
 * naive-buffer and protobuf parameter loaders are given it, while the FlatBuffers ones work on the
 * scope alone. For single-file models the two-byte meta version picks the path. A failed check
 * ends a load midway, so program and scope may be left partly filled.
 */
#include "visioninfer/lite/model_parser/model_parser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "visioninfer/lite/core/framework.pb.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/compatible_pb.h"
#include "visioninfer/lite/model_parser/flatbuffers/param_desc.h"
#include "visioninfer/lite/model_parser/flatbuffers/param_stream.h"
#include "visioninfer/lite/model_parser/flatbuffers/program_desc.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/param_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/program_desc.h"
#include "visioninfer/lite/model_parser/pb/lod_tensor_stream.h"
#include "visioninfer/lite/model_parser/pb/program_desc.h"

#ifndef VISIONINFER_BUILD_ID
#define VISIONINFER_BUILD_ID "000000000"
#endif

namespace varsok::lite {
namespace {

namespace proto = framework::proto;

// Meta version, build text and program size: 2 + 16 + 8 = 26 bytes. The V0 loaders use this as the
// absolute offset of the program, so it must change together with the fields SaveModelNaive
// writes.
constexpr uint64_t kHeaderSize = 26;
constexpr size_t kVersionTextSize = 16;

// The one-file-per-parameter forms and SaveModelNaive leave these variables out by name; the
// combined protobuf form filters by type through IsPersistable instead.
bool SkippedName(const std::string& name) { return name == "feed" || name == "fetch"; }

// Parameter names become file names in the separate forms: a name must not
// reach outside the model directory.
std::string ParamPath(const std::string& dir, const std::string& name,
                      const std::string& suffix) {
  // A zero byte is refused because C file calls would end the path there and drop the rest of the
  // name and the suffix.
  Check(!name.empty() && name != ".." && name.find('/') == std::string::npos &&
        name.find('\0') == std::string::npos);
  return dir + "/" + name + suffix;
}

using model_parser::BytesLeft;
using model_parser::ReadValue;

// Old blocks are dropped so that the transform fills an empty program. Variables already in the
// scope stay.
void Prepare(Scope* scope, general::ProgramDesc* program) {
  Check(scope != nullptr && program != nullptr);
  program->ClearBlocks();
}

// Reads the record from the table's cursor onwards. The record must be loaded before the transform
// runs, since desc is built on it and not on the table.
void LoadNaiveProgram(naive_buffer::BinaryTable* table, general::ProgramDesc* program) {
  naive_buffer::proto::ProgramDesc record(table);
  record.Load();
  const naive_buffer::ProgramDesc desc(&record);
  TransformProgramDescAnyToCpp(desc, program);
}

// The program size, checked against what follows the header.
uint64_t ReadHeaderProgramSize(const model_parser::ByteReader& reader) {
  // The reader must already stand after the two-byte meta version. The build text is read only to
  // get past it and is not compared with version(), so a model saved by a different build is not
  // refused here.
  char text[kVersionTextSize];
  reader.Read(text, sizeof text);
  const auto size = ReadValue<uint64_t>(reader);
  // Bounds the allocation that follows: with 500 bytes left, a stored size of 501 fails here
  // before a buffer is made for it.
  Check(size <= BytesLeft(reader));
  return size;
}

void LoadFbs(model_parser::ByteReader* reader, Scope* scope, general::ProgramDesc* program,
             uint16_t meta_version) {
  // Checked here as well as in the callers' switches, because the two public Fbs loaders take the
  // version as a plain argument.
  Check(meta_version == 1 || meta_version == 2);
  const uint64_t program_size = ReadHeaderProgramSize(*reader);
  {
    // The inner block ends the life of the program bytes before the parameters are read, so the
    // two buffers are not held at once. The transform has to finish inside it, as desc is built
    // over these bytes.
    model_parser::Buffer bytes;
    bytes.ResetLazy(program_size);
    reader->Read(bytes.data(), program_size);
    const fbs::ProgramDesc desc(bytes.data(), program_size);
    TransformProgramDescAnyToCpp(desc, program);
  }
  if (meta_version == 1) {
    // Version 1 stores the parameters as one FlatBuffer without a length in front, so its size is
    // whatever follows the program. Ownership of the buffer moves into the view.
    auto params = std::make_unique<model_parser::Buffer>();
    const uint64_t size = BytesLeft(*reader);
    params->ResetLazy(size);
    reader->Read(params->data(), size);
    const fbs::CombinedParamsDescView view(std::move(params));
    fbs::deprecated::SetScopeWithCombinedParams(scope, view);
  } else {
    // Version 2 hands over the reader itself, standing on the first byte after the program,
    // instead of first collecting the rest in one buffer.
    fbs::ParamDeserializer deserializer(reader);
    deserializer.ForwardRead(scope);
  }
}

// Gives the order of tensors in a combined protobuf file. Loader and saver both call this, and the
// loader matches streams to names by position alone, so a change to the filter or the sort makes
// existing files load wrongly. The order is by character, not by number: "w2", "b1", "w10" become
// "b1", "w10", "w2".
std::vector<std::string> CombinedPbNames(const general::ProgramDesc& program) {
  const auto* block = program.GetBlock<general::BlockDesc>(0);
  std::vector<std::string> names;
  for (size_t i = 0; i < block->VarsSize(); ++i) {
    const auto* var = block->GetVar<general::VarDesc>(static_cast<int32_t>(i));
    if (IsPersistable(*var)) names.push_back(var->Name());
  }
  std::stable_sort(names.begin(), names.end());
  return names;
}

// Fails when the scope lacks the variable, when it holds something other than a tensor, or when
// the tensor lives in CUDA memory. The result refers into the scope, so nothing is copied.
const TensorLite& SavedTensor(const Scope& scope, const std::string& name) {
  const Variable* var = scope.FindVar(name);
  Check(var != nullptr && var->IsType<TensorLite>());
  const auto& tensor = var->Get<TensorLite>();
  Check(tensor.target() != TargetType::kCUDA);
  return tensor;
}

void WriteFile(const std::string& path, const void* data, size_t size, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  Check(file != nullptr);
  // With size 0 nothing is written, but fopen has already created the file, or emptied it in "wb"
  // mode.
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  // The file is closed before either result is checked, so a failed write does not leak the
  // handle. The close result counts too, because buffered bytes may reach the disk only then.
  const bool closed = std::fclose(file) == 0;
  Check(written && closed);
}

}  // namespace

const std::string& version() {
  static const std::string id = VISIONINFER_BUILD_ID;
  return id;
}

void LoadModelNaiveFromFile(const std::string& path, Scope* scope, general::ProgramDesc* program) {
  Check(scope != nullptr && program != nullptr);
  model_parser::BinaryFileReader reader(path);
  const auto meta_version = ReadValue<uint16_t>(reader);
  switch (meta_version) {
    case 0:
      // The V0 loader opens the path again and reads from the first byte, so what this reader has
      // consumed does not matter.
      LoadModelNaiveV0FromFile(path, scope, program);
      break;
    case 1:
    case 2:
      // Here the same reader goes on, already past the meta version. The program is not cleared on
      // this path: one that already has blocks fails in LoadModelFbsFromFile.
      LoadModelFbsFromFile(&reader, scope, program, meta_version);
      break;
    default:
      CheckFailed();
  }
}

void LoadModelNaiveFromMemory(const std::string& model_buffer, Scope* scope,
                              general::ProgramDesc* program) {
  Prepare(scope, program);
  model_parser::StringBufferReader reader(model_buffer);
  const auto meta_version = ReadValue<uint16_t>(reader);
  switch (meta_version) {
    case 0:
      // Gets the whole buffer, not the reader, and skips the meta version itself.
      LoadModelNaiveV0FromMemory(model_buffer, scope, program);
      break;
    case 1:
    case 2:
      LoadModelFbsFromMemory(&reader, scope, program, meta_version);
      break;
    default:
      CheckFailed();
  }
}

void LoadModelNaiveV0FromFile(const std::string& path, Scope* scope,
                              general::ProgramDesc* program) {
  Prepare(scope, program);
  model_parser::BinaryFileReader reader(path);
  // Skips the meta version; the value is dropped, so calling this directly on a file with another
  // version is not noticed here.
  ReadValue<uint16_t>(reader);
  const uint64_t program_size = ReadHeaderProgramSize(reader);
  // A table of size 0 would mean "to the end of the file" to the table loader.
  Check(program_size > 0);
  naive_buffer::BinaryTable table;
  table.LoadFromFile(path, kHeaderSize, program_size);
  LoadNaiveProgram(&table, program);
  // Parameters start right after the program: with a program of 1000 bytes, at byte 26 + 1000 =
  // 1026. The last argument is false for a path and true when the first argument holds the bytes
  // themselves.
  LoadCombinedParamsNaive(path, kHeaderSize + program_size, scope, *program, false);
}

// Does not clear the program; LoadModelNaiveFromMemory has done that before it calls this.
void LoadModelNaiveV0FromMemory(const std::string& model_buffer, Scope* scope,
                                general::ProgramDesc* program) {
  model_parser::StringBufferReader reader(model_buffer);
  ReadValue<uint16_t>(reader);
  const uint64_t program_size = ReadHeaderProgramSize(reader);
  naive_buffer::BinaryTable table;
  // The size was checked against the bytes after the header, so this range stays inside
  // model_buffer.
  table.LoadFromMemory(model_buffer.data() + kHeaderSize, program_size);
  LoadNaiveProgram(&table, program);
  LoadCombinedParamsNaive(model_buffer, kHeaderSize + program_size, scope, *program, true);
}

void LoadModelFbsFromFile(model_parser::BinaryFileReader* reader, Scope* scope,
                          general::ProgramDesc* program, uint16_t meta_version) {
  Check(reader != nullptr && scope != nullptr && program != nullptr);
  Check(program->BlocksSize() == 0);
  LoadFbs(reader, scope, program, meta_version);
}

void LoadModelFbsFromMemory(model_parser::StringBufferReader* reader, Scope* scope,
                            general::ProgramDesc* program, uint16_t meta_version) {
  Check(reader != nullptr);
  LoadFbs(reader, scope, program, meta_version);
}

void SaveModelNaive(const std::string& model_file, const Scope& scope,
                    const general::ProgramDesc& program) {
  model_parser::BinaryFileWriter writer(model_file + ".nb");
  // Only the presence of the environment variable counts: setting it to "0" or to nothing still
  // selects version 1.
  const uint16_t meta_version = std::getenv("VARSOK_LITE_MODEL_VERSION1") ? 1 : 2;
  writer.Write(&meta_version, sizeof meta_version);
  // Zero-filled first, so that a shorter identifier is padded: nine characters leave seven zero
  // bytes. One longer than 16 is cut, and no terminator is guaranteed.
  char text[kVersionTextSize] = {};
  std::memcpy(text, version().data(), std::min(version().size(), sizeof text));
  writer.Write(text, sizeof text);
  fbs::ProgramDesc desc;
  TransformProgramDescCppToAny(program, &desc);
  desc.SyncBuffer();
  const uint64_t program_size = desc.buf_size();
  writer.Write(&program_size, sizeof program_size);
  writer.Write(desc.data(), program_size);

  // The set removes duplicate names and fixes their order, so the order of variables in the block
  // does not affect the order handed to the parameter writers.
  std::set<std::string> names;
  const auto* block = program.GetBlock<general::BlockDesc>(0);
  for (size_t i = 0; i < block->VarsSize(); ++i) {
    const auto* var = block->GetVar<general::VarDesc>(static_cast<int32_t>(i));
    if (var->Persistable() && !SkippedName(var->Name())) names.insert(var->Name());
  }
  if (meta_version == 1) {
    fbs::CombinedParamsDesc params;
    fbs::deprecated::SetCombinedParamsWithScope(scope, names, &params);
    params.SyncBuffer();
    writer.Write(params.data(), params.buf_size());
  } else {
    fbs::ParamSerializer serializer(&writer, 0);
    serializer.ForwardWrite(scope, names);
  }
}

void LoadModelNaive(const std::string& model_dir, Scope* scope, general::ProgramDesc* program,
                    bool combined) {
  Prepare(scope, program);
  naive_buffer::BinaryTable table;
  table.LoadFromFile(model_dir + "/__model__.nb");
  LoadNaiveProgram(&table, program);
  if (combined) {
    // The parameter file of a directory model has no header, hence offset 0.
    LoadCombinedParamsNaive(model_dir + "/param.nb", 0, scope, *program, false);
    return;
  }
  const auto* block = program->GetBlock<general::BlockDesc>(0);
  for (size_t i = 0; i < block->VarsSize(); ++i) {
    const auto* var = block->GetVar<general::VarDesc>(static_cast<int32_t>(i));
    if (!var->Persistable() || SkippedName(var->Name())) continue;
    // Each remaining persistable variable must be a LoD tensor; another type fails the load
    // instead of being passed over.
    Check(var->GetType() == VarDataType::LOD_TENSOR);
    LoadParamNaive(ParamPath(model_dir, var->Name(), ".nb"), scope, var->Name());
  }
}

void LoadModelNaiveFromMemory(const std::string& program_buffer, const std::string& params_buffer,
                              Scope* scope, general::ProgramDesc* program) {
  Prepare(scope, program);
  naive_buffer::BinaryTable table;
  table.LoadFromMemory(program_buffer.data(), program_buffer.size());
  LoadNaiveProgram(&table, program);
  LoadCombinedParamsNaive(params_buffer, 0, scope, *program, true);
}

std::unique_ptr<proto::ProgramDesc> LoadProgram(const std::string& path,
                                                const CxxModelBuffer& model_buffer) {
  auto desc = std::make_unique<proto::ProgramDesc>();
  std::string bytes;
  // A filled model_buffer wins over the path, which is then not opened.
  if (model_buffer.is_empty()) {
    model_parser::BinaryFileReader reader(path);
    bytes = reader.ReadToString(reader.length());
  }
  const std::string& source = model_buffer.is_empty() ? bytes : model_buffer.get_program();
  // A program that does not parse would be used half-read.
  Check(desc->ParseFromString(source));
  return desc;
}

void LoadModelPb(const std::string& model_dir, const std::string& model_file,
                 const std::string& param_file, Scope* scope, general::ProgramDesc* program,
                 bool combined, const CxxModelBuffer& model_buffer) {
  Prepare(scope, program);
  // The combined form uses model_file and param_file as full paths and ignores model_dir; the
  // separate form does the opposite.
  const std::string program_path = combined ? model_file : model_dir + "/__model__";
  // The message must live to the end of the function: desc is built on it, and the separate form
  // walks its variables below.
  auto message = LoadProgram(program_path, model_buffer);
  const lite::pb::ProgramDesc desc(message.get());
  TransformProgramDescAnyToCpp(desc, program);
  if (combined) {
    LoadCombinedParamsPb(param_file, scope, *program, model_buffer);
    return;
  }
  // Separate parameters come only from files, so a program given in memory is accepted only with
  // combined set.
  Check(model_buffer.is_empty());
  Check(message->blocks_size() > 0);
  model_parser::pb::LoDTensorDeserializer loader;
  for (const auto& var : message->blocks(0).vars()) {
    if (SkippedName(var.name()) || !var.persistable()) continue;
    model_parser::BinaryFileReader reader(ParamPath(model_dir, var.name(), ""));
    Check(var.type().type() == proto::VarType_Type_LOD_TENSOR);
    LoadLoDTensor(&loader, &reader, scope->Var(var.name()));
  }
}

void LoadCombinedParamsPb(const std::string& path, Scope* scope,
                          const general::ProgramDesc& program,
                          const CxxModelBuffer& model_buffer) {
  Check(scope != nullptr);
  // The streams are told apart only by position, so this list must equal the one used when saving.
  const std::vector<std::string> names = CombinedPbNames(program);
  std::unique_ptr<model_parser::ByteReader> reader;
  if (model_buffer.is_empty()) {
    reader = std::make_unique<model_parser::BinaryFileReader>(path);
  } else {
    reader = std::make_unique<model_parser::StringBufferReader>(model_buffer.get_params());
  }
  model_parser::pb::LoDTensorDeserializer loader;
  for (const auto& name : names) LoadLoDTensor(&loader, reader.get(), scope->Var(name));
  // Bytes left over mean that the file holds more than the program lists, in which case names and
  // tensors may not match.
  Check(reader->ReachEnd());
}

void SaveModelPb(const std::string& model_dir, const Scope& scope,
                 const general::ProgramDesc& program, bool combined) {
  std::error_code error;
  // A directory that already exists is no error, so saving again overwrites the files of the same
  // names.
  std::filesystem::create_directories(model_dir, error);
  Check(!error);
  proto::ProgramDesc message;
  lite::pb::ProgramDesc desc(&message);
  TransformProgramDescCppToAny(program, &desc);
  const std::string bytes = message.SerializeAsString();
  // To load the combined form again, pass "<model_dir>/model" and "<model_dir>/params" as
  // model_file and param_file; LoadModelPb does not add these names.
  WriteToFile(model_dir + (combined ? "/model" : "/__model__"), bytes.data(), bytes.size());
  if (combined) {
    SaveCombinedParamsPb(model_dir + "/params", scope, program);
    return;
  }
  Check(message.blocks_size() > 0);
  model_parser::pb::LoDTensorSerializer saver;
  // The filter must stay the same as in LoadModelPb's loop, which expects a file for each variable
  // it does not skip.
  for (const auto& var : message.blocks(0).vars()) {
    if (SkippedName(var.name()) || !var.persistable()) continue;
    model_parser::BinaryFileWriter writer(ParamPath(model_dir, var.name(), ""));
    saver.ForwardWrite(SavedTensor(scope, var.name()), &writer, 0);
  }
}

void SaveCombinedParamsPb(const std::string& path, const Scope& scope,
                          const general::ProgramDesc& program) {
  const std::vector<std::string> names = CombinedPbNames(program);
  model_parser::BinaryFileWriter writer(path);
  model_parser::pb::LoDTensorSerializer saver;
  for (const auto& name : names) saver.ForwardWrite(SavedTensor(scope, name), &writer, 0);
}

void LoadLoDTensor(model_parser::pb::LoDTensorDeserializer* loader,
                   model_parser::ByteReader* reader, Variable* var) {
  Check(loader != nullptr && var != nullptr);
  loader->ForwardRead(var->GetMutable<TensorLite>(), reader);
}

// Reads a file holding a single tensor stream, such as those SaveModelPb writes in its separate
// form.
void LoadParam(const std::string& path, Variable* out) {
  model_parser::BinaryFileReader reader(path);
  model_parser::pb::LoDTensorDeserializer loader;
  LoadLoDTensor(&loader, &reader, out);
}

// The type matters besides the flag: a variable marked persistable but of type RAW gives false,
// and so gets no place in a combined file.
bool IsPersistable(const VarDescReadAPI& var) {
  const VarDataType type = var.GetType();
  return var.Persistable() && type != VarDataType::FEED_MINIBATCH &&
         type != VarDataType::FETCH_LIST && type != VarDataType::RAW;
}

void WriteToFile(const std::string& path, const void* data, size_t size) {
  WriteFile(path, data, size, "wb");
}

// Keeps existing content and creates the file when there is none.
void AppendToFile(const std::string& path, const void* data, size_t size) {
  WriteFile(path, data, size, "ab");
}

void TensorToStream() { CheckFailed(); }
void TensorFromStream() { CheckFailed(); }
void ReadBinaryFile() { CheckFailed(); }

}  // namespace varsok::lite
