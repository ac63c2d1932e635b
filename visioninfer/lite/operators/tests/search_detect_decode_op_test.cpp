// Search and match, detection post-processing, sequence decoding, pooling
// with index, pixel shuffle and scatter: checks and shapes.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

class SearchMatchOpTest : public OpTest {};

Desc MatchMatrix(int32_t dim_t) {
  return Desc("match_matrix_tensor")
      .In("X", {"x"})
      .In("W", {"w"})
      .In("Y", {"y"})
      .Out("Out", {"out"})
      .Out("Tmp", {"tmp"})
      .Attr<int32_t>("dim_t", dim_t);
}

TEST_F(SearchMatchOpTest, MatchMatrixSizes) {
  const struct {
    Dims x, y, w;
    LoD x_lod, y_lod;
    std::optional<std::vector<Dims>> out;
  } cases[] = {
      // (2·3 + 3·1) · 2 and 5 · 2 · 4.
      {{5, 4}, {4, 6}, {4, 2, 6}, {{0, 2, 5}}, {{0, 3, 4}}, std::vector<Dims>{{18, 1}, {40, 1}}},
      {{5, 4}, {4, 6}, {4, 3, 6}, {{0, 2, 5}}, {{0, 3, 4}}, std::nullopt},  // W's channels
      {{5, 4}, {4, 6}, {4, 2, 6}, {{5}}, {{0, 3, 4}}, std::nullopt},
      {{5, 4}, {4, 6}, {4, 2, 6}, {{0, 2, 5}}, {{0, 4}}, std::nullopt},
      {{5, 4}, {5, 6}, {4, 2, 6}, {{0, 2, 5}}, {{0, 3, 4}}, std::nullopt},
      {{5, 4}, {4, 6}, {4, 2, 6}, {}, {{0, 3, 4}}, std::nullopt},
  };
  for (const auto& c : cases) {
    Shape("x", c.x)->set_lod(c.x_lod);
    Shape("y", c.y)->set_lod(c.y_lod);
    Shape("w", c.w);
    EXPECT_EQ(Infer(MatchMatrix(2), {"out", "tmp"}), c.out);
  }
}

