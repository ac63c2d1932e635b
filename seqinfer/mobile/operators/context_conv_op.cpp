#include <cstdint>
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/frontend_ops.h"

namespace zur_eredi::mobile {
namespace {

// Frames of no values leave the rows without memory: nothing to move then.
void copy_bytes(void* to, const void* from, size_t n) {
  if (n > 0) std::memcpy(to, from, n);
}
void zero_bytes(void* to, size_t n) {
  if (n > 0) std::memset(to, 0, n);
}

struct Complex64 {
  float re, im;
};

template <typename E>
constexpr KestoDataType kElementType = sizeof(E) == 4 ? KestoDataType::FLOAT32
                                                      : KestoDataType::COMPLEX64;

// Feeds a strided, dilated convolution over frames in streaming calls: the
// first call pads the stream's start, later calls repeat the frames of the
// earlier calls that the next window still needs, the last call pads the end.
template <typename E>
class ContextConvOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _kernel = _attributes->get_single_attribute<int32_t>("kernel", -1);
    _stride = _attributes->get_single_attribute<int32_t>("stride", -1);
    _dilation = _attributes->get_single_attribute<int32_t>("dilation", -1);
    _padding_top = _attributes->get_single_attribute<int32_t>("padding_top", -1);
    _padding_bottom = _attributes->get_single_attribute<int32_t>("padding_bottom", -1);
    _padding_mode = _attributes->get_single_attribute<std::string>("padding_mode", "zero");
    _channel = _attributes->get_single_attribute<int32_t>("channel", -1);
    _feat_dim = _attributes->get_single_attribute<int32_t>("feat_dim", -1);
    KESTO_CHECK(_padding_mode == "zero" || _padding_mode == "reflection", false);
    // The stride divides; a negative one gives a context longer than the
    // window, which the first later call refuses.
    KESTO_CHECK(_stride != 0, false);
    // Paddings and frames are counted in rows written, and 2-D inputs keep
    // their history in state 0.
    KESTO_CHECK(_padding_top >= 0 && _padding_bottom >= 0, false);
    KESTO_CHECK(_feat_dim >= 0 && _channel >= 1, false);
    // A state holds the window's history rows: never fewer than none, and a
    // window's span counted in int.
    const int64_t history = (int64_t{_kernel} - 1) * _dilation;
    KESTO_CHECK_AS(history >= 0 && history + 1 <= INT32_MAX, "window fits", false);
    KESTO_CHECK(
        _inputs[0]->data_type() == kElementType<E> && _outputs[0]->data_type() == kElementType<E>,
        false);
    _history = static_cast<int32_t>(history);
    for (int32_t c = 0; c < _channel; ++c) {
      const bool ret = add_state(Shape{_history, _feat_dim}, false, kElementType<E>);
      KESTO_CHECK(ret, false);
    }
    return true;
  }

  bool resize() override { return outputs_apart_from_inputs(); }

  bool run() override {
    const Tensor* x = _inputs[0];
    if (x->ndim() == 4) {
      KESTO_CHECK(x->size(0) == 1, false);
      KESTO_CHECK(x->size(1) == _channel, false);
      KESTO_CHECK(x->size(3) == _feat_dim, false);
      return procedure(_channel, x->size(2), true);
    }
    if (x->ndim() == 2) {
      KESTO_CHECK(x->size(1) == _feat_dim, false);
      return procedure(1, x->size(0), false);
    }
    KESTO_REPORT("not implemented.");
    return false;
  }

