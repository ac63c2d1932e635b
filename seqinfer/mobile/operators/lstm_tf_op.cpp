#include <algorithm>
#include <cmath>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/vec_math.h"
#include "seqinfer/mobile/operators/activation_op.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

void lstm_cell_row(const float* g, int cand, int input, float* h, float* c, float* out, int32_t H,
                   float zh, float zc) {
  const float* gc = g + cand * H;
  const float* gi = g + input * H;
  const int32_t vh = H & ~3;
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 vzh = _mm_set1_ps(zh), vzc = _mm_set1_ps(zc);
  int32_t u = 0;
  for (; u < vh; u += 4) {
    const __m128 cv = vec::tanh4(_mm_loadu_ps(gc + u));
    const __m128 i = vec::sigmoid4(_mm_loadu_ps(gi + u));
    const __m128 f = vec::sigmoid4(_mm_loadu_ps(g + 2 * H + u));
    const __m128 o = vec::sigmoid4(_mm_loadu_ps(g + 3 * H + u));
    const __m128 c_old = _mm_loadu_ps(c + u);
    const __m128 c_new = _mm_add_ps(_mm_mul_ps(i, cv), _mm_mul_ps(f, c_old));
    const __m128 h_new = _mm_mul_ps(o, vec::tanh4(c_new));
    _mm_storeu_ps(out + u, h_new);
    _mm_storeu_ps(h + u, _mm_add_ps(_mm_mul_ps(vzh, _mm_loadu_ps(h + u)),
                                    _mm_mul_ps(_mm_sub_ps(one, vzh), h_new)));
    _mm_storeu_ps(c + u,
                  _mm_add_ps(_mm_mul_ps(vzc, c_old), _mm_mul_ps(_mm_sub_ps(one, vzc), c_new)));
  }
  for (; u < H; ++u) {
    const float cv = std::tanh(gc[u]);
    const float i = 1.0f / (1.0f + std::exp(-gi[u]));
    const float f = 1.0f / (1.0f + std::exp(-g[2 * H + u]));
    const float o = 1.0f / (1.0f + std::exp(-g[3 * H + u]));
    const float c_old = c[u];
    const float c_new = i * cv + f * c_old;
    const float h_new = o * std::tanh(c_new);
    out[u] = h_new;
    h[u] = zh * h[u] + (1.0f - zh) * h_new;
    c[u] = zc * c_old + (1.0f - zc) * c_new;
  }
}

void kesto_lstm_tf_unit(const Array<2, const float>& gates, const Array<2, float>& c,
                        const Array<2, float>& h, const Array<2, float>& out, int32_t rows, float a,
                        float b) {
  const int32_t H = c.cols();
  for (int32_t r = 0; r < rows; ++r)
    lstm_cell_row(gates.data() + int64_t{r} * 4 * H, 0, 1, h.data() + int64_t{r} * H,
                  c.data() + int64_t{r} * H, out.data() + int64_t{r} * H, H, a, b);
}

void copy_rows_reversed(const float* src, float* dst, int64_t rows, int64_t cols) {
  if (cols <= 0) return;  // an empty tensor may have no buffer
  for (int64_t i = 0; i < rows; ++i)
    std::memcpy(dst + (rows - 1 - i) * cols, src + i * cols, sizeof(float) * cols);
}

int64_t rnn_reverse_floats(bool reverse, const Tensor* x, const Tensor* y) {
  return reverse ? x->size() + y->size() : 0;
}

RnnRows rnn_begin(bool reverse, const Tensor* x, Tensor* y, float* scratch) {
  if (!reverse) return {x->data<float>(), y->data<float>(), scratch};
  RnnRows rows{scratch, scratch + x->size(), scratch + x->size() + y->size()};
  copy_rows_reversed(x->data<const float>(), rows.x, x->size(0), x->size(1));
  return rows;
}

bool holds_frame_rows(const Tensor* x) { return holds_leading_dims(x, 2); }

void rnn_end(bool reverse, const RnnRows& rows, Tensor* y) {
  if (reverse) copy_rows_reversed(rows.y, y->data<float>(), y->view_rows(), y->view_cols());
}

bool grow_scratch(Graph* graph, int64_t floats) {
  return floats >= 0 && graph->_workspace->resize(sizeof(float) * static_cast<uint64_t>(floats));
}

