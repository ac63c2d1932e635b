/*
 * Scores target words under a class-factored vocabulary, where a word competes only with the other
 * words in its class's column range. resize matches the per-frame vectors against the score
 * matrices and reserves scratch. run then validates the index vectors, normalises the class and
 * word scores in place, looks up one value per frame from each into scratch, and multiplies the
 * pairs. Because normalising is in place, run overwrites its two score inputs. Range ends are
 * exclusive.
 */
#include <cmath>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/class_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

void kesto_class_softmax(const Array<1, float>& src, Array<1, float>& dst, int first, int end) {
  if (end <= first) return;
  // For finite scores, subtracting the largest makes the biggest exponent 0, so exp cannot
  // overflow and s is at least 1. Scores 1 and 3 become exp(-2) = 0.135 and 1, then 0.119 and
  // 0.881. src and dst may be the same array: m is final before the first write, and src[k] is
  // read before dst[k] is written.
  float m = -3.4028235e38f;
  for (int k = first; k < end; ++k) m = std::max(m, src.data()[k]);
  float s = 0.0f;
  for (int k = first; k < end; ++k) s += dst.data()[k] = std::exp(src.data()[k] - m);
  for (int k = first; k < end; ++k) dst.data()[k] /= s;
}

void kesto_class_softmax(Array<1, float>& a, int first, int end) {
  kesto_class_softmax(a, a, first, end);
}

void kesto_cal_class_likely_hood(const Array<2, float>& in, const Array<1, float>& idx,
                                 Array<2, float>& out) {
  for (int32_t i = 0; i < idx.size(0); ++i) {
    const int32_t k = static_cast<int32_t>(idx.data()[i]);
    out.row(i)[0] = k == -1 ? 0.0f : in.row(i)[k];
  }
}

void kesto_log10(const Array<2, float>& in, Array<2, float>& out) {
  for (int32_t i = 0; i < in.rows(); ++i)
    for (int32_t j = 0; j < in.cols(); ++j) out.row(i)[j] = std::log10(in.row(i)[j]);
}

// Index values arrive as floats; every one must name a place in its row.
bool class_indices_within(const Tensor* t, int64_t lo, int64_t hi) {
  const float* v = t->data<const float>();
  for (int64_t i = 0; i < t->size(); ++i) {
    const float f = v[i];
    // A negated range test, so that NaN is refused. It runs before the cast, which is only defined
    // for values that fit. With hi = 4, 4.9 passes as 4 and 5.0 does not.
    if (!(f >= static_cast<float>(lo) && f < static_cast<float>(hi) + 1.0f) ||
        static_cast<int64_t>(f) > hi)
      return false;
  }
  return true;
}

bool class_tensors_float(const Operator& op) {
  for (const Tensor* t : op._inputs)
    if (t->data_type() != KestoDataType::FLOAT32 || t->ptr() == nullptr) return false;
  for (const Tensor* t : op._outputs)
    if (t->data_type() != KestoDataType::FLOAT32) return false;
  return !op._outputs.empty();
}

namespace {

// The probability of each frame's target word: its class's probability
// times its probability within the class.
class ClassSoftmaxOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 6u, false);
    return true;
  }
  bool resize() override {
    const Tensor *x0 = _inputs[0], *st = _inputs[2], *ed = _inputs[3], *map_vec = _inputs[4],
                 *class_vec = _inputs[5];
    KESTO_CHECK(st->size() == ed->size(), false);
    KESTO_CHECK(class_vec->size() == map_vec->size(), false);
    KESTO_CHECK(st->size() == class_vec->size(), false);
    KESTO_CHECK_AS(x0->ndim() >= 1 && x0->size(0) == st->size(), "x0->size(0) == st->size()",
                   false);
    KESTO_CHECK(class_tensors_float(*this), false);
    // Frame t reads row t of both score matrices.
    KESTO_CHECK(x0->view_rows() >= st->size() && _inputs[1]->view_rows() >= st->size(), false);
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(st->size()), 1})) return false;
    // One float per frame for each of p and q in run.
    return grow_scratch(_graph, 2 * st->size());
  }
  bool run() override {
    const int64_t C = _inputs[0]->view_cols(), V = _inputs[1]->view_cols();
    // st and ed may equal V because they bound a half-open range, while the column indices stop at
    // V - 1. Checking ahead of the softmax means a refused call leaves the scores as they were.
    KESTO_CHECK_AS(class_indices_within(_inputs[2], 0, V), "0 <= st[t] <= V", false);
    KESTO_CHECK_AS(class_indices_within(_inputs[3], 0, V), "0 <= ed[t] <= V", false);
    KESTO_CHECK_AS(class_indices_within(_inputs[4], -1, V - 1), "-1 <= map_vec[t] < V", false);
    KESTO_CHECK_AS(class_indices_within(_inputs[5], -1, C - 1), "-1 <= class_vec[t] < C", false);
    Array<2, float> x0 = _inputs[0]->view<float>();
    Array<2, float> x1 = _inputs[1]->view<float>();
    kesto_softmax(x0, x0);
    const int32_t T = static_cast<int32_t>(_inputs[2]->size());
    for (int32_t t = 0; t < T; ++t) {
      Array<1, float> row = make_vector(x1.row(t), x1.cols());
      kesto_class_softmax(row, static_cast<int>(_inputs[2]->data<const float>()[t]),
                          static_cast<int>(_inputs[3]->data<const float>()[t]));
    }
    float* scratch = static_cast<float*>(_graph->_workspace->ptr());
    Array<2, float> p = make_matrix(scratch, T, 1), q = make_matrix(scratch + T, T, 1);
    kesto_cal_class_likely_hood(x0, make_vector(_inputs[5]->data<float>(), T), p);
    kesto_cal_class_likely_hood(x1, make_vector(_inputs[4]->data<float>(), T), q);
    const Array<2, float> y = _outputs[0]->view<float>();
    // A class probability of 0.5 and a word probability of 0.2 give 0.1; a -1 in either index
    // vector makes the product 0.
    for (int32_t t = 0; t < T; ++t) y.row(t)[0] = p.row(t)[0] * q.row(t)[0];
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_class_softmax_op(const OperatorConfig&) { return new ClassSoftmaxOp; }

}  // namespace zur_eredi::mobile
