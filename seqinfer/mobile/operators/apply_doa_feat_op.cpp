/*
 * Multiplies each row of a 4-D real or complex map by one weight from a 2-D float table, then
 * applies the configured activation. resize() does nothing: run() checks the shapes and sizes the
 * output itself before it takes any data pointer.
 */
#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/complex_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// Scales a feature map channel by channel: image b at height h, channel c is
// multiplied by doas row h·batch + b, column c.
class ApplyDoaFeatOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    const KestoDataType t = _inputs[0]->data_type();
    KESTO_CHECK(t == KestoDataType::FLOAT32 || t == KestoDataType::COMPLEX64, false);
    return true;
  }

  bool resize() override { return true; }

  bool run() override {
    const Tensor* x = _inputs[0];
    const Tensor* doas = _inputs[1];
    Tensor* y = _outputs[0];
    KESTO_CHECK(x->ndim() == 4, false);
    KESTO_CHECK(doas->ndim() == 2 && doas->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(y->data_type() == x->data_type(), false);
    if (!resize_to(y, x->shape())) return false;
    const int32_t batch = x->size(0), channel = x->size(1), height = x->size(2),
                  width = x->size(3);
    const int32_t rows = doas->size(0), D = doas->size(1);
    // Compared in 64 bits so that the product cannot overflow; batch 2 with height 3 needs 6 rows.
    if (int64_t{rows} != int64_t{batch} * height) {
      KESTO_REPORT("batch %d height %d, doa size[0] %d", batch, height, rows);
      return false;
    }
    if (D != channel) {
      KESTO_REPORT("channel %d, doa size[1] %d", channel, D);
      return false;
    }
    const bool complex = x->data_type() == KestoDataType::COMPLEX64;
    // A complex value is two floats, and a real weight scales both alike, so a complex row is
    // handled as 2·width floats.
    const int64_t run = complex ? 2 * int64_t{width} : width;
    const float* in = x->data<const float>();
    float* out = y->data<float>();
    const float* u = doas->data<const float>();
    for (int64_t b = 0; b < batch; ++b)
      for (int64_t c = 0; c < channel; ++c)
        for (int64_t h = 0; h < height; ++h) {
          // The table runs through heights first and images second, while x has images outermost.
          // With batch 2, channel 3 and height 4, the weight for b = 1, c = 2, h = 3 is in table
          // row 7, and its map row is number 23.
          const float s = u[(h * batch + b) * D + c];
          const int64_t at = ((b * channel + c) * height + h) * run;
          for (int64_t k = 0; k < run; ++k) out[at + k] = in[at + k] * s;
        }
    const Mat y2 = make_matrix(out, static_cast<int32_t>(int64_t{batch} * channel * height),
                               static_cast<int32_t>(run));
    // For complex data the activation gets real and imaginary parts as separate float columns.
    kesto_activation_fwd(_activation, y2, y2);
    return true;
  }
};

}  // namespace

Operator* create_apply_doa_feat_op(const OperatorConfig&) { return new ApplyDoaFeatOp(); }

}  // namespace zur_eredi::mobile
