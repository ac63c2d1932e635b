// "matmul_v2": a batched product with rank-1 operands promoted to matrices;
// the batch axes come from the operand of higher rank (X's on a tie).
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

// Validates and shapes a matrix product whose operands may be vectors. AttachImpl fills one
// MatMulParam, the record type that matmul uses too; CheckShape compares the contracted extents,
// and InferShapeImpl builds the output from the batch axes plus the row and column extents that
// survive.
class MatMulV2OpLite : public OpLite {
 public:
  explicit MatMulV2OpLite(const std::string& type) : OpLite(type) {}

  // A mismatch of the contracted dimensions throws; an operand without
  // dimensions passes unchecked.
  bool CheckShape() const override {
    if (!record_.x || !record_.y || !record_.output) return false;
    const auto& x = record_.x->dims();
    const auto& y = record_.y->dims();
    const size_t rx = x.size();
    const size_t ry = y.size();
    // A lambda, so that y's extents are read only inside a branch that has established its rank;
    // evaluated up front it would index an empty shape.
    const auto y_contracted = [&] {
      return ry >= 2 ? (record_.transpose_Y ? y[ry - 1] : y[ry - 2]) : y[0];
    };
    if (rx >= 2 && ry >= 2) {
      Check((record_.transpose_X ? x[rx - 2] : x[rx - 1]) == y_contracted());
    } else if (rx >= 3 && ry == 1) {
      Check(x[rx - 1] == y[0]);
    } else if (rx == 1 && ry >= 3) {
      Check(x[0] == y_contracted());
    } else if (rx == 1 && ry == 1) {
      Check(x[0] == y[0]);
    }
    return true;
  }

  // Fails for an operand without dimensions, which has no matrix to take.
  bool InferShapeImpl() const override {
    Check(!record_.x->dims().empty() && !record_.y->dims().empty());
    // Copies, because promotion inserts axes that the operands' own shapes must not gain.
    std::vector<int64_t> dx = record_.x->dims().data();
    std::vector<int64_t> dy = record_.y->dims().data();
    const bool x_promoted = dx.size() == 1;
    const bool y_promoted = dy.size() == 1;
    // A vector X of [4] becomes the row [1, 4], and a vector Y of [4] the column [4, 1].
    if (x_promoted) dx.insert(dx.begin(), 1);
    if (y_promoted) dy.push_back(1);
    const size_t nx = dx.size();
    const size_t ny = dy.size();
    const int64_t m = record_.transpose_X ? dx[nx - 1] : dx[nx - 2];
    const int64_t n = record_.transpose_Y ? dy[ny - 2] : dy[ny - 1];
    const auto& batch = nx >= ny ? dx : dy;
    // X [2, 3, 4] times Y [4, 5] without flags takes [2] from X, then m = 3 and n = 5, giving [2,
    // 3, 5].
    std::vector<int64_t> out(batch.begin(), batch.end() - 2);
    // An axis added by promotion is left out again: X [2, 3, 4] times Y [4] gives [2, 3].
    if (!x_promoted) out.push_back(m);
    if (!y_promoted) out.push_back(n);
    // Two vectors leave no axis at all, so their dot product gets the shape [1].
    if (x_promoted && y_promoted) out.push_back(1);
    record_.output->Resize(out);
    return true;
  }

  std::string DebugString() const override { return "matmul_v2"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<MatMulParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    const auto x = desc.Input("X");
    const auto y = desc.Input("Y");
    const auto out = desc.Output("Out");
    Check(!x.empty() && !y.empty() && !out.empty());
    record_.x = GetTensor(scope, x.front());
    record_.y = GetTensor(scope, y.front());
    record_.output = GetMutableTensor(scope, out.front());
    record_.transpose_X = desc.GetAttr<bool>("trans_x");
    record_.transpose_Y = desc.GetAttr<bool>("trans_y");
    // Optional here; without it the record keeps the alpha it already holds.
    if (desc.HasAttr("alpha")) record_.alpha = desc.GetAttr<float>("alpha");
    return true;
  }

 private:
  MatMulParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(matmul_v2, MatMulV2OpLite)

}  // namespace varsok::lite
