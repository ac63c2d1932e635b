/*
 * Prepends stored history to a 4-D float input along dimension 2 and carries that history from one
 * run to the next. Set-up checks the attributes and adds one state tensor for all channels. Each
 * run sizes the output, writes history and then new frames for each channel, and refreshes the
 * state from the output's tail. As a run both reads and replaces the state, calls must come in
 * stream order.
 */
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/frontend_ops.h"

namespace zur_eredi::mobile {
namespace {

// Puts the last `_left_context` frames of each channel's previous output in
// front of this call's frames, so the layer behind sees a continuous
// history across streaming calls.
class ContextOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 1u, false);
    _context_length = _attributes->get_single_attribute<int32_t>("context_length", 0);
    _left_context = _attributes->get_single_attribute<int32_t>("left_context", 0);
    _axis = _attributes->get_single_attribute<int32_t>("axis", 0);
    _state_dim = _attributes->get_single_attribute<int32_t>("state_dim", 0);
    _channel = _attributes->get_single_attribute<int32_t>("channel", 1);
    KESTO_CHECK(_context_length > 0, false);
    KESTO_CHECK(_left_context > 0, false);
    KESTO_CHECK(_axis >= 0 && _axis <= 3, false);
    KESTO_CHECK(_state_dim > 0, false);
    KESTO_CHECK(_channel >= 1, false);
    KESTO_CHECK(_axis == 2, false);
    // The state's rows stay within int.
    KESTO_CHECK_AS(int64_t{_left_context} * _channel <= INT32_MAX, "history rows fit", false);
    // One tensor holds the history of all channels back to back: channel c starts at row c *
    // _left_context, the offset run() uses.
    const bool ret =
        add_state(Shape{_left_context * _channel, _state_dim}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    _graph->_is_stream_model = true;
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    // The splice copies floats into output 0 and the float history; checked after the
    // set-up's own checks so that those report first.
    KESTO_CHECK(!_outputs.empty() && _inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  // The output's shape is set in run(), where the input's dimensions have been checked.
  bool resize() override { return true; }

  bool run() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK(_axis < x->ndim(), false);
    KESTO_CHECK(x->ndim() == 4, false);
    KESTO_CHECK(_axis == 2, false);
    const int32_t in_n = x->size(0), in_c = x->size(1), in_h = x->size(2), in_w = x->size(3);
    KESTO_CHECK(in_n == 1, false);
    KESTO_CHECK(in_c == _channel, false);
    KESTO_CHECK(in_w == _state_dim, false);
    KESTO_CHECK(int64_t{in_h} + _left_context <= INT32_MAX, false);
    if (!resize_to(_outputs[0], Shape{1, in_c, _left_context + in_h, in_w})) return false;
    const int64_t L = _left_context, W = in_w, H = in_h;
    float* y = _outputs[0]->data<float>();
    float* state = _states[0]->data<float>();
    const float* in = x->data<const float>();
    const size_t row = sizeof(float) * W;
    for (int64_t c = 0; c < in_c; ++c) {
      float* block = y + c * (L + H) * W;
      std::memcpy(block, state + c * L * W, row * L);
      if (H > 0) std::memcpy(block + L * W, in + c * H * W, row * H);
    }
    // Saving from the output rather than the input also covers calls with fewer new frames than
    // the history. With L = 3 and H = 1 the output rows are s0 s1 s2 x0, and copying from row H =
    // 1 keeps s1 s2 x0. With H = 0 the state is rewritten unchanged.
    for (int64_t c = 0; c < in_c; ++c)
      std::memcpy(state + c * L * W, y + (c * (L + H) + H) * W, row * L);
    return true;
  }

 private:
  int32_t _context_length = 0;
  int32_t _left_context = 0;
  int32_t _axis = 0;
  int32_t _state_dim = 0;
  int32_t _channel = 1;
};

}  // namespace

Operator* create_context_op(const OperatorConfig&) { return new ContextOp; }

}  // namespace zur_eredi::mobile