TEST_F(SearchMatchOpTest, DepaddingGrnnSoftmaxConcatAndVarConv) {
  Shape("pad", {12, 8})->set_lod({{0, 6, 12}});
  Shape("src", {7, 8})->set_lod({{0, 3, 7}});
  auto depad =
      Desc("search_seq_depadding").In("Pad", {"pad"}).In("Src", {"src"}).Out("Out", {"out"});
  EXPECT_EQ(Infer(depad, {"out"}), One({-1, 8}));
  Shape("src", {7, 8})->set_lod({});
  EXPECT_FALSE(Attach(depad)->CheckShape());

  auto grnn = [](int32_t input, int32_t hidden) {
    return Desc("search_grnn")
        .In("X", {"x"})
        .In("Wi", {"wi"})
        .In("Wh", {"wh"})
        .Out("Out", {"out"})
        .Out("tmp_buffer", {"t1"})
        .Out("idx_sorted_by_width", {"t2"})
        .Out("layout_input", {"t3"})
        .Attr<int32_t>("num_input", input)
        .Attr<int32_t>("num_hidden", hidden);
  };
  Shape("x", {6, 4})->set_lod({{0, 2, 6}});
  Shape("wi", {3, 5, 4});
  Shape("wh", {3, 5, 5});
  EXPECT_TRUE(Infer(grnn(4, 5), {"out"}).has_value());
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2, 6}}));
  Shape("wi", {4, 5, 4});
  EXPECT_FALSE(Attach(grnn(4, 5))->CheckShape());
  Shape("wi", {3, 5, 4});
  EXPECT_FALSE(Attach(grnn(3, 5))->CheckShape());
  // An empty first level ends at no row count.
  for (const LoD& lod : {LoD{{}}, LoD{}, LoD{{0, 2, 5}}}) {
    Get("x")->set_lod(lod);
    EXPECT_FALSE(Attach(grnn(4, 5))->InferShapeImpl());
  }

  Shape("x", {6, 4})->set_lod({{0, 6}});
  auto softmax =
      Desc("search_seq_softmax").In("X", {"x"}).Out("Out", {"out"}).Attr<int32_t>("axis", -1);
  EXPECT_EQ(Infer(softmax, {"out"}), One({6, 4}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 6}}));
  Probe probe;
  EXPECT_EQ(KernelRecord<SoftmaxParam>(Attach(softmax).get(), &probe).axis, 1);

  EXPECT_EQ(CheckOf(*Attach(Desc("sequence_concat").In("X", {"x"}).Out("Out", {"out"}))),
            Verdict::kThrows);
  Shape("out", {9});
  EXPECT_EQ(Infer(Desc("sequence_concat").In("X", {"x", "pad"}).Out("Out", {"out"}), {"out"}),
            One({9}));

  auto var_conv = [](const std::vector<std::string>& row) {
    return Desc("var_conv_2d")
        .In("X", {"x"})
        .In("ROW", row)
        .In("W", {"w"})
        .Out("Out", {"out"})
        .Out("Col", {"col"})
        .Attr<int32_t>("OutputChannel", 2)
        .Attr<int32_t>("InputChannel", 1)
        .Attr<int32_t>("KernelH", 3)
        .Attr<int32_t>("KernelW", 3)
        .Attr<int32_t>("StrideH", 1)
        .Attr<int32_t>("StrideW", 1);
  };
  Shape("w", {2, 9});
  EXPECT_TRUE(Attach(var_conv({}))->CheckShape());
  scope_.Var("empty");
  auto failed = OpLiteFactory::Global().Create("var_conv_2d");
  EXPECT_THROW(failed->Attach(var_conv({"empty"}), &scope_), std::exception);
}

Desc Attention(const std::string& type) {
  return Desc(type)
      .In("X", {"x"})
      .In("Y", {"y"})
      .Out("Out", {"out"})
      .Out("pad_begin", {"begin"})
      .Attr<int32_t>("pad_id", 0)
      .Attr<float>("mask", -1e9f);
}

TEST_F(SearchMatchOpTest, AttentionMaskAndArithmetic) {
  const struct {
    LoD x_lod, y_lod;
    std::optional<std::vector<Dims>> out;
  } cases[] = {
      {{{0, 5, 10, 15, 20}}, {{0, 1, 2}}, std::vector<Dims>{{20, 5}, {2}}},
      {{{0, 5, 10, 15}}, {{0, 1, 2}}, std::nullopt},     // 3 sequences, not a multiple of 2
      {{{0, 4, 8, 12, 16}}, {{0, 1, 2}}, std::nullopt},  // first sequence not 5 long
      {{{0, 5, 10, 15, 20}}, {{0}}, std::nullopt},       // Y holds no sequence to divide by
      {{{0, 5, 10, 15, 20}}, {}, std::nullopt},
      {{{0}}, {{0, 1, 2}}, std::nullopt},
  };
  for (const char* type : {"attention_padding_mask", "search_attention_padding_mask"}) {
    for (const auto& c : cases) {
      Shape("x", {20, 5})->set_lod(c.x_lod);
      Shape("y", {2, 1})->set_lod(c.y_lod);
      EXPECT_EQ(Infer(Attention(type), {"out", "begin"}), c.out) << type;
      if (c.out) EXPECT_EQ(Get("out")->lod(), c.x_lod);
    }
    auto lacking = Attach(Attention(type).In("Y", {"nowhere"}));
    EXPECT_FALSE(lacking->CheckShape());
    EXPECT_EQ(lacking->DebugString(), "attention_padding_mask");
  }

  for (const char* type : {"sequence_arithmetic", "search_seq_arithmetic"}) {
    auto desc =
        Desc(type).In("X", {"x"}).In("Y", {"y"}).Out("Out", {"out"}).Attr<int32_t>("op_type", 2);
    Shape("x", {6, 3})->set_lod({{0, 2, 6}});
    Shape("y", {6, 3});
    EXPECT_EQ(Infer(desc, {"out"}), One({6, 3}));
    EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2, 6}}));
    Shape("x", {6, 3, 1});
    EXPECT_EQ(CheckOf(*Attach(desc)), Verdict::kThrows);
    auto failed = OpLiteFactory::Global().Create(type);
    EXPECT_THROW(
        failed->Attach(Desc(type).In("X", {"x"}).In("Y", {"y"}).Out("Out", {"out"}), &scope_),
        std::exception);
  }
}

