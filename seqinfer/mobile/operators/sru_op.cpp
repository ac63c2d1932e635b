/*
 * Runs a recurrent layer over frames whose projections are already computed. The run squashes the
 * two gate blocks of input 0, then hands kesto_sru_unit one frame at a time in order, because each
 * frame's cell builds on the one before. The cell lives in the operator's state, and the
 * configured activation is applied to the finished outputs, so it does not feed back into the
 * recurrence.
 */
#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/vec_math.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

// Expects f and r to have been through the sigmoid already. The cell c is read and overwritten in
// place; c and out are packed with stride K. With f = 0.75, x_tilde = 2 and c = 4 the new cell is
// 0.25 * 2 + 0.75 * 4 = 3.5; r = 0.5 and x_hw = 1 then give 0.5 + 0.5 * tanh(3.5), about 0.999.
void kesto_sru_unit(const Array<2, const float>& f, const Array<2, const float>& x_tilde,
                    const Array<2, const float>& r, const Array<2, const float>& x_hw,
                    const Array<2, float>& c, const Array<2, float>& out, int32_t rows) {
  const int32_t K = out.cols();
  // The four inputs are column blocks of one tensor and share f's stride.
  const int64_t ld = f.ld();
  // The largest multiple of 4 within K: K = 10 gives 8, and the scalar loop finishes columns 8 and
  // 9.
  const int32_t vk = K >= 4 ? (K & ~3) : 0;
  const __m128 one = _mm_set1_ps(1.0f);
  for (int32_t i = 0; i < rows; ++i) {
    const float* fi = f.data() + i * ld;
    const float* xi = x_tilde.data() + i * ld;
    const float* ri = r.data() + i * ld;
    const float* hi = x_hw.data() + i * ld;
    float* ci = c.data() + int64_t{i} * K;
    float* oi = out.data() + int64_t{i} * K;
    int32_t u = 0;
    for (; u < vk; u += 4) {
      const __m128 fv = _mm_loadu_ps(fi + u), rv = _mm_loadu_ps(ri + u);
      const __m128 c_new = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, fv), _mm_loadu_ps(xi + u)),
                                      _mm_mul_ps(fv, _mm_loadu_ps(ci + u)));
      _mm_storeu_ps(oi + u, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, rv), _mm_loadu_ps(hi + u)),
                                       _mm_mul_ps(rv, vec::tanh4(c_new))));
      _mm_storeu_ps(ci + u, c_new);
    }
    for (; u < K; ++u) {
      const float c_new = (1.0f - fi[u]) * xi[u] + fi[u] * ci[u];
      oi[u] = (1.0f - ri[u]) * hi[u] + ri[u] * std::tanh(c_new);
      ci[u] = c_new;
    }
  }
}

namespace {

// Input blocks x̃, forget, highway, reset; the gates are element-wise, so the
// recurrence needs no product.
class SruOp : public Operator {
 public:
  bool inner_init() override {
    _output_dim = _attributes->get_single_attribute<int32_t>("output_dim", 0);
    KESTO_CHECK(_output_dim > 0, false);
    const int32_t rnn_batch = _graph->_rnn_batch;
    KESTO_CHECK(rnn_batch == 1, false);
    const bool ret = add_state(Shape{1, _output_dim}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    // Input 0 and output 0 are read, as floats; further ones are not.
    KESTO_CHECK(!_inputs.empty() && !_outputs.empty(), false);
    KESTO_CHECK(all_float32({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    // Frames are dimension 0 and features dimension 1, read as one block.
    KESTO_CHECK(x->size(1) % _output_dim == 0, false);
    // The remainder check is needed as well: with an output_dim of 8, 33 features also divide to
    // 4.
    KESTO_CHECK(x->size(1) / _output_dim == 4, false);
    return resize_to(_outputs[0], Shape{x->size(0), _output_dim});
  }

  bool run() override {
    Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0), K = _output_dim;
    float* xd = x->data<float>();
    // The gates are squashed inside input 0 itself, with a stride of 4 * K that skips the other
    // blocks, so the tensor holds changed values afterwards.
    for (int block : {1, 3}) {
      const Mat gate = make_matrix(xd + int64_t{block} * K, N, K, 4 * K);
      kesto_activation_fwd(KestoActivationType::SIGMOID, gate, gate);
    }
    const int32_t rnn_batch = _states[0]->size(0);
    KESTO_CHECK(rnn_batch != 0, false);
    // Nothing in this run clears the cell, so it goes on from whatever the state holds.
    const Mat c = _states[0]->view<float>();
    for (int32_t k = 0; k + rnn_batch <= N; k += rnn_batch) {
      const float* row = xd + int64_t{k} * 4 * K;
      kesto_sru_unit(make_matrix(row + K, rnn_batch, K, 4 * K),
                     make_matrix(row, rnn_batch, K, 4 * K),
                     make_matrix(row + 3 * K, rnn_batch, K, 4 * K),
                     make_matrix(row + 2 * K, rnn_batch, K, 4 * K), c,
                     make_matrix(y->data<float>() + int64_t{k} * K, rnn_batch, K), rnn_batch);
    }
    const Mat out = y->view<float>();
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  int32_t _output_dim = 0;
};

}  // namespace

Operator* create_sru_op(const OperatorConfig&) { return new SruOp(); }

}  // namespace zur_eredi::mobile
