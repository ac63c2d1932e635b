#pragma once
// Loading and saving whole models. A single-file model (".nb") is a 26-byte
// header - meta version (u16: 0 naive buffer, 1 and 2 FlatBuffers), 16 bytes
// of build identifier, program size P (u64) - then P program bytes and the
// parameters to the end. Naive-buffer directories hold "__model__.nb" and
// "param.nb" or one "<name>.nb" per parameter; protobuf directories hold
// "__model__" and one LoD-tensor stream per parameter, or a program and one
// combined parameter file. Every loader fills a format-neutral program and a
// scope; every failure is the engine's silent check failure.

#include <cstdint>
#include <memory>
#include <string>

#include "visioninfer/lite/api/cxx_model_buffer.h"

namespace varsok::framework::proto {
class ProgramDesc;
}

namespace varsok::lite {

class Scope;
class Variable;
class VarDescReadAPI;
namespace general {
class ProgramDesc;
}
namespace model_parser {
class BinaryFileReader;
class ByteReader;
class StringBufferReader;
namespace pb {
class LoDTensorDeserializer;
}
}  // namespace model_parser

using lite_api::CxxModelBuffer;

// The engine's build identifier, nine lowercase hexadecimal characters.
const std::string& version();

void LoadModelNaiveFromFile(const std::string& path, Scope* scope, general::ProgramDesc* program);
void LoadModelNaiveFromMemory(const std::string& model_buffer, Scope* scope,
                              general::ProgramDesc* program);
void LoadModelNaiveV0FromFile(const std::string& path, Scope* scope,
                              general::ProgramDesc* program);
void LoadModelNaiveV0FromMemory(const std::string& model_buffer, Scope* scope,
                                general::ProgramDesc* program);
// The reader stands after the meta version; the program must be empty.
void LoadModelFbsFromFile(model_parser::BinaryFileReader* reader, Scope* scope,
                          general::ProgramDesc* program, uint16_t meta_version);
void LoadModelFbsFromMemory(model_parser::StringBufferReader* reader, Scope* scope,
                            general::ProgramDesc* program, uint16_t meta_version);
// Writes `model_file` + ".nb": meta version 2, or 1 when
// "VARSOK_LITE_MODEL_VERSION1" is set.
void SaveModelNaive(const std::string& model_file, const Scope& scope,
                    const general::ProgramDesc& program);

void LoadModelNaive(const std::string& model_dir, Scope* scope, general::ProgramDesc* program,
                    bool combined = true);
void LoadModelNaiveFromMemory(const std::string& program_buffer, const std::string& params_buffer,
                              Scope* scope, general::ProgramDesc* program);

void LoadModelPb(const std::string& model_dir, const std::string& model_file,
                 const std::string& param_file, Scope* scope, general::ProgramDesc* program,
                 bool combined = false, const CxxModelBuffer& model_buffer = CxxModelBuffer());
// Fails on bytes that do not parse as a whole program.
std::unique_ptr<framework::proto::ProgramDesc> LoadProgram(
    const std::string& path, const CxxModelBuffer& model_buffer = CxxModelBuffer());
// Fails unless the streams end exactly with the last parameter.
void LoadCombinedParamsPb(const std::string& path, Scope* scope,
                          const general::ProgramDesc& program,
                          const CxxModelBuffer& model_buffer = CxxModelBuffer());
void SaveModelPb(const std::string& model_dir, const Scope& scope,
                 const general::ProgramDesc& program, bool combined = false);
void SaveCombinedParamsPb(const std::string& path, const Scope& scope,
                          const general::ProgramDesc& program);
void LoadLoDTensor(model_parser::pb::LoDTensorDeserializer* loader,
                   model_parser::ByteReader* reader, Variable* var);
void LoadParam(const std::string& path, Variable* out);

// Persistable and neither FEED_MINIBATCH, FETCH_LIST nor RAW.
bool IsPersistable(const VarDescReadAPI& var);

void WriteToFile(const std::string& path, const void* data, size_t size);
void AppendToFile(const std::string& path, const void* data, size_t size);

// Not supported by this engine; each always fails.
[[noreturn]] void TensorToStream();
[[noreturn]] void TensorFromStream();
[[noreturn]] void ReadBinaryFile();

}  // namespace varsok::lite
