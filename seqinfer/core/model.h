// A loaded model: tensor, operator, subgraph and graph-input records, the
// kept weight buffers, and the lock under which instances are created. It is
// filled once by the loader and then only read.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "seqinfer/core/attribute.h"
#include "seqinfer/core/operator.h"
#include "seqinfer/core/tensor.h"

namespace zur_eredi::mobile {

struct TensorConfig {
  std::string name;
  Shape shape;
  KestoDataType type = KestoDataType::FLOAT32;
  int32_t buffer = 0;
  KestoQuantizationType quantization_type = KestoQuantizationType::NO_QUANTIZATION_TYPE;
  // The element kind of the stored data when it differs from `type`; 0 otherwise.
  KestoDataType stored_type = KestoDataType::NONE;
  std::shared_ptr<Tensor> tensor;
  bool has_data = false;
};

struct SubGraphConfig {
  std::string name;
  std::string type;
  std::vector<int32_t> operators;
  std::unique_ptr<AttributeMap> attributes = std::make_unique<AttributeMap>();
};

struct InputConfig {
  int32_t left_context = 0;
  int32_t right_context = 0;
  int32_t context = 1;
  int32_t skip = 0;
};

struct Model {
  std::mutex mutex;
  bool instance_created = false;
  bool instance_option = false;
  uint32_t empty_buffer_count = 0;
  std::vector<int32_t> inputs;
  std::vector<int32_t> outputs;
  std::vector<OperatorConfig> operators;
  std::vector<std::unique_ptr<TensorConfig>> tensors;
  std::vector<std::shared_ptr<Buffer>> buffers;
  std::unique_ptr<AttributeMap> attributes = std::make_unique<AttributeMap>();
  std::vector<SubGraphConfig> subgraphs;
  std::vector<InputConfig> input_configs;
  int32_t graph_type = 0;

  // Empties the model for reuse; subgraphs and input records stay until
  // destruction.
  void reset();
};

}  // namespace zur_eredi::mobile
