// "sequence_topk_avg_pooling": per row of ROW and per channel, the averages
// of the k largest values for every k of "topks": Out [rows, channels x
// count of topks], with ROW's LoD.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequenceTopkAvgPoolingOpLite : public OpLite {
 public:
  explicit SequenceTopkAvgPoolingOpLite(const std::string& type) : OpLite(type) {}
  // ROW needs a first dimension to give Out its rows.
  bool CheckShape() const override {
    const auto& r = record_;
    return r.X && r.ROW && r.COLUMN && r.Out && r.pos;
  }
  // Fails for a ROW without a dimension 0 to take the rows from.
  bool InferShapeImpl() const override {
    Check(!record_.ROW->dims().empty());
    const int64_t width = int64_t{record_.channel_num} * static_cast<int64_t>(record_.topks.size());
    record_.Out->Resize({record_.ROW->dims()[0], width});
    if (record_.Out != record_.ROW) record_.Out->set_lod(record_.ROW->lod());
    return true;
  }
  std::string DebugString() const override { return "sequence_topk_avg_pooling"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<SequenceTopkAvgPoolingParam>(record_);
  }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.X = FirstInput(desc, scope, "X");
    r.ROW = FirstInput(desc, scope, "ROW");
    r.COLUMN = FirstInput(desc, scope, "COLUMN");
    r.Out = FirstOutput(desc, scope, "Out");
    r.pos = FirstOutput(desc, scope, "pos");
    r.channel_num = desc.GetAttr<int32_t>("channel_num");
    r.topks = desc.GetAttr<std::vector<int32_t>>("topks");
    return true;
  }

 private:
  SequenceTopkAvgPoolingParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_topk_avg_pooling, SequenceTopkAvgPoolingOpLite)

}  // namespace varsok::lite
