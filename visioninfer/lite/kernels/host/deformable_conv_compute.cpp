// "deformable_conv": a modulated deformable convolution in NCHW, by im2col
// over bilinear samples and one matrix product per group.
#include "visioninfer/lite/kernels/host/deformable_conv_compute.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {
namespace {

// Zero outside the plane, so a point between −1 and 0 blends with zeros.
template <typename T>
T Bilinear(const T* plane, int32_t height, int32_t width, T h, T w) {
  // Floor rather than truncation keeps the fraction in [0, 1) for negative points: h = -0.25 gives
  // hl = -1 and lh = 0.75, so the row above the plane weighs 0.25 and row 0 weighs 0.75.
  const auto hl = static_cast<int32_t>(std::floor(h));
  const auto wl = static_cast<int32_t>(std::floor(w));
  const T lh = h - static_cast<T>(hl), lw = w - static_cast<T>(wl);
  const T ah = 1 - lh, aw = 1 - lw;
  // The caller admits just h in (-1, height) and w in (-1, width), so hl lies in -1..height - 1
  // and wl in -1..width - 1. That is why each corner tests one bound per axis; a wider range of
  // points would need both.
  const T tl = (hl >= 0 && wl >= 0) ? plane[hl * width + wl] : 0;
  const T tr = (hl >= 0 && wl < width - 1) ? plane[hl * width + wl + 1] : 0;
  const T bl = (hl < height - 1 && wl >= 0) ? plane[(hl + 1) * width + wl] : 0;
  const T br = (hl < height - 1 && wl < width - 1) ? plane[(hl + 1) * width + wl + 1] : 0;
  return ((ah * aw) * tl + (ah * lw) * tr) + (lh * aw) * bl + (lh * lw) * br;
}

bool FitsInt32(int64_t v) { return v >= 0 && v <= std::numeric_limits<int32_t>::max(); }

// The extents come from the model and the bound tensors apart, so their
// products are formed with a check before any of them sizes or bounds a read.
int64_t Product(std::initializer_list<int64_t> factors) {
  // Two negative extents would multiply to a plausible positive count, so each factor is tested on
  // its own.
  for (int64_t f : factors) Check(f >= 0);
  return DDimLite(std::vector<int64_t>(factors)).production();
}

// An empty tensor passes whatever its precision, as there is nothing to read from it. Otherwise
// the element type must be float and the bytes held must cover the whole shape.
bool HoldsFloats(const TensorLite& t) {
  const int64_t n = t.numel();
  return n == 0 || (t.precision() == PrecisionType::kFloat &&
                    t.memory_size() >= static_cast<size_t>(n) * sizeof(float));
}

// A view of `whole` seen as [groups, rows, cols], block g as [rows, cols];
// it shares whole's memory.
TensorLite GroupView(const TensorLite& whole, int64_t groups, int64_t rows, int64_t cols,
                     int64_t g) {
  // The three-axis shape turns a group into one index of the first axis, which is what Slice cuts
  // on. With groups = 2, rows = 2 and cols = 27, block 1 begins at float 54. The whole must hold
  // at least groups · rows · cols floats.
  TensorLite view = whole;
  view.Resize(std::vector<int64_t>{groups, rows, cols});
  view = view.Slice<float>(g, g + 1);
  view.Resize(std::vector<int64_t>{rows, cols});
  view.set_precision(PrecisionType::kFloat);
  return view;
}

// Applied to one value after the bias is added. A leaky slope of 0.1 turns -2 into -0.2, and a
// type without a case returns the value as it came.
float Activate(const operators::ActivationParam& act, float v) {
  if (!act.act_enabled) return v;
  switch (act.act_type) {
    case ActivationType::kRelu:
      return std::max(v, 0.0f);
    case ActivationType::kRelu6:
      return std::min(std::max(v, 0.0f), act.relu6_threshold);
    case ActivationType::kLeakyRelu:
      return v > 0.0f ? v : v * act.leaky_relu_alpha;
    default:
      return v;
  }
}

}  // namespace