class DetectionOpTest : public OpTest {};

TEST_F(DetectionOpTest, CollectFpnCounts) {
  Shape("r0", {5, 4})->set_lod({{0, 5}});
  Shape("r1", {3, 4})->set_lod({{0, 1, 3}});
  Shape("r2", {2, 4})->set_lod({{0, 2}});
  Shape("s0", {5, 1})->set_lod({{0, 5}});
  Shape("s1", {3, 1})->set_lod({{0, 1, 3}});
  Shape("s2", {2, 1})->set_lod({{0, 2}});
  auto collect = [](const std::vector<std::string>& scores, int32_t top) {
    return Desc("collect_fpn_proposals")
        .In("MultiLevelRois", {"r0", "r1", "r2"})
        .In("MultiLevelScores", scores)
        .Out("FpnRois", {"rois"})
        .Attr<int32_t>("post_nms_topN", top);
  };
  EXPECT_EQ(Infer(collect({"s0", "s1", "s2"}, 100), {"rois"}), One({100, 4}));
  EXPECT_EQ(Infer(collect({"s0", "s1", "s2"}, -1), {"rois"}), One({-1, 4}));
  Get("s1")->set_lod({{0, 2, 3}});
  EXPECT_FALSE(Attach(collect({"s0", "s1", "s2"}, 100))->CheckShape());
  Get("s1")->set_lod({{0, 1, 3}});
  Shape("s2", {2, 2})->set_lod({{0, 2}});
  EXPECT_FALSE(Attach(collect({"s0", "s1", "s2"}, 100))->CheckShape());
  Shape("s2", {2, 1})->set_lod({{0, 2}});
  // Fewer score levels than regions, and a level of rank 1, refuse.
  EXPECT_FALSE(Attach(collect({"s0", "s1"}, 100))->CheckShape());
  Shape("r2", {8})->set_lod({{0, 2}});
  EXPECT_FALSE(Attach(collect({"s0", "s1", "s2"}, 100))->CheckShape());
  Shape("r2", {2, 4})->set_lod({{0, 2}});

  Shape("num", {7});
  // RoisNum is an input; named among the outputs only, it stays unbound.
  EXPECT_EQ(Infer(collect({"s0", "s1", "s2"}, 100).Out("RoisNum", {"num"}), {"num"}), One({7}));
  EXPECT_EQ(Infer(collect({"s0", "s1", "s2"}, 100).In("RoisNum", {"num"}), {"num"}), One({-1}));
  Probe probe;
  EXPECT_EQ(KernelRecord<CollectFpnProposalsParam>(
                Attach(collect({"s0", "s1", "s2"}, 100).In("RoisNum", {})).get(), &probe)
                .RoisNum,
            nullptr);
}

