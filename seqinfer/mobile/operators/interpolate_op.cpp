#include <cmath>
#include <string>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/image_ops.h"

namespace zur_eredi::mobile {
namespace {

// The output's shape is reported as the input's dimensions it comes from.
bool refuse(const char* condition) {
  KESTO_REPORT("%s was not true.", condition);
  return false;
}

// ⌊size · factor⌋ in float, or −1 when it is negative, not a number or does
// not fit an int: every such size is refused as not positive.
int64_t scaled(int32_t size, float factor) {
  const float v = std::floor(static_cast<float>(size) * factor);
  return v >= 0.0f && v < 2147483648.0f ? static_cast<int64_t>(v) : -1;
}

// Resizes by constant factors: the height and width of images by nearest
// neighbour ("nearest"), or the rows of a sequence by linear interpolation
// with the half-pixel rule ("linear"). The output is sized in run.
class InterpolateOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _scalar_factor = _attributes->get_repeated_attribute<float>("scalar_factor", {});
    const std::string mode = _attributes->get_single_attribute<std::string>("mode", "nearest");
    KESTO_CHECK(mode == "nearest" || mode == "linear", false);
    _is_linear = mode == "linear";
    if (_is_linear) {
      KESTO_CHECK(_scalar_factor.size() == 1u, false);
    } else {
      KESTO_CHECK(_scalar_factor.size() == 1u || _scalar_factor.size() == 2u, false);
    }
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool resize() override { return true; }

  bool run() override {
    // A refused run leaves the output unsized: nothing to activate.
    if (!(_is_linear ? run_upsample_linear() : run_upsample_nearest())) return false;
    const Mat y = _outputs[0]->view<float>();
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  bool run_upsample_nearest() {
    const Tensor* x = _inputs[0];
    const Shape& s = x->shape();
    KESTO_CHECK(s._ndim == 4, false);
    const float fh = _scalar_factor[0];
    const float fw = _scalar_factor.size() == 2u ? _scalar_factor[1] : fh;
    const int64_t OH = scaled(s[2], fh), OW = scaled(s[3], fw);
    if (!(OH > 0)) return refuse("s[2] > 0");
    if (!(OW > 0)) return refuse("s[3] > 0");
    Tensor* y = _outputs[0];
    if (!resize_to(y, Shape{s[0], s[1], static_cast<int32_t>(OH), static_cast<int32_t>(OW)}))
      return false;
    const float rh = 1.0f / fh, rw = 1.0f / fw;
    const int32_t H = s[2], W = s[3];
    std::vector<int32_t> cols(OW);
    for (int64_t j = 0; j < OW; ++j)
      cols[j] = std::min<int32_t>(static_cast<int32_t>(std::floor(static_cast<float>(j) * rw)),
                                  W - 1);
    const int64_t planes = int64_t{s[0]} * s[1];
    const float* in = x->data<const float>();
    float* out = y->data<float>();
    for (int64_t p = 0; p < planes; ++p)
      for (int64_t i = 0; i < OH; ++i) {
        const int32_t r =
            std::min<int32_t>(static_cast<int32_t>(std::floor(static_cast<float>(i) * rh)), H - 1);
        const float* src = in + (p * H + r) * W;
        float* dst = out + (p * OH + i) * OW;
        for (int64_t j = 0; j < OW; ++j) dst[j] = src[cols[j]];
      }
    return true;
  }

  bool run_upsample_linear() {
    const Tensor* x = _inputs[0];
    const Shape& s = x->shape();
    KESTO_CHECK(s._ndim == 2, false);
    const float f = _scalar_factor[0];
    const int64_t OT = scaled(s[0], f);
    if (!(OT > 0)) return refuse("s[0] > 0");
    Tensor* y = _outputs[0];
    const int32_t T = s[0], D = s[1];
    if (!resize_to(y, Shape{static_cast<int32_t>(OT), D})) return false;
    const float r = 1.0f / f;
    const float* in = x->data<const float>();
    float* out = y->data<float>();
    for (int64_t i = 0; i < OT; ++i) {
      float src = (static_cast<float>(i) + 0.5f) * r - 0.5f;
      if (src < 0) src = 0;
      const auto i0 = std::min<int64_t>(static_cast<int64_t>(src), T - 1);
      const float lambda = src - static_cast<float>(i0);
      const int64_t i1 = i0 < T - 1 ? i0 + 1 : i0;
      for (int32_t k = 0; k < D; ++k) {
        const float a = in[i1 * D + k] * lambda;
        const float b = in[i0 * D + k] * (1.0f - lambda);
        out[i * D + k] = a + b;
      }
    }
    return true;
  }

  std::vector<float> _scalar_factor;
  bool _is_linear = false;
};

}  // namespace

Operator* create_interpolate_op(const OperatorConfig&) { return new InterpolateOp(); }

}  // namespace zur_eredi::mobile
