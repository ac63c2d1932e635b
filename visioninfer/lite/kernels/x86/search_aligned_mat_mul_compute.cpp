// "search_aligned_mat_mul" on x86: one batched product of the equal-length
// sequences of X by those of Y. Every sequence must have the first one's
// length, and both sides as many sequences, since the product steps by it.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/blas.h"
#include "visioninfer/x86math/lod_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

// The common length of the sequences of an aligned batch.
int64_t AlignedLength(const TensorLite& t) {
  // Offsets are cumulative row numbers, so a level of n + 1 entries describes n sequences.
  const std::vector<uint64_t>& level = ::varsok::lite::x86::math::SequenceOffsets(t, false);
  // Two offsets, meaning at least one sequence, are needed before level[1] can be read as the
  // length.
  Check(level.size() >= 2 && t.dims().size() == 2);
  // Comparing with multiples covers the start and every length at once: [0, 3, 6, 9] passes with
  // length 3, while [0, 3, 5] fails at i = 2 because 6 is expected. A first offset other than 0
  // fails at i = 0.
  for (size_t i = 0; i < level.size(); ++i) Check(level[i] == i * level[1]);
  return static_cast<int64_t>(level[1]);
}

}  // namespace

// Treats each sequence as one matrix, its rows being the sequence's rows and its columns the
// tensor's second dimension, and hands all pairs to a single batched call.
template <typename T>
class SearchAlignedMatMulCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    auto& context = X86ContextOf(this);
    auto& p = Param<operators::MatMulParam>();
    Check(p.x != nullptr && p.y != nullptr && p.output != nullptr);
    const int64_t rows_x = AlignedLength(*p.x), cols_x = p.x->dims()[1];
    const int64_t rows_y = AlignedLength(*p.y), cols_y = p.y->dims()[1];
    const int64_t batch = static_cast<int64_t>(p.x->lod()[0].size()) - 1;
    Check(static_cast<int64_t>(p.y->lod()[0].size()) - 1 == batch);
    // These are the sizes after transposition, m × k times k × n. With sequences of 3 rows in X
    // and 5 in Y, both 8 columns wide, and only transpose_Y set, k and k2 are 8, m is 3 and n is
    // 5, so each pair gives a 3 × 5 result.
    const int64_t m = p.transpose_X ? cols_x : rows_x, k = p.transpose_X ? rows_x : cols_x;
    const int64_t k2 = p.transpose_Y ? cols_y : rows_y, n = p.transpose_Y ? rows_y : cols_y;
    Check(static_cast<int32_t>(k) == static_cast<int32_t>(k2) && k == k2);
    // The third value is the element count of one stored sequence, 3 · 8 = 24 for X in that
    // example. It is computed from the untransposed sizes, since transposing changes how a matrix
    // is read and not where the next one begins.
    math::MatDescriptor dim_x{m, k, rows_x * cols_x, batch, p.transpose_X};
    math::MatDescriptor dim_y{k, n, rows_y * cols_y, batch, p.transpose_Y};
    // Out is not resized here, so its shape must already suit the batch. Alpha scales the product
    // and the zero factor keeps Out's old values out of it.
    math::Blas<TargetType::kX86>(context).MatMul<T>(TensorLite(*p.x), dim_x, TensorLite(*p.y),
                                                    dim_y, p.alpha, p.output, T(0));
  }
};

}  // namespace kernels::x86

namespace {

const bool kSearchAlignedMatMulArgs = kernels::x86::RegisterX86Args(
    "search_aligned_mat_mul/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Y", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"_a_addr", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"_b_addr", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"_c_addr", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar search_aligned_mat_mulkX86kFloatkNCHWdef_kernel_registry(
    "search_aligned_mat_mul", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SearchAlignedMatMulCompute<float>>(
        "search_aligned_mat_mul"));

VISIONINFER_X86_ANCHOR(search_aligned_mat_mulkX86kFloatkNCHWdef,
                       "search_aligned_mat_mul,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
