// The accelerator's fused dense, encoder and matching-network operators:
// their output shapes and LoDs, and what each refuses before it reads.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/tests/op_test_helpers.h"
#include "visioninfer/lite/operators/vxu_op_params.h"

namespace varsok::lite::operators::testing {
namespace {

using Shapes = std::optional<std::vector<Dims>>;

class VXUDenseMatchOpTest : public OpTest {};

// The weight list and the mask are the parts the tests vary. With mask false the "Mask" input is
// left out altogether, which the attach refuses.
Desc Encoder(const Names& weights = {}, bool mask = true) {
  Desc d("__vxu__multi_encoder");
  if (mask) d.In("Mask", {"mask"});
  return d.In("Input", {"x"})
      .In("FCWeightMax", {"wmax"})
      .In("FCWeight", weights)
      .In("FCBias", {})
      .In("LNScale", {})
      .In("LNBias", {})
      .Out("Output", {"out"})
      .Attr<int32_t>("n_layers", 12)
      .Attr<int32_t>("head_num", 12)
      .Attr<int32_t>("size_per_head", 64)
      .Text("act_type", "gelu")
      .Text("precision", "int16")
      .Attr("enable_qkv_fusion", false);
}

TEST_F(VXUDenseMatchOpTest, MultiEncoderSlice) {
  Shape("x", {8, 128, 768});
  Shape("mask", {8, 128});
  Shape("wmax", {4});
  // Varies only the end of a slice that starts at 0 on axis 1, the sequence positions.
  auto slice = [](Ints ends) {
    return Encoder().Ints("slice_axes", {1}).Ints("slice_starts", {0}).Ints("slice_ends", ends);
  };
  EXPECT_EQ(Infer(slice({1}), {"out"}), One({8, 1, 768}));
  // Only a slice that ends at 1 changes the shape. An end of 2 leaves all 128 positions in the
  // output rather than cutting them to 2.
  EXPECT_EQ(Infer(slice({2}), {"out"}), One({8, 128, 768}));
  EXPECT_EQ(Infer(Encoder(), {"out"}), One({8, 128, 768}));
  // Only the first run is checked: a later Input of rank 2 is taken whole,
  // and needs a dimension 2 only where the first position is sliced.
  for (const auto& [desc, out] : {std::pair{Encoder(), std::optional<Dims>(Dims{128, 768})},
                                  {slice({1}), std::optional<Dims>()}}) {
    // The shape is put back to rank 3 on each pass, since the check must pass once before the
    // input shrinks to rank 2.
    Shape("x", {8, 128, 768});
    auto later = Attach(desc);
    ASSERT_EQ(CheckOf(*later), Verdict::kTrue);
    Shape("x", {128, 768});
    // This refusal is a false return, not an exception: the call is not wrapped, so a throw would
    // fail the test.
    EXPECT_EQ(later->InferShape(), out.has_value());
    if (out) EXPECT_EQ(Get("out")->dims().data(), *out);
  }
  Shape("x", {128, 768});
  // The same rank-2 input that a checked operator accepts is refused when it meets the check of a
  // newly attached one.
  EXPECT_EQ(CheckOf(*Attach(Encoder())), Verdict::kThrows);

  Shape("x", {8, 128, 768});
  Names names;
  for (int i = 0; i < 24; ++i) {
    names.push_back("w" + std::to_string(i));
    Shape(names.back(), {4});
  }
  auto op = Attach(Encoder(names));
  Probe first;
  EXPECT_EQ(KernelRecord<VXUMultiEncoderParam>(op.get(), &first).FCWeight.size(), 24u);
  // Attaching again must replace the weight list, not append to it: 2 entries remain, not 24 + 2.
  ASSERT_TRUE(op->Attach(Encoder({"w0", "w1"}), &scope_));
  Probe probe;
  const auto& r = KernelRecord<VXUMultiEncoderParam>(op.get(), &probe);
  EXPECT_EQ(r.FCWeight.size(), 2u);
  EXPECT_TRUE(r.FCBias.empty());
  // A list refused part-way keeps what it bound before the refusal: the
  // earlier list is gone.
  scope_.Var("blank");
  EXPECT_ANY_THROW(op->Attach(Encoder({"w5", "blank", "w6"}), &scope_));
  Probe refused;
  const auto& kept = KernelRecord<VXUMultiEncoderParam>(op.get(), &refused).FCWeight;
  // "w5" is bound, "blank" holds no tensor and throws, and "w6" is never reached, so one entry is
  // left. After a failed attach the operator's lists are therefore partial and need a full attach
  // before use.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0], Get("w5"));
  EXPECT_EQ(r.act_type, "gelu");
  EXPECT_ANY_THROW(
      OpLiteFactory::Global().Create("__vxu__multi_encoder")->Attach(Encoder({}, false), &scope_));
}

TEST_F(VXUDenseMatchOpTest, EmbeddingWithEltwiseAdd) {
  Shape("id0", {4, 32, 1})->set_lod({{0, 4}});
  Shape("id1", {4, 32, 1});
  Shape("id2", {4, 32, 1});
  Shape("t0", {30000, 768});
  Shape("t1", {2, 768});
  Shape("wide", {4, 32, 2});
  Shape("scalar", {});
  // Pairs each id tensor with the table at the same index. The output takes the ids' shape with
  // the trailing 1 replaced by the table's width: {4, 32, 1} and {30000, 768} give {4, 32, 768}.
  // Row counts may differ between tables, as 30000 and 2 do.
  auto add = [](const Names& ids, const Names& tables) {
    return Desc("__vxu__embedding_with_eltwise_add")
        .In("Ids", ids)
        .In("Tables", tables)
        .Out("Output", {"out"})
        .Attr<int64_t>("padding_idx", -1);
  };
  EXPECT_EQ(Infer(add({"id0", "id1"}, {"t0", "t1"}), {"out"}), One({4, 32, 768}));
  // Only "id0" was given a LoD, so the output's comes from the first id tensor.
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 4}}));
  // Three ids against two tables have no one-to-one pairing and are refused.
  EXPECT_EQ(Infer(add({"id0", "id1", "id2"}, {"t0", "t1"}), {"out"}), std::nullopt);
  // The ids' last dimension must be 1; "wide" has 2.
  EXPECT_EQ(Infer(add({"wide", "id1"}, {"t0", "t1"}), {"out"}), std::nullopt);
  // A rank-3 tensor in the table's place is refused, as a table is rows by width.
  EXPECT_EQ(Infer(add({"id0"}, {"id1"}), {"out"}), std::nullopt);
  // Empty lists and rank-0 ids are refused before they are read.
  EXPECT_EQ(Infer(add({}, {}), {"out"}), std::nullopt);
  EXPECT_EQ(Infer(add({"scalar"}, {"t0"}), {"out"}), std::nullopt);
}

