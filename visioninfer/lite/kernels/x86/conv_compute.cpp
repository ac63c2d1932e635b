// "conv2d" and "depthwise_conv2d" on x86: 3×3 depthwise shapes with a
// channel count that is a multiple of 4 go to the blocked depthwise kernel;
// everything else is unfolded per image and group and multiplied by the
// group's filter matrix, then gets the bias and the fused relu or relu6.
#include <algorithm>
#include <memory>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/blas.h"
#include "visioninfer/x86math/conv_bias.h"
#include "visioninfer/x86math/conv_depthwise.h"
#include "visioninfer/x86math/im2col.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace math = ::varsok::lite::x86::math;

namespace {

// Whether the blocked depthwise kernel computes this convolution.
bool UsesDepthwisePath(const operators::ConvParam& p) {
  // Picks the path by shape alone, and PrepareForRun asks once. One filter per input channel is
  // required, so groups, input channels and filter count must be equal. With 32 of each, a 3×3
  // filter and strides 2,2 the answer is yes; with 30 it is no since 30 % 4 is 2, and strides 1,2
  // are refused as well.
  const DDimLite& in = p.input->dims();
  const DDimLite& k = p.filter->dims();
  // The ranks and list lengths are settled before the indexing below, so a 3-D convolution answers
  // false here instead of reading past a list's end.
  if (in.size() != 4 || k.size() != 4 || p.strides.size() != 2 || p.dilations->size() < 2) {
    return false;
  }
  const int64_t ic = in[1], oc = k[0];
  const auto& d = *p.dilations;
  const bool steps = (p.strides[0] == 1 && p.strides[1] == 1) ||
                     (p.strides[0] == 2 && p.strides[1] == 2);
  return p.groups == ic && p.groups == oc && p.groups % 4 == 0 && d[0] == 1 && d[1] == 1 &&
         k[2] == 3 && k[3] == 3 && steps;
}

// Rows [begin, end) of a tensor whose buffer holds its floats. A slice
// carries no element type or size of its own; claiming its rows gives it
// both, so the routines' buffer checks see what it holds, and cannot grow
// the shared buffer since the rows lie inside it.
template <typename T>
TensorLite Rows(const TensorLite& t, int64_t begin, int64_t end) {
  TensorLite rows = t.template Slice<T>(begin, end);
  rows.template mutable_data<T>();
  return rows;
}

// Requires that the tensor holds T and that its buffer covers every element its dims promise,
// because the slices cut later are claimed without looking at the parent again.
template <typename T>
void CheckHolds(const TensorLite& t) {
  Check(t.precision() == PrecisionOf<T>() &&
        t.memory_size() >= static_cast<size_t>(t.numel()) * sizeof(T));
}

// Gives the same buffer a second shape: only the new handle is resized, so the caller's tensor
// keeps its dims, and writes through either one reach the same elements.
TensorLite View(const TensorLite& t, const std::vector<int64_t>& dims) {
  TensorLite v;
  v.ShareDataWith(t);
  v.Resize(dims);
  return v;
}

}  // namespace

