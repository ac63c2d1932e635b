/*
 * Computes x·g + b over a four-dimensional image, then the operator's activation, with g and b
 * shared in one of three ways. Setup rejects non-finite factors and turns the norm_type string
 * into a number, resize checks the factor count once the image's shape is known, and run picks the
 * kernel by that number. Two kernels serve the three modes, as the per-position mode is recast as
 * a per-channel one.
 */
#include <cmath>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/image_ops.h"

namespace zur_eredi::mobile {

// Treats both buffers as dense and takes the sizes from x alone, so y needs as many elements as x
// but not the same dimensions. The per-position call depends on this: it passes x as {N, C·H·W, 1,
// 1} and y still as {N, C, H, W}.
void kesto_image_batch_norm(const Array<4, const float>& x, const Array<1, const float>& g,
                            const Array<1, const float>& b, const Array<4, float>& y) {
  const int32_t N = x.size(0), C = x.size(1);
  const int64_t plane = int64_t{x.size(2)} * x.size(3);
  for (int64_t n = 0; n < N; ++n)
    for (int64_t c = 0; c < C; ++c) {
      const float* in = x.data() + (n * C + c) * plane;
      float* out = y.data() + (n * C + c) * plane;
      const float gc = g.data()[c], bc = b.data()[c];
      for (int64_t i = 0; i < plane; ++i) {
        const float p = in[i] * gc;
        out[i] = p + bc;
      }
    }
}

// Row starts use each array's own ld, so the two may have different row strides. The height and
// width loops run to y's extents, so y must not exceed x in either.
void kesto_image_batch_norm_1c1w(const Array<4, const float>& x, const Array<1, const float>& g,
                                 const Array<1, const float>& b, const Array<4, float>& y) {
  const int32_t N = x.size(0), C = x.size(1), H = x.size(2), W = x.size(3);
  for (int64_t n = 0; n < N; ++n)
    for (int64_t c = 0; c < C; ++c)
      for (int64_t h = 0; h < y.size(2); ++h) {
        const float* in = x.data() + ((n * C + c) * H + h) * x.ld();
        float* out = y.data() + ((n * y.size(1) + c) * y.size(2) + h) * y.ld();
        for (int64_t w = 0; w < y.size(3); ++w) {
          // The factors lie as C × W and are shared by all rows and images: with W = 4, channel 1
          // and column 2 use factor 6.
          const float p = in[w] * g.data()[c * W + w];
          out[w] = p + b.data()[c * W + w];
        }
      }
}

namespace {

// Inference-time batch normalisation folded into a scale and a shift per
// channel ("norm_1c11"), per position ("norm_1chw") or per channel and
// column ("norm_1c1w").
class ImageBatchNormOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    const Tensor* g = _inputs[1];
    const Tensor* b = _inputs[2];
    KESTO_CHECK(g->size() == b->size(), false);
    // The factors are the model's constants, checked once here.
    KESTO_CHECK(g->ptr() != nullptr && b->ptr() != nullptr, false);
    KESTO_CHECK(g->data_type() == KestoDataType::FLOAT32 &&
                    b->data_type() == KestoDataType::FLOAT32 &&
                    _inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    // A NaN or infinity here would spread to each pixel its factor covers. A variance of 0 without
    // an epsilon makes 1/√var infinite, while an epsilon of 1e-6 holds it at 1000.
    for (int64_t i = 0; i < g->size(); ++i)
      if (!std::isfinite(g->data<const float>()[i]) || !std::isfinite(b->data<const float>()[i])) {
        KESTO_REPORT(
            "%s gamma/beta %d isvalid, maybe var in globalMeanVar is 0.f, repack model set "
            "epsilon = 1e-6",
            _name.c_str(), static_cast<int>(i));
        return false;
      }
    const std::string norm_type =
        _attributes->get_single_attribute<std::string>("norm_type", "norm_1c11");
    // Resolved once here, so resize and run switch on a number; an unknown name fails setup.
    if (norm_type == "norm_1c11") {
      _norm_type = 0;
    } else if (norm_type == "norm_1chw") {
      _norm_type = 1;
    } else if (norm_type == "norm_1c1w") {
      _norm_type = 2;
    } else {
      KESTO_REPORT("invalid norm type %s", norm_type.c_str());
      return false;
    }
    return true;
  }

  bool resize() override {
    const Tensor& input = *_inputs[0];
    // The factors are laid over four dimensions of the image.
    KESTO_CHECK(input.ndim() == 4, false);
    if (!resize_to(_outputs[0], input.shape())) return false;
    const Tensor* g = _inputs[1];
    const Tensor* b = _inputs[2];
    KESTO_CHECK(g->size() == b->size(), false);
    // The kernels index g and b without a bound check, so the count must match exactly. For C = 2,
    // H = 3, W = 4 the modes need 2, 24 and 8 factors.
    switch (_norm_type) {
      case 0:
        KESTO_CHECK(g->size() == input.size(1), false);
        return true;
      case 1:
        KESTO_CHECK(g->size() == input.size(1) * input.size(2) * input.size(3), false);
        return true;
      case 2:
        KESTO_CHECK(g->size() == input.size(1) * input.size(3), false);
        return true;
      default:
        return false;
    }
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0), C = x->size(1), H = x->size(2), W = x->size(3);
    const Array<4, float> out(y->data<float>(), {N, C, H, W});
    const Array<1, const float> g = as_vector(_inputs[1]), b = as_vector(_inputs[2]);
    const float* in = x->data<const float>();
    if (_norm_type == 0) {
      kesto_image_batch_norm(Array<4, const float>(in, {N, C, H, W}), g, b, out);
    } else if (_norm_type == 1) {
      // Each position becomes a channel of one pixel. With C = 2, H = 3, W = 4, channel 1, row 2,
      // column 3 is position 12 + 8 + 3 = 23 and takes g[23] and b[23].
      const int32_t positions = C * H * W;
      kesto_image_batch_norm(Array<4, const float>(in, {N, positions, 1, 1}, 1), g, b, out);
    } else if (_norm_type == 2) {
      kesto_image_batch_norm_1c1w(Array<4, const float>(in, {N, C, H, W}), g, b, out);
    }
    const Mat y2 = y->view<float>();
    kesto_activation_fwd(_activation, y2, y2);
    return true;
  }

 private:
  int32_t _norm_type = 0;
};

}  // namespace

Operator* create_image_bat_norm_op(const OperatorConfig&) { return new ImageBatchNormOp(); }

}  // namespace zur_eredi::mobile
