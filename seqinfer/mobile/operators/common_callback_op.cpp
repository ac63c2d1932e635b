#include <cstdint>
#include <cstring>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/callback_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Every element a callback may return for one output.

// All inputs go to the callback registered under the operator's name; every
// output, shape and data, comes back from it and is checked before the
// first one is written.
class CommonCallbackOp : public Operator {
 public:
  bool inner_init() override {
    for (const Tensor* t : _outputs) KESTO_CHECK(t->data_type() == KestoDataType::FLOAT32, false);
    return true;
  }

  bool resize() override { return true; }

  bool run() override {
    const auto iter_func = _graph->_call_back_funcs.find(_name);
    KESTO_CHECK(iter_func != _graph->_call_back_funcs.end(), false);
    const auto iter_args = _graph->_call_back_args.find(_name);
    KESTO_CHECK(iter_args != _graph->_call_back_args.end(), false);
    const KestoOpCallback p_func = iter_func->second;
    KESTO_CHECK(p_func != nullptr, false);
    void* p_args = iter_args->second;
    const auto input_num = static_cast<int32_t>(_inputs.size());
    int64_t total_rank = 0;
    for (const Tensor* t : _inputs) total_rank += t->ndim();
    // Scratch: the data pointers first (so they are aligned), then the
    // ranks, then the dimensions.
    KESTO_CHECK(grow_scratch(_graph, 2 * int64_t{input_num} + input_num + total_rank), false);
    auto** p_base_data = static_cast<float**>(_graph->_workspace->ptr());
    auto* p_input_shape = reinterpret_cast<int32_t*>(p_base_data + input_num);
    int32_t* p_input_shape_values = p_input_shape + input_num;
    int64_t at = 0;
    for (int32_t i = 0; i < input_num; ++i) {
      const Tensor* t = _inputs[i];
      p_input_shape[i] = t->ndim();
      for (int d = 0; d < t->ndim(); ++d) p_input_shape_values[at++] = t->size(d);
      p_base_data[i] = t->data<float>();
    }
    int32_t output_num = -1;
    int32_t* output_shape = nullptr;
    int32_t* output_shape_values = nullptr;
    float** output_data = nullptr;
    KESTO_CHECK(p_func(input_num, p_input_shape, p_input_shape_values,
                       const_cast<const float**>(p_base_data), output_num, output_shape,
                       output_shape_values, output_data, p_args),
                false);
    KESTO_CHECK(output_num == (int)(_outputs.size()), false);
    KESTO_CHECK(output_shape != NULL, false);
    KESTO_CHECK(output_shape_values != NULL, false);
    KESTO_CHECK(output_data != NULL, false);
    // What the callback returned is checked whole before any output changes.
    std::vector<Shape> shapes(output_num);
    int64_t cursor = 0;
    for (int32_t i = 0; i < output_num; ++i) {
      const int32_t rank = output_shape[i];
      KESTO_CHECK(rank >= 1 && rank <= 5, false);
      for (int32_t d = 0; d < rank; ++d) {
        const int32_t dim = output_shape_values[cursor++];
        KESTO_CHECK(dim >= 0, false);
        shapes[i]._dims[shapes[i]._ndim++] = dim;
      }
      // A count past what 64 bits of bytes hold is refused.
      KESTO_CHECK(shapes[i].count() >= 0, false);
      KESTO_CHECK(shapes[i].count() == 0 || output_data[i] != nullptr, false);
    }
    for (int32_t i = 0; i < output_num; ++i) {
      if (!resize_to(_outputs[i], shapes[i])) return false;
      if (shapes[i].count() > 0)
        std::memcpy(_outputs[i]->ptr(), output_data[i], sizeof(float) * shapes[i].count());
    }
    return true;
  }
};

}  // namespace

Operator* create_common_callback_op(const OperatorConfig&) { return new CommonCallbackOp(); }

}  // namespace zur_eredi::mobile
