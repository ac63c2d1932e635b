// "matmul": op(X) times op(Y), each operand transposed on its last two axes
// when its flag is set and scaled by "alpha" in the kernel; operands of rank
// 3 or more are batches of matrices over their leading dimensions.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

int64_t FromEnd(const DDimLite& d, int k) { return d[static_cast<int>(d.size()) - k]; }

class MatMulOpLite : public OpLite {
 public:
  explicit MatMulOpLite(const std::string& type) : OpLite(type) {}

  // Throws for inner sizes that differ; the leading dimensions of two batched
  // operands are the kernels' to pair.
  bool CheckShape() const override {
    if (!record_.x || !record_.y || !record_.output) return false;
    const DDimLite& x = record_.x->dims();
    const DDimLite& y = record_.y->dims();
    const size_t rx = x.size();
    const size_t ry = y.size();
    if (rx >= 2 && ry >= 2) {
      const int64_t inner_x = record_.transpose_X ? FromEnd(x, 2) : FromEnd(x, 1);
      const int64_t inner_y = record_.transpose_Y ? FromEnd(y, 1) : FromEnd(y, 2);
      Check(inner_x == inner_y);
    } else if (rx >= 3 && ry == 1) {
      Check(FromEnd(x, 1) == y[0]);
    }
    return true;
  }

  bool InferShapeImpl() const override {
    const DDimLite& x = record_.x->dims();
    const DDimLite& y = record_.y->dims();
    const size_t rx = x.size();
    const size_t ry = y.size();
    std::vector<int64_t> out;
    if (rx >= 2 && ry >= 2) {
      const int64_t m = record_.transpose_X ? FromEnd(x, 1) : FromEnd(x, 2);
      const int64_t n = record_.transpose_Y ? FromEnd(y, 2) : FromEnd(y, 1);
      const DDimLite& lead = rx >= ry ? x : y;
      out = lead.Slice(0, static_cast<int>(lead.size()) - 2);
      out.push_back(m);
      out.push_back(n);
    } else if (rx >= 3 && ry == 1) {
      out = x.Slice(0, static_cast<int>(rx) - 1);
    } else if (rx == 1 && ry == 1) {
      if (!record_.transpose_X && !record_.transpose_Y && x[0] == y[0]) {
        out = {1};
      } else if (record_.transpose_X && record_.transpose_Y) {
        out = {x[0], y[0]};
      }
    } else {
      CheckFailed();
    }
    record_.output->Resize(out);
    return true;
  }

  std::string DebugString() const override { return "matmul"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<MatMulParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    Check(!desc.Input("X").empty() && !desc.Input("Y").empty() && !desc.Output("Out").empty());
    record_.x = GetVar<TensorLite>(scope, desc.Input("X").front());
    record_.y = GetVar<TensorLite>(scope, desc.Input("Y").front());
    record_.output = GetMutableVar<TensorLite>(scope, desc.Output("Out").front());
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

VISIONINFER_REGISTER_OP(matmul, MatMulOpLite)

}  // namespace varsok::lite
