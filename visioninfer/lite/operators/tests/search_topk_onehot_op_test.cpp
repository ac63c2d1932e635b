// "beam_search", "beam_search_decode", "top_k" and the one-hot operators:
// bindings, attributes and output shapes.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

class SearchTopkOneHotOpTest : public OpTest {};

TEST_F(SearchTopkOneHotOpTest, TopkShapes) {
  auto topk = [](int32_t k) {
    return Desc("top_k")
        .In("X", {"x"})
        .Out("Out", {"out"})
        .Out("Indices", {"idx"})
        .Attr<int32_t>("k", k);
  };
  Shape("x", {4, 10})->set_lod({{0, 4}});
  EXPECT_EQ(Infer(topk(3), {"out", "idx"}), (std::vector<Dims>{{4, 3}, {4, 3}}));
  EXPECT_EQ(Get("idx")->lod(), (LoD{{0, 4}}));
  Shape("x", {10});
  EXPECT_EQ(Infer(topk(3), {"out"}), One({3}));
  Shape("x", {4, 2});
  EXPECT_EQ(Infer(topk(5), {"out"}), One({4, 5}));
  // X without a last dimension passes the check; the inference has nothing
  // to replace.
  Shape("x", {});
  EXPECT_EQ(CheckOf(*Attach(topk(1))), Verdict::kTrue);
  EXPECT_EQ(Infer(topk(1), {"out"}), std::nullopt);
  for (int32_t k : {0, -1}) EXPECT_ANY_THROW(Attach(topk(k))) << k;
  EXPECT_ANY_THROW(
      Attach(Desc("top_k").In("X", {"x"}).Out("Out", {"out"}).Out("Indices", {"idx"})));
}

TEST_F(SearchTopkOneHotOpTest, BeamSearchBindings) {
  for (const char* name : {"pre_ids", "pre_scores", "ids", "scores"}) Shape(name, {2, 1});
  auto beam = Desc("beam_search")
                  .In("pre_ids", {"pre_ids"})
                  .In("pre_scores", {"pre_scores"})
                  .In("ids", {"ids"})
                  .In("scores", {"scores"})
                  .Out("selected_ids", {"sel_ids"})
                  .Out("selected_scores", {"sel_scores"})
                  .Out("parent_idx", {"parent"})
                  .Attr<int32_t>("level", 0)
                  .Attr<int32_t>("beam_size", 4)
                  .Attr<int32_t>("end_id", 1)
                  .Attr<bool>("is_accumulated", true);
  auto op = Attach(beam);
  Probe probe;
  const auto& record = KernelRecord<BeamSearchParam>(op.get(), &probe);
  EXPECT_EQ(record.beam_size, 4);
  EXPECT_TRUE(record.is_accumulated);
  EXPECT_TRUE(op->CheckShape());
  auto lacking = OpLiteFactory::Global().Create("beam_search");
  EXPECT_ANY_THROW(lacking->Attach(Desc(beam).Out("parent_idx", {"nowhere"}), &scope_));

  scope_.Var("ids_array");
  scope_.Var("scores_array");
  auto decode = Attach(Desc("beam_search_decode")
                           .In("Ids", {"ids_array"})
                           .In("Scores", {"scores_array"})
                           .Out("SentenceIds", {"sentence_ids"})
                           .Out("SentenceScores", {"sentence_scores"})
                           .Attr<int32_t>("beam_size", 4)
                           .Attr<int32_t>("end_id", 1));
  EXPECT_TRUE(decode->CheckShape());
  EXPECT_TRUE(scope_.FindVar("ids_array")->GetMutable<TensorArray>()->empty());
}

Desc OneHot(const std::string& type) {
  return Desc(type).In("X", {"x"}).Out("Out", {"out"}).Attr<int32_t>("dtype", 5);
}

TEST_F(SearchTopkOneHotOpTest, OneHotForms) {
  struct Case {
    const char* type;
    Dims ids;
    std::optional<Dims> out;
  };
  const Case cases[] = {
      {"one_hot", {4, 1}, Dims{4, 10}},
      {"one_hot", {2, 3, 1}, Dims{2, 3, 10}},
      {"one_hot", {4}, std::nullopt},
      // The last dimension is replaced whatever it holds; the kernel checks
      // that Out has a row per id.
      {"one_hot", {4, 2}, Dims{4, 10}},
      {"one_hot_v2", {4}, Dims{4, 10}},
      {"one_hot_v2", {4, 1}, Dims{4, 10}},
      {"one_hot_v2", {2, 3}, Dims{2, 10}},
      {"one_hot_v2", {2, 1, 1}, Dims{2, 10}},
      {"one_hot_v2", {3, 1, 2}, Dims{3, 10}},
      {"one_hot_v2", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    Shape("x", c.ids)->set_lod({{0, 1}});
    const auto got = Infer(OneHot(c.type).Attr<int32_t>("depth", 10), {"out"});
    EXPECT_EQ(got, c.out ? One(*c.out) : std::nullopt)
        << c.type << " " << ::testing::PrintToString(c.ids);
    if (got) EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1}}));
  }
}

TEST_F(SearchTopkOneHotOpTest, OneHotDepthSources) {
  Shape("x", {4, 1});
  Values<int32_t>("depth", {1}, {7});
  Probe probe;
  auto op = Attach(OneHot("one_hot").Attr<int32_t>("depth", 3).In("depth_tensor", {"depth"}));
  const auto& record = KernelRecord<OneHotParam>(op.get(), &probe);
  EXPECT_EQ(record.depth, 7);
  EXPECT_FALSE(record.allow_out_of_range);
  EXPECT_EQ(record.dtype, 5);
  // A 64-bit depth tensor gives its first element the same way.
  Values<int64_t>("depth64", {1}, {9});
  EXPECT_EQ(
      Infer(OneHot("one_hot").Attr<int32_t>("depth", 3).In("depth_tensor", {"depth64"}), {"out"}),
      One({4, 9}));
  // A depth_tensor listing no name is ignored.
  EXPECT_EQ(Infer(OneHot("one_hot").Attr<int32_t>("depth", 3).In("depth_tensor", {}), {"out"}),
            One({4, 3}));
  // No depth at all, a depth tensor without data, or no dtype: refused.
  EXPECT_ANY_THROW(Attach(OneHot("one_hot_v2")));
  Shape("empty_depth", {1});
  EXPECT_ANY_THROW(Attach(OneHot("one_hot_v2").In("depth_tensor", {"empty_depth"})));
  EXPECT_ANY_THROW(
      Attach(Desc("one_hot").In("X", {"x"}).Out("Out", {"out"}).Attr<int32_t>("depth", 3)));
  // A depth of 0 is taken as it is: rows of no class.
  EXPECT_EQ(Infer(OneHot("one_hot").Attr<int32_t>("depth", 0), {"out"}), One({4, 0}));
}

}  // namespace
}  // namespace varsok::lite::operators::testing
