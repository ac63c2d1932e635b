#include <algorithm>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/label_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

constexpr float kLowest = -3.4028235e38f;

bool CrfOp::kesto_crf(const Array<2, const float>& emissions,
                      const Array<2, const float>& transitions, const Array<2, float>& scores,
                      const Array<2, int32_t>& back, const Array<2, float>& labels) {
  const int32_t T = emissions.rows(), L = emissions.cols();
  if (T == 0 || L == 0) return true;
  for (int32_t j = 0; j < L; ++j) {
    scores.row(0)[j] = emissions.row(0)[j];
    back.row(0)[j] = -1;
  }
  for (int32_t t = 1; t < T; ++t)
    for (int32_t j = 0; j < L; ++j) {
      float best = kLowest;
      // A label that no finite sum reaches continues label 0.
      int32_t from = 0;
      const float* w = transitions.row(j);
      for (int32_t i = 0; i < L; ++i) {
        const float v = scores.row(t - 1)[i] + w[i] + emissions.row(t)[j];
        if (v > best) {
          best = v;
          from = i;
        }
      }
      scores.row(t)[j] = best;
      back.row(t)[j] = from;
    }
  float best = kLowest;
  int32_t label = 0;
  for (int32_t j = 0; j < L; ++j)
    if (scores.row(T - 1)[j] > best) {
      best = scores.row(T - 1)[j];
      label = j;
    }
  for (int32_t t = T - 1; t >= 0; --t) {
    labels.row(t)[0] = static_cast<float>(label);
    if (t >= 1) label = back.row(t)[label];
  }
  return true;
}

void kesto_supress(const Array<2, float>& scores, const Array<1, const int32_t>& boundaries,
                   int32_t domain) {
  const int32_t L = scores.cols();
  const int32_t first = std::max(boundaries.data()[0], 0);
  const int32_t lo = boundaries.data()[domain], hi = boundaries.data()[domain + 1];
  for (int32_t r = 0; r < scores.rows(); ++r)
    for (int32_t m = first; m < L; ++m)
      if (m < lo || m >= hi) scores.row(r)[m] = -100000.0f;
}

bool CrfOp::inner_init() {
  KESTO_CHECK(_inputs.size() == 4u || _inputs.size() == 2u, false);
  KESTO_CHECK(_outputs.size() == 1u, false);
  const Tensor* w = transitions();
  KESTO_CHECK(w->size(0) == w->size(1), false);
  // Scores and labels are read and written as floats.
  KESTO_CHECK(w->data_type() == KestoDataType::FLOAT32, false);
  KESTO_CHECK(_outputs[0]->data_type() == KestoDataType::FLOAT32, false);
  return true;
}

bool CrfOp::optimizatize() { return transpose_tensor(transitions(), false); }

bool CrfOp::resize() {
  const Tensor* x = _inputs[0];
  const Tensor* w = transitions();
  KESTO_CHECK(x->data_type() == KestoDataType::FLOAT32, false);
  if (_inputs.size() == 2u) {
    KESTO_CHECK(x->size(1) == w->size(1), false);
  } else {
    const Tensor* x0 = x;
    const Tensor* x1 = _inputs[1];
    const Tensor* s = _inputs[3];
    KESTO_CHECK(x0->size(1) == w->size(1), false);
    KESTO_CHECK_AS(x1->size(0) == 1, "x1->size(0) == 1u", false);
    KESTO_CHECK(x1->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(x1->size() + 1 == s->size(), false);
    // The boundaries are 4-byte integers.
    KESTO_CHECK(s->data_type() == KestoDataType::INT32_LIKE, false);
  }
  // Rows of another width than w's (an x of rank 3 and more) would be read
  // past w; the output holds one label for each row of x's view, which
  // for rank 2 is its first dimension.
  KESTO_CHECK(x->view_cols() == w->size(1), false);
  const int64_t T = x->view_rows();
  KESTO_CHECK(T <= INT32_MAX, false);
  if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(T), 1})) return false;
  return grow_scratch(_graph, 2 * x->size());
}

bool CrfOp::run() {
  Tensor* x = _inputs[0];
  const Mat emissions = x->view<float>();
  const int32_t T = emissions.rows(), L = emissions.cols();
  if (_inputs.size() == 4u) {
    const Tensor* x1 = _inputs[1];
    const float* d = x1->data<const float>();
    float best = kLowest;
    int32_t domain_label = -1;
    for (int64_t k = 0; k < x1->size(); ++k)
      if (d[k] > best) {
        best = d[k];
        domain_label = static_cast<int32_t>(k);
      }
    KESTO_CHECK(domain_label >= 0, false);
    const Tensor* s = _inputs[3];
    const auto bounds = make_vector(s->data<const int32_t>(), static_cast<int32_t>(s->size()));
    if (bounds.data()[0] < L) kesto_supress(emissions, bounds, domain_label);
  }
  float* p = static_cast<float*>(_graph->_workspace->ptr());
  const Mat scores = make_matrix(p, T, L);
  const Array<2, int32_t> back = make_matrix(reinterpret_cast<int32_t*>(p + int64_t{T} * L), T, L);
  const Mat labels = _outputs[0]->view<float>();
  CrfOp::kesto_crf(CMat(emissions), transitions()->view<const float>(), scores, back, labels);
  kesto_activation_fwd(_activation, labels, labels);
  return true;
}

Operator* create_crf_op(const OperatorConfig&) { return new CrfOp; }

}  // namespace zur_eredi::mobile