// in_num_col_dims says how many leading dimensions of x are flattened into rows; the rest form the
// columns that must match W's dimension 0. With w_max false the attribute is left out, which makes
// the attach throw.
Desc Fc(int32_t in_num_col_dims, bool w_max = true) {
  Desc d("__vxu__fc");
  d.In("Input", {"x"}).In("W", {"w"}).Out("Out", {"out"});
  d.Attr<int32_t>("in_num_col_dims", in_num_col_dims);
  if (w_max) d.Attr<float>("w_max", 1.5f);
  return d;
}

TEST_F(VXUDenseMatchOpTest, FcCheck) {
  Shape("x", {2, 3, 4})->set_lod({{0, 2}});
  Shape("w", {4, 5});
  auto op = Attach(Fc(2));
  ASSERT_EQ(CheckOf(*op), Verdict::kTrue);
  Probe probe;
  // With two leading dimensions {2, 3, 4} flattens to 2 * 3 = 6 rows of 4 columns, matching W's 4.
  // The output keeps those leading dimensions and takes W's 5 columns: {2, 3, 5}.
  EXPECT_EQ(KernelRecord<VXUFcParam>(op.get(), &probe).in_mat_dims, (Dims{6, 4}));
  EXPECT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims().data(), (Dims{2, 3, 5}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2}}));
  // The record has transpose_w set although the descriptor names no such attribute, so a kernel
  // must not expect it to come from the model.
  EXPECT_TRUE(probe.Param<VXUFcParam>().transpose_w);
  // One leading dimension leaves 3 * 4 = 12 columns against W's 4. Three would leave no column
  // dimension, and a negative count is refused too. All of them are false verdicts, not
  // exceptions.
  EXPECT_EQ(CheckOf(*Attach(Fc(1))), Verdict::kFalse);
  EXPECT_EQ(CheckOf(*Attach(Fc(3))), Verdict::kFalse);
  EXPECT_EQ(CheckOf(*Attach(Fc(-1))), Verdict::kFalse);

  // A rank-1 bias must have W's 5 columns, and a rank-2 one must be a single row of them, so {2,
  // 5} fails although its last dimension fits. The rank-3 {5, 1, 1} passes as well.
  const std::pair<Dims, Verdict> biases[] = {{{5}, Verdict::kTrue},
                                             {{1, 5}, Verdict::kTrue},
                                             {{2, 5}, Verdict::kFalse},
                                             {{4}, Verdict::kFalse},
                                             {{5, 1, 1}, Verdict::kTrue}};
  for (const auto& [dims, verdict] : biases) {
    Shape("bias", dims);
    EXPECT_EQ(CheckOf(*Attach(Fc(2).In("Bias", {"bias"}))), verdict) << dims.size();
  }
  // An empty "Bias" list counts as no bias, so the bias checks do not apply.
  EXPECT_EQ(CheckOf(*Attach(Fc(2).In("Bias", {}))), Verdict::kTrue);
  EXPECT_ANY_THROW(OpLiteFactory::Global().Create("__vxu__fc")->Attach(Fc(2, false), &scope_));
  EXPECT_ANY_THROW(OpLiteFactory::Global()
                       .Create("__vxu__fc")
                       ->Attach(Desc(Fc(2)).Out("Out", {"absent"}), &scope_));
}

