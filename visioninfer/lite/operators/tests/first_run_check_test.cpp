// An operator's shapes are checked once, before its first run; later runs
// only infer. Each case passes the check with its first shapes, then gets
// shapes that the check would refuse: the inference takes them as they come,
// unless it would have to read an extent they lack.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

using Shapes = std::vector<std::pair<std::string, Dims>>;

struct Case {
  const char* what;
  Desc desc;
  Shapes first;
  Shapes later;
  std::string output;
  std::optional<Dims> inferred;  // nullopt: the inference refuses (false or a throw)
};

Desc AffineChannel() {
  return Desc("affine_channel")
      .In("X", {"x"})
      .In("Scale", {"scale"})
      .In("Bias", {"bias"})
      .Out("Out", {"out"});
}

Desc AffineGrid() {
  return Desc("affine_grid")
      .In("Theta", {"x"})
      .In("OutputShape", {"shape"})
      .Out("Output", {"out"})
      .Ints("output_shape", {1, 3, 8, 6});
}

Desc BoxCoder() {
  return Desc("box_coder")
      .In("PriorBox", {"prior"})
      .In("TargetBox", {"x"})
      .Out("OutputBox", {"out"})
      .Text("code_type", "decode_center_size")
      .Attr("box_normalized", true);
}

Desc ArgMax(int64_t axis) { return Unary("arg_max").Attr<int64_t>("axis", axis); }

std::vector<Case> Cases() {
  return {
      {"affine_channel, X of rank 3",
       AffineChannel(),
       {{"x", {1, 3, 4, 4}}, {"scale", {3}}, {"bias", {3}}},
       {{"x", {3, 4, 4}}},
       "out",
       Dims{3, 4, 4}},
      {"affine_grid, Theta of another matrix shape",
       AffineGrid(),
       {{"x", {4, 2, 3}}, {"shape", {4}}},
       {{"x", {5, 3, 2}}},
       "out",
       Dims{5, 8, 6, 2}},
      {"affine_grid, Theta without a batch dimension",
       AffineGrid(),
       {{"x", {4, 2, 3}}, {"shape", {4}}},
       {{"x", {}}},
       "out",
       std::nullopt},
      {"box_coder, priors of five values",
       BoxCoder(),
       {{"prior", {100, 4}}, {"x", {8, 100, 4}}},
       {{"prior", {100, 5}}, {"x", {8, 100, 5}}},
       "out",
       Dims{8, 100, 5}},
      {"box_coder, priors of rank 1",
       BoxCoder(),
       {{"prior", {100, 4}}, {"x", {8, 100, 4}}},
       {{"prior", {100}}},
       "out",
       std::nullopt},
      {"softmax, axis beyond the rank",
       Unary("softmax").Attr<int32_t>("axis", 2),
       {{"x", {2, 3, 4}}},
       {{"x", {6}}},
       "out",
       Dims{6}},
      // The axis names the extent that Out drops: X must still have it.
      {"arg_max, axis beyond the rank",
       ArgMax(2),
       {{"x", {2, 3, 4}}},
       {{"x", {6, 2}}},
       "out",
       std::nullopt},
      {"arg_max, negative axis beyond the rank",
       ArgMax(-3),
       {{"x", {2, 3, 4}}},
       {{"x", {6, 2}}},
       "out",
       std::nullopt},
  };
}

class FirstRunCheckTest : public OpTest {};

TEST_F(FirstRunCheckTest, LaterRunsInferWithoutTheCheck) {
  for (const Case& c : Cases()) {
    for (const auto& [name, dims] : c.first) Shape(name, dims);
    auto op = Attach(c.desc);
    ASSERT_EQ(CheckOf(*op), Verdict::kTrue) << c.what;
    for (const auto& [name, dims] : c.later) Shape(name, dims);
    ASSERT_NE(CheckOf(*op), Verdict::kTrue) << c.what;
    bool inferred = false;
    try {
      inferred = op->InferShape();
    } catch (const std::exception&) {
    }
    if (!c.inferred) {
      EXPECT_FALSE(inferred) << c.what;
      continue;
    }
    ASSERT_TRUE(inferred) << c.what;
    EXPECT_EQ(Get(c.output)->dims(), DDimLite(*c.inferred)) << c.what;
  }
}

}  // namespace
}  // namespace varsok::lite::operators::testing
