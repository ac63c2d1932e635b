// Period pooling: sums and means over the runs the markers close, markers
// that truncate to 1, periods across rows, the unclosed tail; refused
// counts and shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"

namespace seqinfer_test {
namespace {

OpModel pool_model(const std::string& type) { return OpModel{type, {OpInput::Fed("m"), OpInput::Fed("v")}}; }

TEST(PeriodOpsTest, EachPeriodGetsItsSumOrMean) {
  struct Case {
    std::vector<float> markers, values;
    std::vector<int32_t> dims;
    std::vector<float> sum, mean;
  } cases[] = {
      {{0, 0, 1, 0, 1}, {1, 2, 3, 4, 5}, {5}, {6, 6, 6, 9, 9}, {2, 2, 2, 4.5f, 4.5f}},
      {{1, 1, 1}, {3, -1, 7}, {3}, {3, -1, 7}, {3, -1, 7}},
      // 1.5 and 1.99 close like 1; 0.9, 2, -1 and NaN do not.
      {{0.9f, 1.5f, 2, -1, NAN, 1.99f}, {1, 1, 1, 1, 1, 1}, {6}, {2, 2, 4, 4, 4, 4}, {1, 1, 1, 1, 1, 1}},
      // Across rows; the open tail after the last marker holds 0.
      {{0, 0, 0, 1, 0, 0}, {1, 2, 3, 4, 5, 6}, {2, 3}, {10, 10, 10, 10, 0, 0}, {2.5f, 2.5f, 2.5f, 2.5f, 0, 0}},
  };
  for (const Case& k : cases) {
    OpGraph sum(pool_model("period_sum")), mean(pool_model("period_avg"));
    ASSERT_NE(sum.graph, nullptr);
    ASSERT_NE(mean.graph, nullptr);
    ASSERT_TRUE(sum.run({{k.markers, k.dims}, {k.values, k.dims}}));
    ASSERT_TRUE(mean.run({{k.markers, k.dims}, {k.values, k.dims}}));
    EXPECT_EQ(sum.y(), k.sum);
    EXPECT_EQ(mean.y(), k.mean);
    EXPECT_EQ(sum.dims(), k.dims);
  }
  // A second call with a shorter period leaves nothing of the first behind.
  OpGraph g(pool_model("period_sum"));
  ASSERT_TRUE(g.run({{{0, 0, 1}, {3}}, {{1, 1, 1}, {3}}}));
  ASSERT_TRUE(g.run({{{1, 0, 0}, {3}}, {{5, 1, 1}, {3}}}));
  EXPECT_EQ(g.y(), (std::vector<float>{5, 0, 0}));
}

// Neither kind is checked: markers of the 32-bit kind, read as floats, close
// the periods FLOAT32 ones close; one-byte elements have no room for a float.
TEST(PeriodOpsTest, FourByteMarkersAreReadAsFloats) {
  for (const std::string type : {"period_sum", "period_avg"}) {
    OpModel m = pool_model(type);
    m.inputs[0].data_type = 2;
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr) << type;
    ASSERT_TRUE(g.run({{{0, 0, 1, 0, 1}, {5}}, {{1, 2, 3, 4, 5}, {5}}})) << type;
    const std::vector<float> sum = {6, 6, 6, 9, 9}, mean = {2, 2, 2, 4.5f, 4.5f};
    EXPECT_EQ(g.y(), type == "period_sum" ? sum : mean);
    OpModel narrow = pool_model(type);
    narrow.inputs[0].data_type = 3;
    expect_refused(narrow, {}, "holds_floats({_inputs[0], _inputs[1], _outputs[0]})");
  }
}

TEST(PeriodOpsTest, RefusedCountsAndShapes) {
  expect_refused(OpModel{"period_sum", {OpInput::Fed("m")}}, {}, "_inputs.size() == 2u");
  OpModel two = pool_model("period_avg");
  two.outputs = 2;
  expect_refused(two, {}, "_outputs.size() == 1u");
  expect_fed_refused(pool_model("period_sum"), {{{1, 1}, {2}}, {{1, 1}, {1, 2}}},
                     "_inputs[0]->_shape == _inputs[1]->_shape was not true.");
}

}  // namespace
}  // namespace seqinfer_test
