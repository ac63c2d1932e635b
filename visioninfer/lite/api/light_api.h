#pragma once
// The light predictor: a model loaded into a root scope, its quantized weights
// expanded to float, its runtime program built on an execution scope below the
// root, and the model's inputs and outputs found from its feed and fetch
// operators, indexed by their "col".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varsok::lite {

class RuntimeProgram;
class Scope;
class TensorLite;
namespace general {
class ProgramDesc;
}

}  // namespace varsok::lite

namespace varsok::lite_api {

// Encodings of a model given as a directory or two buffers.
enum class LiteModelType : int32_t {
  kProtobuf = 0,
  kNaiveBuffer = 1,
};

}  // namespace varsok::lite_api

namespace varsok::lite {

class LightPredictor {
 public:
  // A single-file model: its path, or its whole contents when from_memory.
  LightPredictor(const std::string& model, bool from_memory = false);
  // A model directory, or with from_memory a program and a params buffer.
  LightPredictor(const std::string& model_dir, const std::string& model_buffer,
                 const std::string& params_buffer, bool from_memory,
                 lite_api::LiteModelType model_type);
  ~LightPredictor();
  LightPredictor(const LightPredictor&) = delete;
  LightPredictor& operator=(const LightPredictor&) = delete;

  // Fail for an index at or past the count, or a variable holding no tensor.
  TensorLite* GetInput(size_t index);
  const TensorLite* GetOutput(size_t index) const;
  // nullptr for a name that is no input.
  TensorLite* GetInputByName(const std::string& name);
  std::vector<std::string> GetInputNames() const { return input_names_; }
  std::vector<std::string> GetOutputNames() const { return output_names_; }

  RuntimeProgram* program() { return program_.get(); }
  const general::ProgramDesc* program_desc() const { return program_desc_.get(); }
  Scope* scope() { return scope_.get(); }

  // Expands the 8- and 16-bit weights of "conv2d", "depthwise_conv2d", "fc"
  // and "mul" to float in place; every size is checked before a value is read.
  void DequantizeWeight();
  void BuildRuntimeProgram(const std::shared_ptr<general::ProgramDesc>& program_desc);
  // Every "col" must lie in [0, count) and occur once.
  void PrepareFeedFetch();

 private:
  void Build(const std::string& model, bool from_memory);
  void Build(const std::string& model_dir, const std::string& model_buffer,
             const std::string& params_buffer, lite_api::LiteModelType model_type,
             bool from_memory);

  std::shared_ptr<Scope> scope_;
  std::unique_ptr<RuntimeProgram> program_;
  std::shared_ptr<general::ProgramDesc> program_desc_;
  std::vector<std::string> input_names_;
  std::vector<std::string> output_names_;
};

}  // namespace varsok::lite
