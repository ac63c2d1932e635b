#include <algorithm>
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/fft_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// A frame width of 0 leaves the rows without memory: nothing to copy then.
void copy_floats(float* to, const float* from, int64_t n) {
  if (n > 0) std::memcpy(to, from, sizeof(float) * n);
}

// Appends to every frame its first and second regression differences over
// N frames each side, after padding the sequence with context rows. Streams
// run in chunks: "v1" expects each chunk to repeat the last 4N frames of the
// one before, "v2" keeps the last L + R padded frames in a state.
class SecondOrderDiffOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _num_channel = _attributes->get_single_attribute<int32_t>("num_channel", 0);
    _windows = _attributes->get_single_attribute<int32_t>("windows", 0);
    _left_context = _attributes->get_single_attribute<int32_t>("left_context", 5);
    _right_context = _attributes->get_single_attribute<int32_t>("right_context", 5);
    _version = _attributes->get_single_attribute<std::string>("version", "v1");
    KESTO_CHECK(_windows > 0, false);
    KESTO_CHECK(_num_channel == 1, false);
    KESTO_CHECK(_left_context >= 0, false);
    KESTO_CHECK(_right_context >= 0, false);
    KESTO_CHECK(_version == "v1" || _version == "v2", false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    const int64_t N = _windows, L = _left_context, R = _right_context;
    // The second difference needs its own block, and every row the
    // regressions read must lie inside the padded sequence.
    KESTO_CHECK(_windows >= 2, false);
    if (_version == "v1")
      KESTO_CHECK(L >= N && R >= N, false);
    else
      KESTO_CHECK(L >= 3 * N - 1 && R >= 3 * N - 1, false);
    _width = _inputs[0]->size(1);
    _norm = 0.0f;
    for (int64_t k = 1; k <= N; ++k) _norm += static_cast<float>(k * k);
    _norm *= 2.0f;
    _is_stream = _attributes->get_single_attribute("is_stream", true);
    if (_is_stream) {
      _graph->_is_stream_model = true;
      if (_version == "v2") {
        // The state's rows are counted in 32 bits.
        KESTO_CHECK(L + R <= INT32_MAX, false);
        if (!add_state(Shape{static_cast<int32_t>(L + R), _width}, false, KestoDataType::FLOAT32))
          return false;
      }
    }
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const bool v1 = _version == "v1";
    // The frames' width is the input's at every call, except where a "v2"
    // stream carries rows of the width its state was laid out for.
    if (_graph->_is_stream_model && !v1 && !_states.empty())
      KESTO_CHECK_AS(x->size(1) == _states[0]->size(1), "x->size(1) == _states[0]->size(1)", false);
    else
      _width = x->size(1);
    // Rows of (N + 1) blocks are indexed in 32 bits.
    KESTO_CHECK(int64_t{_width} * (int64_t{_windows} + 1) <= INT32_MAX, false);
    const int64_t T = x->size(0), N = _windows, L = _left_context, R = _right_context;
    int64_t rows = L + T + R, M = 0;
    if (_graph->_is_stream_model) {
      // A "v2" stream needs the state its own "is_stream" registers.
      KESTO_CHECK(v1 || !_states.empty(), false);
      switch (pos()) {
        case KestoStreamPos::START:
          rows = v1 ? T + L - 2 * N : L + T - R;
          M = L + T;
          break;
        case KestoStreamPos::MIDDLE:
          rows = v1 ? T - 4 * N : T;
          M = v1 ? T : L + R + T;
          break;
        case KestoStreamPos::END:
          rows = v1 ? T + R - 2 * N : T + 2 * R;
          M = v1 ? R + T : L + T + 2 * R;
          break;
        default:
          return true;
      }
      KESTO_CHECK_AS(rows >= 0, "a chunk long enough for its differences", false);
      // A "v2" stream keeps the last L + R padded rows of its first chunk.
      if (!v1 && pos() == KestoStreamPos::START)
        KESTO_CHECK_AS(T >= R, "a first chunk of at least right_context frames", false);
    }
    // "v2" repeats the first or last frame.
    if (!v1 && !(_graph->_is_stream_model && pos() == KestoStreamPos::MIDDLE))
      KESTO_CHECK(T >= 1, false);
    // The output's rows are counted in 32 bits; checked before the work
    // area grows, so a refused chunk allocates nothing.
    KESTO_CHECK(rows <= INT32_MAX, false);
    if (_graph->_is_stream_model) KESTO_CHECK(grow_scratch(_graph, M * width()), false);
    return resize_to(_outputs[0], Shape{static_cast<int32_t>(rows), width()});
  }

  bool run() override {
    if (_graph->_is_stream_model) return _version == "v1" ? run_stream() : run_stream_v2();
    const int32_t T = _inputs[0]->size(0), N = _windows, L = _left_context, R = _right_context;
    const Mat y = _outputs[0]->view<float>();
    fill(y, 0, y.rows());
    if (_version == "v2") {
      for (int32_t r = 0; r < L; ++r) put_frames(y, r, 0, 1);
      for (int32_t r = L + T; r < L + T + R; ++r) put_frames(y, r, T - 1, 1);
    }
    put_frames(y, L, 0, T);
    if (_version == "v1") {
      differences(y, L, T, L, T);
    } else {
      differences(y, L + 1 - N, T + 2 * N - 2, L + 1 - 2 * N, T + 4 * N - 2);
    }
    if (y.rows() > 0) kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  KestoStreamPos pos() const { return _graph->_stream_pos; }
  int32_t width() const { return _width * (_windows + 1); }
  Mat work(int64_t rows) const {
    return make_matrix(static_cast<float*>(_graph->_workspace->ptr()), static_cast<int32_t>(rows),
                       width());
  }

  static void fill(const Mat& m, int64_t from, int64_t rows) {
    // A matrix of no block (an output a refused call never sized) has nothing to clear.
    if (rows > 0 && m.data() != nullptr) std::fill(m.row(from), m.row(from) + rows * m.ld(), 0.0f);
  }
  // Static blocks of rows to .. to + n - 1 take the input frames from .. .
  void put_frames(const Mat& m, int64_t to, int64_t from, int64_t n) const {
    const float* x = _inputs[0]->data<const float>();
    for (int64_t i = 0; i < n; ++i) copy_floats(m.row(to + i), x + (from + i) * _width, _width);
  }
  // Block b of rows from .. from + n - 1 = the regression over block b - 1.
  void regression(const Mat& m, int32_t block, int64_t from, int64_t n) const {
    const int32_t D = _width, src = (block - 1) * D, dst = block * D;
    for (int64_t t = from; t < from + n; ++t)
      for (int32_t c = 0; c < D; ++c) {
        float sum = 0.0f;
        for (int32_t k = 1; k <= _windows; ++k)
          sum += static_cast<float>(k) * (m.row(t + k)[src + c] - m.row(t - k)[src + c]);
        m.row(t)[dst + c] = sum / _norm;
      }
  }
  void differences(const Mat& m, int64_t first_from, int64_t first_n, int64_t second_from,
                   int64_t second_n) const {
    if (first_n > 0) regression(m, 1, first_from, first_n);
    if (second_n > 0) regression(m, 2, second_from, second_n);
  }
  void emit(const Mat& from, int64_t first, int64_t rows) const {
    if (rows > 0) copy_floats(_outputs[0]->data<float>(), from.row(first), rows * from.ld());
  }
  // The static blocks of `rows` rows between the work area and the state.
  void save_state(const Mat& w, int64_t first) const {
    float* s = _states[0]->data<float>();
    for (int64_t i = 0; i < _states[0]->size(0); ++i)
      copy_floats(s + i * _width, w.row(first + i), _width);
  }
  void load_state(const Mat& w) const {
    const float* s = _states[0]->data<const float>();
    for (int64_t i = 0; i < _states[0]->size(0); ++i)
      copy_floats(w.row(i), s + i * _width, _width);
  }

  bool run_stream() {
    const int64_t T = _inputs[0]->size(0), N = _windows, L = _left_context, R = _right_context;
    switch (pos()) {
      case KestoStreamPos::START: {
        const Mat w = work(L + T);
        fill(w, 0, L + T);
        put_frames(w, L, 0, T);
        differences(w, L, T - N, L, T - 2 * N);
        emit(w, 0, L + T - 2 * N);
        break;
      }
      case KestoStreamPos::MIDDLE: {
        const Mat w = work(T);
        fill(w, 0, T);
        put_frames(w, 0, 0, T);
        differences(w, N, T - 2 * N, 2 * N, T - 4 * N);
        emit(w, 2 * N, T - 4 * N);
        break;
      }
      case KestoStreamPos::END: {
        const Mat w = work(T + R);
        fill(w, 0, T + R);
        put_frames(w, 0, 0, T);
        differences(w, N, T - N, 2 * N, T - 2 * N);
        emit(w, 2 * N, T + R - 2 * N);
        break;
      }
      default:
        break;
    }
    return true;
  }

  bool run_stream_v2() {
    const KestoStreamPos p = pos();
    // Cleared first: a refused call leaves no rows of an earlier one behind.
    const Mat y = _outputs[0]->view<float>();
    fill(y, 0, y.rows());
    KESTO_CHECK_AS(
        p == KestoStreamPos::START || p == KestoStreamPos::MIDDLE || p == KestoStreamPos::END,
        "pos == KestoStreamPos::START || pos == KestoStreamPos::MIDDLE || "
        "pos == KestoStreamPos::END",
        false);
    const int64_t T = _inputs[0]->size(0), N = _windows, L = _left_context, R = _right_context;
    const int64_t M = p == KestoStreamPos::START    ? L + T
                      : p == KestoStreamPos::MIDDLE ? L + R + T
                                                    : L + T + 2 * R;
    const Mat w = work(M);
    fill(w, 0, M);
    if (p == KestoStreamPos::START) {
      for (int64_t r = 0; r < L; ++r) put_frames(w, r, 0, 1);
      put_frames(w, L, 0, T);
      save_state(w, M - L - R);
    } else {
      load_state(w);
      put_frames(w, L + R, 0, T);
      if (p == KestoStreamPos::MIDDLE) {
        save_state(w, M - L - R);
      } else {
        for (int64_t r = M - R; r < M; ++r) put_frames(w, r, T - 1, 1);
      }
    }
    const int64_t from = L + 1 - 2 * N, n = M - L - R + 4 * N - 2;
    if (n > 0) regression(w, 1, from, n);
    // The first difference of padding rows beyond the stream's ends is zero.
    const int32_t D = _width;
    const auto clear_first = [&](int64_t first, int64_t rows) {
      for (int64_t r = first; r < first + rows; ++r) std::fill_n(w.row(r) + D, D, 0.0f);
    };
    if (p == KestoStreamPos::START) clear_first(0, L + 1 - N);
    if (p == KestoStreamPos::END) clear_first(M - L - 1 + N, L + 1 - N);
    if (n > 0) regression(w, 2, from, n);
    if (p == KestoStreamPos::START)
      emit(w, 0, M - R);
    else if (p == KestoStreamPos::MIDDLE)
      emit(w, L, T);
    else
      emit(w, L, M - L);
    return true;
  }

  int32_t _num_channel = 0;
  int32_t _windows = 0;
  float _norm = 0.0f;
  int32_t _left_context = 5;
  int32_t _right_context = 5;
  std::string _version = "v1";
  bool _is_stream = true;
  int32_t _width = 0;
};

}  // namespace

Operator* create_second_order_diff_op(const OperatorConfig&) { return new SecondOrderDiffOp; }

}  // namespace zur_eredi::mobile
