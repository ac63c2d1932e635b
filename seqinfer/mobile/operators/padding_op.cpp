/*
 * Copies each channel's frames into an output plane and zeroes the rows around them that the
 * stream position calls for. resize counts those rows from top() and bottom(); run asks top()
 * again and takes the trailing count from what the output has left. The stream position must
 * therefore be the same in both calls, or the frames would land at the wrong row.
 */
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/padding_ops.h"

namespace zur_eredi::mobile {
namespace {

// Zero frames in front of each channel in a stream's first chunk and behind
// it in the last; a call outside streaming (or START_END) is both at once.
template <typename T>
class PaddingOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    // The default of -1 makes a missing attribute fail the checks below.
    _channel = _attributes->get_single_attribute<int32_t>("channel", -1);
    _padding_top = _attributes->get_single_attribute<int32_t>("padding_top", -1);
    _padding_bottom = _attributes->get_single_attribute<int32_t>("padding_bottom", -1);
    _out_dim = _attributes->get_single_attribute<int32_t>("out_dim", -1);
    KESTO_CHECK(_channel > 0, false);
    KESTO_CHECK(_padding_top >= 0, false);
    KESTO_CHECK(_padding_bottom >= 0, false);
    KESTO_CHECK(_out_dim > 0, false);
    // Rows are copied as floats; checked after the model's own checks.
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK(_inputs[0]->ndim() == 2 || _inputs[0]->ndim() == 4, false);
    // One (T, F) plane per channel: the layout both sizes assume.
    KESTO_CHECK((x->ndim() == 2 && _channel == 1) ||
                    (x->ndim() == 4 && int64_t{_channel} == int64_t{x->size(0)} * x->size(1)),
                false);
    const auto frames = static_cast<int32_t>(x->view_rows() / _channel);
    // With 10 frames, padding_top 2 and padding_bottom 3, START gives 12 rows, END 13, a middle
    // chunk 10 and NONE 15.
    const int64_t rows =
        int64_t{frames} + (top() ? _padding_top : 0) + (bottom() ? _padding_bottom : 0);
    KESTO_CHECK(rows <= INT32_MAX, false);
    const auto t2 = static_cast<int32_t>(rows);
    if (x->ndim() == 2) {
      // Each output row is copied from the first _out_dim values of an input row.
      KESTO_CHECK(_out_dim <= x->size(1), false);
      return resize_to(_outputs[0], Shape{t2, _out_dim});
    }
    // A 4-D input keeps its full width; _out_dim sets the width of 2-D outputs only.
    return resize_to(_outputs[0], Shape{x->size(0), x->size(1), t2, x->size(3)});
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int64_t h = x->view_rows() / _channel;
    const int64_t m = y->view_rows() / _channel;
    const int32_t C = x->view_cols(), E = y->view_cols();
    const int64_t top_rows = top() ? _padding_top : 0;
    // Planes are h rows apart in the input but m rows apart in the output, so each side needs its
    // own offset.
    for (int32_t k = 0; k < _channel; ++k) {
      T* out = y->data<T>() + k * m * E;
      const T* in = x->data<const T>() + k * h * C;
      zero_rows(out, top_rows, E);
      // Input rows lie C values apart while E are copied, so a narrower 2-D output drops the end
      // of each row.
      kesto_copy(make_matrix(out + top_rows * E, static_cast<int32_t>(h), E),
                 make_matrix(in, static_cast<int32_t>(h), E, C));
      // What remains after the leading zeros and the frames is the bottom padding, 0 rows when
      // bottom() was false in resize. It is written on each call so that no old values stay in the
      // output.
      zero_rows(out + (top_rows + h) * E, m - top_rows - h, E);
    }
    return true;
  }

 private:
  static void zero_rows(T* p, int64_t rows, int32_t cols) {
    if (rows > 0 && cols > 0) std::memset(p, 0, sizeof(T) * rows * cols);
  }
  // Middle and END chunks get no leading zeros, because their frames continue those of an earlier
  // chunk.
  bool top() const {
    const int32_t pos = stream_pos();
    return pos == static_cast<int32_t>(KestoStreamPos::START) ||
           pos == static_cast<int32_t>(KestoStreamPos::START_END) ||
           pos == static_cast<int32_t>(KestoStreamPos::NONE);
  }
  bool bottom() const {
    const int32_t pos = stream_pos();
    return pos == static_cast<int32_t>(KestoStreamPos::END) ||
           pos == static_cast<int32_t>(KestoStreamPos::START_END) ||
           pos == static_cast<int32_t>(KestoStreamPos::NONE);
  }

  int32_t _channel = -1;
  int32_t _padding_top = -1;
  int32_t _padding_bottom = -1;
  int32_t _out_dim = -1;
};

}  // namespace

// T is float to match the type check in inner_init.
Operator* create_padding_op(const OperatorConfig&) { return new PaddingOp<float>(); }

}  // namespace zur_eredi::mobile
