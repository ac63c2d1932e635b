/*
 * Computes 2-D convolutions by laying the windows of an image out as rows of a matrix and
 * multiplying them by the weight, with a direct SSE kernel for the 3×3 depthwise case. inner_init
 * reads the geometry and fixes one of three paths; optimizatize, resize and run follow that
 * choice, so they come after it, with run last. The path decides both the weight's memory layout
 * and how the graph's workspace is divided, which ties the im2col functions to optimizatize and
 * resize. run takes the images one by one through the same scratch, adds the bias per image and
 * applies the activation to the whole output at the end.
 */
#include <emmintrin.h>

#include <cstring>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/image_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

// For in 5, kernel 3, pad 1, stride 2, dilation 1 the result is (5 + 2 − 2 − 1) / 2 + 1 = 3.
// Because the division truncates, an input too small for the window can still count one output: in
// 2, kernel 3, pad 0, stride 2 gives −1 / 2 + 1 = 1. The im2col functions therefore have to supply
// zeros past the image's end even without padding.
int64_t conv_out_size(int64_t in, int32_t kernel, int32_t pad, int32_t stride, int32_t dilation) {
  return (in + 2 * int64_t{pad} - int64_t{dilation} * (kernel - 1) - 1) / stride + 1;
}

// Returns at the first attribute that fails, so after false the later members still hold their
// previous values. output_maps has a default that fails its own check, which makes it mandatory;
// the other attributes may be left out.
bool ImageConvGeometry::read_geometry(const AttributeMap& attributes) {
  const auto attr = [&attributes](const char* name, int32_t def) {
    return attributes.get_single_attribute<int32_t>(name, def);
  };
  _group_num = attr("group_num", 1);
  KESTO_CHECK(_group_num > 0, false);
  _kernel_num = attr("output_maps", 0);
  KESTO_CHECK(_kernel_num > 0, false);
  // The group count was checked above, before it divides here. An even split is what lets group g
  // own the weight rows from g·Kg: 8 maps in 4 groups give 2 kernels each.
  KESTO_CHECK(_kernel_num % _group_num == 0, false);
  _kernel_h = attr("filter_height", 1);
  KESTO_CHECK(_kernel_h > 0, false);
  _kernel_w = attr("filter_width", 1);
  KESTO_CHECK(_kernel_w > 0, false);
  _pad_h = attr("padding_height", 0);
  KESTO_CHECK(_pad_h >= 0, false);
  _pad_w = attr("padding_width", 0);
  KESTO_CHECK(_pad_w >= 0, false);
  _stride_h = attr("stride_height", 1);
  KESTO_CHECK(_stride_h > 0, false);
  _stride_w = attr("stride_width", 1);
  KESTO_CHECK(_stride_w > 0, false);
  _dilation_h = attr("dilation_height", 1);
  KESTO_CHECK(_dilation_h > 0, false);
  _dilation_w = attr("dilation_width", 1);
  KESTO_CHECK(_dilation_w > 0, false);
  return true;
}

void kesto_im2col(const Array<4, const float>& x, const Array<2, float>& col, int32_t kernel_h,
                  int32_t kernel_w, int32_t pad_h, int32_t pad_w, int32_t stride_h,
                  int32_t stride_w, int32_t dilation_h, int32_t dilation_w) {
  const int32_t C = x.size(1), H = x.size(2), W = x.size(3);
  if (C == 0) return;
  const int64_t OH = conv_out_size(H, kernel_h, pad_h, stride_h, dilation_h);
  const int64_t OW = conv_out_size(W, kernel_w, pad_w, stride_w, dilation_w);
  const float* img = x.data();
  // With a 1×1 window, unit steps and no padding, each row is just one pixel's C channels, so the
  // whole matrix is the transpose of the C × H·W image.
  if (kernel_h == 1 && kernel_w == 1 && stride_h == 1 && stride_w == 1 && dilation_h == 1 &&
      dilation_w == 1 && pad_h == 0 && pad_w == 0) {
    kesto_transpose(make_matrix(img, C, H * W), col);
    return;
  }
  for (int64_t oh = 0; oh < OH; ++oh)
    for (int64_t ow = 0; ow < OW; ++ow) {
      float* row = col.row(oh * OW + ow);
      for (int32_t c = 0; c < C; ++c)
        for (int32_t i = 0; i < kernel_h; ++i) {
          // The row can fall outside the image on either side: with pad 1, output row 0 and tap 0
          // give y = −1. The sum is signed 64-bit so that this shows as a negative value and is
          // caught below.
          const int64_t y = oh * stride_h - pad_h + int64_t{i} * dilation_h;
          float* dst = row + (int64_t{c} * kernel_h + i) * kernel_w;
          // The whole kernel row lies outside the image. It still has to be written, since the
          // workspace holds the values of an earlier image or product.
          if (y < 0 || y >= H) {
            std::memset(dst, 0, sizeof(float) * kernel_w);
            continue;
          }
          const float* src = img + (int64_t{c} * H + y) * W;
          for (int32_t j = 0; j < kernel_w; ++j) {
            const int64_t xx = ow * stride_w - pad_w + int64_t{j} * dilation_w;
            dst[j] = xx >= 0 && xx < W ? src[xx] : 0.0f;
          }
        }
    }
}