// Runs in one of two modes fixed by PrepareForRun: with inner_ set, the calls are handed on to the
// depthwise kernel; without it, Run does the unfolding and multiplication itself.
template <typename T>
class Conv2dCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  ~Conv2dCompute() override = default;

  // Leaves inner_ null for shapes the depthwise kernel does not take. The pointers are checked
  // first because the path test dereferences input, filter and dilations.
  void PrepareForRun() override {
    auto& p = Param<operators::ConvParam>();
    Check(p.input != nullptr && p.filter != nullptr && p.output != nullptr);
    Check(p.paddings != nullptr && p.dilations != nullptr);
    if (!UsesDepthwisePath(p)) return;
    X86ContextOf(this);
    inner_ = std::make_unique<DepthwiseConv<float>>();
    // The context moves to the inner kernel for good, so from here on this object must not use its
    // own; Run returns through inner_ before it would ask for it.
    inner_->SetContext(std::move(ctx_));
    inner_->SetParam(p);
    inner_->PrepareForRun();
  }

  // Nothing is needed on the general path, since Run derives its shapes and scratch buffers afresh
  // from the current dims on each call.
  void ReInitWhenNeeded() override {
    if (inner_) inner_->ReInitWhenNeeded();
  }

  void Run() override {
    if (inner_) {
      inner_->Run();
      return;
    }
    auto& context = X86ContextOf(this);
    auto& p = Param<operators::ConvParam>();
    Check(p.input != nullptr && p.filter != nullptr && p.output != nullptr);
    Check(p.paddings != nullptr && p.dilations != nullptr);
    const DDimLite& in = p.input->dims();
    const DDimLite& out = p.output->dims();
    const TensorLite filter = View(*p.filter, p.filter->dims().Vectorize());
    // Dimensions after the first two are spatial: 2 for a 4-D filter, 3 for a 5-D one. Strides,
    // dilations and paddings are then measured against this number, with two paddings per spatial
    // dimension.
    const int data_dim = static_cast<int>(filter.dims().size()) - 2;
    Check(data_dim == 2 || data_dim == 3);
    Check(in.size() == filter.dims().size() && out.size() == in.size());
    Check(p.strides.size() == static_cast<size_t>(data_dim) &&
          p.dilations->size() >= static_cast<size_t>(data_dim) &&
          p.paddings->size() == static_cast<size_t>(2 * data_dim));
    const int64_t n = in[0], c = in[1], m = filter.dims()[0];
    // Groups that do not divide the filters would leave output channels
    // unwritten behind a success, and fewer than one would divide by zero or
    // write none. Input channels past the groups' share are not read.
    Check(p.groups >= 1 && m % p.groups == 0 && out[1] == m);
    // Out gets its buffer before the loop cuts rows from it, because Rows may only claim memory
    // that already exists.
    p.output->template mutable_data<T>();
    CheckHolds<T>(*p.input);
    CheckHolds<T>(*p.filter);

    // The unfolded shape is channels per group, kernel sizes, then output sizes. It is flattened
    // after the kernel sizes, so each column holds one window. With 16 channels, one group, a 3×3
    // filter and an 8×8 output, {16, 3, 3, 8, 8} becomes a 144×64 matrix.
    std::vector<int64_t> col_shape = {c / p.groups};
    for (int i = 0; i < data_dim; ++i) col_shape.push_back(filter.dims()[2 + i]);
    for (int i = 0; i < data_dim; ++i) col_shape.push_back(out[2 + i]);
    const std::vector<int64_t> col_matrix_shape =
        DDimLite(col_shape).Flatten2D(data_dim + 1);

    const auto& paddings = *p.paddings;
    // A filter of size 1 with no padding and stride 1 sees one pixel per window, so the image
    // already is the unfolded matrix and the copy can be skipped. Dilation does not matter here,
    // as a single tap has no neighbour to be spread from.
    bool direct = std::all_of(paddings.begin(), paddings.end(), [](int v) { return v == 0; }) &&
                  std::all_of(p.strides.begin(), p.strides.end(), [](int v) { return v == 1; });
    for (int i = 0; i < data_dim; ++i) direct = direct && filter.dims()[2 + i] == 1;

    TensorLite col, col_matrix;
    // One scratch buffer serves all images and groups in turn. col_matrix is made after the
    // allocation so that it views the same memory: filling col through the 4-D or 5-D shape also
    // fills the matrix that is multiplied.
    if (!direct) {
      col.Resize(col_shape);
      col.mutable_data<T>();
      col_matrix = View(col, col_matrix_shape);
    }
    const std::vector<int64_t> image_shape = in.Slice(1, static_cast<int>(in.size()));
    // Output positions per channel. An empty batch gives 0 here instead of a division by zero, and
    // the image loop then does not run.
    const int64_t spatial = n * m == 0 ? 0 : p.output->numel() / (n * m);
    const TensorLite filter_matrix = View(filter, {m, filter.numel() / m});
    const int64_t in_step = c / p.groups, out_step = m / p.groups;
    // The record may carry more dilations than there are spatial dimensions, so only the leading
    // ones are passed on.
    const std::vector<int> dilations(p.dilations->begin(), p.dilations->begin() + data_dim);
    const std::vector<int> strides(p.strides.begin(), p.strides.end());
    const std::vector<int> im_padding = {paddings[0], paddings[2], paddings[0], paddings[2]};
    const math::Blas<TargetType::kX86> blas(context);

    for (int64_t i = 0; i < n; ++i) {
      // Rows cuts along the first dimension. Dropping the batch dimension from the image and
      // shaping the output as {m, spatial} puts channels first, which lets the same helper cut out
      // a group below.
      TensorLite image = Rows<T>(*p.input, i, i + 1);
      image.Resize(image_shape);
      TensorLite out_image = Rows<T>(*p.output, i, i + 1);
      out_image.Resize({m, spatial});
      for (int64_t g = 0; g < p.groups; ++g) {
        // Group g owns a run of channels on both sides. With 16 input channels, 8 filters and 2
        // groups the steps are 8 and 4, so group 1 reads channels 8 to 15 and writes 4 to 7.
        const TensorLite slice = Rows<T>(image, g * in_step, (g + 1) * in_step);
        if (direct) {
          col_matrix = View(slice, col_matrix_shape);
        } else if (data_dim == 2) {
          math::Im2ColFunctor<math::ColFormat::kChannelsFirst, TargetType::kX86, T>()(
              context, slice, dilations, strides, im_padding, &col);
        } else {
          math::Vol2ColFunctor<TargetType::kX86, T>()(context, slice, dilations, strides, paddings,
                                                      &col);
        }
        TensorLite out_slice = Rows<T>(out_image, g * out_step, (g + 1) * out_step);
        const TensorLite filter_slice = Rows<T>(filter_matrix, g * out_step, (g + 1) * out_step);
        // The group's filters times the unfolded windows give out_step rows of spatial values. The
        // final factor of 0 makes the product replace the output, so its earlier contents do not
        // matter.
        blas.template MatMul<T>(filter_slice, false, col_matrix, false, T(1), &out_slice, T(0));
      }
    }
    AddBiasAndActivation(p, static_cast<int>(n), static_cast<int>(m), static_cast<int>(spatial));
  }

 private:
  // Works in place over the finished output of all images. A bias holds one value per output
  // channel, hence the check against m, and the combined helpers add it before the activation
  // clips.
  void AddBiasAndActivation(const operators::ConvParam& p, int n, int m, int spatial) {
    T* data = p.output->template mutable_data<T>();
    const T* bias = nullptr;
    if (p.bias != nullptr) {
      Check(p.bias->numel() >= m && p.bias->precision() == PrecisionType::kFloat &&
            p.bias->memory_size() >= static_cast<size_t>(m) * sizeof(T));
      bias = p.bias->template data<T>();
    }
    // Widened before multiplying, so the element count is not limited to 32 bits.
    const int64_t count = static_cast<int64_t>(n) * m * spatial;
    const auto& act = p.activation_param;
    if (!act.act_enabled) {
      if (bias) math::bias_add_broadcast(data, bias, data, n, m, spatial);
      return;
    }
    // The clip is 6 whatever threshold the record carries.
    if (act.act_type == ActivationType::kRelu) {
      if (bias) {
        math::bias_add_relu_broadcast(data, bias, data, n, m, spatial);
      } else {
        for (int64_t i = 0; i < count; ++i) data[i] = data[i] > T(0) ? data[i] : T(0);
      }
    } else if (act.act_type == ActivationType::kRelu6) {
      if (bias) {
        math::bias_add_relu6_broadcast(data, bias, data, n, m, spatial);
      } else {
        for (int64_t i = 0; i < count; ++i) {
          const T r = data[i] > T(0) ? data[i] : T(0);
          data[i] = r < T(6) ? r : T(6);
        }
      }
    } else {
      // Any other enabled activation is refused rather than ignored, though only after the
      // products have been written to Out.
      CheckFailed();
    }
  }

  // Null means the general path. It is set in PrepareForRun alone, so a later change of shapes
  // does not switch the path.
  std::unique_ptr<KernelBase> inner_;
};

}  // namespace kernels::x86