TEST_F(VXUDenseMatchOpTest, SoftmaxTopkAndSfaHead) {
  Shape("x", {3, 10});
  // The axis is optional, and leaving it out must differ from passing a value, hence the optional
  // parameter.
  auto topk = [](int32_t k, std::optional<int32_t> axis) {
    Desc d("__vxu__softmax_topk");
    d.In("X", {"x"}).Out("Out", {"out"}).Out("Indices", {"idx"}).Attr<int32_t>("k", k);
    if (axis) d.Attr<int32_t>("axis", *axis);
    return d;
  };
  EXPECT_EQ(Infer(topk(4, std::nullopt), {"out", "idx"}), (std::vector<Dims>{{3, 4}, {3, 4}}));
  // The axis does not choose which dimension becomes k: with axis 0 the last one is still
  // replaced, {3, 10} to {3, 4}.
  EXPECT_EQ(Infer(topk(4, 0), {"out", "idx"}), (std::vector<Dims>{{3, 4}, {3, 4}}));
  // For rank 2 the axis must lie in -2 to 1, so 2 and -3 are the first values outside on either
  // side.
  EXPECT_EQ(Infer(topk(4, 2), {"out"}), std::nullopt);
  EXPECT_EQ(Infer(topk(4, -3), {"out"}), std::nullopt);
  auto fresh = OpLiteFactory::Global().Create("__vxu__softmax_topk");
  // A k below 1 is refused at the attach, before any shape is known.
  EXPECT_ANY_THROW(fresh->Attach(topk(0, std::nullopt), &scope_));
  EXPECT_ANY_THROW(fresh->Attach(Desc(topk(1, std::nullopt)).In("X", {"absent"}), &scope_));
  Shape("x", {});
  EXPECT_EQ(Infer(topk(1, std::nullopt), {"out"}), std::nullopt);

  Shape("x", {2, 16, 50})->set_lod({{0, 2}});
  auto head = [](const std::string& type) {
    return Desc("__vxu__sfa_head").In("Input", {"x"}).Out("Output", {"out"}).Text("op_type", type);
  };
  // "meanstd" joins two statistics per channel, 2 * 16 = 32, and "moment" four, 4 * 16 = 64. The
  // last dimension, 50, disappears.
  EXPECT_EQ(Infer(head("meanstd"), {"out"}), One({2, 32}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2}}));
  EXPECT_EQ(Infer(head("moment"), {"out"}), One({2, 64}));
  auto other = Attach(head("max"));
  // The check does not look for a known "op_type": "max" passes it, and only the inference, which
  // has to pick a multiplier, throws.
  EXPECT_EQ(CheckOf(*other), Verdict::kTrue);
  EXPECT_ANY_THROW(other->InferShape());
  EXPECT_EQ(CheckOf(*Attach(head(""))), Verdict::kFalse);
  EXPECT_EQ(other->DebugString(), "VXUFc");
  // An unknown extent is doubled as any other; a product past 64 bits is
  // refused.
  Shape("x", {2, -1, 50});
  EXPECT_EQ(Infer(head("meanstd"), {"out"}), One({2, -2}));
  // 2^61 doubled is 2^62 and still fits a signed 64-bit integer. Times four it would be 2^63, one
  // past the largest value, so "moment" is refused on the same input.
  Shape("x", {2, int64_t{1} << 61, 50});
  EXPECT_EQ(Infer(head("meanstd"), {"out"}), One({2, int64_t{1} << 62}));
  EXPECT_EQ(Infer(head("moment"), {"out"}), std::nullopt);
  Shape("x", {2, 16});
  EXPECT_EQ(CheckOf(*Attach(head("meanstd"))), Verdict::kFalse);
  EXPECT_EQ(CheckOf(*Attach(head("moment"))), Verdict::kFalse);
  // Refused for a missing output before the input is bound: the input's
  // empty variable is not given a tensor.
  scope_.Var("blank");
  EXPECT_ANY_THROW(
      OpLiteFactory::Global()
          .Create("__vxu__sfa_head")
          ->Attach(Desc(head("meanstd")).In("Input", {"blank"}).Out("Output", {"absent"}),
                   &scope_));
  EXPECT_FALSE(scope_.FindVar("blank")->IsType<TensorLite>());
}