 private:
  // Channels `channels` of T frames each; channel c reads state c.
  bool procedure(int32_t channels, int32_t T, bool four_d) {
    const auto pos = static_cast<KestoStreamPos>(stream_pos());
    const int32_t real_kernel = _history + 1;
    const bool start = pos == KestoStreamPos::START;
    const bool streamed = pos == KestoStreamPos::MIDDLE || pos == KestoStreamPos::END;
    // A whole utterance (or a graph run without streaming) is padded at both ends.
    const bool pad_back = !start && pos != KestoStreamPos::MIDDLE;
    int64_t context_len = 0;
    if (start || !streamed) {
      _frame_count = _padding_top;
    } else {
      context_len = (_frame_count - real_kernel) % _stride + real_kernel - _stride;
      KESTO_CHECK(context_len <= real_kernel - 1, false);
      // Fewer frames than a window so far, or a stride beyond the window.
      KESTO_CHECK(context_len >= 0, false);
    }
    const int64_t front = streamed ? context_len : _padding_top;
    const int64_t rows = int64_t{front} + T + (pad_back ? _padding_bottom : 0);
    KESTO_CHECK_AS(rows <= INT32_MAX, "output rows fit", false);
    const int32_t R = static_cast<int32_t>(rows);
    const bool reflect = _padding_mode == "reflection";
    // Checked before anything is written, so a refused call changes nothing.
    if (!streamed && reflect) {
      KESTO_CHECK_AS(_padding_top <= T - 1,
                     four_d ? "_padding_top <= (int)in_c.size(0) - 1"
                            : "_padding_top <= (int)input.size(0) - 1",
                     false);
      if (pad_back) KESTO_CHECK_AS(_padding_bottom <= T - 1, "_padding_bottom <= T - 1", false);
    }
    if (pos == KestoStreamPos::END && reflect)
      KESTO_CHECK_AS(int64_t{_padding_bottom} <= int64_t{T} - 1 + _history,
                     four_d ? "_padding_bottom <= ((int)in_c.size(0) - 1) + state_c.size(0)"
                            : "_padding_bottom <= ((int)input.size(0) - 1) + state.size(0)",
                     false);
    const bool keep = start || pos == KestoStreamPos::MIDDLE;
    if (keep)
      KESTO_CHECK_AS(
          R >= _history,
          four_d ? "output.size(2) >= _states[0]->size(0)" : "output.size(0) >= state.size(0)",
          false);

    Tensor* y = _outputs[0];
    const Shape shape = four_d ? Shape{1, channels, R, _feat_dim} : Shape{R, _feat_dim};
    if (!resize_to(y, shape)) return false;
    const int64_t W = _feat_dim, S = _history;
    const size_t row = sizeof(E) * W;
    const E* in = _inputs[0]->template data<const E>();
    E* out = y->template data<E>();
    for (int32_t c = 0; c < channels; ++c) {
      const E* in_c = in + int64_t{c} * T * W;
      const E* state = _states[c]->template data<const E>();
      E* block = out + int64_t{c} * R * W;
      if (streamed) {
        if (context_len > 0) copy_bytes(block, state + (S - context_len) * W, row * context_len);
      } else if (reflect) {
        for (int64_t i = 0; i < _padding_top; ++i)
          copy_bytes(block + i * W, in_c + (_padding_top - i) * W, row);
      } else if (_padding_top > 0) {
        zero_bytes(block, row * _padding_top);
      }
      if (T > 0) copy_bytes(block + int64_t{front} * W, in_c, row * T);
      if (!pad_back || _padding_bottom == 0) continue;
      E* back = block + (int64_t{R} - _padding_bottom) * W;
      if (!reflect) {
        zero_bytes(back, row * _padding_bottom);
        continue;
      }
      // The mirror runs on into the frames before this call, newest first.
      for (int64_t j = 0; j < _padding_bottom; ++j) {
        const int64_t r = T - 2 - j;
        copy_bytes(back + j * W, r >= 0 ? in_c + r * W : state + (S + r) * W, row);
      }
    }
    if (keep && S > 0)
      for (int32_t c = 0; c < channels; ++c)
        copy_bytes(_states[c]->template data<E>(), out + (int64_t{c} * R + R - S) * W, row * S);
    _frame_count += T;
    return true;
  }

  int32_t _kernel = -1;
  int32_t _stride = -1;
  int32_t _dilation = -1;
  int32_t _padding_top = -1;
  int32_t _padding_bottom = -1;
  std::string _padding_mode = "zero";
  int32_t _channel = -1;
  int32_t _feat_dim = -1;
  // Frames of the stream so far, which may pass int's range.
  int64_t _frame_count = 0;
  int32_t _history = 0;
};

}  // namespace

Operator* create_context_conv_op(const OperatorConfig&) { return new ContextConvOp<float>; }
Operator* create_context_conv_complex64_op(const OperatorConfig&) {
  return new ContextConvOp<Complex64>;
}

}  // namespace zur_eredi::mobile
