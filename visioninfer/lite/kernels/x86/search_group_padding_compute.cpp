// "search_group_padding" on x86: every sequence of X padded to the longest
// one's length, real rows first; Out_padding marks the padding rows with
// pad_id and Out_new is a zero column over X's rows with X's offsets.
#include <algorithm>
#include <cstring>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

// With offsets [0, 2, 5] the lengths are 2 and 3, so longest is 3 and both padded outputs have 6
// rows with offsets [0, 3, 6]. Out_emb_padding holds X's rows 0 and 1, a zero row, then rows 2 to
// 4; Out_padding holds 0, 0, pad_id, 0, 0, 0.
template <typename T>
class SearchGroupPaddingCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    auto& p = Param<operators::SearchGroupPaddingParam>();
    Check(p.X != nullptr && p.Out_emb_padding != nullptr && p.Out_new != nullptr &&
          p.Out_padding != nullptr && p.X->dims().size() == 2);
    // Copied, because the offsets are still needed in the final loop after the outputs' LoDs have
    // been replaced.
    const std::vector<uint64_t> off = math::SequenceOffsets(*p.X, false);
    const int64_t batch = static_cast<int64_t>(off.size()) - 1;
    const int64_t rows = p.X->dims()[0];
    const int64_t width = p.X->dims()[1];
    // Stays 0 when there are no sequences or all are empty, which makes the padded row count 0 as
    // well.
    int64_t longest = 0;
    for (int64_t i = 0; i < batch; ++i) {
      longest = std::max(longest, static_cast<int64_t>(off[i + 1] - off[i]));
    }
    const int64_t padded = math::Int64Size(batch, longest);
    std::vector<uint64_t> steps(batch + 1);
    // Runs to batch inclusive, as the last offset closes the last sequence and equals the padded
    // row count.
    for (int64_t i = 0; i <= batch; ++i) steps[i] = static_cast<uint64_t>(i * longest);

    p.Out_emb_padding->set_lod({steps});
    p.Out_emb_padding->Resize(std::vector<int64_t>{padded, width});
    // This output is not padded: it keeps one row for each row of X, 5 in the example, where the
    // other two have 6.
    p.Out_new->set_lod({off});
    p.Out_new->Resize(std::vector<int64_t>{rows, 1});
    T* fresh = p.Out_new->template mutable_data<T>();
    std::fill_n(fresh, rows, T(0));
    p.Out_padding->set_lod({steps});
    p.Out_padding->Resize(std::vector<int64_t>{padded, 1});
    T* emb = p.Out_emb_padding->template mutable_data<T>();
    T* pad = p.Out_padding->template mutable_data<T>();
    // Read after the outputs are allocated, which may move an aliased X.
    const T* x = math::ElementsHolding<T>(*p.X);
    for (int64_t i = 0; i < batch; ++i) {
      const int64_t n = static_cast<int64_t>(off[i + 1] - off[i]);
      const int64_t start = i * longest;
      // Offsets count rows, so both sides are multiplied by width to reach elements. A sequence
      // without rows copies nothing and its whole block becomes padding.
      std::memcpy(emb + start * width, x + static_cast<int64_t>(off[i]) * width,
                  n * width * sizeof(T));
      // Fills from the end of the real rows to the end of the block; for a sequence of the longest
      // length the range is empty.
      std::fill(emb + (start + n) * width, emb + (start + longest) * width, T(0));
      std::fill(pad + start, pad + start + n, T(0));
      // Real rows are marked 0, so only a non-zero pad_id lets a reader of Out_padding tell
      // padding from data. The value is converted to T, since the marks are stored in the same
      // element type as the rows.
      std::fill(pad + start + n, pad + start + longest, static_cast<T>(p.pad_id));
    }
  }
};

}  // namespace kernels::x86

namespace {

// All three outputs are declared float, Out_padding included, in line with the float instantiation
// registered below.
const bool kSearchGroupPaddingArgs = kernels::x86::RegisterX86Args(
    "search_group_padding/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out_emb_padding", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out_new", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out_padding", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar search_group_paddingkX86kFloatkNCHWdef_kernel_registry(
    "search_group_padding", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SearchGroupPaddingCompute<float>>(
        "search_group_padding"));

VISIONINFER_X86_ANCHOR(search_group_paddingkX86kFloatkNCHWdef,
                       "search_group_padding,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