TEST_F(DetectionOpTest, DistributeFpnCounts) {
  Shape("rois", {10, 4});
  auto distribute = [](const std::vector<std::string>& outs, int32_t low, int32_t high) {
    return Desc("distribute_fpn_proposals")
        .In("FpnRois", {"rois"})
        .Out("MultiFpnRois", outs)
        .Out("RestoreIndex", {"restore"})
        .Attr<int32_t>("min_level", low)
        .Attr<int32_t>("max_level", high)
        .Attr<int32_t>("refer_level", 4)
        .Attr<int32_t>("refer_scale", 224);
  };
  const std::vector<std::string> four = {"l2", "l3", "l4", "l5"};
  EXPECT_EQ(Infer(distribute(four, 2, 5), {"l2", "l3", "l4", "l5", "restore"}),
            (std::vector<Dims>{{-1, 4}, {-1, 4}, {-1, 4}, {-1, 4}, {-1, 1}}));
  EXPECT_FALSE(Attach(distribute({"l2", "l3", "l4"}, 2, 5))->CheckShape());
  EXPECT_FALSE(Attach(distribute({"l2", "l3"}, 3, 3))->CheckShape());
  EXPECT_FALSE(Attach(distribute({"l2", "l3"}, 3, 2))->CheckShape());
  // Inferred unchecked, more levels than tensors refuse.
  EXPECT_FALSE(Attach(distribute({"l2", "l3"}, 2, 5))->InferShapeImpl());
  EXPECT_EQ(Infer(distribute(four, 2, 5).Out("MultiLevelRoIsNum", {"n2", "n3"}), {"n2", "n3"}),
            (std::vector<Dims>{{-1}, {-1}}));
}

TEST_F(DetectionOpTest, MatrixNmsChecks) {
  auto nms = Desc("matrix_nms")
                 .In("BBoxes", {"boxes"})
                 .In("Scores", {"scores"})
                 .Out("Out", {"out"})
                 .Out("Index", {"index"})
                 .Attr<int32_t>("background_label", 0)
                 .Attr<float>("score_threshold", 0.05f)
                 .Attr<float>("post_threshold", 0.1f)
                 .Attr<int32_t>("nms_top_k", 400)
                 .Attr<int32_t>("keep_top_k", 100)
                 .Attr("normalized", true)
                 .Attr("use_gaussian", false)
                 .Attr<float>("gaussian_sigma", 2);
  const struct {
    Dims boxes, scores;
    bool check;
  } cases[] = {{{1, 100, 4}, {1, 80, 100}, true},
               {{1, 100, 5}, {1, 80, 100}, false},
               {{1, 100, 4}, {1, 80, 99}, false},
               {{2, 100, 4}, {1, 80, 100}, true},
               {{100, 4}, {1, 80, 100}, false}};
  Shape("out", {3});
  for (const auto& c : cases) {
    Shape("boxes", c.boxes);
    Shape("scores", c.scores);
    EXPECT_EQ(Attach(nms)->CheckShape(), c.check);
  }
  Shape("boxes", {1, 100, 4});
  Shape("scores", {1, 80, 100});
  EXPECT_EQ(Infer(nms, {"out"}), One({3}));
  scope_.Var("empty");
  auto failed = OpLiteFactory::Global().Create("matrix_nms");
  EXPECT_THROW(failed->Attach(Desc(nms).In("BBoxes", {"empty"}), &scope_), std::exception);

  // A missing name fails before anything is bound: the empty output stays empty.
  for (const char* arg : {"BBoxes", "Index"}) {
    SCOPED_TRACE(arg);
    scope_.Var("fresh_out");
    Desc missing = Desc(nms).Out("Out", {"fresh_out"});
    if (std::string(arg) == "Index") {
      missing.Out("Index", {});
    } else {
      missing.In("BBoxes", {});
    }
    auto op = OpLiteFactory::Global().Create("matrix_nms");
    try {
      op->Attach(missing, &scope_);
      ADD_FAILURE() << "attached without a name";
    } catch (const std::exception& e) {
      EXPECT_EQ(typeid(e), typeid(std::exception));
    }
    EXPECT_FALSE(scope_.FindVar("fresh_out")->IsType<TensorLite>());
  }
}

class DecodingOpTest : public OpTest {};