// Builds the three related operators from one list, using each slot's name as its variable's name.
// The attention-only type stops after the shared inputs and outputs; the other two add the
// recurrent weights, and "att2" also adds "emb0_out".
Desc BidEmb(const std::string& type) {
  Desc d(type);
  for (const char* in : {"id0", "id1", "emb_tbl", "att_fc_w", "att_fc_b"}) d.In(in, {in});
  d.Out("att_pool_out", {"att_pool_out"}).Out("emb_fw_out", {"emb_fw_out"});
  d.Attr<float>("att_fc_w_max", 1.0f);
  if (type == "__vxu__mmdnn_bid_emb_att") return d;
  for (const char* in : {"grnn_fw_wh", "grnn_fw_wi", "grnn_rv_wh", "grnn_rv_wi"}) d.In(in, {in});
  for (const char* out : {"grnn_fw_pool_out", "grnn_rv_pool_out", "concat_3in1_out"}) {
    d.Out(out, {out});
  }
  for (const char* maxs :
       {"grnn_fw_wh_maxs", "grnn_fw_wi_maxs", "grnn_rv_wh_maxs", "grnn_rv_wi_maxs"}) {
    d.Floats(maxs, {1.0f});
  }
  if (type == "__vxu__mmdnn_bid_emb_grnn_att2") d.Out("emb0_out", {"emb0_out"});
  return d;
}

