/*
 * Copies each image of a four-dimensional batch into a larger output and fills the border with
 * zeros or repeated edge values. inner_init reads and checks the attributes, resize turns them
 * into four pad amounts and an output shape, and run clears the output, copies image by image and
 * applies the activation in place. The amounts stay in members between resize and run, so a change
 * of the input's height or width needs a new resize before the next run.
 */
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/image_ops.h"

namespace zur_eredi::mobile {

// Finds the padding with which a strided window gives in / stride outputs, rounded up. With in 6,
// kernel 3 and stride 2, outs is 3 and total is 2 * 2 + 3 - 6 = 1, so before is 0 and after is 1:
// an odd cell goes to the end.
int32_t kesto_get_pad_size(int32_t in, int32_t kernel, int32_t stride, int32_t* before,
                           int32_t* after) {
  const int64_t outs = (int64_t{in} + stride - 1) / stride;
  int64_t total = (outs - 1) * stride + kernel - in;
  // A stride wider than the kernel can leave cells over: in 6, kernel 1 and stride 3 give 3 + 1 -
  // 6 = -2, which must not turn into a crop.
  if (total < 0) total = 0;
  *before = static_cast<int32_t>(total / 2);
  *after = static_cast<int32_t>(total - total / 2);
  return *before;
}

// y must measure H + top + bottom by W + left + right. In "zero" mode the border is not written,
// so the caller has to clear y first; an unknown mode leaves y untouched.
void kesto_pad_tblr(const Array<3, const float>& x, const Array<3, float>& y, int32_t top,
                    int32_t bottom, int32_t left, int32_t right, const std::string& mode) {
  const int32_t C = x.size(0), H = x.size(1), W = x.size(2);
  const int32_t Hp = y.size(1), Wp = y.size(2);
  const bool zero = mode == "zero";
  if (!zero && mode != "replicate") return;
  for (int32_t c = 0; c < C; ++c) {
    const float* src = x.data() + int64_t{c} * H * W;
    float* dst = y.data() + int64_t{c} * Hp * Wp;
    for (int32_t r = 0; r < H; ++r) {
      float* row = dst + (int64_t{top} + r) * Wp;
      const float* in = src + int64_t{r} * W;
      std::memcpy(row + left, in, sizeof(float) * W);
      if (zero || W == 0) continue;
      for (int32_t k = 0; k < left; ++k) row[k] = in[0];
      for (int32_t k = 0; k < right; ++k) row[left + W + k] = in[W - 1];
    }
    // Whole rows are repeated here, after their left and right ends were filled above, so the
    // corners get the image's corner values. Without a row there is nothing to repeat.
    if (zero || H == 0) continue;
    for (int32_t r = 0; r < top; ++r)
      std::memcpy(dst + int64_t{r} * Wp, dst + int64_t{top} * Wp, sizeof(float) * Wp);
    for (int32_t r = 0; r < bottom; ++r)
      std::memcpy(dst + (int64_t{top} + H + r) * Wp, dst + (int64_t{top} + H - 1) * Wp,
                  sizeof(float) * Wp);
  }
}

namespace {

// Pads the height and width of images with zeros or their edge values: as
// much as a strided convolution needs ("same"), the bottom up to a multiple
// ("explicit"), or four given amounts ("explicit4d").
class ImagePadOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    const auto attr = [this](const char* name, int32_t def) {
      return _attributes->get_single_attribute<int32_t>(name, def);
    };
    _kernel_h = attr("filter_height", 1);
    KESTO_CHECK(_kernel_h > 0, false);
    _kernel_w = attr("filter_width", 1);
    KESTO_CHECK(_kernel_w > 0, false);
    _stride_h = attr("stride_height", 1);
    KESTO_CHECK(_stride_h > 0, false);
    _stride_w = attr("stride_width", 1);
    KESTO_CHECK(_stride_w > 0, false);
    _padding = _attributes->get_single_attribute<std::string>("padding", "same");
    KESTO_CHECK(_padding == "same" || _padding == "explicit" || _padding == "explicit4d", false);
    if (_padding == "explicit") _alignment = attr("alignment", 1);
    if (_padding == "explicit4d") {
      _pad_top = attr("padding_top", 0);
      _pad_bottom = attr("padding_bottom", 0);
      _pad_left = attr("padding_left", 0);
      _pad_right = attr("padding_right", 0);
    }
    _padding_mode = _attributes->get_single_attribute<std::string>("padding_mode", "zero");
    KESTO_CHECK(_padding_mode == "zero" || _padding_mode == "replicate", false);
    // Checked after the model's own checks. A multiple of less than one row
    // is no multiple; a negative amount would cut the image and write before
    // its rows.
    if (_padding == "explicit") KESTO_CHECK(_alignment >= 1, false);
    if (_padding == "explicit4d")
      KESTO_CHECK(_pad_top >= 0 && _pad_bottom >= 0 && _pad_left >= 0 && _pad_right >= 0, false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool resize() override {
    // run clears the output before it reads the input, so a shared buffer would lose the image.
    if (!outputs_apart_from_inputs()) return false;
    const Tensor* x = _inputs[0];
    KESTO_CHECK(x->ndim() == 4u, false);
    const int32_t H = x->size(2), W = x->size(3);
    if (_padding == "same") {
      kesto_get_pad_size(H, _kernel_h, _stride_h, &_pad_top, &_pad_bottom);
      kesto_get_pad_size(W, _kernel_w, _stride_w, &_pad_left, &_pad_right);
    } else if (_padding == "explicit") {
      const int64_t a = _alignment;
      // Rounds H up to a multiple of a: H 10 and a 4 give 13 - 13 % 4 - 10 = 2 rows. The top, left
      // and right amounts keep their initial 0 in this mode.
      _pad_bottom = static_cast<int32_t>((H + a - 1) - (H + a - 1) % a - H);
    }
    const int64_t OH = int64_t{H} + _pad_top + _pad_bottom;
    const int64_t OW = int64_t{W} + _pad_left + _pad_right;
    KESTO_CHECK(OH <= INT32_MAX && OW <= INT32_MAX, false);
    return resize_to(_outputs[0], Shape{x->size(0), x->size(1), static_cast<int32_t>(OH),
                                        static_cast<int32_t>(OW)});
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0), C = x->size(1), H = x->size(2), W = x->size(3);
    const int32_t Hp = y->size(2), Wp = y->size(3);
    const Mat out = y->view<float>();
    kesto_zero(out);
    for (int32_t n = 0; n < N; ++n)
      kesto_pad_tblr(
          Array<3, const float>(x->data<const float>() + int64_t{n} * C * H * W, {C, H, W}),
          Array<3, float>(y->data<float>() + int64_t{n} * C * Hp * Wp, {C, Hp, Wp}), _pad_top,
          _pad_bottom, _pad_left, _pad_right, _padding_mode);
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  int32_t _pad_top = 0;
  int32_t _pad_bottom = 0;
  int32_t _pad_left = 0;
  int32_t _pad_right = 0;
  int32_t _kernel_h = 1;
  int32_t _kernel_w = 1;
  int32_t _stride_h = 1;
  int32_t _stride_w = 1;
  std::string _padding = "same";
  int32_t _alignment = 1;
  std::string _padding_mode = "zero";
};

}  // namespace

Operator* create_image_pad_op(const OperatorConfig&) { return new ImagePadOp(); }

}  // namespace zur_eredi::mobile
