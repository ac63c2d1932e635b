// "search_fc": a fully connected layer on the matrix X [R, K] with W
// [out, K] and b [out]; the rows of Out [-1, out_size] are the kernel's.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class SearchFcOpLite : public OpLite {
 public:
  explicit SearchFcOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.X || !r.W || !r.b || !r.Out) return false;
    Check(r.X->dims().size() == 2 && r.W->dims().size() == 2 && r.b->dims().size() == 1);
    Check(r.W->dims()[1] == r.X->dims()[1]);
    return true;
  }
  bool InferShapeImpl() const override {
    record_.Out->Resize({-1, int64_t{record_.out_size}});
    return true;
  }
  std::string DebugString() const override { return "search_fc"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SearchFcParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.X = FirstInput(desc, scope, "X");
    r.W = FirstInput(desc, scope, "W");
    r.b = FirstInput(desc, scope, "b");
    r.Out = FirstOutput(desc, scope, "Out");
    r.out_size = desc.GetAttr<int32_t>("out_size");
    if (desc.HasAttr("fuse_relu")) r.fuse_relu = desc.GetAttr<bool>("fuse_relu");
    return true;
  }

 private:
  SearchFcParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(search_fc, SearchFcOpLite)

}  // namespace varsok::lite
