#include <cmath>
#include <cstdint>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// Linear magnitudes to decibels over the reference, the range from the
// minimum level up to the reference mapped onto [0, max_abs_value].
class TtsMelNormalizeOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(all_float32(*this), false);
    _min_level_db = _attributes->get_single_attribute<float>("min_level_db", 0.0f);
    _ref_level_db = _attributes->get_single_attribute<float>("ref_level_db", 0.0f);
    _max_abs_value = _attributes->get_single_attribute<float>("max_abs_value", 0.0f);
    // The mapping divides by the minimum level.
    KESTO_CHECK(_min_level_db != 0.0f, false);
    return true;
  }

  bool resize() override { return resize_to(_outputs[0], _inputs[0]->shape()); }

  bool run() override {
    // Any rank is taken as rows of its last dimension.
    const CMat x = _inputs[0]->view<const float>();
    const Mat y = _outputs[0]->view<float>();
    const float m = _min_level_db, r = _ref_level_db, a = _max_abs_value;
    const float floor_level = expf(m / 20.0f * 2.3025851f);
    for (int32_t i = 0; i < x.rows(); ++i) {
      const float* in = x.row(i);
      float* out = y.row(i);
      for (int32_t j = 0; j < x.cols(); ++j) {
        const float v = in[j] > floor_level ? in[j] : floor_level;
        const float S = 20.0f * log10f(v) - r;
        float z = (m - S) / m * a;
        z = z > 0.0f ? z : 0.0f;
        out[j] = z < a ? z : a;
      }
    }
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

 private:
  float _min_level_db = 0.0f;
  float _ref_level_db = 0.0f;
  float _max_abs_value = 0.0f;
};

// Each value cut to `_significant_digits` significant decimal digits,
// toward zero.
class RoundSignificantLayerOp : public Operator {
 public:
  bool inner_init() override {
    _significant_digits = _attributes->get_single_attribute<int32_t>("significant_digits", 0);
    KESTO_CHECK(_significant_digits <= 8, false);
    KESTO_CHECK_AS(_inputs.size() >= 1u && _outputs.size() >= 1u, "one input and one output", false);
    KESTO_CHECK(all_float32(*this), false);
    return true;
  }

  bool resize() override { return resize_to(_outputs[0], _inputs[0]->shape()); }

  bool run() override {
    const float* x = _inputs[0]->data<const float>();
    float* y = _outputs[0]->data<float>();
    for (int64_t i = 0; i < _inputs[0]->size(); ++i) y[i] = kesto_round_significant(x[i], _significant_digits);
    return true;
  }

 private:
  int32_t _significant_digits = 0;
};

}  // namespace

float kesto_round_significant(float x, int32_t digits) {
  const float ax = std::fabs(x);
  // Infinities have no digits to cut; they pass like NaN and the tiny values.
  if (!(static_cast<double>(ax) > 1e-8) || std::isinf(ax)) return x;
  const auto p = static_cast<int32_t>(std::lrint(std::floor(log10f(ax))));
  float q = powf(10.0f, static_cast<float>(p - digits + 1));
  if (q >= ax) q = q / 10.0f;
  const float ratio = ax / q;
  // Below 10^9 for at most 8 digits; the bound only keeps the cast defined.
  const int32_t k = ratio < 2147483648.0f ? static_cast<int32_t>(ratio) : 0;
  return std::copysign(std::fabs(static_cast<float>(k) * q), x);
}

Operator* create_tts_mel_normalize_op(const OperatorConfig&) { return new TtsMelNormalizeOp; }
Operator* create_round_significant_layer_op(const OperatorConfig&) { return new RoundSignificantLayerOp; }

}  // namespace zur_eredi::mobile
