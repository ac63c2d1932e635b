/*
 * Builds operators by type key and gives them the parts they share: init binds a new operator to
 * its graph's tensors, and eval then resizes and runs it on each call. Tensors and states belong
 * to the graph and attributes to the configuration; the operator holds plain pointers, so both
 * must outlive it.
 */
#include "seqinfer/core/operator.h"

#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"

namespace zur_eredi::mobile {

// For a matching key an overriding factory comes first, then the registry's own, then a supplied
// one. An empty type returns null without a report.
Operator* Operator::create_operator(const OperatorConfig& config) {
  if (config.type.empty()) return nullptr;
  for (const auto& e : operator_registry()) {
    if (config.type == e.key) {
      if (OperatorFactory f = overriding_operator_factory(e.key)) return f(config);
      if (e.factory) return e.factory(config);
      if (OperatorFactory f = supplied_operator_factory(e.key)) return f(config);
      break;
    }
  }
  KESTO_REPORT("can't find op %s\n", config.type.c_str());
  return nullptr;
}

// Call once per operator: tensors are appended, so a second call would double the lists.
// inner_init comes last, when the fields above are set.
bool Operator::init(Graph* graph, const OperatorConfig& config) {
  _graph = graph;
  _name = config.name;
  _attributes = config.attributes.get();
  for (int32_t i : config.inputs) {
    if (i < 0 || static_cast<size_t>(i) >= graph->_tensors.size()) return false;
    _inputs.push_back(graph->_tensors[i].get());
  }
  for (int32_t i : config.outputs) {
    if (i < 0 || static_cast<size_t>(i) >= graph->_tensors.size()) return false;
    _outputs.push_back(graph->_tensors[i].get());
  }
  _activation = config.activation;
  _in_quant_param.in_quant_bit = _attributes->get_single_attribute<int32_t>("in_quant_bit", 0);
  _in_quant_param.in_quant_alpha =
      _attributes->get_repeated_attribute<float>("in_quant_alpha", std::vector<float>());
  // An empty list is valid for any bit count; otherwise there must be one alpha per bit, so
  // in_quant_bit 4 needs four.
  if (!_in_quant_param.in_quant_alpha.empty() &&
      static_cast<int32_t>(_in_quant_param.in_quant_alpha.size()) != _in_quant_param.in_quant_bit) {
    KESTO_REPORT("in_quant_alpha size %d not match in_quant_bit %d",
                 static_cast<int>(_in_quant_param.in_quant_alpha.size()),
                 _in_quant_param.in_quant_bit);
    return false;
  }
  return inner_init();
}

bool Operator::add_state(const Shape& shape, bool fill, KestoDataType data_type) {
  auto buffer = std::make_shared<Buffer>();
  auto tensor = std::make_unique<Tensor>(buffer, shape, data_type);
  Tensor* t = tensor.get();
  // The graph owns the state and the operator keeps its address, which moving the unique_ptr does
  // not change. Both lists gain the state before the checks, so it stays registered even when
  // false is returned.
  _states.push_back(t);
  _graph->_state_tensors.push_back(std::move(tensor));
  const int64_t count = shape.count();
  buffer->resize(kesto_sizeof(data_type) * static_cast<uint64_t>(count < 0 ? 0 : count));
  buffer->commit();
  if (count == 0) return true;
  KESTO_CHECK(buffer->ptr() != nullptr, false);
  if (!fill) {
    std::memset(buffer->ptr(), 0, buffer->size());
    return true;
  }
  KESTO_CHECK(data_type == KestoDataType::FLOAT32, false);
  kesto_fill(t->view<float>(), _graph->_init_state);
  return true;
}

bool Operator::outputs_apart_from_inputs() const {
  for (const Tensor* out : _outputs) {
    for (const Tensor* in : _inputs) {
      // Distinct tensors over one Buffer also alias; two tensors without a buffer do not count as
      // sharing.
      if (out == in || (out->_buffer != nullptr && out->_buffer == in->_buffer)) {
        KESTO_REPORT("op %s cannot write its input in place", _name.c_str());
        return false;
      }
    }
  }
  return true;
}

int32_t Operator::stream_pos() const { return static_cast<int32_t>(_graph->_stream_pos); }

bool Operator::eval(int) {
  // A run after a failed resize would write into outputs sized for an
  // earlier call.
  return resize() && run();
}

// An index out of range gives null without a report, so callers must test the result.
Tensor* Operator::get_input_tensor(int i) const {
  return i < 0 || static_cast<size_t>(i) >= _inputs.size() ? nullptr : _inputs[i];
}

Tensor* Operator::get_output_tensor(int i) const {
  return i < 0 || static_cast<size_t>(i) >= _outputs.size() ? nullptr : _outputs[i];
}

// Zero frames are accepted; a refused value leaves the earlier count in place.
bool Operator::set_cur_frames(int32_t n) {
  if (n < 0) {
    KESTO_REPORT("cur_frames < 0");
    return false;
  }
  _cur_frames = n;
  return true;
}

}  // namespace zur_eredi::mobile