// Putting channels last makes one kernel row a single run of kw·Cg floats, so each can be copied
// at once instead of tap by tap. Dilation would break up that run, which is why there is no
// dilation parameter and the sizes are computed with 1.
void kesto_im2col_pad(const Array<4, const float>& x, float* t1, float* t2,
                      const Array<2, float>& col, int32_t kernel_h, int32_t kernel_w, int32_t pad_h,
                      int32_t pad_w, int32_t stride_h, int32_t stride_w, int32_t group) {
  if (group < 1) return;
  const int32_t C = x.size(1), H = x.size(2), W = x.size(3);
  const int32_t Cg = C / group;
  const int64_t Hp = H + 2 * int64_t{pad_h}, Wp = W + 2 * int64_t{pad_w};
  const int64_t OH = conv_out_size(H, kernel_h, pad_h, stride_h, 1);
  const int64_t OW = conv_out_size(W, kernel_w, pad_w, stride_w, 1);
  const int64_t taps = int64_t{kernel_w} * Cg;
  for (int32_t g = 0; g < group; ++g) {
    // The group's channels, channel-last, then padded all round.
    kesto_transpose(make_matrix(x.data() + int64_t{g} * Cg * H * W, Cg, H * W),
                    make_matrix(t1, H * W, Cg));
    // The row copies that follow fill only the interior, so the border's zeros come from this
    // call.
    std::memset(t2, 0, sizeof(float) * Hp * Wp * Cg);
    for (int32_t r = 0; r < H; ++r)
      std::memcpy(t2 + ((r + pad_h) * Wp + pad_w) * Cg, t1 + int64_t{r} * W * Cg,
                  sizeof(float) * W * Cg);
    for (int64_t oh = 0; oh < OH; ++oh)
      for (int64_t ow = 0; ow < OW; ++ow) {
        // The groups sit side by side in each row of col, so one call prepares the blocks of all
        // groups for one image.
        float* dst = col.row(oh * OW + ow) + int64_t{g} * Cg * kernel_h * kernel_w;
        const int64_t c0 = ow * stride_w;
        // A window reaching past the padded image reads zeros there.
        const int64_t have = std::max<int64_t>(0, std::min<int64_t>(kernel_w, Wp - c0)) * Cg;
        for (int32_t i = 0; i < kernel_h; ++i, dst += taps) {
          const int64_t r = oh * stride_h + i;
          if (r >= Hp) {
            std::memset(dst, 0, sizeof(float) * taps);
            continue;
          }
          // Copies what exists of the window and zeroes the rest of the run. With a padded width
          // of 2, a kernel width of 3 and c0 = 0, two pixels are copied and the third becomes
          // zero.
          std::memcpy(dst, t2 + (r * Wp + c0) * Cg, sizeof(float) * have);
          std::memset(dst + have, 0, sizeof(float) * (taps - have));
        }
      }
  }
}

bool holds_image(const Tensor* x) { return holds_leading_dims(x, 4); }

