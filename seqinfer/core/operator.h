// The operator base: configuration from the model, tensor binding, input
// quantisation, recurrent states, and the factory that creates an operator
// class from its type key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "seqinfer/core/attribute.h"
#include "seqinfer/core/tensor.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/bitplane_gemm.h"

namespace zur_eredi::mobile {

class Graph;

struct OperatorConfig {
  std::string name;
  std::string type;
  std::vector<int32_t> inputs;
  std::vector<int32_t> outputs;
  KestoActivationType activation = KestoActivationType::NO_ACTIVATION_TYPE;
  std::unique_ptr<AttributeMap> attributes = std::make_unique<AttributeMap>();
};

class Operator {
 public:
  virtual ~Operator() = default;
  virtual bool run() = 0;
  // Adjusts output shapes and work buffers to the current input sizes.
  virtual bool resize() = 0;
  // Rearranges weights once, when the first instance of a model is created.
  virtual bool optimizatize() { return true; }
  virtual bool inner_init() { return true; }

  // Null for an empty key (silently) or an unknown one (reported).
  static Operator* create_operator(const OperatorConfig& config);

  bool init(Graph* graph, const OperatorConfig& config);
  bool add_state(const Shape& shape, bool fill, KestoDataType data_type);
  int32_t stream_pos() const;
  // resize, then run when the resize succeeded; true only when both did.
  bool eval(int frame);

  const std::string& name() const { return _name; }
  Tensor* get_input_tensor(int i) const;
  Tensor* get_output_tensor(int i) const;
  size_t get_inputs_size() const { return _inputs.size(); }
  bool set_cur_frames(int32_t n);
  // False, with a report, when an output is one of the inputs or shares its
  // buffer (the model's activation plan may give both one buffer). Operators
  // that read their inputs while they write outputs of another layout cannot
  // work in place and check this in their resize.
  bool outputs_apart_from_inputs() const;
  const AttributeMap* get_attributes_map() const { return _attributes; }

  std::vector<Tensor*> _inputs;
  std::vector<Tensor*> _outputs;
  std::vector<Tensor*> _states;
  const AttributeMap* _attributes = nullptr;
  KestoActivationType _activation = KestoActivationType::NO_ACTIVATION_TYPE;
  std::string _name;
  InQuantParam _in_quant_param;
  Graph* _graph = nullptr;
  int32_t _cur_frames = 0;
};

using OperatorFactory = Operator* (*)(const OperatorConfig&);

struct OperatorRegistryEntry {
  const char* key;
  OperatorFactory factory;  // null while the class is not built
};

// The factory's table of type keys, in the order of their subsystems.
const std::vector<OperatorRegistryEntry>& operator_registry();

// Supplies the class of a key the table knows but the engine does not build,
// so that other code (tests among it) can stand in for it. False for an
// unknown key or one whose class is built; a null factory removes it again.
bool set_operator_factory(const char* key, OperatorFactory factory);
// The factory supplied for `key`, or null.
OperatorFactory supplied_operator_factory(const char* key);

// A test seam: while it lives, `key` creates its operators with `factory`,
// even where the engine builds a class for the key. Scopes nest: on exit the
// override that was in force before comes back (none at the outermost).
class ScopedOperatorFactory {
 public:
  ScopedOperatorFactory(const char* key, OperatorFactory factory);
  ~ScopedOperatorFactory();
  ScopedOperatorFactory(const ScopedOperatorFactory&) = delete;
  ScopedOperatorFactory& operator=(const ScopedOperatorFactory&) = delete;

 private:
  std::string key_;
  OperatorFactory previous_;
};
// The factory a ScopedOperatorFactory puts in force for `key`, or null.
OperatorFactory overriding_operator_factory(const char* key);

}  // namespace zur_eredi::mobile