TEST_F(DecodingOpTest, CrfDecodingForms) {
  const struct {
    Dims emission, transition;
    std::optional<Dims> label;
    bool length;
    std::optional<Dims> path;
  } cases[] = {
      {{10, 5}, {7, 5}, std::nullopt, false, Dims{10, 1}},
      {{10, 5}, {6, 5}, std::nullopt, false, std::nullopt},
      {{10, 4}, {7, 5}, std::nullopt, false, std::nullopt},
      {{0, 5}, {7, 5}, std::nullopt, false, std::nullopt},
      {{10, -1}, {7, 5}, std::nullopt, false, Dims{10, 1}},  // unknown tags are not compared
      {{10, 5}, {7, 5}, Dims{10}, false, Dims{10, 1}},
      {{10, 5}, {7, 5}, Dims{10, 2}, false, std::nullopt},
      {{3, 8, 5}, {7, 5}, Dims{3, 8, 1}, true, Dims{3, 8}},
      {{3, 8, 5}, {7, 5}, Dims{3, 8}, true, Dims{3, 8}},
      {{3, 8, 5}, {7, 5}, Dims{4, 8}, true, std::nullopt},
      {{3, 8, 5}, {7, 5}, Dims{3, 8, 2}, true, std::nullopt},
      {{10, 5}, {7, 5}, std::nullopt, true, std::nullopt},  // rank 3 with Length
  };
  for (const auto& c : cases) {
    Shape("emission", c.emission)->set_lod({{0, 4, 10}});
    Shape("transition", c.transition);
    Shape("length", {3});
    auto desc = Desc("crf_decoding")
                    .In("Emission", {"emission"})
                    .In("Transition", {"transition"})
                    .Out("ViterbiPath", {"path"});
    if (c.label) {
      Shape("label", *c.label);
      desc.In("Label", {"label"});
    }
    if (c.length) desc.In("Length", {"length"});
    auto got = Infer(desc, {"path"});
    if (c.path) {
      EXPECT_EQ(got, One(*c.path));
      EXPECT_EQ(Get("path")->lod(), (LoD{{0, 4, 10}}));
    } else {
      EXPECT_EQ(got, std::nullopt);
    }
  }
}

TEST_F(DecodingOpTest, CtcAlignForms) {
  auto align = [](bool input_length, bool output_length) {
    Desc d("ctc_align");
    d.In("Input", {"in"})
        .Out("Output", {"out"})
        .Attr<int32_t>("blank", 0)
        .Attr("merge_repeated", true)
        .Attr<int32_t>("padding_value", 0);
    if (input_length) d.In("InputLength", {"in_len"});
    if (output_length) d.Out("OutputLength", {"out_len"});
    return d;
  };
  Shape("in_len", {4, 1});
  Shape("out_len", {9});
  Shape("in", {12, 1})->set_lod({{0, 5, 12}});
  EXPECT_EQ(Infer(align(false, false), {"out"}), One({12, 1}));
  Shape("in", {12, 1})->set_lod({});
  EXPECT_FALSE(Attach(align(false, false))->CheckShape());
  Shape("in", {4, 20});
  EXPECT_EQ(Infer(align(true, true), {"out", "out_len"}), (std::vector<Dims>{{4, 20}, {4, 1}}));
  Shape("out_len", {9});
  EXPECT_EQ(Infer(align(false, true).In("InputLength", {}), {"out_len"}), std::nullopt);
  Get("in")->set_lod({{0, 4}});
  EXPECT_EQ(Infer(align(false, true), {"out_len"}), One({9}));
  // Both lengths need Input's first dimension.
  Shape("in", {});
  EXPECT_EQ(Infer(align(true, true), {"out"}), std::nullopt);
  // Input is bound before a missing Output fails the binding.
  auto unfinished = OpLiteFactory::Global().Create("ctc_align");
  EXPECT_THROW(unfinished->Attach(Desc("ctc_align")
                                      .In("Input", {"in"})
                                      .In("InputLength", {"in_len"})
                                      .Attr<int32_t>("blank", 0),
                                  &scope_),
               std::exception);
  Probe probe;
  const auto& bound = KernelRecord<CtcAlignParam>(unfinished.get(), &probe);
  EXPECT_EQ(bound.Input, Get("in"));
  EXPECT_EQ(bound.InputLength, Get("in_len"));
}