TEST_F(VXUDenseMatchOpTest, BidirectionalEmbeddings) {
  // These inputs only have to hold a tensor. Their shape {1} fits no real weight, and the output
  // sizes do not depend on it.
  for (const char* in : {"id1", "att_fc_w", "att_fc_b", "grnn_fw_wi", "grnn_rv_wi"}) {
    Shape(in, {1});
  }
  Shape("emb_tbl", {1000, 128});
  Shape("grnn_rv_wh", {3, 64, 64});
  const Names outputs = {"grnn_fw_pool_out", "grnn_rv_pool_out", "att_pool_out", "concat_3in1_out",
                         "emb_fw_out"};
  // The pooled outputs have one row per sequence, and the other two have one row per id, 7. The
  // width 64 is the reverse weight's last dimension and 128 is the table's.
  const std::vector<Dims> grnn = {{2, 64}, {2, 64}, {2, 128}, {7, 192}, {7, 128}};
  // Sequences are counted on the first level: {0, 2, 3} has three offsets and so 2 sequences,
  // although the second level {0, 3, 7, 9} has 3. Both LoDs thus give the same shapes.
  const std::vector<LoD> lods = {{{0, 3, 7}}, {{0, 2, 3}, {0, 3, 7, 9}}};
  for (const auto& lod : lods) {
    Shape("id0", {7, 1})->set_lod(lod);
    // Only the reverse weight gives the hidden width.
    Shape("grnn_fw_wh", {3, 64, lod.size() == 1 ? 64 : 32});
    // A LoD is planted on a pooled output to show that the inference leaves it alone, while the
    // per-id outputs receive the first level of the ids' LoD.
    Shape("grnn_fw_pool_out", {1})->set_lod({{0, 9}});
    EXPECT_EQ(Infer(BidEmb("__vxu__mmdnn_bid_emb_grnn_att"), outputs), grnn);
    EXPECT_EQ(Get("grnn_fw_pool_out")->lod(), (LoD{{0, 9}}));
    for (const char* out : {"concat_3in1_out", "emb_fw_out"}) {
      EXPECT_EQ(Get(out)->lod(), (LoD{lod[0]})) << out;
    }
    Names with_emb0 = outputs;
    // "emb0_out" goes to the front of the names, and its shape to the front of the expected list
    // below, because Infer returns shapes in the order of the names.
    with_emb0.insert(with_emb0.begin(), "emb0_out");
    std::vector<Dims> grnn2 = grnn;
    grnn2.insert(grnn2.begin(), Dims{7, 128});
    EXPECT_EQ(Infer(BidEmb("__vxu__mmdnn_bid_emb_grnn_att2"), with_emb0), grnn2);
    EXPECT_EQ(Get("emb0_out")->lod(), (LoD{lod[0]}));
    EXPECT_EQ(Infer(BidEmb("__vxu__mmdnn_bid_emb_att"), {"att_pool_out", "emb_fw_out"}),
              (std::vector<Dims>{{2, 128}, {7, 128}}));
  }
  // Ids without sequences, a flat table and a flat recurrent weight are refused.
  Shape("id0", {7, 1})->set_lod({});
  EXPECT_EQ(Infer(BidEmb("__vxu__mmdnn_bid_emb_att"), {"att_pool_out"}), std::nullopt);
  // A first level without offsets counts -1 sequences.
  Shape("id0", {7, 1})->set_lod({{}});
  EXPECT_EQ(Infer(BidEmb("__vxu__mmdnn_bid_emb_att"), {"att_pool_out"}), One({-1, 128}));
  Shape("id0", {7, 1})->set_lod({{0, 7}});
  // The hidden width is read from a third dimension, so a rank-2 reverse weight is refused even
  // though its last extent is still 64.
  Shape("grnn_rv_wh", {64, 64});
  EXPECT_EQ(Infer(BidEmb("__vxu__mmdnn_bid_emb_grnn_att"), outputs), std::nullopt);
  Shape("emb_tbl", {1000});
  EXPECT_EQ(Infer(BidEmb("__vxu__mmdnn_bid_emb_att"), {"att_pool_out"}), std::nullopt);
}

Desc MatchConv(const Ints& topks) {
  return Desc("__vxu__mmdnn_match_conv_topk")
      .In("input_x", {"x"})
      .In("input_y", {"y"})
      .In("input_w", {"w"})
      .In("conv_w", {"cw"})
      .Out("topk_out", {"out"})
      .Attr<float>("input_w_max", 1.0f)
      .Attr<float>("conv_w_max", 1.0f)
      .Ints("topks", topks)
      .Attr<int32_t>("output_channel", 3)
      .Attr<int32_t>("channel_num", 5)
      .Attr<int32_t>("dim_t", 3);
}

