// "var_conv_2d" on x86: a convolution over a batch of maps of different
// sizes (X's three LoD levels: element offsets, rows, columns), unfolded per
// sequence into Col and multiplied by W once per sequence. The window is
// centred on each strided output position; cells outside the map are zero.
#include <algorithm>

#include "platform/mkl/mkl_cblas.h"
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class VarConv2DCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    X86ContextOf(this);
    auto& p = Param<operators::VarConv2DParam>();
    Check(p.X != nullptr && p.W != nullptr && p.Out != nullptr && p.Col != nullptr);
    // Col and Out are written while X and W are read: no two may be one tensor.
    Check(p.Col != p.X && p.Col != p.W && p.Out != p.X && p.Out != p.W && p.Out != p.Col);
    Check(p.OutputChannel >= 1 && p.InputChannel >= 1 && p.StrideH >= 1 && p.StrideW >= 1 &&
          p.KernelH >= 1 && p.KernelW >= 1);
    const int32_t k = math::Int32Size(p.InputChannel, p.KernelH, p.KernelW);
    // W is read for its first OutputChannel · k values.
    Check(p.W->numel() >= int64_t{p.OutputChannel} * k);
    Im2Col(*p.X, p.Col);
    const std::vector<uint64_t> col_offset = p.Col->lod()[0];
    const LoD& lod = p.X->lod();
    const size_t sequences = lod[0].size() - 1;
    std::vector<uint64_t> top_offset(sequences + 1, 0);
    for (size_t i = 0; i < sequences; ++i) {
      // Im2Col has bounded each sequence's output cells by the product's int.
      const int64_t cells = TopY(lod[1][i + 1] - lod[1][i]) * TopX(lod[2][i + 1] - lod[2][i]);
      top_offset[i + 1] = top_offset[i] + math::Int64Size(p.OutputChannel, cells);
      math::Int64Size(static_cast<int64_t>(top_offset[i + 1]));
    }
    math::ElementsHolding<T>(*p.W);
    p.Out->set_lod({top_offset});
    p.Out->Resize(std::vector<int64_t>{static_cast<int64_t>(top_offset.back()), 1});
    T* out = p.Out->template mutable_data<T>();
    // Read after Out is allocated, which may move a tensor it aliases.
    const T* w = math::ElementsHolding<T>(*p.W);
    const T* col =
        math::ElementsHolding<T>(*p.Col, static_cast<int64_t>(col_offset.back()));
    for (size_t i = 0; i < sequences; ++i) {
      const int32_t n = static_cast<int32_t>((top_offset[i + 1] - top_offset[i]) / p.OutputChannel);
      if (n == 0) continue;
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, p.OutputChannel, n, k, 1.0f, w, k,
                  col + col_offset[i], n, 0.0f, out + top_offset[i], n);
    }
  }

  // Unfolds every map of input into col: for sequence i a matrix of
  // InputChannel × KernelH × KernelW rows and one column per output cell.
  void Im2Col(const TensorLite& input, TensorLite* col) const {
    namespace math = ::varsok::lite::x86::math;
    const auto& p = param().template get<operators::VarConv2DParam>();
    const LoD& lod = input.lod();
    Check(lod.size() == 3 && !lod[0].empty() && lod[1].size() == lod[0].size() &&
          lod[2].size() == lod[0].size());
    math::CheckOffsets(lod[0], input.numel(), false);
    math::CheckOffsets(lod[1], static_cast<int64_t>(lod[1].back()), true);
    math::CheckOffsets(lod[2], static_cast<int64_t>(lod[2].back()), true);
    const size_t sequences = lod[0].size() - 1;
    const int64_t channel = p.InputChannel, kh = p.KernelH, kw = p.KernelW;
    const int64_t rows_per_cell = math::Int32Size(channel, kh, kw);
    std::vector<uint64_t> col_offset(sequences + 1, 0);
    for (size_t i = 0; i < sequences; ++i) {
      const int64_t h = static_cast<int64_t>(lod[1][i + 1] - lod[1][i]);
      const int64_t wd = static_cast<int64_t>(lod[2][i + 1] - lod[2][i]);
      // A map's elements must be exactly its channels' rows and columns.
      Check(static_cast<int64_t>(lod[0][i + 1] - lod[0][i]) == math::Int64Size(channel, h, wd));
      // Its output cells are the product's column count, an int.
      const int64_t cells = math::Int32Size(TopY(h), TopX(wd));
      col_offset[i + 1] = col_offset[i] + math::Int64Size(rows_per_cell, cells);
      math::Int64Size(static_cast<int64_t>(col_offset[i + 1]));
    }
    math::ElementsHolding<T>(input);
    col->set_lod({col_offset});
    col->Resize(std::vector<int64_t>{static_cast<int64_t>(col_offset.back()), 1});
    T* dst = col->template mutable_data<T>();
    const T* in = math::ElementsHolding<T>(input);
    for (size_t i = 0; i < sequences; ++i) {
      const int64_t h = static_cast<int64_t>(lod[1][i + 1] - lod[1][i]);
      const int64_t wd = static_cast<int64_t>(lod[2][i + 1] - lod[2][i]);
      if (h == 0 || wd == 0) continue;
      const int64_t top_y = TopY(h), top_x = TopX(wd), top_size = top_y * top_x;
      const T* map = in + lod[0][i];
      T* block = dst + col_offset[i];
      for (int64_t z = 0; z < channel; ++z) {
        for (int64_t ky = 0; ky < kh; ++ky) {
          for (int64_t kx = 0; kx < kw; ++kx) {
            T* row = block + ((z * kh + ky) * kw + kx) * top_size;
            for (int64_t ty = 0; ty < top_y; ++ty) {
              const int64_t iy = ty * p.StrideH - kh / 2 + ky;
              for (int64_t tx = 0; tx < top_x; ++tx) {
                const int64_t ix = tx * p.StrideW - kw / 2 + kx;
                row[ty * top_x + tx] = iy >= 0 && iy < h && ix >= 0 && ix < wd
                                           ? map[(z * h + iy) * wd + ix]
                                           : T(0);
              }
            }
          }
        }
      }
    }
  }

 private:
  int64_t TopY(uint64_t h) const {
    const auto& p = param().template get<operators::VarConv2DParam>();
    return h == 0 ? 0 : static_cast<int64_t>((h - 1) / p.StrideH + 1);
  }
  int64_t TopX(uint64_t wd) const {
    const auto& p = param().template get<operators::VarConv2DParam>();
    return wd == 0 ? 0 : static_cast<int64_t>((wd - 1) / p.StrideW + 1);
  }
};

}  // namespace kernels::x86

namespace {

const bool kVarConv2DArgs = kernels::x86::RegisterX86Args(
    "var_conv_2d/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"W", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Col", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar var_conv_2dkX86kFloatkNCHWdef_kernel_registry(
    "var_conv_2d", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::VarConv2DCompute<float>>("var_conv_2d"));

VISIONINFER_X86_ANCHOR(var_conv_2dkX86kFloatkNCHWdef, "var_conv_2d,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
