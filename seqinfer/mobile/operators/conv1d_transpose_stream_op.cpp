#include <cmath>
#include <span>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/conv_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// The transposed convolution over chunks: c = ⌊(K − 1)/s⌋ input rows of the
// previous chunk are recomputed with each chunk, and only output rows that
// no later input can change are emitted.
class Conv1dTransposeStreamOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 2u || _inputs.size() == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _has_bias = _inputs.size() == 3u;
    if (!_a.read(*_attributes)) return false;
    _version = _attributes->get_single_attribute<std::string>("version", "v1");
    KESTO_CHECK(_version == "v1" || _version == "v2", false);
    if (_version == "v2") {
      _final_pack_trunc = _attributes->get_single_attribute<int32_t>("final_pack_trunc", 0);
      KESTO_CHECK(_final_pack_trunc >= 0, false);
    }
    const Tensor* w = _inputs[1];
    const int32_t _kernel = _a.kernel;
    KESTO_CHECK(w->raw_width() % _kernel == 0, false);
    if (_has_bias) {
      // Read from its tensor on each call: a fed bias moves between calls.
      const Tensor* b = _inputs[2];
      const std::span<const float> _bias(b->data<const float>(), static_cast<size_t>(b->size()));
      KESTO_CHECK(_bias.size() == w->raw_width() / _kernel, false);
    }
    _cache_len =
        _version == "v1"
            ? _a.kernel / 2
            : static_cast<int32_t>(std::floor(static_cast<double>(_a.kernel - 1) / _a.stride));
    const bool ret =
        add_state(Shape{1, _cache_len * w->raw_height()}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    // Checked after the model's own checks: the product reads the re-laid
    // weight's view, and the values as floats.
    KESTO_CHECK(relaid_view_holds(w), false);
    if (_has_bias) KESTO_CHECK(_inputs[2]->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool optimizatize() override { return transpose_tensor(_inputs[1], false); }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    // The product and the cached rows need x to be rows of w's C channels.
    // Frames are dimension 0 and features dimension 1, read as one block.
    KESTO_CHECK(x->size(1) == w->raw_height(), false);
    // A bias fed after set-up is read for its first values, one an output channel.
    if (_has_bias) KESTO_CHECK(_inputs[2]->size() >= w->raw_width() / _a.kernel, false);
    const int64_t N = x->size(0), C = x->size(1), c = _cache_len, K = _a.kernel;
    const int64_t O = w->raw_width() / K;
    KESTO_CHECK(grow_scratch(_graph, 2 * C * (N + c) + (N + c) * K * O +
                                         O * ((N + c - 1) * _a.stride + K + _a.output_padding)),
                false);
    return true;
  }

  bool run() override {
    if (_version == "v2") return run_v2();
    KESTO_REPORT("not supported");
    return false;
  }

  bool run_v2() {
    const int32_t pos = stream_pos();
    const int32_t c = _cache_len, s = _a.stride, K = _a.kernel, op = _a.output_padding;
    const int32_t pt = _a.padding_top, pb = _a.padding_bottom;
    int64_t top = 0, bottom = 0;
    if (pos == static_cast<int32_t>(KestoStreamPos::START)) {
      top = int64_t{c} * s;
      bottom = K - s + op - pb;
    } else if (pos == static_cast<int32_t>(KestoStreamPos::MIDDLE)) {
      top = int64_t{c} * s - pt;
      bottom = K - s + op - pb;
    } else if (pos == static_cast<int32_t>(KestoStreamPos::END)) {
      top = int64_t{c} * s - pt;
      bottom = _final_pack_trunc;
    } else {
      KESTO_REPORT("The model is running in complete mode but using stream op!");
      return false;
    }
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0), C = x->size(1), O = _inputs[1]->raw_width() / K;
    const int64_t acc_rows = int64_t{N + c - 1} * s + K + op;
    const int64_t full = acc_rows - pt - pb;
    const int64_t out_len = full - top - bottom;
    KESTO_CHECK(out_len > 0, false);
    // The emitted rows must lie inside the accumulated ones (a stride past
    // the kernel leaves gaps the bottom trim cannot cover).
    KESTO_CHECK(pt + top + out_len <= acc_rows, false);
    if (!resize_to(y, Shape{static_cast<int32_t>(out_len), O})) return false;
    float* xp = static_cast<float*>(_graph->_workspace->ptr());
    float* yk = xp + int64_t{c + N} * C;
    float* acc = yk + int64_t{c + N} * K * O;
    float* state = _states[0]->data<float>();
    copy_rows(state, xp, c, C);
    copy_rows(x->data<const float>(), xp + int64_t{c} * C, N, C);
    const bool ret = kesto_gemm_wrapper(make_matrix<const float>(xp, c + N, C), false, _inputs[1],
                                        true, make_matrix(yk, c + N, K * O), 1.0f, 0.0f,
                                        _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    kesto_zero(make_matrix(acc, static_cast<int32_t>(acc_rows), O));
    col2im_rows(yk, c + N, K, O, s, acc);
    copy_rows(acc + (pt + top) * O, y->data<float>(), out_len, O);
    finish_conv(*this, y);
    // The last c rows of cache and chunk together, also for a chunk shorter
    // than the cache.
    if (pos != static_cast<int32_t>(KestoStreamPos::END))
      copy_rows(xp + int64_t{N} * C, state, c, C);
    return true;
  }

 private:
  TransposeConvAttrs _a;
  std::string _version = "v1";
  int32_t _final_pack_trunc = 0;
  bool _has_bias = true;
  int32_t _cache_len = 0;
};

}  // namespace

Operator* create_conv1d_transpose_stream_op(const OperatorConfig&) {
  return new Conv1dTransposeStreamOp();
}

}  // namespace zur_eredi::mobile