// concat_topk_x is always an empty list here, and the attach accepts it. The concat list is the
// part that varies.
Desc MergeAll(const Names& concat) {
  Desc d("__vxu__mmdnn_merge_all");
  d.In("concat_7in1_x", concat).In("concat_topk_x", {});
  for (const char* in : {"grnn_fw_wh", "grnn_fw_wi", "grnn_rv_wh", "grnn_rv_wi", "fc0_w", "fc0_b",
                         "fc1_w", "fc1_b", "fc2_w", "fc2_b"}) {
    d.In(in, {in});
  }
  d.Out("out", {"out"});
  for (const char* maxs :
       {"grnn_fw_wh_maxs", "grnn_fw_wi_maxs", "grnn_rv_wh_maxs", "grnn_rv_wi_maxs"}) {
    d.Floats(maxs, {});
  }
  for (const char* max : {"fc0_w_max", "fc1_w_max", "fc2_w_max"}) d.Attr<float>(max, 1.0f);
  return d;
}

TEST_F(VXUDenseMatchOpTest, MatchConvMergeAllAndSearchAttention) {
  Shape("x", {5, 8})->set_lod({{0, 2, 5}});
  for (const char* in : {"y", "w", "cw"}) Shape(in, {1});
  // The width grows with the number of topks, not with their sum of 7: three entries give 3 * 5 =
  // 15. No entries give a width of 0, which is accepted.
  EXPECT_EQ(Infer(MatchConv({1, 2, 4}), {"out"}), One({5, 15}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2, 5}}));
  EXPECT_EQ(Infer(MatchConv({}), {"out"}), One({5, 0}));

  Names seven;
  for (int i = 0; i < 7; ++i) {
    seven.push_back("c" + std::to_string(i));
    Shape(seven.back(), i == 0 ? Dims{16, 512} : Dims{16, 8});
  }
  for (const char* in : {"grnn_fw_wh", "grnn_fw_wi", "grnn_rv_wh", "grnn_rv_wi", "fc0_w", "fc0_b",
                         "fc1_w", "fc1_b", "fc2_b"}) {
    Shape(in, {1});
  }
  // The output's second dimension is fc2_w's dimension 0, 2, so this weight needs a real shape
  // where the others make do with {1}. The 16 rows come from the concatenated inputs.
  Shape("fc2_w", {2, 64});
  EXPECT_EQ(Infer(MergeAll(seven), {"out"}), One({16, 2}));
  auto op = Attach(MergeAll({"c0", "c1", "c2"}));
  // As with the encoder's weights, a second attach replaces the list: 2 entries, not 3 + 2.
  ASSERT_TRUE(op->Attach(MergeAll({"c0", "c1"}), &scope_));
  Probe probe;
  const auto& r = KernelRecord<VXUMmdnnMergeAllParam>(op.get(), &probe);
  EXPECT_EQ(r.concat_7in1_x.size(), 2u);
  EXPECT_TRUE(r.concat_topk_x.empty());
  // With no concatenated input there is no row count to take, so the empty list that attaches is
  // refused later.
  EXPECT_EQ(Infer(MergeAll({}), {"out"}), std::nullopt);

  Shape("x", {10, 128})->set_lod({{0, 4, 10}});
  auto attention = Desc("__vxu__mmdnn_search_attention")
                       .In("X", {"x"})
                       .In("W", {"w"})
                       .In("b", {"y"})
                       .Out("Out", {"out"})
                       .Attr<float>("W_max", 1.0f)
                       .Attr<int32_t>("pad_id", 0)
                       .Attr<float>("alpha0", 1.0f)
                       .Attr<float>("alpha1", 1.0f);
  auto fresh = OpLiteFactory::Global().Create("__vxu__mmdnn_search_attention");
  // "mask" is required and the shared descriptor leaves it out, so this attach throws.
  EXPECT_ANY_THROW(fresh->Attach(attention, &scope_));
  // Here "mask" is present, so the throw comes from the type of "pad_id": a float 0 is not
  // accepted where an integer attribute is read.
  EXPECT_ANY_THROW(fresh->Attach(
      Desc(attention).Attr<float>("pad_id", 0.0f).Attr<float>("mask", 1.0f), &scope_));
  // The copy adds the missing attribute and leaves the shared descriptor unchanged. The output
  // then takes x's shape and LoD as they are.
  EXPECT_EQ(Infer(Desc(attention).Attr<float>("mask", 0.5f), {"out"}), One({10, 128}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 4, 10}}));
}

}  // namespace
}  // namespace varsok::lite::operators::testing
