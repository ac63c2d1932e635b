// The search and sequence operators: their output shapes and LoDs, and the
// sequence rules of the aligned product and the sequence fc.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

class SearchSequenceOpTest : public OpTest {};

TEST_F(SearchSequenceOpTest, PoolingAndSoftmaxShapes) {
  Shape("x", {2, 3, 4, 5})->set_lod({{0, 2}});
  Shape("row", {5, 1})->set_lod({{0, 2, 5}});
  Shape("col", {4, 1});
  Shape("y", {1});
  auto avg = [](const std::vector<int32_t>& topks) {
    return Desc("sequence_topk_avg_pooling")
        .In("X", {"x"})
        .In("ROW", {"row"})
        .In("COLUMN", {"col"})
        .Out("Out", {"out"})
        .Out("pos", {"pos"})
        .Attr<int32_t>("channel_num", 3)
        .Ints("topks", topks);
  };
  EXPECT_EQ(Infer(avg({1, 3, 5}), {"out"}), One({5, 9}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2, 5}}));
  EXPECT_EQ(Infer(avg({}), {"out"}), One({5, 0}));
  // ROW without dimensions passes the check; the inference has no rows to
  // take from it.
  Shape("row", {});
  EXPECT_EQ(CheckOf(*Attach(avg({1}))), Verdict::kTrue);
  EXPECT_EQ(Infer(avg({1}), {"out"}), std::nullopt);

  auto pool = [](int32_t k) {
    return Desc("topk_pooling")
        .In("X", {"x"})
        .In("Y", {"y"})
        .Out("Out", {"out"})
        .Attr<int32_t>("top_k", k)
        .Attr<int32_t>("feat_map_num", 1);
  };
  EXPECT_EQ(Infer(pool(2), {"out"}), One({2, 6, 4, 5}));
  EXPECT_EQ(Infer(pool(1), {"out"}), One({2, 3, 4, 5}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2}}));
  auto lacking = Attach(Desc(pool(1)).In("Y", {"nowhere"}));
  EXPECT_FALSE(lacking->CheckShape());
  // X of rank 1 passes the check; the inference has no dimension 1.
  Shape("x1", {4});
  EXPECT_EQ(CheckOf(*Attach(Desc(pool(2)).In("X", {"x1"}))), Verdict::kTrue);
  EXPECT_EQ(Infer(Desc(pool(2)).In("X", {"x1"}), {"out"}), std::nullopt);

  auto softmax = Attach(Desc("sequence_softmax").In("X", {"x"}).Out("Out", {"out"}));
  ASSERT_TRUE(softmax->CheckShape() && softmax->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({2, 3, 4, 5}));
  const LoD inferred = Get("out")->lod();
  Get("out")->Resize(std::vector<int64_t>{1});
  // The inference leaves Out's LoD alone: only the cache restores it.
  Get("out")->set_lod({{0, 1, 2}});
  ASSERT_TRUE(softmax->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({2, 3, 4, 5}));
  EXPECT_EQ(Get("out")->lod(), inferred);
  EXPECT_EQ(softmax->DebugString(), "im2suquence");
}

TEST_F(SearchSequenceOpTest, AlignedProduct) {
  auto product = [](bool tx, bool ty) {
    return Desc("search_aligned_mat_mul")
        .In("X", {"x"})
        .In("Y", {"y"})
        .Out("Out", {"out"})
        .Attr<bool>("transpose_X", tx)
        .Attr<bool>("transpose_Y", ty)
        .Attr<float>("alpha", 1.0f);
  };
  Shape("x", {6, 4})->set_lod({{0, 3, 6}});
  Shape("y", {4, 5})->set_lod({{0, 2, 4}});
  EXPECT_EQ(Infer(product(false, false), {"out"}), std::nullopt);
  Shape("y", {8, 5})->set_lod({{0, 4, 8}});
  EXPECT_EQ(Infer(product(false, false), {"out"}), One({6, 5}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 3, 6}}));
  Shape("x", {4, 3})->set_lod({{0, 2, 4}});
  Shape("y", {4, 7})->set_lod({{0, 2, 4}});
  EXPECT_EQ(Infer(product(true, false), {"out"}), One({6, 7}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 3, 6}}));
  // Sequence counts differ; a LoD that does not end at the last row; none at all.
  Shape("y", {6, 7})->set_lod({{0, 2, 4, 6}});
  EXPECT_EQ(Infer(product(true, false), {"out"}), std::nullopt);
  Shape("y", {4, 7})->set_lod({{0, 2, 5}});
  EXPECT_EQ(Infer(product(true, false), {"out"}), std::nullopt);
  Shape("y", {4, 7})->set_lod({});
  EXPECT_EQ(Infer(product(true, false), {"out"}), std::nullopt);
}

TEST_F(SearchSequenceOpTest, FullyConnected) {
  Shape("x", {8, 16})->set_lod({{0, 3, 8}});
  Shape("w", {32, 16});
  Shape("b", {32});
  auto fc = Desc("search_fc")
                .In("X", {"x"})
                .In("W", {"w"})
                .In("b", {"b"})
                .Out("Out", {"out"})
                .Attr<int32_t>("out_size", 32);
  EXPECT_EQ(Infer(fc, {"out"}), One({-1, 32}));
  auto op = Attach(fc);
  Probe probe;
  EXPECT_FALSE(KernelRecord<SearchFcParam>(op.get(), &probe).fuse_relu);
  Shape("w15", {32, 15});
  EXPECT_EQ(CheckOf(*Attach(Desc(fc).In("W", {"w15"}))), Verdict::kThrows);

  auto seq = [](int32_t out, bool bias) {
    return Desc("search_seq_fc")
        .In("X", {"x"})
        .In("W", {"w"})
        .In("b", {"b"})
        .Out("Out", {"out"})
        .Attr<int32_t>("out_size", out)
        .Attr<bool>("has_bias", bias);
  };
  EXPECT_EQ(Infer(seq(32, true), {"out"}), One({8, 32}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 3, 8}}));
  EXPECT_EQ(Infer(seq(31, false), {"out"}), std::nullopt);
  Shape("b", {31});
  EXPECT_EQ(Infer(seq(32, true), {"out"}), std::nullopt);
  EXPECT_EQ(Infer(seq(32, false), {"out"}), One({8, 32}));
}

}  // namespace
}  // namespace varsok::lite::operators::testing
