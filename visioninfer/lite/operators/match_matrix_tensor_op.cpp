// "match_matrix_tensor": for sequence i of X [rows, x_width] and sequence i of
// Y [rows, y_width], one value per channel of W [x_width, dim_t, y_width] and
// per pair of positions, in one column: Out [pairs dim_t, 1]. Tmp is the
// kernel's work buffer [X rows dim_t x_width, 1].
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/sequence_lod.h"

namespace varsok::lite {
namespace operators {
namespace {

// The sizes are 32-bit values of the kernels: formed modulo 2^32.
uint32_t Low32(uint64_t v) { return static_cast<uint32_t>(v); }

class MatchMatrixTensorOpLite : public OpLite {
 public:
  explicit MatchMatrixTensorOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.X || !r.Y || !r.W || !r.Out || !r.Tmp) return false;
    const DDimLite& x = r.X->dims();
    const DDimLite& y = r.Y->dims();
    const DDimLite& w = r.W->dims();
    if (x.size() != 2 || y.size() != 2 || w.size() != 3) return false;
    return x[1] == w[0] && y[1] == w[2] && w[1] == int64_t{r.dim_t};
  }

  // False, setting nothing, unless X and Y hold as many sequences each,
  // covering their rows, and X, checked at the first run only, still has the
  // width read here.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (r.X->dims().size() < 2 || !SequencesCoverRows(*r.X) || !SequencesCoverRows(*r.Y)) {
      return false;
    }
    const auto& x = r.X->lod()[0];
    const auto& y = r.Y->lod()[0];
    if (x.size() != y.size()) return false;
    uint32_t pairs = 0;
    for (size_t i = 1; i < x.size(); ++i) {
      pairs += (Low32(x[i]) - Low32(x[i - 1])) * (Low32(y[i]) - Low32(y[i - 1]));
    }
    const auto channels = static_cast<uint32_t>(r.dim_t);
    const uint32_t rows = Low32(static_cast<uint64_t>(r.X->dims()[0]));
    const uint32_t width = Low32(static_cast<uint64_t>(r.X->dims()[1]));
    r.Out->Resize(std::vector<int64_t>{static_cast<int32_t>(pairs * channels), 1});
    r.Tmp->Resize(std::vector<int64_t>{static_cast<int32_t>(rows * channels * width), 1});
    return true;
  }

  std::string DebugString() const override { return "match_matrix_tensor"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<MatchMatrixTensorParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    const auto x = desc.Input("X");
    const auto w = desc.Input("W");
    const auto y = desc.Input("Y");
    const auto out = desc.Output("Out");
    const auto tmp = desc.Output("Tmp");
    r.X = FirstVariable(scope, x)->GetMutable<TensorLite>();
    r.W = FirstVariable(scope, w)->GetMutable<TensorLite>();
    r.Y = FirstVariable(scope, y)->GetMutable<TensorLite>();
    r.Out = FirstVariable(scope, out)->GetMutable<TensorLite>();
    r.Tmp = FirstVariable(scope, tmp)->GetMutable<TensorLite>();
    r.dim_t = desc.GetAttr<int32_t>("dim_t");
    if (desc.HasAttr("fuse_relu")) r.fuse_relu = desc.GetAttr<bool>("fuse_relu");
    return true;
  }

 private:
  MatchMatrixTensorParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(match_matrix_tensor, MatchMatrixTensorOpLite)

}  // namespace varsok::lite
