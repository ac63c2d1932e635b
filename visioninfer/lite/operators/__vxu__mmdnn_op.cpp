// The matching network's fused steps: embedding of two id sequences with
// recurrences and attention, the match-matrix convolution with top-k pooling,
// and the last fully connected stack. Each sizes its outputs from the few
// inputs named below; the rest go to a kernel untouched.
#include <optional>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/vxu_op.h"

namespace varsok::lite {
namespace operators {
namespace {

// What the embedding outputs are sized from: the rows N of id0, the number
// of sequences n and level 0 of id0's LoD, and the row width E of the table.
struct Embedding {
  // Rows count ids over all sequences, while sequences count the spans between LoD offsets.
  // Offsets {0, 2, 5} describe 2 sequences over 5 rows.
  int64_t rows;
  int64_t sequences;
  // Held as a complete LoD of one level, so it can be handed to set_lod directly.
  LoD level0;
  int64_t width;
};

// Refuses ids without rows or without a first LoD level, and a table below
// rank 2. A level without offsets counts -1 sequences.
std::optional<Embedding> EmbeddingOf(const TensorLite* id0, const TensorLite* emb_tbl) {
  // The null tests come first because the rank tests dereference both tensors.
  if (!id0 || !emb_tbl || id0->dims().size() < 1 || emb_tbl->dims().size() < 2) return {};
  if (id0->lod().empty()) return {};
  const auto& level = id0->lod()[0];
  // Only level 0 is copied; deeper levels of id0 do not reach the outputs. The size is made signed
  // before the subtraction, so an empty level gives -1 and does not wrap around.
  return Embedding{id0->dims()[0], static_cast<int64_t>(level.size()) - 1, LoD{level},
                   emb_tbl->dims()[1]};
}

// The recurrences' hidden width, dimension 2 of the reverse weight.
std::optional<int64_t> HiddenOf(const TensorLite* grnn_rv_wh) {
  // Dimension 2 is read, so rank 3 is the least that will do. The forward weight is never
  // consulted, and both directions are sized from this one width.
  if (!grnn_rv_wh || grnn_rv_wh->dims().size() < 3) return {};
  return grnn_rv_wh->dims()[2];
}

// A missing output makes the inference fail. Without a lod argument the tensor keeps the LoD it
// already had, which is how the pooled outputs are treated.
bool SetShape(TensorLite* t, const std::vector<int64_t>& dims, const LoD* lod = nullptr) {
  if (t == nullptr) return false;
  t->Resize(dims);
  if (lod != nullptr) t->set_lod(*lod);
  return true;
}

// The helpers that follow are templates because each operator has its own record type; they rely
// only on the field names being the same.
template <typename Record>
void BindEmbeddingInputs(const general::OpDesc& desc, Scope* scope, Record* r) {
  r->id0 = FirstInput(desc, scope, "id0");
  r->id1 = FirstInput(desc, scope, "id1");
  r->emb_tbl = FirstInput(desc, scope, "emb_tbl");
}

template <typename Record>
void BindGrnnWeights(const general::OpDesc& desc, Scope* scope, Record* r) {
  r->grnn_fw_wh = FirstInput(desc, scope, "grnn_fw_wh");
  r->grnn_fw_wi = FirstInput(desc, scope, "grnn_fw_wi");
  r->grnn_rv_wh = FirstInput(desc, scope, "grnn_rv_wh");
  r->grnn_rv_wi = FirstInput(desc, scope, "grnn_rv_wi");
}

template <typename Record>
void ReadGrnnMaxs(const general::OpDesc& desc, Record* r) {
  using Floats = std::vector<float>;
  // One list of maxima per weight bound by BindGrnnWeights. They are stored as read, with no check
  // of their length.
  r->grnn_fw_wh_maxs = desc.GetAttr<Floats>("grnn_fw_wh_maxs");
  r->grnn_fw_wi_maxs = desc.GetAttr<Floats>("grnn_fw_wi_maxs");
  r->grnn_rv_wh_maxs = desc.GetAttr<Floats>("grnn_rv_wh_maxs");
  r->grnn_rv_wi_maxs = desc.GetAttr<Floats>("grnn_rv_wi_maxs");
}

// Both forms of the bidirectional embedding, recurrence and attention.
template <typename Record>
bool InferBidEmbGrnnAtt(const Record& r) {
  // Both sources are resolved before any output is touched, so bad ids, table or weight leave
  // every shape as it was.
  const auto emb = EmbeddingOf(r.id0, r.emb_tbl);
  const auto hidden = HiddenOf(r.grnn_rv_wh);
  if (!emb || !hidden) return false;
  const int64_t h = *hidden;
  // Pooled outputs have a row per sequence, the other two a row per id together with the ids' LoD.
  // With 2 sequences, 5 rows, h = 128 and E = 64 the shapes are 2x128, 2x128, 2x256, 5x384 and
  // 5x64. The chain stops at the first null output, and those before it stay resized.
  return SetShape(r.grnn_fw_pool_out, {emb->sequences, h}) &&
         SetShape(r.grnn_rv_pool_out, {emb->sequences, h}) &&
         SetShape(r.att_pool_out, {emb->sequences, 2 * h}) &&
         SetShape(r.concat_3in1_out, {emb->rows, 3 * h}, &emb->level0) &&
         SetShape(r.emb_fw_out, {emb->rows, emb->width}, &emb->level0);
}

// Inputs only. The outputs have a separate helper so that the second form can bind its extra
// output between the two.
template <typename Record>
void AttachBidEmbGrnnAtt(const general::OpDesc& desc, Scope* scope, Record* r) {
  BindEmbeddingInputs(desc, scope, r);
  BindGrnnWeights(desc, scope, r);
  r->att_fc_w = FirstInput(desc, scope, "att_fc_w");
  r->att_fc_b = FirstInput(desc, scope, "att_fc_b");
}

template <typename Record>
void AttachBidEmbGrnnAttOutputs(const general::OpDesc& desc, Scope* scope, Record* r) {
  r->grnn_fw_pool_out = FirstOutput(desc, scope, "grnn_fw_pool_out");
  r->grnn_rv_pool_out = FirstOutput(desc, scope, "grnn_rv_pool_out");
  r->att_pool_out = FirstOutput(desc, scope, "att_pool_out");
  r->concat_3in1_out = FirstOutput(desc, scope, "concat_3in1_out");
  r->emb_fw_out = FirstOutput(desc, scope, "emb_fw_out");
}

template <typename Record>
void ReadBidEmbGrnnAttAttributes(const general::OpDesc& desc, Record* r) {
  ReadGrnnMaxs(desc, r);
  r->att_fc_w_max = desc.GetAttr<float>("att_fc_w_max");
}

// The plain form: everything is done by the shared helpers. The second form differs by one output.
class VXUMmdnnBidEmbGrnnAttOp : public VXUOp<VXUMmdnnBidEmbGrnnAttParam> {
 public:
  using VXUOp::VXUOp;
  // Nothing is refused at this stage in any operator here; unusable inputs show up as a false
  // result from InferShapeImpl.
  bool CheckShape() const override { return true; }
  bool InferShapeImpl() const override { return InferBidEmbGrnnAtt(record_); }
  std::string DebugString() const override { return "VXUMmdnnBidEmbGrnnAttOp"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    AttachBidEmbGrnnAtt(desc, scope, &record_);
    AttachBidEmbGrnnAttOutputs(desc, scope, &record_);
    ReadBidEmbGrnnAttAttributes(desc, &record_);
    return true;
  }
};

// Adds emb0_out to the plain form, an output with the same shape and LoD as emb_fw_out. Both are
// sized from id0 and the table.
class VXUMmdnnBidEmbGrnnAttOp2 : public VXUOp<VXUMmdnnBidEmbGrnnAttParam2> {
 public:
  using VXUOp::VXUOp;
  bool CheckShape() const override { return true; }
  bool InferShapeImpl() const override {
    const auto emb = EmbeddingOf(record_.id0, record_.emb_tbl);
    // The hidden width is tested here although the shared inference tests it again; otherwise
    // emb0_out would already be resized when that inference refused.
    if (!emb || !HiddenOf(record_.grnn_rv_wh)) return false;
    return SetShape(record_.emb0_out, {emb->rows, emb->width}, &emb->level0) &&
           InferBidEmbGrnnAtt(record_);
  }
  std::string DebugString() const override { return "VXUMmdnnBidEmbGrnnAttOp2"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    AttachBidEmbGrnnAtt(desc, scope, &record_);
    record_.emb0_out = FirstOutput(desc, scope, "emb0_out");
    AttachBidEmbGrnnAttOutputs(desc, scope, &record_);
    ReadBidEmbGrnnAttAttributes(desc, &record_);
    return true;
  }
};

// Attention over the embedding without recurrences. No hidden width exists, so the pooled output
// is as wide as a table row, where the recurrent forms use 2h.
class VXUMmdnnBidEmbAttOp : public VXUOp<VXUMmdnnBidEmbAttParam> {
 public:
  using VXUOp::VXUOp;
  bool CheckShape() const override { return true; }
  bool InferShapeImpl() const override {
    const auto emb = EmbeddingOf(record_.id0, record_.emb_tbl);
    if (!emb) return false;
    // One row per sequence for the pooled result, and one per id for the embedding, which alone
    // takes the LoD.
    return SetShape(record_.att_pool_out, {emb->sequences, emb->width}) &&
           SetShape(record_.emb_fw_out, {emb->rows, emb->width}, &emb->level0);
  }
  std::string DebugString() const override { return "VXUMmdnnBidEmbAttOp"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    BindEmbeddingInputs(desc, scope, &record_);
    record_.att_fc_w = FirstInput(desc, scope, "att_fc_w");
    record_.att_fc_b = FirstInput(desc, scope, "att_fc_b");
    record_.att_pool_out = FirstOutput(desc, scope, "att_pool_out");
    record_.emb_fw_out = FirstOutput(desc, scope, "emb_fw_out");
    record_.att_fc_w_max = desc.GetAttr<float>("att_fc_w_max");
    return true;
  }
};

// The output follows input_x in rows and LoD. The other tensors are bound for the kernel and play
// no part in the shape.
class VXUMmdnnMatchConvTopkOp : public VXUOp<VXUMmdnnMatchConvTopkParam> {
 public:
  using VXUOp::VXUOp;
  bool CheckShape() const override { return true; }
  // Only the count of `topks` enters the width, not their values.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (!r.input_x || !r.topk_out || r.input_x->dims().size() < 1) return false;
    // Widened before multiplying, so the product is not computed in 32 bits. A channel_num of 5
    // with three topks gives a width of 15.
    const int64_t width = int64_t{r.channel_num} * static_cast<int64_t>(r.topks.size());
    r.topk_out->Resize({r.input_x->dims()[0], width});
    ShareLoD(*r.input_x, r.topk_out);
    return true;
  }
  std::string DebugString() const override { return "VXUMmdnnMatchConvTopkOp"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.input_x = FirstInput(desc, scope, "input_x");
    r.input_y = FirstInput(desc, scope, "input_y");
    r.input_w = FirstInput(desc, scope, "input_w");
    r.conv_w = FirstInput(desc, scope, "conv_w");
    r.topk_out = FirstOutput(desc, scope, "topk_out");
    r.input_w_max = desc.GetAttr<float>("input_w_max");
    r.conv_w_max = desc.GetAttr<float>("conv_w_max");
    r.topks = desc.GetAttr<std::vector<int32_t>>("topks");
    // Stored for the kernel only; the width above comes from channel_num, so the two must not be
    // confused.
    r.output_channel = desc.GetAttr<int32_t>("output_channel");
    r.channel_num = desc.GetAttr<int32_t>("channel_num");
    r.dim_t = desc.GetAttr<int32_t>("dim_t");
    return true;
  }
};

// Joins two lists of inputs into one matrix. The shape depends on the first entry of concat_7in1_x
// and on fc2_w, and the remaining entries are not compared with them.
class VXUMmdnnMergeAllOp : public VXUOp<VXUMmdnnMergeAllParam> {
 public:
  using VXUOp::VXUOp;
  bool CheckShape() const override { return true; }
  // Rows from the first concatenated input, width from the last weight.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    // The list must be known to hold an entry before its first element is read.
    if (r.concat_7in1_x.empty() || r.concat_7in1_x[0]->dims().size() < 1) return false;
    if (!r.fc2_w || r.fc2_w->dims().size() < 1 || !r.out) return false;
    // The width is dimension 0 of fc2_w, not its last one: 96 rows and an fc2_w of 1x256 give
    // 96x1. No LoD is passed on.
    r.out->Resize({r.concat_7in1_x[0]->dims()[0], r.fc2_w->dims()[0]});
    return true;
  }
  std::string DebugString() const override { return "VXUMmdnnMergeAllOp"; }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    // Both lists keep every tensor given under their argument, unlike the single tensors bound
    // below.
    r.concat_7in1_x = EveryInput(desc, scope, "concat_7in1_x");
    r.concat_topk_x = EveryInput(desc, scope, "concat_topk_x");
    BindGrnnWeights(desc, scope, &r);
    r.fc0_w = FirstInput(desc, scope, "fc0_w");
    r.fc0_b = FirstInput(desc, scope, "fc0_b");
    r.fc1_w = FirstInput(desc, scope, "fc1_w");
    r.fc1_b = FirstInput(desc, scope, "fc1_b");
    r.fc2_w = FirstInput(desc, scope, "fc2_w");
    r.fc2_b = FirstInput(desc, scope, "fc2_b");
    r.out = FirstOutput(desc, scope, "out");
    ReadGrnnMaxs(desc, &r);
    r.fc0_w_max = desc.GetAttr<float>("fc0_w_max");
    r.fc1_w_max = desc.GetAttr<float>("fc1_w_max");
    r.fc2_w_max = desc.GetAttr<float>("fc2_w_max");
    return true;
  }
};

}  // namespace
}  // namespace operators

// Each type name is tied to its class here. The second form is told apart by the trailing 2 alone,
// and its record has a different type, so the names are not interchangeable.
VISIONINFER_REGISTER_OP(__vxu__mmdnn_bid_emb_grnn_att, VXUMmdnnBidEmbGrnnAttOp)
VISIONINFER_REGISTER_OP(__vxu__mmdnn_bid_emb_grnn_att2, VXUMmdnnBidEmbGrnnAttOp2)
VISIONINFER_REGISTER_OP(__vxu__mmdnn_bid_emb_att, VXUMmdnnBidEmbAttOp)
VISIONINFER_REGISTER_OP(__vxu__mmdnn_match_conv_topk, VXUMmdnnMatchConvTopkOp)
VISIONINFER_REGISTER_OP(__vxu__mmdnn_merge_all, VXUMmdnnMergeAllOp)

}  // namespace varsok::lite
