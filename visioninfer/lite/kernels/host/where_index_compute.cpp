// "where_index": the coordinates of every true element of Condition, one
// row each, in memory order, as 64-bit integers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {

// The four coordinates of each flat index, two indices at a time.
void where_index_rank4(const int64_t* indices, int32_t count, const int64_t* strides,
                       int64_t* out) {
  // Peels off one coordinate per stride, largest first; the last stride is taken as 1, so the
  // final remainder is the last coordinate. With dims {2, 3, 4, 5} the strides are {60, 20, 5, 1},
  // and index 87 gives the row {1, 1, 1, 2}.
  auto one = [strides](int64_t index, int64_t* row) {
    row[0] = index / strides[0];
    index %= strides[0];
    row[1] = index / strides[1];
    index %= strides[1];
    row[2] = index / strides[2];
    row[3] = index % strides[2];
  };
  int32_t i = 0;
  for (; i + 1 < count; i += 2) {
    one(indices[i], out + 4 * i);
    one(indices[i + 1], out + 4 * (i + 1));
  }
  // An odd count leaves one index without a partner.
  if (i < count) one(indices[i], out + 4 * i);
}

// Works in two passes, because Out's row count is unknown until every element has been tested:
// first gather the flat indices of non-zero elements, then turn each into a row. A {2, 2}
// condition holding 0, 1, 1, 0 gives indices 1 and 2, hence rows {0, 1} and {1, 0}.
template <typename T>
void WhereIndexKernel(operators::WhereIndexParam& p) {
  const TensorLite& condition = *p.Condition;
  const std::vector<int64_t> dims = condition.dims().data();
  const int64_t n = condition.numel();
  // A condition without dimensions is refused. The upper bound on n keeps the byte count in the
  // next check from wrapping around.
  Check(!dims.empty() && n >= 0 && static_cast<uint64_t>(n) <= SIZE_MAX / sizeof(T));
  Check(n == 0 || condition.memory_size() >= static_cast<size_t>(n) * sizeof(T));
  std::vector<int64_t> indices;
  // Reserves for the worst case, all elements true, so the scan never reallocates.
  indices.reserve(static_cast<size_t>(n));
  const auto* bytes = static_cast<const uint8_t*>(n == 0 ? nullptr : condition.raw_data());
  for (int64_t i = 0; i < n; ++i) {
    // Read through memcpy so that a bool byte of 2 is simply non-zero.
    T value;
    std::memcpy(&value, bytes + i * static_cast<int64_t>(sizeof(T)), sizeof(T));
    // For float, NaN compares unequal to zero and is selected, while -0.0 is not.
    if (value != T(0)) indices.push_back(i);
  }
  const auto rank = static_cast<int64_t>(dims.size());
  const auto count = static_cast<int64_t>(indices.size());
  // Resized before the early return, so a condition with no true element still yields the shape
  // {0, rank}.
  p.Out->Resize(std::vector<int64_t>{count, rank});
  if (count == 0) return;
  int64_t* out = p.Out->mutable_data<int64_t>();
  std::vector<int64_t> strides(dims.size(), 1);
  // Row-major strides, built from the last dimension back: {2, 3, 4} gives {12, 4, 1}. A zero
  // stride would need a zero dimension, and then there is nothing to select and the return above
  // has been taken.
  for (int64_t k = rank - 1; k > 0; --k) strides[k - 1] = strides[k] * dims[k];
  if (rank == 1) {
    // With one dimension the flat index is already the coordinate.
    std::copy(indices.begin(), indices.end(), out);
  } else if (rank == 4) {
    // Its count is 32-bit: more indices go in runs that it takes whole.
    constexpr int64_t kRun = std::numeric_limits<int32_t>::max();
    for (int64_t from = 0; from < count; from += kRun) {
      where_index_rank4(indices.data() + from, static_cast<int32_t>(std::min(kRun, count - from)),
                        strides.data(), out + 4 * from);
    }
  } else {
    // The same peeling as in where_index_rank4, for any other rank.
    for (int64_t i = 0; i < count; ++i) {
      int64_t rest = indices[i];
      for (int64_t k = 0; k < rank; ++k) {
        out[i * rank + k] = rest / strides[k];
        rest %= strides[k];
      }
    }
  }
}

class WhereIndexCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::WhereIndexParam>();
    Check(p.Condition && p.Out);
    // The kernel is registered for any precision, so the element type is chosen here from the
    // tensor itself; a precision not listed fails instead of being read at a wrong width.
    switch (p.Condition->precision()) {
      case PrecisionType::kFloat:
        return WhereIndexKernel<float>(p);
      case PrecisionType::kInt8:
        return WhereIndexKernel<int8_t>(p);
      case PrecisionType::kInt32:
        return WhereIndexKernel<int32_t>(p);
      case PrecisionType::kInt64:
        return WhereIndexKernel<int64_t>(p);
      case PrecisionType::kBool:
        return WhereIndexKernel<uint8_t>(p);
      default:
        CheckFailed();
    }
  }
};

}  // namespace kernels::host

namespace {

const bool kWhereIndexArgs = kernels::host::RegisterHostArgs(
    "where_index/def", PrecisionType::kAny, DataLayoutType::kAny,
    {{"Condition", true, PrecisionType::kAny, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kAny, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar where_indexkHostkAnykAnydef_kernel_registry(
    "where_index", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::WhereIndexCompute>("where_index"));

VISIONINFER_HOST_ANCHOR(where_index, "where_index,kHost,kAny,kAny,def")

}  // namespace varsok::lite
