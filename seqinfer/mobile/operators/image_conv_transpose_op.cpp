/*
 * Computes transposed 2-D convolutions in two steps: a matrix product multiplies each input pixel
 * by each kernel tap, then a gather sums, for each output pixel, the products that land on it. The
 * gather expects kernels rotated by 180 degrees, so optimizatize has to run before run, and a flag
 * on the weight tensor records that the rotation is done. resize derives the output shape and
 * sizes the graph's workspace for the product of one image, which run overwrites for each image of
 * the batch.
 */
#include <memory>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/image_ops.h"

namespace zur_eredi::mobile {

// Works backwards from each output value to the inputs that reach it, so each output is written
// once and can be computed independently of the others. An output without rows or columns has a
// count of 0, and the loop that divides by its sizes is not entered.
void col2im_kernel(int64_t count, const float* col, int32_t, int32_t out_h, int32_t out_w,
                   int32_t kernel_h, int32_t kernel_w, int32_t pad_h, int32_t pad_w,
                   int32_t stride_h, int32_t stride_w, int32_t dilation_h, int32_t dilation_w,
                   int32_t in_h, int32_t in_w, int32_t output_padding_h, int32_t output_padding_w,
                   float* out) {
  const int64_t plane = int64_t{in_h} * in_w;
  for (int64_t i = 0; i < count; ++i) {
    // Splits the flat index: for a 4 × 5 output, i = 33 is channel 33 / 20 = 1, row (33 / 5) % 4 =
    // 2, column 3.
    const int64_t co = i / (int64_t{out_h} * out_w);
    const int64_t y = (i / out_w) % out_h;
    const int64_t x = i % out_w;
    // Output padding only enlarges the image at the bottom and right. These positions are skipped,
    // not zeroed, so the caller must have cleared them.
    if (y >= out_h - output_padding_h || x >= out_w - output_padding_w) continue;
    double sum = 0.0;
    // Tap r of the reversed kernel is tap kh − 1 − r of the model's.
    for (int32_t r = 0; r < kernel_h; ++r) {
      const int64_t ny = y + pad_h - int64_t{kernel_h - 1 - r} * dilation_h;
      // With kernel 3, pad 1, stride 2 and dilation 1, output row 2 gives ny = 1, 2, 3 for r = 0,
      // 1, 2, and only ny = 2 falls on an input row, row 1. The sign test is needed on its own: −2
      // is a multiple of 2 and would pass the other two tests as row −1.
      if (ny < 0 || ny % stride_h != 0 || ny / stride_h >= in_h) continue;
      const int64_t ty = ny / stride_h;
      for (int32_t s = 0; s < kernel_w; ++s) {
        const int64_t nx = x + pad_w - int64_t{kernel_w - 1 - s} * dilation_w;
        if (nx < 0 || nx % stride_w != 0 || nx / stride_w >= in_w) continue;
        const int64_t tx = nx / stride_w;
        // Each row of col holds one tap's products for all in_h·in_w input pixels, hence the step
        // of plane between taps.
        sum += col[((co * kernel_h + r) * kernel_w + s) * plane + ty * in_w + tx];
      }
    }
    out[i] = static_cast<float>(sum);
  }
}

// Needs the column matrices of the whole batch in memory, one after another. ImageConvTransposeOp
// keeps just one and calls col2im_kernel directly.
void col2im(const float* col, int32_t channels, int32_t out_h, int32_t out_w, int32_t in_h,
            int32_t in_w, int32_t kernel_h, int32_t kernel_w, int32_t pad_h, int32_t pad_w,
            int32_t stride_h, int32_t stride_w, int32_t dilation_h, int32_t dilation_w,
            int32_t images, int32_t output_padding_h, int32_t output_padding_w, float* out) {
  const int64_t count = int64_t{channels} * out_h * out_w;
  const int64_t col_size = int64_t{channels} * kernel_h * kernel_w * in_h * in_w;
  for (int32_t n = 0; n < images; ++n)
    col2im_kernel(count, col + n * col_size, 0, out_h, out_w, kernel_h, kernel_w, pad_h, pad_w,
                  stride_h, stride_w, dilation_h, dilation_w, in_h, in_w, output_padding_h,
                  output_padding_w, out + n * count);
}

// Rotating by 180 degrees is the same as reversing the flat order: in a 2 × 3 kernel, tap (0, 1)
// at index 1 comes from index 4, tap (1, 1). src and dst must not overlap, as a value overwritten
// early is read again for its mirror position.
void kesto_reverse_weight(const float* src, float* dst, int32_t a, int32_t c, int32_t d,
                          int32_t e) {
  const int64_t taps = int64_t{d} * e;
  if (taps < 1) return;
  for (int64_t k = 0; k < int64_t{a} * c; ++k)
    for (int64_t t = 0; t < taps; ++t) dst[k * taps + t] = src[k * taps + taps - 1 - t];
}

namespace {

// The transposed 2-D convolution: a product spreads every input pixel over
// the kernels' taps, and a gather sums the taps that land on each output
// pixel; the kernels are rotated once so that the gather runs them forwards.
class ImageConvTransposeOp : public Operator {
 public:
  bool inner_init() override {
    _has_bias = _inputs.size() == 3u;
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 2u || input_num == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    const auto attr = [this](const char* name, int32_t def) {
      return _attributes->get_single_attribute<int32_t>(name, def);
    };
    // The defaults of 0 for kernel size and output maps fail the checks below, so the model has to
    // give all three.
    _kernel_h = attr("filter_height", 0);
    _kernel_w = attr("filter_width", 0);
    _out_channel = attr("output_maps", 0);
    KESTO_CHECK(_kernel_h > 0, false);
    KESTO_CHECK(_kernel_w > 0, false);
    KESTO_CHECK(_out_channel > 0, false);
    _stride_h = attr("stride_height", 1);
    _stride_w = attr("stride_width", 1);
    KESTO_CHECK(_stride_h > 0, false);
    KESTO_CHECK(_stride_w > 0, false);
    _padding_h = attr("padding_height", 0);
    _padding_w = attr("padding_width", 0);
    KESTO_CHECK(_padding_h >= 0, false);
    KESTO_CHECK(_padding_w >= 0, false);
    _output_padding_h = attr("output_padding_h", 0);
    _output_padding_w = attr("output_padding_w", 0);
    KESTO_CHECK(_output_padding_h >= 0, false);
    KESTO_CHECK(_output_padding_w >= 0, false);
    _dilation_h = attr("dilation_h", 1);
    _dilation_w = attr("dilation_w", 1);
    KESTO_CHECK(_dilation_h > 0, false);
    KESTO_CHECK(_dilation_w > 0, false);
    if (_has_bias) {
      const Tensor* b = _inputs[2];
      KESTO_CHECK(b->size() == _out_channel, false);
      KESTO_CHECK(b->data_type() == KestoDataType::FLOAT32, false);
    }
    // The product and the rotation read the weight as Ci rows of Co kernels
    // of floats.
    const Tensor* w = _inputs[1];
    // Its kind is not checked: it is read as floats, which its elements must
    // have room for.
    KESTO_CHECK(holds_floats({w}), false);
    KESTO_CHECK(w->ptr() != nullptr, false);
    // By division: three 32-bit attributes can overflow 64 bits.
    const int64_t maps_rows = int64_t{_out_channel} * _kernel_h;
    // With 64 output maps and a 3×3 kernel, maps_rows is 192, and a weight width of 576 passes as
    // 576 / 192 = 3.
    KESTO_CHECK_AS(w->size(1) % maps_rows == 0 && w->size(1) / maps_rows == _kernel_w &&
                       view_holds(w, w->size(0), w->size(1)),
                   "w->size(1) == int64_t{_out_channel} * _kernel_h * _kernel_w && "
                   "view_holds(w, w->size(0), w->size(1))",
                   false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool optimizatize() override {
    Tensor* w = _inputs[1];
    // A second rotation would restore the original order, so a weight already marked is left
    // alone.
    if (w->_is_transpose) return true;
    auto reversed = std::make_shared<Buffer>(sizeof(float) * static_cast<uint64_t>(w->size()));
    KESTO_CHECK(w->size() == 0 || reversed->ptr() != nullptr, false);
    kesto_reverse_weight(w->data<const float>(), static_cast<float*>(reversed->ptr()), w->size(0),
                         _out_channel, _kernel_h, _kernel_w);
    // The rotated copy replaces the buffer only once it is complete, because the rotation still
    // reads the old one. Any other holder of the old buffer keeps the unrotated values.
    w->_buffer = std::move(reversed);
    w->_is_transpose = true;
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK(holds_image(x), false);
    const int32_t N = x->size(0), C = x->size(1), H = x->size(2), W = x->size(3);
    KESTO_CHECK(_inputs[1]->size(0) == C, false);
    // For H = 3, stride 2, padding 1, kernel 3, dilation 1 and output padding 1 this is 4 − 2 + 2
    // + 1 + 1 = 6. A forward convolution maps both 5 and 6 rows to 3, and the output padding
    // selects which of them comes back.
    const int64_t OH = int64_t{H - 1} * _stride_h - 2 * int64_t{_padding_h} +
                       int64_t{_kernel_h - 1} * _dilation_h + 1 + _output_padding_h;
    const int64_t OW = int64_t{W - 1} * _stride_w - 2 * int64_t{_padding_w} +
                       int64_t{_kernel_w - 1} * _dilation_w + 1 + _output_padding_w;
    // A padding as large as the kernel's reach leaves an output of no rows or
    // columns; a larger one would give a negative extent, which sizes
    // nothing.
    KESTO_CHECK(OH >= 0 && OW >= 0 && OH <= INT32_MAX && OW <= INT32_MAX, false);
    if (!resize_to(_outputs[0], Shape{N, _out_channel, static_cast<int32_t>(OH),
                                      static_cast<int32_t>(OW)}))
      return false;
    const int64_t col = int64_t{H} * W * _out_channel * _kernel_h * _kernel_w;
    return _graph->_workspace->resize(4 * static_cast<uint64_t>(col));
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0), C = x->size(1), H = x->size(2), W = x->size(3);
    const int32_t OH = y->size(2), OW = y->size(3);
    const int32_t taps = _out_channel * _kernel_h * _kernel_w;
    // The gather leaves the output-padding rows and columns untouched, so their zeros come from
    // here.
    kesto_zero(y->view<float>());
    float* col = static_cast<float*>(_graph->_workspace->ptr());
    const Tensor* w = _inputs[1];
    const int64_t plane = int64_t{OH} * OW;
    for (int32_t n = 0; n < N; ++n) {
      // The weight's C rows are transposed, giving taps × C times C × H·W: one row per output map
      // and tap, one column per input pixel, as col2im_kernel indexes it.
      kesto_gemm(make_matrix(w->data<const float>(), C, taps), true,
                 make_matrix(x->data<const float>() + int64_t{n} * C * H * W, C, H * W), false,
                 make_matrix(col, taps, H * W), 1.0f, 0.0f, nullptr);
      float* out = y->data<float>() + n * _out_channel * plane;
      col2im_kernel(_out_channel * plane, col, 0, OH, OW, _kernel_h, _kernel_w, _padding_h,
                    _padding_w, _stride_h, _stride_w, _dilation_h, _dilation_w, H, W,
                    _output_padding_h, _output_padding_w, out);
      if (_has_bias) {
        // The matrix spans the full plane, output-padding rows and columns included.
        const Mat image = make_matrix(out, _out_channel, static_cast<int32_t>(plane));
        kesto_add_vec_col(image, as_vector(_inputs[2]), image);
      }
    }
    return true;
  }

 private:
  int32_t _kernel_h = 0;
  int32_t _kernel_w = 0;
  int32_t _out_channel = 0;
  // The strides start at 0 and the gather divides by them, so inner_init must have succeeded
  // before run.
  int32_t _stride_h = 0;
  int32_t _stride_w = 0;
  int32_t _padding_h = 0;
  int32_t _padding_w = 0;
  int32_t _output_padding_h = 0;
  int32_t _output_padding_w = 0;
  int32_t _dilation_h = 1;
  int32_t _dilation_w = 1;
  bool _has_bias = true;
};

}  // namespace

Operator* create_image_conv_transpose_op(const OperatorConfig&) {
  return new ImageConvTransposeOp();
}

}  // namespace zur_eredi::mobile