// Runs the product of one group by taking views into the shared matrices, without copying. With
// trans_a set, a_g (windows × taps) becomes taps × windows, so the result has one row per kernel
// and one column per output pixel. A weight that is neither FLOAT32 nor INT8 returns false here
// without a report, and the caller's check reports it.
bool kesto_image_conv_gemm_wrapper(const Tensor* w, bool trans_w, const Array<2, const float>& a,
                                   bool trans_a, const Array<2, float>& c, float alpha, float beta,
                                   std::unique_ptr<GemmContext>& gemm_context, int32_t g,
                                   int32_t group) {
  const int32_t Kg = w->size(0) / group;
  const int32_t width = w->view_cols();
  const int32_t block = a.cols() / group;
  // The block keeps the row stride of the full matrix, since its rows are still a whole row of a
  // apart.
  const auto a_g =
      make_matrix(a.data() + int64_t{g} * block, static_cast<int32_t>(a.rows()), block, a.ld());
  const auto c_g = make_matrix(c.row(int64_t{g} * Kg), Kg, c.cols(), c.ld());
  if (w->data_type() == KestoDataType::FLOAT32) {
    kesto_gemm(make_matrix(w->data<const float>() + int64_t{g} * Kg * width, Kg, width), trans_w,
               a_g, trans_a, c_g, alpha, beta, nullptr);
    return true;
  }
  if (w->data_type() != KestoDataType::INT8) return false;
  const Array<1, const float> all = w->scale();
  // The scales are indexed by kernel over the whole weight, so group g has to start at g·Kg, like
  // its weight rows.
  const auto scales = make_vector(all.data() + int64_t{g} * Kg, Kg);
  // The integer product needs its own scratch, separate from the graph's workspace, which holds
  // the column matrix being read. It is sized from this group's dimensions before the pointer is
  // fetched.
  Buffer* ws = gemm_context->_gemm_workspace.get();
  ws->resize(int8_workspace_bytes(a_g.rows(), a_g.cols(), c_g.rows(), c_g.cols()));
  ws->commit();
  KESTO_CHECK(gemm_context->_gemm_workspace->ptr() != nullptr, false);
  kesto_gemm_int8(make_matrix(w->data<const int8_t>() + int64_t{g} * Kg * width, Kg, width),
                  trans_w, a_g, trans_a, c_g, alpha, beta, scales, w->_quantization_type, ws->ptr(),
                  gemm_context->_thread_pool.get());
  return true;
}

void kesto_pad(const Array<3, const float>& x, const Array<3, float>& y, int32_t pad_h,
               int32_t pad_w) {
  const int32_t C = x.size(0), H = x.size(1), W = x.size(2);
  const int32_t Hp = y.size(1), Wp = y.size(2);
  // Without padding the copies below cover all of y, so clearing is needed only when there is a
  // border. With H = 2, W = 3 and both pads 1, y is 4 × 5 per channel, and row 0 of channel 1
  // lands at (1·4 + 0 + 1)·5 + 1 = 26.
  if (pad_h != 0 || pad_w != 0) kesto_zero(y);
  for (int32_t c = 0; c < C; ++c)
    for (int32_t r = 0; r < H; ++r)
      std::memcpy(y.data() + (int64_t{c} * Hp + r + pad_h) * Wp + pad_w,
                  x.data() + (int64_t{c} * H + r) * W, sizeof(float) * W);
}

// Expects x already padded, so that OH = Hp − 2 and OW = Wp − 2; no bounds are tested inside. The
// weights are read as packed runs of nine, kernel g starting at 9·g.
void kesto_conv_depthwise_3x3(const Array<3, const float>& x, const Array<2, const float>& w,
                              const Array<3, float>& y, int32_t group) {
  if (group < 1) return;
  const int32_t Hp = x.size(1), Wp = x.size(2);
  const int32_t OH = y.size(1), OW = y.size(2);
  // The largest multiple of 4 not above OW: for OW = 10, eight columns go through SSE and two
  // through the scalar loop.
  const int32_t vw = OW & ~3;
  for (int32_t g = 0; g < group; ++g) {
    const float* k = w.data() + int64_t{g} * 9;
    const float* in = x.data() + int64_t{g} * Hp * Wp;
    float* out = y.data() + int64_t{g} * OH * OW;
    for (int32_t r = 0; r < OH; ++r) {
      const float* rows[3] = {in + int64_t{r} * Wp, in + (int64_t{r} + 1) * Wp,
                              in + (int64_t{r} + 2) * Wp};
      float* o = out + int64_t{r} * OW;
      int32_t c = 0;
      for (; c < vw; c += 4) {
        __m128 acc = _mm_setzero_ps();
        // The result for four neighbouring outputs builds up tap by tap, using unaligned loads
        // because c + j can be any column. The last load stays within the row: for Wp = 10 and OW
        // = 8, block c = 4 with j = 2 reads columns 6 to 9.
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j)
            acc = _mm_add_ps(acc,
                             _mm_mul_ps(_mm_set1_ps(k[3 * i + j]), _mm_loadu_ps(rows[i] + c + j)));
        _mm_storeu_ps(o + c, acc);
      }
      for (; c < OW; ++c) {
        float acc = 0.0f;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) acc += k[3 * i + j] * rows[i][c + j];
        o[c] = acc;
      }
    }
  }
}