// Each n names one column position of one channel, and the inner loops fill that channel's taps
// down the matrix. The index unpacks as (c, s, y, x), x fastest. With width_col = 3, height_col =
// 2 and batch_size = 2, plane_col is 6 and row_stride 12, so n = 20 gives x = 2, y = 0, s = 1, c =
// 1.
template <typename T>
void ModulatedDeformableIm2colCPUKernel(int32_t num_kernels, const T* data_im, const T* data_offset,
                                        const T* data_mask, int32_t height, int32_t width,
                                        int32_t kernel_h, int32_t kernel_w, int32_t pad_h,
                                        int32_t pad_w, int32_t stride_h, int32_t stride_w,
                                        int32_t dilation_h, int32_t dilation_w,
                                        int32_t channel_per_deformable_group, int32_t batch_size,
                                        int32_t num_channels, int32_t deformable_group,
                                        int32_t height_col, int32_t width_col, T* data_col) {
  // Without taps the column matrix has no rows, so there is nothing to write.
  if (kernel_h <= 0 || kernel_w <= 0) return;
  const int64_t taps = int64_t{kernel_h} * kernel_w;
  const int64_t plane_col = int64_t{height_col} * width_col;
  const int64_t row_stride = plane_col * batch_size;
  for (int64_t n = 0; n < num_kernels; ++n) {
    // Run passes num_kernels as a product that includes height_col and width_col, so if either is
    // zero the loop is never entered and these divisions are not reached.
    const int64_t x = n % width_col;
    const int64_t y = n / width_col % height_col;
    const int64_t s = n / plane_col % batch_size;
    const int64_t c = n / row_stride;
    // Channels of one deformable group share offsets and mask: with 2 channels per group, channels
    // 4 and 5 both read group 2.
    const int64_t d = c / channel_per_deformable_group;
    const T* plane = data_im + (s * num_channels + c) * height * width;
    // A group holds two offset planes per tap but one mask plane, hence the factor 2 here and its
    // absence in the mask's stride.
    const T* offset = data_offset + (s * deformable_group + d) * 2 * taps * plane_col;
    const T* mask = data_mask + (s * deformable_group + d) * taps * plane_col;
    T* col = data_col + c * taps * row_stride + s * plane_col + y * width_col + x;
    // 64-bit: strides and paddings near int32's limit would overflow.
    const int64_t y0 = y * stride_h - pad_h, x0 = x * stride_w - pad_w;
    for (int64_t i = 0; i < kernel_h; ++i) {
      for (int64_t j = 0; j < kernel_w; ++j) {
        const int64_t t = i * kernel_w + j;
        const int64_t at = y * width_col + x;
        // Plane 2t moves the row and plane 2t + 1 the column. In a 3 × 3 kernel, i = 1 and j = 2
        // give t = 5 and so planes 10 and 11. At y = 2 with stride, padding and dilation 1, the
        // undisturbed row is 2 - 1 + 1 = 2.
        const T h = static_cast<T>(y0 + i * dilation_h) + offset[2 * t * plane_col + at];
        const T w = static_cast<T>(x0 + j * dilation_w) + offset[(2 * t + 1) * plane_col + at];
        T sample = 0;
        // This test bounds the indices Bilinear forms. A NaN offset fails the comparisons too, so
        // it leaves the sample at 0 and never reaches the cast to an integer.
        if (h > -1 && w > -1 && h < height && w < width) {
          sample = Bilinear(plane, height, width, h, w);
        }
        *col = mask[t * plane_col + at] * sample;
        // The next tap is the next matrix row, one row_stride further on at the same column.
        col += row_stride;
      }
    }
  }
}

// The inner extent K is taken from x alone, so the caller must pass a y with K rows and P columns.
// Both inputs are read as dense row-major matrices.
template <typename T>
void MatMul(const TensorLite& x, const TensorLite& y, T alpha, TensorLite* out, T beta) {
  const int64_t m = out->dims()[0], p = out->dims()[1], k = x.dims()[1];
  T* o = out->mutable_data<T>();
  if (m <= 0 || p <= 0) return;
  const T* a = x.data<T>();
  const T* b = y.data<T>();
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t j = 0; j < p; ++j) {
      // With K = 0 the sum stays 0 and each element of out becomes beta.
      T sum = 0;
      for (int64_t l = 0; l < k; ++l) sum += a[i * k + l] * b[l * p + j];
      o[i * p + j] = alpha * sum + beta;
    }
  }
}

