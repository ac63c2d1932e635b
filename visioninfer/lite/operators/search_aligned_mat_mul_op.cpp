// "search_aligned_mat_mul": one product per pair of sequences of X and Y,
// every sequence of an input as long as its first. Out holds one block of M
// rows per sequence, with a LoD to match.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

// The first LoD level of a matrix cut into sequences: at least one sequence,
// ending at the last row.
const std::vector<uint64_t>& Sequences(const TensorLite& t) {
  Check(t.dims().size() == 2 && !t.lod().empty());
  const auto& level = t.lod().front();
  Check(level.size() >= 2 && static_cast<int64_t>(level.back()) == t.dims()[0]);
  return level;
}

class SearchAlignedMatMulOpLite : public OpLite {
 public:
  explicit SearchAlignedMatMulOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.x && record_.y && record_.output; }
  bool InferShapeImpl() const override {
    Check(CheckShape());
    const auto& x = *record_.x;
    const auto& y = *record_.y;
    const auto& x_lod = Sequences(x);
    const auto& y_lod = Sequences(y);
    Check(x_lod.size() == y_lod.size());
    const auto lx = static_cast<int64_t>(x_lod[1]);
    const auto ly = static_cast<int64_t>(y_lod[1]);
    const int64_t m = record_.transpose_X ? x.dims()[1] : lx;
    const int64_t x_inner = record_.transpose_X ? lx : x.dims()[1];
    const int64_t n = record_.transpose_Y ? ly : y.dims()[1];
    const int64_t y_inner = record_.transpose_Y ? y.dims()[1] : ly;
    Check(x_inner == y_inner);
    const size_t sequences = x_lod.size() - 1;
    std::vector<uint64_t> offsets(sequences + 1);
    for (size_t i = 0; i <= sequences; ++i) offsets[i] = i * static_cast<uint64_t>(m);
    record_.output->set_lod({offsets});
    record_.output->Resize({static_cast<int64_t>(sequences) * m, n});
    return true;
  }
  std::string DebugString() const override { return "search_aligned_mat_mul"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<MatMulParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const auto x = desc.Input("X");
    const auto y = desc.Input("Y");
    const auto out = desc.Output("Out");
    Check(!x.empty() && !y.empty() && !out.empty());
    record_.x = GetTensor(scope, x.front());
    record_.y = GetTensor(scope, y.front());
    record_.output = GetMutableTensor(scope, out.front());
    record_.transpose_X = desc.GetAttr<bool>("transpose_X");
    record_.transpose_Y = desc.GetAttr<bool>("transpose_Y");
    record_.alpha = desc.GetAttr<float>("alpha");
    return true;
  }

 private:
  MatMulParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(search_aligned_mat_mul, SearchAlignedMatMulOpLite)

}  // namespace varsok::lite
