#include <algorithm>
#include <cmath>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/image_ops.h"

namespace zur_eredi::mobile {
namespace {

// The lowest finite float: where every running maximum starts.
constexpr float kLowest = -3.4028235e38f;

// Data pointer, the strides of dimensions 0 to 2 and the four dimensions.
struct Array4DView {
  float* data;
  int64_t stride[3];
  int32_t dims[4];
  float& at(int64_t n, int64_t c, int64_t h, int64_t w) const {
    return data[n * stride[0] + c * stride[1] + h * stride[2] + w];
  }
};

Array4DView view_of(const Tensor* t) {
  const int32_t C = t->size(1), H = t->size(2), W = t->size(3);
  return {t->data<float>(), {int64_t{C} * H * W, int64_t{H} * W, W}, {t->size(0), C, H, W}};
}

// Average or maximum over windows with stride and symmetric padding, the
// output size rounded up so that a last partial window is kept; "global"
// pools each whole image.
class ImagePoolOp : public Operator {
 public:
  bool inner_init() override {
    const auto attr = [this](const char* name, int32_t def) {
      return _attributes->get_single_attribute<int32_t>(name, def);
    };
    _win_h = attr("win_height", 1);
    KESTO_CHECK(_win_h > 0, false);
    _win_w = attr("win_width", 1);
    KESTO_CHECK(_win_w > 0, false);
    _pad_h = attr("padding_height", 0);
    KESTO_CHECK(_pad_h >= 0, false);
    _pad_w = attr("padding_width", 0);
    KESTO_CHECK(_pad_w >= 0, false);
    _stride_h = attr("stride_height", 1);
    KESTO_CHECK(_stride_h > 0, false);
    _stride_w = attr("stride_width", 1);
    KESTO_CHECK(_stride_w > 0, false);
    const std::string pool_type =
        _attributes->get_single_attribute<std::string>("pool_type", "avgPooling");
    _global_pooling = _attributes->get_single_attribute("global_pooling", false);
    if (_global_pooling)
      KESTO_CHECK(_pad_h == 0 && _pad_w == 0 && _stride_h == 1 && _stride_w == 1, false);
    if (pool_type == "avgPooling") {
      _pool_type = 0;
    } else if (pool_type == "maxPooling") {
      _pool_type = 1;
    } else {
      KESTO_REPORT("invalid pool type %s", pool_type.c_str());
      return false;
    }
    _is_pad00_win12_stride12 = _pad_h == 0 && _pad_w == 0 && _win_h == 1 && _win_w == 2 &&
                               _stride_h == 1 && _stride_w == 2;
    // Input 0 and output 0 are read, as floats; further ones are not.
    KESTO_CHECK(!_inputs.empty() && !_outputs.empty(), false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK(holds_image(x), false);
    const int32_t N = x->size(0), C = x->size(1), H = x->size(2), W = x->size(3);
    if (_global_pooling) {
      _win_h = H;
      _win_w = W;
    }
    const auto out_size = [](int32_t in, int32_t pad, int32_t win, int32_t stride) {
      const double v = std::ceil((static_cast<double>(in) + 2.0 * pad - win) / stride) + 1;
      return v > INT32_MAX ? int64_t{INT32_MAX} + 1 : static_cast<int64_t>(v);
    };
    const int64_t OH = out_size(H, _pad_h, _win_h, _stride_h);
    const int64_t OW = out_size(W, _pad_w, _win_w, _stride_w);
    if (N < 1 || C < 1 || OH < 1 || OW < 1 || OH > INT32_MAX || OW > INT32_MAX) {
      KESTO_REPORT("error of ImagePool : height of input data is too small!");
      return false;
    }
    return resize_to(_outputs[0], Shape{N, C, static_cast<int32_t>(OH), static_cast<int32_t>(OW)});
  }

  bool run() override {
    const Array4DView in = view_of(_inputs[0]);
    const Array4DView out = view_of(_outputs[0]);
    if (_pool_type == 0) {
      avg_pool(in, out);
    } else if (_is_pad00_win12_stride12 && in.dims[3] % 2 == 0) {
      max_pool_pad00_win12_stride12(in, out);
    } else {
      max_pool(in, out);
    }
    const Mat y = _outputs[0]->view<float>();
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

  // The window of output (oh, ow): rows [r0, r1), columns [c0, c1), the
  // start unclipped, the end clipped to the image.
  struct Window {
    int64_t r0, r1, c0, c1;
  };
  Window window(const Array4DView& in, int64_t oh, int64_t ow) const {
    Window w;
    w.r0 = oh * _stride_h - _pad_h;
    w.c0 = ow * _stride_w - _pad_w;
    w.r1 = std::min<int64_t>(w.r0 + _win_h, in.dims[2]);
    w.c1 = std::min<int64_t>(w.c0 + _win_w, in.dims[3]);
    return w;
  }

  // Every output position from its window's clipped rows [rs, r1) and
  // columns [cs, c1); a window that covers no input gives `empty`.
  template <class Reduce>
  void pool_windows(const Array4DView& in, const Array4DView& out, float empty,
                    Reduce reduce) const {
    for (int64_t n = 0; n < out.dims[0]; ++n)
      for (int64_t c = 0; c < out.dims[1]; ++c)
        for (int64_t oh = 0; oh < out.dims[2]; ++oh)
          for (int64_t ow = 0; ow < out.dims[3]; ++ow) {
            const Window w = window(in, oh, ow);
            const int64_t rs = std::max<int64_t>(w.r0, 0), cs = std::max<int64_t>(w.c0, 0);
            out.at(n, c, oh, ow) = rs >= w.r1 || cs >= w.c1 ? empty : reduce(n, c, w, rs, cs);
          }
  }

  // The divisor counts padding above and to the left of the image but
  // nothing below or to the right.
  void avg_pool(const Array4DView& in, const Array4DView& out) const {
    // An average over nothing is taken as 0.
    pool_windows(in, out, 0.0f,
                 [&in](int64_t n, int64_t c, const Window& w, int64_t rs, int64_t cs) {
                   float sum = 0.0f;
                   for (int64_t h = rs; h < w.r1; ++h)
                     for (int64_t k = cs; k < w.c1; ++k) sum += in.at(n, c, h, k);
                   return sum / static_cast<float>((w.r1 - w.r0) * (w.c1 - w.c0));
                 });
  }

  // Padding never wins: only image values are compared, and a NaN is
  // passed over.
  void max_pool(const Array4DView& in, const Array4DView& out) const {
    // A window over nothing keeps the running maximum's start.
    pool_windows(in, out, kLowest,
                 [&in](int64_t n, int64_t c, const Window& w, int64_t rs, int64_t cs) {
                   float m = kLowest;
                   for (int64_t h = rs; h < w.r1; ++h)
                     for (int64_t k = cs; k < w.c1; ++k) {
                       const float v = in.at(n, c, h, k);
                       if (v > m) m = v;
                     }
                   return m;
                 });
  }

  void max_pool_pad00_win12_stride12(const Array4DView& in, const Array4DView& out) const {
    for (int64_t n = 0; n < out.dims[0]; ++n)
      for (int64_t c = 0; c < out.dims[1]; ++c)
        for (int64_t h = 0; h < out.dims[2]; ++h)
          for (int64_t j = 0; j < out.dims[3]; ++j)
            out.at(n, c, h, j) = std::max(in.at(n, c, h, 2 * j), in.at(n, c, h, 2 * j + 1));
  }

 private:
  int32_t _win_h = 1;
  int32_t _win_w = 1;
  int32_t _pad_h = 0;
  int32_t _pad_w = 0;
  int32_t _stride_h = 1;
  int32_t _stride_w = 1;
  int32_t _pool_type = 0;
  bool _is_pad00_win12_stride12 = false;
  bool _global_pooling = false;
};

}  // namespace

Operator* create_image_pool_op(const OperatorConfig&) { return new ImagePoolOp(); }

}  // namespace zur_eredi::mobile
