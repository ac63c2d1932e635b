#include <algorithm>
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
namespace {

// Class probabilities, and word probabilities where the last frame keeps
// only the words of its most probable class.
class ClassSoftmaxOutTwoOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 3u, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    // Both outputs are written; further ones are not.
    KESTO_CHECK(_outputs.size() >= 2u, false);
    return true;
  }
  bool resize() override {
    const Tensor *x0 = _inputs[0], *x1 = _inputs[1], *ends = _inputs[2];
    KESTO_CHECK(x0->data_type() == KestoDataType::FLOAT32 &&
                    x1->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[1]->data_type() == KestoDataType::FLOAT32,
                false);
    // A boundary for each class the last frame may choose (class 0 when it
    // has fewer than two); further ones are not read.
    KESTO_CHECK(ends->size() >= std::max<int64_t>(1, x0->view_cols()) && ends->ptr() != nullptr &&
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
    kesto_zero(w);
    if (R == 0) return true;  // no last frame to choose a class by
    kesto_softmax(x0, p);
    const float* last_row = p.row(R - 1);
    int32_t k = 0;
    if (p.cols() >= 2)
      for (int32_t j = 1; j < p.cols(); ++j)
        if (last_row[j] > last_row[k]) k = j;
    // Only the chosen class's boundaries are read: each must be a word column
    // (or -1 for an empty first class).
    for (int32_t b = std::max(0, k - 1); b <= k; ++b)
      if (ends[b] < -1 || ends[b] >= V) {
        KESTO_REPORT("%s was not true.", "-1 <= end[k] < V");
        return false;
      }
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

Operator* create_class_softmax_out_two_op(const OperatorConfig&) {
  return new ClassSoftmaxOutTwoOp;
}

}  // namespace zur_eredi::mobile
