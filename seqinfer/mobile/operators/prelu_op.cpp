/*
 * Passes positive inputs through and multiplies the rest by a slope, which is shared or belongs to
 * a column or channel. The operator picks the path from the number of slopes first and the input's
 * rank second, then applies the configured activation to the result in place. The functions for
 * matrices and three-dimensional arrays trust their caller to supply enough slopes, so the
 * operator compares the counts before calling them.
 */
#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/dense_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// Positive values pass; zero, negatives and NaN take the slope's product.
inline float prelu(float x, float w) { return x > 0.0f ? x : x * w; }

}  // namespace

// Only the first slope is read, whatever the length of w. The length of y drives the loop, so x
// must hold at least as many values.
void kesto_prelu_1d(const Array<1, const float>& x, const Array<1, const float>& w,
                    const Array<1, float>& y) {
  for (int32_t i = 0; i < y.size(0); ++i) y.data()[i] = prelu(x.data()[i], w.data()[0]);
}

// w needs one slope per column of y. With slopes {0.5, 0.1}, the row {-2, 4} becomes {-1, 4}.
void kesto_prelu_2d(const Array<2, const float>& x, const Array<1, const float>& w,
                    const Array<2, float>& y) {
  for (int64_t r = 0; r < y.rows(); ++r)
    for (int32_t c = 0; c < y.cols(); ++c) y.row(r)[c] = prelu(x.row(r)[c], w.data()[c]);
}

// The slope follows the middle dimension. The first two dimensions are flattened into a row
// number: with 3 channels, i = 1 and j = 2 address row 5 and use slope 2.
void kesto_prelu_3d(const Array<3, const float>& x, const Array<1, const float>& w,
                    const Array<3, float>& y) {
  const int32_t inner = x.size(2);
  for (int32_t i = 0; i < x.size(0); ++i)
    for (int32_t j = 0; j < x.size(1); ++j) {
      const int64_t row = int64_t{i} * x.size(1) + j;
      for (int32_t k = 0; k < inner; ++k) y.row(row)[k] = prelu(x.row(row)[k], w.data()[j]);
    }
}

namespace {

// The slopes: a view of input 1 with all its elements.
struct Slopes {
  // Borrowed from the slope tensor and not freed here, so it is valid only as long as that
  // tensor's buffer.
  const float* values = nullptr;
  int32_t count = 0;
  const float* data() const { return values; }
  int32_t size() const { return count; }
};

// One slope for every element, or one per column (2-D) or channel (4-D).
class PreluOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _inputs[1], _outputs[0]}), false);
    const Tensor* w = _inputs[1];
    _w = {w->data<const float>(), static_cast<int32_t>(w->size())};
    return true;
  }

  // Slope counts are not compared here; run does that on each call.
  bool resize() override { return resize_to(_outputs[0], _inputs[0]->_shape); }

  bool run() override {
    const Tensor* x = _inputs[0];
    const Tensor& input = *x;
    Tensor* yt = _outputs[0];
    // The slopes may be fed at run time: their buffer and count are those of
    // this call, not of load time.
    const Tensor* slopes = _inputs[1];
    _w = {slopes->data<const float>(), static_cast<int32_t>(slopes->size())};
    const float* in = x->data<const float>();
    float* out = yt->data<float>();
    const float* w = _w.data();
    const int64_t count = yt->size();
    // Tested before the rank, so a single slope works for an input of any rank.
    if (_w.size() == 1) {
      for (int64_t i = 0; i < count; ++i) out[i] = prelu(in[i], w[0]);
    } else if (x->ndim() == 2) {
      KESTO_CHECK(input.size(1) == _w.size(), false);
      kesto_prelu_2d(x->view<const float>(), make_vector(w, _w.size()), yt->view<float>());
    } else if (x->ndim() == 4) {
      KESTO_CHECK(input.size(1) == _w.size(), false);
      // Height and width merge, since they share the channel's slope: (2, 3, 4, 5) is handled as
      // (2, 3, 20).
      const Dim<3> d = {x->size(0), x->size(1), x->size(2) * x->size(3)};
      kesto_prelu_3d(Array<3, const float>(in, d), make_vector(w, _w.size()),
                     Array<3, float>(out, d));
    } else {
      // Reached with other than one slope and a rank other than 2 or 4; the condition is then
      // false, so run fails.
      KESTO_CHECK(x->ndim() == 2 || x->ndim() == 4, false);
    }
    const Mat y = yt->view<float>();
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  Slopes _w;
};

}  // namespace

Operator* create_prelu_op(const OperatorConfig&) { return new PreluOp(); }

}  // namespace zur_eredi::mobile
