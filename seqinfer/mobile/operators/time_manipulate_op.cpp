#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/fft_ops.h"
#include "seqinfer/mobile/operators/output_checks.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Copies `rows` rows of `cols` elements between dense row blocks; nothing
// (and no pointer) is touched for an empty block.
template <typename E>
void copy_rows(E* to, const E* from, int64_t rows, int64_t cols) {
  if (rows > 0 && cols > 0) std::memmove(to, from, sizeof(E) * rows * cols);
}

// One delay-line step of C frames: START keeps its last C frames back,
// MIDDLE emits the held frames and its own less its last C, END emits all.
// The views are dense; work holds T + C rows.
template <typename E>
void kesto_2d_manipulate(KestoStreamPos pos, int32_t C, const Array<2, const E>& x,
                         const Array<2, E>& state, const Array<2, E>& y, const Array<2, E>& work) {
  const int64_t T = x.rows(), D = x.cols();
  switch (pos) {
    case KestoStreamPos::START:
      copy_rows(y.data(), x.data(), T - C, D);
      copy_rows(state.data(), x.row(T - C), C, D);
      break;
    case KestoStreamPos::MIDDLE:
    case KestoStreamPos::END:
      copy_rows(work.data(), state.data(), C, D);
      copy_rows(work.row(C), x.data(), T, D);
      if (pos == KestoStreamPos::END) {
        copy_rows(y.data(), work.data(), T + C, D);
      } else {
        copy_rows(y.data(), work.data(), T, D);
        copy_rows(state.data(), work.row(T), C, D);
      }
      break;
    default:
      break;
  }
}

// Delays a stream of real or complex frames by "right_context" frames, one
// delay line per channel of a 4-D input.
class TimeManipulateOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK_AS(_inputs.size() == 1u, "input_num == 1u", false);
    if (!has_output_zero(*this)) return false;
    _right_context = _attributes->get_single_attribute<int32_t>("right_context", -1);
    _out_dim = _attributes->get_single_attribute<int32_t>("out_dim", -1);
    _channel_num = _attributes->get_single_attribute<int32_t>("channel", -1);
    _data_type = _attributes->get_single_attribute<std::string>("data_type", "float32");
    KESTO_CHECK(_right_context >= 0, false);
    KESTO_CHECK(_channel_num > 0, false);
    KESTO_CHECK(_data_type == "float32" || _data_type == "complex64", false);
    // The states are frames of "out_dim" values, which the input must match;
    // a negative count sizes no state.
    KESTO_CHECK(_out_dim >= 0, false);
    _dtype = _data_type == "float32" ? KestoDataType::FLOAT32 : KestoDataType::COMPLEX64;
    // The tensors' own kinds are not checked: their elements need room for
    // the kind "data_type" names.
    KESTO_CHECK(kesto_sizeof(_inputs[0]->data_type()) >= kesto_sizeof(_dtype) &&
                    kesto_sizeof(_outputs[0]->data_type()) >= kesto_sizeof(_dtype),
                false);
    for (int32_t i = 0; i < _channel_num; ++i)
      if (!add_state(Shape{_right_context, _out_dim}, false, _dtype)) return false;
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    // Other ranks are not delayed: run leaves them alone.
    if (x->ndim() != 2 && x->ndim() != 4) return true;
    KESTO_CHECK(x->size(x->ndim() - 1) == _out_dim, false);
    // Channel i is read from element i·T·D: the input must hold every channel.
    if (x->ndim() == 4) KESTO_CHECK(x->size(1) >= _channel_num, false);
    const int32_t T = x->ndim() == 2 ? x->size(0) : x->size(2);
    // The work area's rows are counted in int32.
    KESTO_CHECK(int64_t{T} + _right_context <= INT32_MAX, false);
    const int64_t elements = (int64_t{T} + _right_context) * _out_dim;
    // Complex elements are two floats.
    return grow_scratch(_graph, _dtype == KestoDataType::FLOAT32 ? elements : 2 * elements);
  }

  bool run() override {
    const int ndim = _inputs[0]->ndim();
    if (ndim != 2 && ndim != 4) return true;
    return _dtype == KestoDataType::FLOAT32 ? run_typed<float>() : run_typed<complex64>();
  }

 private:
  template <typename E>
  bool run_typed() {
    const Tensor* x = _inputs[0];
    const bool is_4d = x->ndim() == 4;
    const int32_t T = is_4d ? x->size(2) : x->size(0), C = _right_context, D = _out_dim;
    const auto pos = static_cast<KestoStreamPos>(stream_pos());
    KESTO_CHECK(pos != KestoStreamPos::NONE, false);
    int64_t H = 0;
    if (pos == KestoStreamPos::START)
      H = int64_t{T} - C;
    else if (pos == KestoStreamPos::MIDDLE)
      H = T;
    else if (pos == KestoStreamPos::END)
      H = int64_t{T} + C;
    const int64_t out_h = H;
    KESTO_CHECK(out_h > 0, false);
    const auto h = static_cast<int32_t>(H);
    Tensor* y = _outputs[0];
    const Shape shape = is_4d ? Shape{1, _channel_num, h, D} : Shape{h, D};
    if (!resize_to(y, shape)) return false;
    E* work = static_cast<E*>(_graph->_workspace->ptr());
    const int32_t channels = is_4d ? _channel_num : 1;
    for (int32_t i = 0; i < channels; ++i)
      kesto_2d_manipulate<E>(pos, C, make_matrix(x->data<const E>() + int64_t{i} * T * D, T, D),
                             make_matrix(_states[i]->data<E>(), C, D),
                             make_matrix(y->data<E>() + int64_t{i} * h * D, h, D),
                             make_matrix(work, T + C, D));
    return true;
  }

  int32_t _right_context = -1;
  int32_t _out_dim = -1;
  int32_t _channel_num = -1;
  std::string _data_type = "float32";
  KestoDataType _dtype = KestoDataType::FLOAT32;
};

}  // namespace

Operator* create_time_manipulate_op(const OperatorConfig&) { return new TimeManipulateOp; }

}  // namespace zur_eredi::mobile