namespace {

// The version binding and the argument types use the same "/def" key, built from the op's name, so
// both ops share this code without sharing an entry.
bool ConvArgs(const std::string& op_type) {
  ParamTypeRegistry::Global().BindVarsokOpVersion(
      op_type, 1, op_type + "/def",
      Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW));
  return kernels::x86::RegisterX86Args(
      op_type + "/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
      {{"Input", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
       {"Filter", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
       {"Bias", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
       {"Output", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});
}

// Declares the arguments before the registrar for the same op is constructed. Both ops get the
// same kernel class, and the path is chosen by shape, not by op name.
KernelRegistrar ConvRegistrar(const std::string& op_type) {
  ConvArgs(op_type);
  return KernelRegistrar(op_type, TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
                         kernels::x86::X86Creator<kernels::x86::Conv2dCompute<float>>(op_type));
}

}  // namespace

// These initialisers run during static initialisation, in the order written, so registration needs
// no explicit call.
static KernelRegistrar conv2dkX86kFloatkNCHWdef_kernel_registry = ConvRegistrar("conv2d");
static KernelRegistrar depthwise_conv2dkX86kFloatkNCHWdef_kernel_registry =
    ConvRegistrar("depthwise_conv2d");

VISIONINFER_X86_ANCHOR(conv2dkX86kFloatkNCHWdef, "conv2d,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(depthwise_conv2dkX86kFloatkNCHWdef,
                       "depthwise_conv2d,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
