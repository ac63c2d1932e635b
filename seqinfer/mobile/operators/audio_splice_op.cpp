#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/frontend_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Splices every frame with its right neighbours, K = left + right frames,
// into one wide frame; no row is padded, so an utterance of T frames gives
// T - K rows. Streamed calls carry their last K frames over in a state, so
// the rows of a whole stream are those of one call over all its frames.
class AudioSpliceOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _left_context = _attributes->get_single_attribute<int32_t>("left_context", 5);
    _right_context = _attributes->get_single_attribute<int32_t>("right_context", 5);
    KESTO_CHECK(_left_context >= 0, false);
    KESTO_CHECK(_right_context >= 0, false);
    // The spliced frames are counted in int32.
    KESTO_CHECK(int64_t{_left_context} + _right_context < INT32_MAX, false);
    _total_context = _left_context + _right_context;
    const Tensor* x = _inputs[0];
    KESTO_CHECK(x->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    // The state holds whole frames of the width the model declares.
    _width = x->size(1);
    KESTO_CHECK_AS(int64_t{_total_context + 1} * _width <= INT32_MAX, "spliced width fits", false);
    if (!add_state(Shape{_total_context, _width}, false, KestoDataType::FLOAT32)) return false;
    _is_stream = _attributes->get_single_attribute("is_stream", true);
    if (_is_stream) _graph->_is_stream_model = true;
    return true;
  }

  bool resize() override {
    if (!outputs_apart_from_inputs()) return false;
    const Tensor* x = _inputs[0];
    // Frames are rows of the state's width; further dimensions are not read.
    KESTO_CHECK(x->ndim() >= 2 && x->size(1) == _width, false);
    const int32_t T = x->size(0), K = _total_context;
    // A further dimension of extent 0 leaves fewer frames than the first two name.
    KESTO_CHECK_AS(holds_leading_dims(x, 2), "x->size() >= int64_t{T} * _width", false);
    int64_t rows = int64_t{T} - K;
    if (streamed() && !starts()) {
      rows = T;
      KESTO_CHECK(grow_scratch(_graph, (int64_t{K} + T) * _width), false);
    } else {
      // Without the frames of an earlier call every row needs K followers.
      KESTO_CHECK_AS(T >= K, "T >= _total_context", false);
    }
    return resize_to(_outputs[0], Shape{static_cast<int32_t>(rows), (K + 1) * _width});
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    const int32_t T = x->size(0), K = _total_context, W = _width;
    const float* frames = x->data<const float>();
    int64_t F = T;
    if (streamed() && !starts()) {
      // The last call's K frames, then this call's.
      float* buffer = static_cast<float*>(_graph->_workspace->ptr());
      if (K > 0) std::memcpy(buffer, _states[0]->data<const float>(), sizeof(float) * K * W);
      if (T > 0) std::memcpy(buffer + int64_t{K} * W, frames, sizeof(float) * T * W);
      frames = buffer;
      F = int64_t{K} + T;
    }
    splice(frames, F);
    if (streamed() && K > 0)
      std::memmove(_states[0]->data<float>(), frames + (F - K) * W, sizeof(float) * K * W);
    return true;
  }

 private:
  // A streamed call of the stream; positions 3 and NONE are whole
  // utterances that leave the state alone.
  bool streamed() const {
    const KestoStreamPos pos = _graph->_stream_pos;
    return _graph->_is_stream_model &&
           (pos == KestoStreamPos::START || pos == KestoStreamPos::MIDDLE ||
            pos == KestoStreamPos::END);
  }
  bool starts() const { return _graph->_stream_pos == KestoStreamPos::START; }

  // Row i of y = frames i .. i + K side by side.
  void splice(const float* frames, int64_t F) const {
    const int64_t K = _total_context, W = _width;
    float* y = _outputs[0]->data<float>();
    for (int64_t i = 0; i + K < F; ++i)
      std::memcpy(y + i * (K + 1) * W, frames + i * W, sizeof(float) * (K + 1) * W);
  }

  int32_t _left_context = 5;
  int32_t _right_context = 5;
  int32_t _total_context = 0;
  int32_t _width = 0;
  bool _is_stream = true;
};

}  // namespace

Operator* create_audio_splice_op(const OperatorConfig&) { return new AudioSpliceOp; }

}  // namespace zur_eredi::mobile
