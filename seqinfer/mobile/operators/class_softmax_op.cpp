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

namespace {

// Index values arrive as floats; every one must name a place in its row.
bool indices_within(const Tensor* t, int64_t lo, int64_t hi, const char* what) {
  const float* v = t->data<const float>();
  for (int64_t i = 0; i < t->size(); ++i) {
    const float f = v[i];
    if (!(f >= static_cast<float>(lo) && f < static_cast<float>(hi) + 1.0f) ||
        static_cast<int64_t>(f) > hi) {
      KESTO_REPORT("%s was not true.", what);
      return false;
    }
  }
  return true;
}

bool all_float(const Operator& op) {
  for (const Tensor* t : op._inputs)
    if (t->data_type() != KestoDataType::FLOAT32 || t->ptr() == nullptr) return false;
  for (const Tensor* t : op._outputs)
    if (t->data_type() != KestoDataType::FLOAT32) return false;
  return !op._outputs.empty();
}

// A full layer that computes for each frame only the columns [st, ed) of
// that frame's class.
class ClassFullConnectedOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 4u || _inputs.size() == 5u, false);
    _out_dim = _attributes->get_single_attribute<int32_t>("out_dim", 0);
    KESTO_CHECK(_out_dim > 0, false);
    const Tensor* w = _inputs[3];
    KESTO_CHECK_AS(w->ndim() == 2 && w->data_type() == KestoDataType::FLOAT32 &&
                       w->ptr() != nullptr && w->raw_width() == _out_dim,
                   "w is a FLOAT32 [D, out_dim] constant", false);
    if (_inputs.size() == 5u) KESTO_CHECK(_inputs[4]->size() == _out_dim, false);
    return true;
  }
  bool optimizatize() override { return transpose_tensor(_inputs[3], false); }
  bool resize() override {
    const Tensor *x = _inputs[0], *st = _inputs[1], *ed = _inputs[2];
    KESTO_CHECK(all_float(*this), false);
    KESTO_CHECK_AS(x->ndim() >= 1 && x->size(0) == st->size(), "x->size(0) == st->size()", false);
    KESTO_CHECK(st->size() == ed->size(), false);
    // The frames' width is the weights' input width.
    KESTO_CHECK(x->view_rows() == st->size() && x->view_cols() == _inputs[3]->raw_height(), false);
    KESTO_CHECK_AS(_inputs[3]->_is_transpose, "weights are re-laid", false);
    return resize_to(_outputs[0], Shape{x->size(0), _out_dim});
  }
  bool run() override {
    const Tensor *st = _inputs[1], *ed = _inputs[2];
    if (!indices_within(st, 0, _out_dim, "0 <= st[t] <= out_dim") ||
        !indices_within(ed, 0, _out_dim, "0 <= ed[t] <= out_dim"))
      return false;
    const Array<2, const float> x = _inputs[0]->view<const float>();
    const Array<2, const float> w = _inputs[3]->view<const float>();  // [out_dim, D]
    const Array<2, float> y = _outputs[0]->view<float>();
    const float* bias = _inputs.size() == 5u ? _inputs[4]->data<const float>() : nullptr;
    for (int32_t t = 0; t < x.rows(); ++t) {
      const int32_t a = static_cast<int32_t>(st->data<const float>()[t]);
      const int32_t b = static_cast<int32_t>(ed->data<const float>()[t]);
      if (b <= a) continue;
      kesto_gemm(make_matrix(x.row(t), 1, x.cols()), false, make_matrix(w.row(a), b - a, w.cols()),
                 true, make_matrix(y.row(t) + a, 1, b - a), 1.0f, 0.0f, nullptr);
      if (bias)
        for (int32_t j = a; j < b; ++j) y.row(t)[j] += bias[j];
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  int32_t _out_dim = 0;
};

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
    KESTO_CHECK(all_float(*this), false);
    KESTO_CHECK(st->size() == ed->size(), false);
    KESTO_CHECK(class_vec->size() == map_vec->size(), false);
    KESTO_CHECK(st->size() == class_vec->size(), false);
    KESTO_CHECK_AS(x0->ndim() >= 1 && x0->size(0) == st->size(), "x0->size(0) == st->size()",
                   false);
    KESTO_CHECK(x0->view_rows() == st->size() && _inputs[1]->view_rows() >= st->size(), false);
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(st->size()), 1})) return false;
    return grow_scratch(_graph, 2 * st->size());
  }
  bool run() override {
    const int64_t C = _inputs[0]->view_cols(), V = _inputs[1]->view_cols();
    if (!indices_within(_inputs[2], 0, V, "0 <= st[t] <= V") ||
        !indices_within(_inputs[3], 0, V, "0 <= ed[t] <= V") ||
        !indices_within(_inputs[4], -1, V - 1, "-1 <= map_vec[t] < V") ||
        !indices_within(_inputs[5], -1, C - 1, "-1 <= class_vec[t] < C"))
      return false;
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
    for (int32_t t = 0; t < T; ++t) y.row(t)[0] = p.row(t)[0] * q.row(t)[0];
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

// Class probabilities, and word probabilities where the last frame keeps
// only the words of its most probable class.
class ClassSoftmaxOutTwoOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 3u, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    KESTO_CHECK(_outputs.size() == 2u, false);
    return true;
  }
  bool resize() override {
    const Tensor *x0 = _inputs[0], *x1 = _inputs[1], *ends = _inputs[2];
    KESTO_CHECK(x0->data_type() == KestoDataType::FLOAT32 &&
                    x1->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[1]->data_type() == KestoDataType::FLOAT32,
                false);
    // One boundary per class, each a word column.
    KESTO_CHECK(ends->size() == x0->view_cols() && ends->ptr() != nullptr &&
                    kesto_sizeof(ends->data_type()) == 4,
                false);
    KESTO_CHECK(x1->view_rows() >= x0->view_rows(), false);
    return resize_to(_outputs[0], x0->_shape) && resize_to(_outputs[1], x1->_shape);
  }
  bool run() override {
    const Array<2, const float> x0 = _inputs[0]->view<const float>();
    const Array<2, const float> x1 = _inputs[1]->view<const float>();
    Array<2, float> p = _outputs[0]->view<float>();
    Array<2, float> w = _outputs[1]->view<float>();
    const int32_t R = x0.rows(), V = x1.cols();
    const int32_t* ends = static_cast<const int32_t*>(_inputs[2]->ptr());
    const int32_t C = static_cast<int32_t>(_inputs[2]->size());
    for (int32_t k = 0; k < C; ++k)
      if (ends[k] < -1 || ends[k] >= V) {
        KESTO_REPORT("%s was not true.", "-1 <= end[k] < V");
        return false;
      }
    kesto_zero(w);
    if (R == 0) return true;  // no last frame to choose a class by
    kesto_softmax(x0, p);
    const float* last_row = p.row(R - 1);
    int32_t k = 0;
    if (p.cols() >= 2)
      for (int32_t j = 1; j < p.cols(); ++j)
        if (last_row[j] > last_row[k]) k = j;
    const int32_t first = k == 0 ? 0 : ends[k - 1] + 1;
    const int32_t last = ends[k];
    if (R >= 2)
      kesto_softmax(make_matrix(x1.data(), R - 1, V, x1.ld()),
                    make_matrix(w.data(), R - 1, V, w.ld()));
    if (last >= first) {
      const Array<1, float> src = make_vector(const_cast<float*>(x1.row(R - 1)), V);
      Array<1, float> dst = make_vector(w.row(R - 1), V);
      kesto_class_softmax(src, dst, first, last + 1);
    }
    return true;
  }
};

}  // namespace

Operator* create_class_full_op(const OperatorConfig&) { return new ClassFullConnectedOp; }
Operator* create_class_softmax_op(const OperatorConfig&) { return new ClassSoftmaxOp; }
Operator* create_class_softmax_out_two_op(const OperatorConfig&) {
  return new ClassSoftmaxOutTwoOp;
}

}  // namespace zur_eredi::mobile
