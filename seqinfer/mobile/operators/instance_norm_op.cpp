/*
 * Normalises each column of a matrix by its own mean and variance, taken over the rows of the
 * current input, so no statistics are kept between runs. The operator checks types and epsilon
 * once, sizes the output in run, and then applies the activation to the result in place.
 */
#include <xmmintrin.h>

#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/image_ops.h"

namespace zur_eredi::mobile {

// Makes three passes per column: mean, variance divided by R, then output. A column holding 1 and
// 3 has mean 2 and variance 1, and becomes about -1 and 1. With a single row the difference is 0,
// and epsilon keeps the scale finite.
void kesto_instance_norm(const Array<2, const float>& x, float epsilon, const Array<2, float>& y) {
  const int64_t R = y.rows();
  const int32_t K = y.cols();
  if (R < 1 || K < 1) return;
  const float r = 1.0f / static_cast<float>(R);
  // K rounded down to a multiple of 4: for K 10, columns 0 to 7 go through the vector loop and 8
  // and 9 through the scalar one.
  const int32_t vk = K & ~3;
  int32_t k = 0;
  // Four columns share the approximate reciprocal square root.
  for (; k < vk; k += 4) {
    __m128 sum = _mm_setzero_ps();
    for (int64_t i = 0; i < R; ++i) sum = _mm_add_ps(sum, _mm_loadu_ps(x.row(i) + k));
    const __m128 m = _mm_mul_ps(sum, _mm_set1_ps(r));
    __m128 sq = _mm_setzero_ps();
    for (int64_t i = 0; i < R; ++i) {
      const __m128 d = _mm_sub_ps(_mm_loadu_ps(x.row(i) + k), m);
      sq = _mm_add_ps(sq, _mm_mul_ps(d, d));
    }
    const __m128 v = _mm_mul_ps(sq, _mm_set1_ps(r));
    // This estimate has about 12 correct bits, while the scalar tail divides by a full square
    // root, so equal columns can differ slightly between the two loops.
    const __m128 s = _mm_rsqrt_ps(_mm_add_ps(v, _mm_set1_ps(epsilon)));
    for (int64_t i = 0; i < R; ++i)
      _mm_storeu_ps(y.row(i) + k, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(x.row(i) + k), m), s));
  }
  for (; k < K; ++k) {
    float sum = 0.0f;
    for (int64_t i = 0; i < R; ++i) sum += x.row(i)[k];
    const float m = sum * r;
    float sq = 0.0f;
    for (int64_t i = 0; i < R; ++i) sq += (x.row(i)[k] - m) * (x.row(i)[k] - m);
    const float s = 1.0f / std::sqrt(sq * r + epsilon);
    for (int64_t i = 0; i < R; ++i) y.row(i)[k] = (x.row(i)[k] - m) * s;
  }
}

namespace {

// Each index of the last dimension to zero mean and unit variance over all
// other positions; no learned scale or shift.
class InstanceNormOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _epsilon = _attributes->get_single_attribute<float>("epsilon", 1e-5f);
    KESTO_CHECK(_epsilon > 0 && _epsilon < 1, false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  // Nothing to size yet: run gives the output the input's shape.
  bool resize() override { return true; }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    if (!resize_to(y, x->shape())) return false;
    const Mat out = y->view<float>();
    kesto_instance_norm(x->view<const float>(), _epsilon, out);
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  float _epsilon = 1e-5f;
};

}  // namespace

Operator* create_instance_norm_op(const OperatorConfig&) { return new InstanceNormOp(); }

}  // namespace zur_eredi::mobile