class IndexShuffleScatterOpTest : public OpTest {};

Desc MaxPool(const std::vector<int32_t>& ksize, const std::vector<int32_t>& strides,
             const std::vector<int32_t>& paddings, bool adaptive = false) {
  return Desc("max_pool2d_with_index")
      .In("X", {"x"})
      .Out("Out", {"out"})
      .Out("Mask", {"mask"})
      .Ints("ksize", ksize)
      .Attr("global_pooling", false)
      .Ints("strides", strides)
      .Ints("paddings", paddings)
      .Attr("adaptive", adaptive);
}

TEST_F(IndexShuffleScatterOpTest, MaxPoolWithIndexPaddings) {
  const struct {
    Dims x;
    Desc desc;
    std::optional<Dims> out;
  } cases[] = {
      {{1, 3, 8, 8}, MaxPool({2, 2}, {2, 2}, {0, 0}), Dims{1, 3, 4, 4}},
      {{1, 1, 5, 7}, MaxPool({3, 3}, {1, 1}, {1, 2}), Dims{1, 1, 5, 9}},
      {{1, 1, 5, 7}, MaxPool({3, 3}, {1, 1}, {1, 1, 2, 2}), Dims{1, 1, 5, 9}},
      {{2, 4, 9, 9}, MaxPool({3, 3}, {5, 5}, {4, 4}, true), Dims{2, 4, 3, 3}},
      {{1, 3, 8}, MaxPool({2}, {2}, {0, 0}), std::nullopt},
      {{1, 3, 8, 8}, MaxPool({2, 2, 2}, {2, 2, 2}, {0, 0}), std::nullopt},
      {{1, 3, 8, 8}, MaxPool({2, 2}, {2}, {0, 0}), std::nullopt},
      {{1, 3, 8, 8}, MaxPool({2, 2}, {0, 2}, {0, 0}), std::nullopt},  // no zero stride
      // A negative stride divides as any other: (2 - 2) / -1 + 1 = 1.
      {{1, 1, 2, 8}, MaxPool({2, 2}, {-1, 2}, {0, 0}), Dims{1, 1, 1, 4}},
      // Rank 5 has three pooled dimensions: four paddings cover two, so only
      // the adaptive form has a shape.
      {{1, 3, 8, 8, 8}, MaxPool({2, 2, 2}, {2, 2, 2}, {0, 0, 0, 0}), std::nullopt},
      {{1, 3, 8, 8, 8}, MaxPool({2, 2, 2}, {2, 2, 2}, {0, 0, 0, 0}, true), Dims{1, 3, 2, 2, 2}},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    EXPECT_EQ(Infer(c.desc, {"out"}), c.out ? One(*c.out) : std::nullopt);
  }
  // That rank-5 X passes the check; only its pooled shape is refused.
  Shape("x", {1, 3, 8, 8, 8});
  EXPECT_TRUE(Attach(MaxPool({2, 2, 2}, {2, 2, 2}, {0, 0, 0, 0}))->CheckShape());
  Shape("x", {1, 1, 5, 7});
  Probe probe;
  const auto& r = KernelRecord<PoolParam>(Attach(MaxPool({3, 3}, {1, 1}, {1, 2})).get(), &probe);
  EXPECT_EQ(*r.paddings, (std::vector<int32_t>{1, 1, 2, 2}));
  for (const auto& desc : {MaxPool({3, 3}, {1, 1}, {1, 2, 3}),
                           MaxPool({3, 3}, {1, 1}, {1, 2}).Out("Mask", {"nowhere"})}) {
    auto failed = OpLiteFactory::Global().Create("max_pool2d_with_index");
    EXPECT_THROW(failed->Attach(desc, &scope_), std::exception);
  }
}