namespace {

// The two product paths differ in the weight layout they read: run_gemm takes channel, row, column
// as the model stores it, and run_gemm_pad takes row, column, channel as optimizatize leaves it.
// Pairing a path with the other layout would multiply the wrong taps without any error.
enum class ConvPath { run_gemm, run_gemm_pad, run_depthwise_3x3 };

// A 2-D convolution of channel-first images with groups, stride, dilation
// and zero padding, by an im2col product, a padded channel-last product, or
// a direct depthwise 3×3 kernel.
class ImageConvOp : public Operator, ImageConvGeometry {
 public:
  bool inner_init() override {
    _has_bias = _inputs.size() == 3u;
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 2u || input_num == 3u, false);
    const Tensor* w = _inputs[1];
    KESTO_CHECK(w->data_type() == KestoDataType::FLOAT32 || w->data_type() == KestoDataType::INT8,
                false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    if (!read_geometry(*_attributes)) return false;
    const int32_t w_height = w->raw_height();
    const int32_t w_width = w->raw_width();
    // A pointwise convolution stays on run_gemm, where kesto_im2col is a plain transpose. Its
    // weight needs no re-laying, as a 1×1 kernel has the same order in both layouts.
    const bool pointwise = _kernel_h == 1 && _kernel_w == 1 && _pad_h == 0 && _pad_w == 0 &&
                           _stride_h == 1 && _stride_w == 1;
    // A 3×3 kernel with stride 2 and dilation 1 takes run_gemm_pad; with dilation 2 it takes
    // run_gemm, whose im2col handles dilation.
    _conv_path = _dilation_h == 1 && _dilation_w == 1 && !pointwise ? ConvPath::run_gemm_pad
                                                                    : ConvPath::run_gemm;
    // Nine values per kernel mean one input channel per group, and with as many kernels as groups
    // each channel has its own kernel. An INT8 weight of this shape keeps the product path,
    // because the direct kernel reads floats.
    if (w->data_type() == KestoDataType::FLOAT32 && _kernel_h == 3 && _kernel_w == 3 &&
        _stride_h == 1 && _stride_w == 1 && _dilation_h == 1 && _dilation_w == 1 &&
        _kernel_num == _group_num && w_width == 9)
      _conv_path = ConvPath::run_depthwise_3x3;
    KESTO_CHECK(w_height == _kernel_num, false);
    if (_has_bias) KESTO_CHECK(_inputs[2]->size() == _kernel_num, false);
    // What the products rest on, checked after the model's own checks: they
    // read the weight's kernels as the rows of its view, at its row stride.
    KESTO_CHECK(view_holds(w, w_height, w_width), false);
    // optimizatize re-lays the padded path's weight: it must be the model's
    // constant. The other paths read a fed weight as it comes.
    if (_conv_path == ConvPath::run_gemm_pad) KESTO_CHECK(w->ptr() != nullptr, false);
    // Kernel k's products are scaled by scale k.
    if (w->data_type() == KestoDataType::INT8)
      KESTO_CHECK(w->scale().size(0) >= _kernel_num, false);
    if (_has_bias) KESTO_CHECK(_inputs[2]->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  // Rewrites the weight in place and leaves no mark on the tensor, so it is to run once, after
  // inner_init has chosen the path and before run.
  bool optimizatize() override {
    if (_conv_path != ConvPath::run_gemm_pad) return true;
    Tensor* w = _inputs[1];
    // An empty weight has nothing to re-lay (and no scratch to copy from).
    if (w->size() == 0) return true;
    const int32_t K = _kernel_num, kh = _kernel_h, kw = _kernel_w;
    // The channels per group come from the weight itself, since the input's shape is not read
    // until resize.
    const auto Cg = static_cast<int32_t>(w->size() / K / kh / kw);
    const Dim<4> from = {K, Cg, kh, kw}, to = {K, kh, kw, Cg};
    // With Cg = 2 and a 3×3 kernel, the tap at channel 1, row 0, column 2 moves from (1·3 + 0)·3 +
    // 2 = 11 to (0·3 + 2)·2 + 1 = 5. Kernels stay in their rows, so the INT8 scales still match.
    const Dim<4> order = {0, 2, 3, 1};
    if (w->data_type() == KestoDataType::FLOAT32) {
      std::vector<float> tmp(w->size());
      kesto_transpose(Array<4, const float>(w->data<const float>(), from),
                      Array<4, float>(tmp.data(), to), order);
      std::memcpy(w->ptr(), tmp.data(), sizeof(float) * tmp.size());
      return true;
    }
    if (w->data_type() == KestoDataType::INT8) {
      std::vector<int8_t> tmp(w->size());
      kesto_transpose(Array<4, const int8_t>(w->data<const int8_t>(), from),
                      Array<4, int8_t>(tmp.data(), to), order);
      std::memcpy(w->ptr(), tmp.data(), tmp.size());
      return true;
    }
    return false;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK(holds_image(x), false);
    const int32_t N = x->size(0), C = x->size(1), H = x->size(2), W = x->size(3);
    // One less than the output rows, so a negative value means no window fits. For H = 2, kernel 3
    // and no padding, stride 1 gives −1 and is refused, while stride 2 gives 0 and passes with one
    // zero-filled row.
    const int64_t qh = conv_out_size(H, _kernel_h, _pad_h, _stride_h, _dilation_h) - 1;
    const int64_t qw = conv_out_size(W, _kernel_w, _pad_w, _stride_w, _dilation_w) - 1;
    if (N < 1 || _kernel_num < 1 || qh < 0 || qw < 0) {
      KESTO_REPORT("error of ImageConv : height of input data is too small!");
      return false;
    }
    // The kernels read C / G channels per group, the weight rows as many.
    KESTO_CHECK(C % _group_num == 0, false);
    // The products read the weight as stored: K rows of one group's taps.
    const Tensor* w = _inputs[1];
    KESTO_CHECK(
        w->size(0) == _kernel_num && w->size(1) == int64_t{C} / _group_num * _kernel_h * _kernel_w,
        false);
    const int64_t OH = qh + 1, OW = qw + 1;
    KESTO_CHECK(OH <= INT32_MAX && OW <= INT32_MAX, false);
    Tensor* y = _outputs[0];
    if (!resize_to(y, Shape{N, _kernel_num, static_cast<int32_t>(OH), static_cast<int32_t>(OW)}))
      return false;
    if (!y->_buffer->resize(4 * static_cast<uint64_t>(y->size()) + 256)) return false;
    const int64_t Cg = C / _group_num;
    // Workspace for one image, as run reuses it for the whole batch. The sum for run_gemm_pad must
    // match the offsets in run_gemm: with C = 2, one group, H = W = 4, kernel 3, pad 1 and stride
    // 1 it is 4·4·2 + 36·2 + 2·9·16 = 392 floats.
    const int64_t col = int64_t{C} * _kernel_h * _kernel_w * OH * OW;
    const int64_t padded = (H + 2 * int64_t{_pad_h}) * (W + 2 * int64_t{_pad_w});
    int64_t floats = col;
    if (_conv_path == ConvPath::run_gemm_pad) floats = int64_t{H} * W * Cg + padded * Cg + col;
    if (_conv_path == ConvPath::run_depthwise_3x3) floats = C * padded;
    if (!_graph->_workspace->resize(4 * static_cast<uint64_t>(floats) + 256)) return false;
    if (_has_bias) {
      const Tensor* b = _inputs[2];
      KESTO_CHECK(b->size() == _kernel_num, false);
    }
    return true;
  }

  bool run() override {
    switch (_conv_path) {
      case ConvPath::run_gemm:
      case ConvPath::run_gemm_pad:
        if (!run_gemm()) return false;
        break;
      case ConvPath::run_depthwise_3x3:
        if (!run_depthwise_3x3()) return false;
        break;
    }
    // The activation reads and writes the same view, after bias has been added on either path.
    const Mat y = _outputs[0]->view<float>();
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

  const char* path_name() const {
    switch (_conv_path) {
      case ConvPath::run_gemm:
        return "run_gemm";
      case ConvPath::run_gemm_pad:
        return "run_gemm_pad";
      case ConvPath::run_depthwise_3x3:
        return "run_depthwise_3x3";
    }
    return nullptr;
  }

 private:
  bool run_gemm() {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0), C = x->size(1), H = x->size(2), W = x->size(3);
    const int32_t OH = y->size(2), OW = y->size(3);
    const int32_t G = _group_num, Cg = C / G;
    const int32_t taps = C * _kernel_h * _kernel_w;
    auto* ws = static_cast<float*>(_graph->_workspace->ptr());
    float* t1 = ws;
    float* t2 = t1 + int64_t{H} * W * Cg;
    // The padded path places its column matrix behind the two scratch images; the other path has
    // no use for them and starts at the front.
    float* col = _conv_path == ConvPath::run_gemm_pad
                     ? t2 + (H + 2 * int64_t{_pad_h}) * (W + 2 * int64_t{_pad_w}) * Cg
                     : ws;
    const Mat cm = make_matrix(col, OH * OW, taps);
    for (int32_t n = 0; n < N; ++n) {
      const Array<4, const float> image(x->data<const float>() + int64_t{n} * C * H * W,
                                        {1, C, H, W});
      if (_conv_path == ConvPath::run_gemm_pad) {
        kesto_im2col_pad(image, t1, t2, cm, _kernel_h, _kernel_w, _pad_h, _pad_w, _stride_h,
                         _stride_w, G);
      } else {
        kesto_im2col(image, cm, _kernel_h, _kernel_w, _pad_h, _pad_w, _stride_h, _stride_w,
                     _dilation_h, _dilation_w);
      }
      const Mat out = output_image(n);
      // The column matrix is filled once per image before this loop, and each group reads its own
      // block and writes its own rows of out.
      for (int32_t g = 0; g < G; ++g) {
        const bool ret = kesto_image_conv_gemm_wrapper(_inputs[1], false, cm, true, out, 1.0f, 0.0f,
                                                       _graph->_gemm_context, g, G);
        KESTO_CHECK(ret, false);
      }
      if (_has_bias) kesto_add_channel_bias(out, as_vector(_inputs[2]), out);
    }
    return true;
  }

  bool run_depthwise_3x3() {
    const Tensor* w = _inputs[1];
    KESTO_CHECK(w->data_type() == KestoDataType::FLOAT32, false);
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0), C = x->size(1), H = x->size(2), W = x->size(3);
    const int32_t OH = y->size(2), OW = y->size(3);
    const int32_t Hp = H + 2 * _pad_h, Wp = W + 2 * _pad_w;
    kesto_zero(y->view<float>());
    float* padded = static_cast<float*>(_graph->_workspace->ptr());
    for (int32_t n = 0; n < N; ++n) {
      // One padded image is reused for the batch; kesto_pad clears the border again each time.
      const Array<3, float> p(padded, {C, Hp, Wp});
      kesto_pad(Array<3, const float>(x->data<const float>() + int64_t{n} * C * H * W, {C, H, W}),
                p, _pad_h, _pad_w);
      kesto_conv_depthwise_3x3(
          p, w->view<const float>(),
          Array<3, float>(y->data<float>() + int64_t{n} * _kernel_num * OH * OW,
                          {_kernel_num, OH, OW}),
          _group_num);
      if (_has_bias) {
        const Mat out = output_image(n);
        kesto_add_channel_bias(out, as_vector(_inputs[2]), out);
      }
    }
    return true;
  }

  // Image n of the output as K rows of OH·OW values.
  Mat output_image(int32_t n) const {
    Tensor* y = _outputs[0];
    const int32_t plane = y->size(2) * y->size(3);
    return make_matrix(y->data<float>() + int64_t{n} * _kernel_num * plane, _kernel_num, plane);
  }

  bool _has_bias = false;
  // Fixed by inner_init. The weight layout, the workspace size and the run code all depend on it,
  // so changing it later would leave them out of step.
  ConvPath _conv_path = ConvPath::run_gemm;
};

}  // namespace

Operator* create_image_conv_op(const OperatorConfig&) { return new ImageConvOp(); }

// dynamic_cast gives null for a null pointer as well as for another operator type, so both return
// null. Before inner_init the answer is the default, "run_gemm".
const char* image_conv_path(const Operator* op) {
  const auto* conv = dynamic_cast<const ImageConvOp*>(op);
  return conv ? conv->path_name() : nullptr;
}

}  // namespace zur_eredi::mobile