// The template bodies live in this source file, so other units can link only against the
// instantiations named here.
template void ModulatedDeformableIm2colCPUKernel<float>(int32_t, const float*, const float*,
                                                        const float*, int32_t, int32_t, int32_t,
                                                        int32_t, int32_t, int32_t, int32_t, int32_t,
                                                        int32_t, int32_t, int32_t, int32_t, int32_t,
                                                        int32_t, int32_t, int32_t, float*);
template void MatMul<float>(const TensorLite&, const TensorLite&, float, TensorLite*, float);

// Run checks the shapes, then works through the batch in passes of at most im2col_step images. A
// pass samples the input into a column matrix, multiplies it by the filter group by group, and
// reorders the product into the output.
template <PrecisionType P, PrecisionType Q>
class DeformableConvComputeHost
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  // Every image is computed in [image][channel][y][x] order, whatever the
  // images per pass; the bound bias and the fused activation are applied.
  // Shapes that do not fit the input and filter are refused before anything
  // is written.
  void Run() override {
    auto& p = Param<operators::DeformableConvParam>();
    const operators::ConvParam& conv = p.conv_param;
    Check(p.Input && p.Offset && p.Mask && conv.filter && p.Output);
    // Three paddings are required because entry 0 pads the height and entry 2 the width.
    Check(conv.paddings && conv.dilations && conv.strides.size() >= 2 &&
          conv.paddings->size() >= 3 && conv.dilations->size() >= 2);
    const std::vector<int64_t> in = p.Input->dims().data();
    const std::vector<int64_t> f = conv.filter->dims().data();
    const std::vector<int64_t> od = p.Output->dims().data();
    Check(in.size() >= 4 && f.size() >= 4 && od.size() >= 4);
    const int64_t n = in[0], c = in[1], h = in[2], w = in[3];
    const int64_t cout = od[1], oh = od[2], ow = od[3], kh = f[2], kw = f[3];
    const int64_t g = conv.groups, d = p.deformable_groups, step = p.im2col_step;
    // The divisors must be at least 1, and step too, or the pass loop would not advance. Exact
    // divisibility lets the later divisions by g and d lose nothing.
    Check(step >= 1 && g >= 1 && d >= 1 && c % g == 0 && c % d == 0 && cout % g == 0);
    // Output takes the buffer of N images back with its own shape; the
    // filter is read as G groups of Cout / G rows of C · kh · kw / G weights.
    Check(od[0] == n && kh >= 0 && kw >= 0);
    const int64_t plane_col = Product({oh, ow}), taps = Product({kh, kw});
    // For c = 6, taps = 9 and g = 2 an output channel has 54 / 2 = 27 weights, so cout = 4 needs
    // 108.
    Check(conv.filter->numel() >= Product({cout, Product({c, taps}) / g}));
    Check(p.Offset->dims().size() >= 1 && p.Offset->dims()[0] == n &&
          p.Offset->numel() == Product({n, 2, d, taps, plane_col}));
    Check(p.Mask->dims().size() >= 1 && p.Mask->dims()[0] == n &&
          p.Mask->numel() == Product({n, d, taps, plane_col}));
    // No pass is larger than this, so checking its buffers covers the others.
    const int64_t images = std::min(step, n);
    for (int64_t count :
         {p.Input->numel(), p.Offset->numel(), p.Mask->numel(), conv.filter->numel(),
          p.Output->numel(), Product({c, taps, images, plane_col}),
          Product({cout, images, plane_col})}) {
      // The im2col routine takes its counts and extents as int32_t, and the calls below narrow to
      // that type.
      Check(FitsInt32(count));
    }
    Check(HoldsFloats(*p.Input) && HoldsFloats(*p.Offset) && HoldsFloats(*p.Mask) &&
          HoldsFloats(*conv.filter));
    const float* bias = nullptr;
    if (conv.bias != nullptr) {
      Check(conv.bias->numel() >= cout && HoldsFloats(*conv.bias));
      bias = conv.bias->template data<float>();
    }

    // The result is built in a tensor of its own, so the bound Output keeps its memory until the
    // last pass has finished reading the inputs.
    TensorLite output;
    output.Resize(std::vector<int64_t>{n * cout * plane_col});
    float* out = output.mutable_data<float>();
    const int64_t m = cout / g, k = c * taps / g;
    const float* im = p.Input->template data<float>();
    const float* offset = p.Offset->template data<float>();
    const float* mask = p.Mask->template data<float>();
    // The guard avoids dividing by zero for an empty batch, whose pass loop does not run either.
    const int64_t im_stride = n > 0 ? p.Input->numel() / n : 0;
    const int64_t offset_stride = n > 0 ? p.Offset->numel() / n : 0;
    const int64_t mask_stride = n > 0 ? p.Mask->numel() / n : 0;
    const auto& pad = *conv.paddings;
    const auto& dil = *conv.dilations;
    // With n = 5 and step = 2 the passes start at images 0, 2 and 4 and hold 2, 2 and 1 images.
    for (int64_t first = 0; first < n; first += step) {
      // The last pass takes the images that remain.
      const int64_t s = std::min(step, n - first), cols = s * plane_col;
      TensorLite column;
      // Since c · taps equals g · k, the same memory can be read below as g matrices of k rows and
      // cols columns.
      column.Resize(std::vector<int64_t>{c * taps, s, oh, ow});
      float* col = column.mutable_data<float>();
      ModulatedDeformableIm2colCPUKernel<float>(
          static_cast<int32_t>(s * c * plane_col), im + first * im_stride,
          offset + first * offset_stride, mask + first * mask_stride, static_cast<int32_t>(h),
          static_cast<int32_t>(w), static_cast<int32_t>(kh), static_cast<int32_t>(kw), pad[0],
          pad[2], conv.strides[0], conv.strides[1], dil[0], dil[1], static_cast<int32_t>(c / d),
          static_cast<int32_t>(s), static_cast<int32_t>(c), static_cast<int32_t>(d),
          static_cast<int32_t>(oh), static_cast<int32_t>(ow), col);
      TensorLite block;
      block.Resize(std::vector<int64_t>{g, m, cols});
      // Allocates before any view is taken, so that the products written through the group views
      // land in this one buffer.
      block.mutable_data<float>();
      for (int64_t gi = 0; gi < g; ++gi) {
        TensorLite part = GroupView(block, g, m, cols, gi);
        MatMul<float>(GroupView(*conv.filter, g, m, k, gi), GroupView(column, g, k, cols, gi), 1.0f,
                      &part, 0.0f);
      }
      // The block is [channel][image][y][x]; the output is [image][channel].
      const float* b = block.data<float>();
      // For s = 2, first = 2 and cout = 4, channel 1 of the pass's image 0 moves from plane 1 · 2
      // + 0 = 2 to plane 2 · 4 + 1 = 9.
      for (int64_t ch = 0; ch < cout; ++ch) {
        const float add = bias != nullptr ? bias[ch] : 0.0f;
        for (int64_t si = 0; si < s; ++si) {
          const float* from = b + (ch * s + si) * plane_col;
          float* to = out + ((first + si) * cout + ch) * plane_col;
          for (int64_t e = 0; e < plane_col; ++e) {
            to[e] = Activate(conv.activation_param, from[e] + add);
          }
        }
      }
    }
    p.Output->ShareDataWith(output);
    p.Output->Resize(od);
  }
};

}  // namespace kernels::host

namespace {

// The argument types are registered during static initialisation, under the op name joined to the
// alias "def".
const bool kDeformableConvArgs = kernels::host::RegisterHostArgs(
    "deformable_conv/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"Input", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Bias", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Filter", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Mask", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Offset", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Output", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

using DeformableConvFloat =
    kernels::host::DeformableConvComputeHost<PrecisionType::kFloat, PrecisionType::kFloat>;

}  // namespace

static KernelRegistrar deformable_convkHostkFloatkNCHWdef_kernel_registry(
    "deformable_conv", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<DeformableConvFloat>("deformable_conv"));

// A call to this function from another unit makes the linker take this object file from a static
// library, and the static registrations above come with it.
int touch_deformable_convkHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("deformable_conv,kHost,kFloat,kNCHW,def",
                                                 __FILE__);
  return 0;
}

}  // namespace varsok::lite