TEST_F(IndexShuffleScatterOpTest, PixelShuffleFactorsAndClip) {
  auto shuffle = [](std::optional<int32_t> factor) {
    Desc d("pixel_shuffle");
    d.In("X", {"x"}).Out("Out", {"out"});
    if (factor) d.Attr<int32_t>("upscale_factor", *factor);
    return d;
  };
  const struct {
    Dims x;
    std::optional<int32_t> factor;
    std::optional<Dims> out;
  } cases[] = {
      {{1, 8, 3, 3}, 2, Dims{1, 2, 6, 6}},
      {{1, 6, 3, 3}, 2, std::nullopt},
      {{1, 9, 2, 2}, 3, Dims{1, 1, 6, 6}},
      {{1, 8, 3, 3}, 0, std::nullopt},
      {{1, 8, 3, 3}, std::nullopt, Dims{1, 8, 3, 3}},
      {{8, 3, 3}, 2, std::nullopt},
      {{1, 8, 3, 3}, 65536, std::nullopt},  // f² wraps to 0 in 32 bits
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    EXPECT_EQ(Infer(shuffle(c.factor), {"out"}), c.out ? One(*c.out) : std::nullopt);
  }

  auto clip = [](const std::vector<std::string>& min) {
    return Desc("clip")
        .In("X", {"x"})
        .In("Min", min)
        .Out("Out", {"out"})
        .Attr<float>("min", -1)
        .Attr<float>("max", 1);
  };
  Shape("x", {2, 3})->set_lod({{0, 2}});
  EXPECT_EQ(Infer(clip({}), {"out"}), One({2, 3}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2}}));
  Probe probe;
  EXPECT_EQ(KernelRecord<ClipParam>(Attach(clip({})).get(), &probe).Min, nullptr);
  Desc no_min("clip");
  no_min.In("X", {"x"}).Out("Out", {"out"}).Attr<float>("max", 1);
  auto failed = OpLiteFactory::Global().Create("clip");
  EXPECT_THROW(failed->Attach(no_min, &scope_), std::exception);
}

TEST_F(IndexShuffleScatterOpTest, ScatterRows) {
  auto scatter =
      Desc("scatter").In("X", {"x"}).In("Ids", {"ids"}).In("Updates", {"up"}).Out("Out", {"out"});
  const struct {
    Dims x, ids, updates;
    std::optional<Dims> out;
  } cases[] = {
      {{10, 5}, {4}, {4, 5}, Dims{10, 5}},
      {{10, 5}, {4, 1}, {4, 5}, std::nullopt},
      {{10, 5}, {4}, {4, 6}, std::nullopt},
      {{10, 5}, {4}, {4, 5, 2}, std::nullopt},  // Updates of higher rank than X
      {{10}, {4}, {4}, Dims{10}},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    Shape("ids", c.ids);
    Shape("up", c.updates);
    EXPECT_EQ(Infer(scatter, {"out"}), c.out ? One(*c.out) : std::nullopt);
  }
  Probe probe;
  auto op = Attach(scatter);
  EXPECT_TRUE(KernelRecord<ScatterParam>(op.get(), &probe).overwrite);
  EXPECT_EQ(op->DebugString(), "Scatter");
  EXPECT_FALSE(
      KernelRecord<ScatterParam>(Attach(Desc(scatter).Attr("overwrite", false)).get(), &probe)
          .overwrite);
  auto failed = OpLiteFactory::Global().Create("scatter");
  EXPECT_THROW(failed->Attach(Desc(scatter).Out("Out", {"nowhere"}), &scope_), std::exception);
  // Without an "Out" argument nothing is bound or set before the failure.
  auto unnamed = OpLiteFactory::Global().Create("scatter");
  EXPECT_THROW(unnamed->Attach(Desc("scatter")
                                   .In("X", {"x"})
                                   .In("Ids", {"ids"})
                                   .In("Updates", {"up"})
                                   .Attr("overwrite", false),
                               &scope_),
               std::exception);
  const auto& untouched = KernelRecord<ScatterParam>(unnamed.get(), &probe);
  EXPECT_EQ(untouched.X, nullptr);
  EXPECT_TRUE(untouched.overwrite);
}

}  // namespace
}  // namespace varsok::lite::operators::testing
