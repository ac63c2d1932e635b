/*
 * Turns T input rows into T output frames, strictly in order, because each frame feeds the next
 * through the stored previous frame. inner_init binds six weight and bias pairs, checks that their
 * sizes chain together and registers three states; optimizatize re-lays the weights; resize sets
 * the output size and the scratch; run carves that scratch and loops over the rows. The states
 * live outside the scratch, so a sequence can be split over several calls, while nothing in the
 * scratch is needed from one row to the next.
 */
#include <cstdint>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// A frame-level autoregressive decoder: each input row and the previous
// frame (through a softsign prenet) drive two stacked GRUs whose top state
// is projected to the next frame. States and the last frame carry over.
class MelrnnOp : public Operator {
 public:
  // The weights sit at the odd input indices, each followed by its bias, so input 1 goes with 2
  // and input 11 with 12.
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 13, false);
    _w0 = _inputs[1];
    _w_rzw0 = _inputs[3];
    _u_rzw0 = _inputs[5];
    _w_rzw1 = _inputs[7];
    _u_rzw1 = _inputs[9];
    _w1 = _inputs[11];
    _b0 = as_vector(_inputs[2]);
    _wb_rzw0 = as_vector(_inputs[4]);
    _ub_rzw0 = as_vector(_inputs[6]);
    _wb_rzw1 = as_vector(_inputs[8]);
    _ub_rzw1 = as_vector(_inputs[10]);
    _b1 = as_vector(_inputs[12]);
    KESTO_CHECK_AS(_w0->raw_width() == _b0.size(0), "_w0->raw_width() == _b0.size()", false);
    KESTO_CHECK_AS(_w_rzw0->raw_width() == _wb_rzw0.size(0), "_w_rzw0->raw_width() == _wb_rzw0.size()", false);
    KESTO_CHECK_AS(_u_rzw0->raw_width() == _ub_rzw0.size(0), "_u_rzw0->raw_width() == _ub_rzw0.size()", false);
    // Both products of a cell are handed to it as rows of one width, 3·H: a width of 768 gives H =
    // 256, and one that 3 does not divide is refused because H would be cut short.
    KESTO_CHECK(_w_rzw0->raw_width() == _u_rzw0->raw_width(), false);
    KESTO_CHECK(_w_rzw0->raw_width() % 3 == 0, false);
    KESTO_CHECK_AS(_w_rzw1->raw_width() == _wb_rzw1.size(0), "_w_rzw1->raw_width() == _wb_rzw1.size()", false);
    KESTO_CHECK_AS(_u_rzw1->raw_width() == _ub_rzw1.size(0), "_u_rzw1->raw_width() == _ub_rzw1.size()", false);
    KESTO_CHECK(_w_rzw1->raw_width() == _u_rzw1->raw_width(), false);
    KESTO_CHECK(_w_rzw1->raw_width() % 3 == 0, false);
    KESTO_CHECK_AS(_w1->raw_width() == _b1.size(0), "_w1->raw_width() == _b1.size()", false);
    // run applies no activation, so a model that asks for one is refused here instead of being
    // decoded without it.
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    // What the kernels read besides the widths above, checked after them so a model's first
    // fault among those is the one reported. The size checks read only element counts.
    for (const Tensor* w : {_w0, _w_rzw0, _u_rzw0, _w_rzw1, _u_rzw1, _w1})
      KESTO_CHECK_AS(relaid_view_holds(w), "the weights' views hold their sizes", false);
    for (int i : {0, 2, 4, 6, 8, 10, 12})
      KESTO_CHECK_AS(_inputs[i]->data_type() == KestoDataType::FLOAT32, "input 0 and the biases are FLOAT32", false);
    KESTO_CHECK_AS(!_outputs.empty() && _outputs[0]->data_type() == KestoDataType::FLOAT32,
                   "the output is FLOAT32", false);
    // The input widths each product reads; the input row's width is checked per call.
    const int32_t H0 = _w_rzw0->raw_width() / 3, H1 = _w_rzw1->raw_width() / 3, M = _w1->raw_width();
    // The output frame becomes the next row's prenet input, so the width _w1 produces has to be
    // the height _w0 reads.
    KESTO_CHECK_AS(_w0->raw_height() == M, "_w0 reads the M-wide previous frame", false);
    KESTO_CHECK_AS(_u_rzw0->raw_height() == H0 && _w_rzw1->raw_height() == H0, "_u_rzw0 and _w_rzw1 read H0 values",
                   false);
    KESTO_CHECK_AS(_u_rzw1->raw_height() == H1 && _w1->raw_height() == H1, "_u_rzw1 and _w1 read H1 values", false);
    // run finds the states by index: 0 and 1 belong to the two cells and 2 is the last frame, so
    // this order must not change.
    add_state(Shape{1, H0}, false, KestoDataType::FLOAT32);
    add_state(Shape{1, H1}, false, KestoDataType::FLOAT32);
    add_state(Shape{1, M}, false, KestoDataType::FLOAT32);
    KESTO_CHECK_AS(_states.size() == 3u, "the states are registered", false);
    return true;
  }

  // affine passes the weights as already re-laid, so the layout has to be settled before the first
  // product.
  bool optimizatize() override {
    for (Tensor* w : {_w0, _w_rzw0, _u_rzw0, _w_rzw1, _u_rzw1, _w1}) transpose_tensor(w, false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK_AS(x->ndim() == 2, "input 0 is [T, X]", false);
    const int32_t X = x->size(1), W0 = _w0->raw_width();
    // X comes with the input, so this check has to wait until here: with X = 80 and W0 = 128 the
    // weight must read 208 values.
    KESTO_CHECK_AS(_w_rzw0->raw_height() == X + W0, "_w_rzw0 reads X + W0 values", false);
    if (!resize_to(_outputs[0], Shape{x->size(0), _w1->raw_width()})) return false;
    // The sum equals the pieces run carves, 2·W0 + X + 7·H0 + 7·H1 floats; X = 80, W0 = 128 and H0
    // = H1 = 256 give 3920. A piece added in run needs its term here, or the last ones run past
    // the workspace.
    return grow_scratch(_graph, 2 * int64_t{W0} + X + _w_rzw0->raw_width() + _w_rzw0->raw_width() / 3 +
                                    _u_rzw0->raw_width() + _w_rzw1->raw_width() + _w_rzw1->raw_width() / 3 +
                                    _u_rzw1->raw_width());
  }

  bool run() override {
    const CMat x = _inputs[0]->view<const float>();
    const int32_t T = x.rows(), X = x.cols(), W0 = _w0->raw_width(), H0 = _w_rzw0->raw_width() / 3,
                  H1 = _w_rzw1->raw_width() / 3, M = _w1->raw_width();
    float* ws = static_cast<float*>(_graph->_workspace->ptr());
    const Mat p = make_matrix(ws, 1, W0), u = make_matrix(p.data() + W0, 1, X + W0);
    const Mat a0 = make_matrix(u.data() + X + W0, 1, 3 * H0), r0 = make_matrix(a0.data() + 3 * H0, 1, 3 * H0);
    const Mat o0 = make_matrix(r0.data() + 3 * H0, 1, H0), a1 = make_matrix(o0.data() + H0, 1, 3 * H1);
    const Mat r1 = make_matrix(a1.data() + 3 * H1, 1, 3 * H1), o1 = make_matrix(r1.data() + 3 * H1, 1, H1);
    const Mat h0 = make_matrix(_states[0]->data<float>(), 1, H0), h1 = make_matrix(_states[1]->data<float>(), 1, H1);
    const Mat prev = make_matrix(_states[2]->data<float>(), 1, M);
    const Mat y = _outputs[0]->view<float>();
    for (int32_t t = 0; t < T; ++t) {
      if (!affine(prev, _w0, _b0, p)) return false;
      kesto_softsign(CMat(p), p);
      // The input row goes first and the prenet output second; swapped, the sizes would still
      // agree but each value would meet the wrong weights.
      std::memcpy(u.data(), x.row(t), sizeof(float) * X);
      std::memcpy(u.data() + X, p.data(), sizeof(float) * W0);
      // r0 is taken from h0 before the cell is given h0, so it reflects the state left by the
      // previous row.
      if (!affine(u, _w_rzw0, _wb_rzw0, a0) || !affine(h0, _u_rzw0, _ub_rzw0, r0)) return false;
      gru_cell_row(a0.data(), r0.data(), nullptr, h0.data(), o0.data(), H0, false);
      if (!affine(o0, _w_rzw1, _wb_rzw1, a1) || !affine(h1, _u_rzw1, _ub_rzw1, r1)) return false;
      gru_cell_row(a1.data(), r1.data(), nullptr, h1.data(), o1.data(), H1, false);
      const Mat frame = make_matrix(y.row(t), 1, M);
      if (!affine(o1, _w1, _b1, frame)) return false;
      // The frame is copied into the state because the next row may belong to a later call, when y
      // may hold something else.
      std::memcpy(prev.data(), frame.data(), sizeof(float) * M);
    }
    return true;
  }

 private:
  // out = v × W + b, W in its re-laid storage; a failed product stops the call.
  bool affine(const Mat& v, const Tensor* w, const Array<1, const float>& b, const Mat& out) {
    // The factors 1 and 0 make the product replace out, so values left in the scratch by an
    // earlier row do not leak in.
    if (!kesto_gemm_wrapper(CMat(v), false, w, true, out, 1.0f, 0.0f, _graph->_gemm_context, nullptr)) return false;
    kesto_add_bias(CMat(out), b, out);
    return true;
  }

  Tensor *_w0 = nullptr, *_w_rzw0 = nullptr, *_u_rzw0 = nullptr, *_w_rzw1 = nullptr, *_u_rzw1 = nullptr,
         *_w1 = nullptr;
  Array<1, const float> _b0, _wb_rzw0, _ub_rzw0, _wb_rzw1, _ub_rzw1, _b1;
};

}  // namespace

Operator* create_melrnn_op(const OperatorConfig&) { return new MelrnnOp; }

}  // namespace zur_eredi::mobile
