#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// x0 is 4-D and each of x's first four sizes, whatever x's rank, is 1 or the
// size of x0 in that dimension.
bool broadcasts_4d(const Tensor* x0, const Tensor* x) {
  if (x0->ndim() != 4) return false;
  for (int d = 0; d < 4; ++d)
    if (x->size(d) != 1 && x->size(d) != x0->size(d)) return false;
  return true;
}

// The broadcast indexes x by its first four sizes: further ones must not
// leave it fewer elements than those span.
bool holds_first_four(const Tensor* x) {
  int64_t n = 1;
  for (int d = 0; d < 4; ++d) n *= x->size(d);
  return x->size() >= n;
}

// y[i] *= x[k], k the flat index of y's coordinates with x's unit
// dimensions pinned to 0.
void mul_bcast(const Tensor* x, float* y, const Shape& ys) {
  const float* xv = x->data<const float>();
  const int32_t n1 = x->size(0), c1 = x->size(1), h1 = x->size(2), w1 = x->size(3);
  int64_t i = 0;
  for (int32_t n = 0; n < ys[0]; ++n)
    for (int32_t c = 0; c < ys[1]; ++c)
      for (int32_t h = 0; h < ys[2]; ++h)
        for (int32_t w = 0; w < ys[3]; ++w, ++i) {
          const int64_t k =
              (w1 == 1 ? 0 : w) +
              int64_t{w1} * ((h1 == 1 ? 0 : h) +
                             int64_t{h1} * ((c1 == 1 ? 0 : c) + int64_t{c1} * (n1 == 1 ? 0 : n)));
          y[i] *= xv[k];
        }
}

// The product in five modes; "bcast" is chosen by resize for 4-D inputs that
// broadcast and stays for the operator's life.
class MulOp : public Operator {
 public:
  bool inner_init() override {
    _mul_type = _attributes->get_single_attribute("mul_type", "normal");
    KESTO_CHECK(
        _mul_type == "normal" || _mul_type == "1c11" || _mul_type == "col" || _mul_type == "row",
        false);
    if (_mul_type == "normal") {
      KESTO_CHECK(_inputs.size() >= 2u, false);
    } else {
      KESTO_CHECK(_inputs.size() == 2u, false);
    }
    KESTO_CHECK(_outputs.size() == 1u, false);
    // "normal" and "bcast" multiply every input, as floats.
    for (const Tensor* x : _inputs) KESTO_CHECK(holds_floats({x}), false);
    KESTO_CHECK(holds_floats({_outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x0 = _inputs[0];
    const Tensor* x1 = _inputs[1];
    if (_mul_type != "1c11" && _mul_type != "bcast" && broadcasts_4d(x0, x1)) _mul_type = "bcast";
    if (_mul_type == "bcast") {
      // Checked on every call: the mode stays, but later shapes may not fit it.
      for (size_t i = 1; i < _inputs.size(); ++i) {
        KESTO_CHECK(broadcasts_4d(x0, _inputs[i]), false);
        KESTO_CHECK(holds_first_four(_inputs[i]), false);
      }
    } else if (_mul_type == "normal") {
      for (size_t i = 1; i < _inputs.size(); ++i)
        KESTO_CHECK(x0->shape() == _inputs[i]->shape(), false);
    } else if (_mul_type == "1c11") {
      KESTO_CHECK(x0->ndim() == 4u, false);
      KESTO_CHECK(x1->ndim() == 4u, false);
      KESTO_CHECK(x0->size(0) == 1, false);
      KESTO_CHECK(x1->size(0) == 1, false);
      KESTO_CHECK(x1->size(1) == x0->size(1), false);
      KESTO_CHECK(x1->size(2) == 1, false);
      KESTO_CHECK(x1->size(3) == 1, false);
    } else if (_mul_type == "col") {
      KESTO_CHECK(x0->size(0) == x1->size(0), false);
      KESTO_CHECK(1 == x1->size(1), false);
      // run reads one factor per row of x0's 2-D view, the first of x1's.
      KESTO_CHECK(x1->size() >= x0->view_rows(), false);
    } else {
      KESTO_CHECK(x0->size(1) == x1->size(), false);
      // run reads one factor per column of x0's 2-D view, the first of x1's.
      KESTO_CHECK(x1->size() >= x0->view_cols(), false);
    }
    return resize_to(_outputs[0], x0->_shape);
  }

  bool run() override {
    const Tensor* x0 = _inputs[0];
    const Tensor* x1 = _inputs[1];
    Tensor* yt = _outputs[0];
    const Mat y = yt->view<float>();
    const auto x1_vec = as_vector(x1);
    if (_mul_type == "bcast") {
      kesto_copy(y, x0->view<const float>());
      for (size_t i = 1; i < _inputs.size(); ++i) mul_bcast(_inputs[i], y.data(), yt->_shape);
    } else if (_mul_type == "normal") {
      kesto_mul(x0->view<const float>(), x1->view<const float>(), y);
      for (size_t i = 2; i < _inputs.size(); ++i) kesto_mul(_inputs[i]->view<const float>(), y, y);
    } else if (_mul_type == "1c11") {
      const int32_t rows = x0->size(0) * x0->size(1);
      const int32_t cols = x0->size(2) * x0->size(3);
      kesto_mul_vec_col(make_matrix(x0->data<const float>(), rows, cols), x1_vec,
                        make_matrix(y.data(), rows, cols));
    } else if (_mul_type == "col") {
      kesto_mul_vec_col(x0->view<const float>(), x1_vec, y);
    } else {
      kesto_mul_vec(x0->view<const float>(), x1_vec, y);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  std::string _mul_type = "normal";
};

}  // namespace

Operator* create_mul_op(const OperatorConfig&) { return new MulOp(); }

}  // namespace zur_eredi::mobile