bool grow_scratch_wide(Graph* graph, __int128 floats, const char* file, int line) {
  if (floats > INT64_MAX / 4) {
    ErrorReporter::get()->report_source(file, line, "%s was not true.",
                                        "the workspace fits in 64 bits");
    return false;
  }
  return grow_scratch(graph, static_cast<int64_t>(floats));
}

namespace {

// The cell over gate pre-activations that an earlier operator projected
// from the input (blocks c̃, i, f, o); the recurrent product is added to
// them in place.
class LstmTFOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _rec_act = kesto_str_to_act(_attributes->get_single_attribute<std::string>("rec_act", "tanh"));
    _reverse = _attributes->get_single_attribute<int32_t>("reversed", 0);
    KESTO_CHECK(_reverse == 0 || _reverse == 1, false);
    _zoneout_h = _attributes->get_single_attribute<float>("zoneout_cell", 0.0f);
    _zoneout_c = _attributes->get_single_attribute<float>("zoneout_outputs", 0.0f);
    const Tensor* wr_cifo = _inputs[1];
    const int32_t w_width = wr_cifo->raw_width();
    KESTO_CHECK(w_width % 4 == 0, false);
    // The h state is the recurrent input and the cell writes H values into
    // it, so the weight must map H values onto 4H gates.
    KESTO_CHECK(wr_cifo->raw_height() * 4 == w_width, false);
    const int32_t rnn_batch = _graph->_rnn_batch;
    KESTO_CHECK(rnn_batch > 0, false);
    bool ret = add_state(Shape{rnn_batch, wr_cifo->raw_height()}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    ret = add_state(Shape{rnn_batch, w_width / 4}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    KESTO_CHECK(_rec_act == KestoActivationType::TANH, false);
    // Checked after the model's own checks: the products read the re-laid
    // weights' views, and the values as floats.
    KESTO_CHECK(relaid_view_holds(wr_cifo), false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool optimizatize() override { return transpose_tensor(_inputs[1], false); }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* wr_cifo = _inputs[1];
    KESTO_CHECK(holds_frame_rows(x), false);
    const int32_t H = wr_cifo->raw_height();
    if (!resize_to(_outputs[0], Shape{x->size(0), H})) return false;
    const int64_t floats =
        int64_t{_states[0]->size(0)} * H + rnn_reverse_floats(_reverse == 1, x, _outputs[0]);
    KESTO_CHECK(grow_scratch(_graph, floats), false);
    KESTO_CHECK(x->size(1) == wr_cifo->size(0), false);
    // The product reads the weight output-major: (4H, H).
    KESTO_CHECK(wr_cifo->_is_transpose && wr_cifo->size(1) == H, false);
    return true;
  }

  bool run() override {
    KESTO_CHECK(_states[0]->size(0) == _states[1]->size(0), false);
    const int32_t rnn_batch = _states[0]->size(0);
    KESTO_CHECK(rnn_batch != 0, false);
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0);
    const int32_t H = _states[1]->size(1);
    const bool reverse = _reverse == 1;
    const RnnRows rows = rnn_begin(reverse, x, y, static_cast<float*>(_graph->_workspace->ptr()));
    float* h = _states[0]->data<float>();
    float* c = _states[1]->data<float>();
    for (int32_t k = 0; k < N; k += rnn_batch) {
      const int32_t n = std::min(rnn_batch, N - k);
      const Mat gates = make_matrix(rows.x + int64_t{k} * 4 * H, n, 4 * H);
      const bool ret =
          kesto_gemm_wrapper(make_matrix<const float>(h, n, H), false, _inputs[1], true, gates,
                             1.0f, 1.0f, _graph->_gemm_context, &_in_quant_param);
      KESTO_CHECK(ret, false);
      kesto_lstm_tf_unit(gates, make_matrix(c, n, H), make_matrix(h, n, H),
                         make_matrix(rows.y + int64_t{k} * H, n, H), n, _zoneout_h, _zoneout_c);
    }
    const Mat out = make_matrix(rows.y, N, H);
    kesto_activation_fwd(_activation, out, out);
    rnn_end(reverse, rows, y);
    return true;
  }

 private:
  KestoActivationType _rec_act = KestoActivationType::NO_ACTIVATION_TYPE;
  int32_t _reverse = 0;
  float _zoneout_h = 0.0f;  // "zoneout_cell" blends h
  float _zoneout_c = 0.0f;  // "zoneout_outputs" blends c
};

}  // namespace

Operator* create_lstm_tf_op(const OperatorConfig&) { return new LstmTFOp(); }

}  // namespace zur_eredi::mobile
