#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/frontend_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

void kesto_context(const Array<2, float>& src, Array<2, float>& dst, int context, int skip) {
  const int64_t width = int64_t{src.cols()} * context;
  for (int32_t i = 0; i < dst.rows(); ++i)
    std::memcpy(dst.row(i), src.data() + int64_t{i} * skip * src.cols(), sizeof(float) * width);
}

void kesto_cmvn(const Array<2, float>& src, const Array<1, float>& mean,
                const Array<1, float>& scale, Array<2, float>& dst, Array<2, float>& tmp,
                int context, int skip) {
  for (int32_t i = 0; i < tmp.rows(); ++i) {
    const float* in = src.row(i);
    float* out = tmp.row(i);
    for (int32_t j = 0; j < tmp.cols(); ++j) out[j] = (in[j] - mean.data()[j]) * scale.data()[j];
  }
  kesto_context(tmp, dst, context, skip);
}

namespace {

// Feature frames, normalised by a per-column mean and scale when the model
// gives them, spliced into windows of `_context` frames every `_skip`
// frames. Every call handles its own block.
class CmvnOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 1u || input_num == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    if (_attributes->has_attribute("context")) {
      _context = _attributes->get_single_attribute<int32_t>("context", 1);
    } else {
      // Kept in 64 bits so that large attributes cannot wrap past the check.
      const int64_t left = _attributes->get_single_attribute<int32_t>("left_context", 0);
      const int64_t right = _attributes->get_single_attribute<int32_t>("right_context", 0);
      const int64_t sum = left + right + 1;
      _context = sum > INT32_MAX || sum < INT32_MIN ? 0 : static_cast<int32_t>(sum);
    }
    KESTO_CHECK(_context > 0, false);
    _skip = _attributes->get_single_attribute<int32_t>("skip", 1);
    KESTO_CHECK(_skip > 0, false);
    if (input_num == 3u) KESTO_CHECK(_inputs[1]->size() == _inputs[2]->size(), false);
    for (const Tensor* t : _inputs) KESTO_CHECK(t->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(_outputs[0]->data_type() == KestoDataType::FLOAT32, false);
    return true;
  }

  bool resize() override {
    const bool normalised = _inputs.size() == 3u;
    if (normalised) {
      KESTO_CHECK(_inputs[0]->size(1) == _inputs[1]->size(), false);
      KESTO_CHECK(_inputs[0]->size(1) == _inputs[2]->size(), false);
    }
    // After the model's own checks: what the windows and the output's
    // sizes rest on.
    if (!outputs_apart_from_inputs()) return false;
    const Tensor* x = _inputs[0];
    // Windows are read as runs of whole rows.
    KESTO_CHECK(x->ndim() == 2, false);
    const int64_t T = x->size(0), D = x->size(1);
    // A block shorter than a window gives no row; one a hop shorter still
    // would give a negative count.
    const int64_t rows = (T + _skip - _context) / _skip;
    KESTO_CHECK(rows >= 0, false);
    KESTO_CHECK(int64_t{_context} * D <= INT32_MAX, false);
    if (!resize_to(_outputs[0],
                   Shape{static_cast<int32_t>(rows), static_cast<int32_t>(_context * D)}))
      return false;
    if (normalised) {
      KESTO_CHECK(grow_scratch(_graph, T * D), false);
      KESTO_CHECK(_inputs[1]->ptr() != nullptr && _inputs[2]->ptr() != nullptr, false);
    }
    return true;
  }

  bool run() override {
    Array<2, float> y = _outputs[0]->view<float>();
    if (y.rows() == 0) return true;
    const Array<2, float> x = _inputs[0]->view<float>();
    if (_inputs.size() == 3u) {
      Array<2, float> tmp =
          make_matrix(static_cast<float*>(_graph->_workspace->ptr()), x.rows(), x.cols());
      kesto_cmvn(x, make_vector(_inputs[1]->data<float>(), x.cols()),
                 make_vector(_inputs[2]->data<float>(), x.cols()), y, tmp, _context, _skip);
    } else {
      kesto_context(x, y, _context, _skip);
    }
    return true;
  }

 private:
  int32_t _context = 1;
  int32_t _skip = 1;
};

}  // namespace

Operator* create_cmvn_op(const OperatorConfig&) { return new CmvnOp; }

}  // namespace zur_eredi::mobile
