// Pad and stream padding in one-operator models: each mode's elements, crops,
// the stream positions channel by channel, and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"

namespace {

using namespace seqinfer_test;
using A = AttrSpec;
using zur_eredi::mobile::KestoStreamPos;

// Pads come in pairs of front and back, counted from the last dimension. {1, 1, 1, 0} on a 2 by 3
// input widens the rows to 1 + 3 + 1 = 5 with its first pair and puts one row in front with its
// second, 2 + 1 = 3. A negative entry removes elements.
OpModel pad(std::vector<int32_t> pads, std::string mode = "constant", float value = 0) {
  return {"pad",
          {OpInput::Fed("x")},
          {A::Ints("pads", std::move(pads)), A::Str("mode", std::move(mode)),
           A::Float("value", value)}};
}

// Elements are compared exactly, since padding copies values or writes the fill and does no
// arithmetic. A crop and a mode can meet in one call: {-1, 1} with reflect drops the 1 from 1 2 3
// 4, then mirrors about the 4 and appends a 3.
TEST(PaddingOpsTest, PadModes) {
  struct Case {
    const char* name;
    OpModel m;
    Fed x;
    // Checked apart from the elements, because a full crop has none: 4 - 2 - 2 = 0 columns gives
    // {1, 0} and an empty y, and the run must still succeed.
    std::vector<int32_t> dims;
    std::vector<float> y;
  } cases[] = {
      {"constant 7",
       pad({1, 2}, "constant", 7),
       {{1, 2, 3, 4, 5, 6}, {2, 3}},
       {2, 6},
       {7, 1, 2, 3, 7, 7, 7, 4, 5, 6, 7, 7}},
      {"two dimensions",
       pad({1, 1, 1, 0}),
       {{1, 2, 3, 4, 5, 6}, {2, 3}},
       {3, 5},
       {0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 4, 5, 6, 0}},
      {"reflect, any case",
       pad({2, 2}, "Reflect"),
       {{1, 2, 3, 4}, {1, 4}},
       {1, 8},
       {3, 2, 1, 2, 3, 4, 3, 2}},
      {"replicate",
       pad({2, 2}, "replicate", 1e-7f),
       {{1, 2, 3, 4}, {1, 4}},
       {1, 8},
       {1, 1, 1, 2, 3, 4, 4, 4}},
      {"crop in front", pad({-1, 0}), {{1, 2, 3, 4}, {1, 4}}, {1, 3}, {2, 3, 4}},
      {"crop and reflect", pad({-1, 1}, "reflect"), {{1, 2, 3, 4}, {1, 4}}, {1, 4}, {2, 3, 4, 3}},
      {"crop it all", pad({-2, -2}), {{1, 2, 3, 4}, {1, 4}}, {1, 0}, {}},
  };
  for (const auto& c : cases) {
    OpGraph g(c.m);
    ASSERT_NE(g.graph, nullptr) << c.name;
    ASSERT_TRUE(g.run({c.x})) << c.name;
    EXPECT_EQ(g.dims(), c.dims) << c.name;
    EXPECT_EQ(g.y(), c.y) << c.name;
  }
}

// Channel k of (1, 2, 10, 4) holds 100·k + row; zero rows are padding.
std::vector<float> channel_rows(int channels, int rows, int cols) {
  std::vector<float> v;
  // Rows count from 1 here, so channel 0 starts with 1 and channel 1 with 101. No element is 0,
  // which keeps the data distinct from the padding.
  for (int k = 0; k < channels; ++k)
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) v.push_back(static_cast<float>(100 * k + r + 1));
  return v;
}

// Builds the expected result independently of the operator, with zero rows inside each channel and
// not just at the ends of the whole tensor. For 2 channels of 10 by 4 and top 3 the order is 12
// zeros, 40 values, 12 zeros, 40 values.
std::vector<float> padded(int channels, int rows, int cols, int top, int bottom) {
  std::vector<float> v;
  for (int k = 0; k < channels; ++k) {
    v.insert(v.end(), size_t(top) * cols, 0.0f);
    for (int r = 0; r < rows; ++r) v.insert(v.end(), cols, static_cast<float>(100 * k + r + 1));
    v.insert(v.end(), size_t(bottom) * cols, 0.0f);
  }
  return v;
}

TEST(PaddingOpsTest, StreamPaddingPerChannel) {
  const OpModel m{"padding",
                  {OpInput::Fed("x")},
                  {A::Int("channel", 2), A::Int("padding_top", 3), A::Int("padding_bottom", 1),
                   A::Int("out_dim", 4)}};
  const auto x = channel_rows(2, 10, 4);
  struct Case {
    KestoStreamPos pos;
    // The rows expected at this position: START gives 10 + 3 = 13, MIDDLE keeps 10, END gives 10 +
    // 1 = 11, and START_END and NONE both give 14.
    int top, bottom;
  } cases[] = {{KestoStreamPos::START, 3, 0},
               {KestoStreamPos::MIDDLE, 0, 0},
               {KestoStreamPos::END, 0, 1},
               {KestoStreamPos::START_END, 3, 1},
               {KestoStreamPos::NONE, 3, 1}};
  // One graph runs all the positions in turn, so its output has to shrink and grow again between
  // calls without keeping rows of the call before.
  OpGraph g(m);
  for (const auto& c : cases) {
    ASSERT_TRUE(g.run({{x, {1, 2, 10, 4}}}, c.pos));
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, 2, 10 + c.top + c.bottom, 4}));
    EXPECT_EQ(g.y(), padded(2, 10, 4, c.top, c.bottom)) << static_cast<int>(c.pos);
  }
  // A 2-D input keeps the first out_dim values of each row.
  OpGraph two({"padding",
               {OpInput::Fed("x")},
               {A::Int("channel", 1), A::Int("padding_top", 2), A::Int("padding_bottom", 0),
                A::Int("out_dim", 3)}});
  ASSERT_TRUE(two.run({{channel_rows(1, 10, 4), {10, 4}}}, KestoStreamPos::START));
  // Ten rows and two on top make 12, and out_dim 3 narrows the four columns to three.
  EXPECT_EQ(two.dims(), (std::vector<int32_t>{12, 3}));
  EXPECT_EQ(two.y(), padded(1, 10, 3, 2, 0));
}

TEST(PaddingOpsTest, RefusedModelsAndInputs) {
  auto padding_with = [](int channel, int top, int bottom, int out) {
    return OpModel{"padding",
                   {OpInput::Fed("x")},
                   {A::Int("channel", channel), A::Int("padding_top", top),
                    A::Int("padding_bottom", bottom), A::Int("out_dim", out)}};
  };
  // The model's own checks report before the element type is looked at.
  OpModel int8_x = padding_with(0, 1, 1, 4);
  // This model has two reasons to be refused, channel 0 and a one-byte element type. Expecting the
  // channel report below pins the order of the checks.
  int8_x.inputs[0].data_type = 3;
  struct Case {
    OpModel m;
    // Left empty where the model alone must cause the refusal. Otherwise the shape matters: pads
    // {-3, -2} on 4 columns would leave 4 - 5 = -1, and a reflect pad of 4 is not less than an
    // extent of 4.
    std::vector<int32_t> x_dims;
    std::string report;
  } cases[] = {
      {pad({1, 1}, "edge"),
       {},
       "_mode == \"constant\" || _mode == \"reflect\" || _mode == \"replicate\" was not true."},
      {pad({1, 1}, "replicate", 0.5f), {}, "Padding mode replicate doesn't take in value argument"},
      {pad({1, 1}, "reflect", std::nanf("")),
       {},
       "Padding mode reflect doesn't take in value argument"},
      {{"pad", {OpInput::Fed("a"), OpInput::Fed("b")}}, {}, "_inputs.size() == 1u was not true."},
      {pad({1}),
       {2, 4},
       "pads.size() % 2 == 0 && pads.size() / 2 <= in_shape_vec.size() was not true."},
      {pad({1, 1, 1, 1}),
       {4},
       "pads.size() % 2 == 0 && pads.size() / 2 <= in_shape_vec.size() was not true."},
      {pad({4, 0}, "reflect"),
       {2, 4},
       "reflect padding size should be less than the corresponding input dimension, but got: "
       "padding (4, 0) at dimension 1 "},
      {pad({-3, -2}),
       {1, 4},
       "out_shape_vec[d] >= 0 && out_shape_vec[d] <= INT32_MAX was not true."},
      {padding_with(0, 1, 1, 4), {}, "_channel > 0 was not true."},
      {int8_x, {}, "_channel > 0 was not true."},
      {padding_with(1, -1, 1, 4), {}, "_padding_top >= 0 was not true."},
      {padding_with(1, 1, -1, 4), {}, "_padding_bottom >= 0 was not true."},
      {padding_with(1, 1, 1, 0), {}, "_out_dim > 0 was not true."},
      {padding_with(1, 1, 1, 4),
       {2, 2, 4},
       "_inputs[0]->ndim() == 2 || _inputs[0]->ndim() == 4 was not true."},
      {padding_with(1, 1, 1, 5), {3, 4}, "_out_dim <= x->size(1) was not true."},
      {padding_with(2, 1, 1, 4),
       {6, 4},
       "(x->ndim() == 2 && _channel == 1) || (x->ndim() == 4 && int64_t{_channel} == "
       "int64_t{x->size(0)} * x->size(1)) was not true."},
      // Pads of INT32_MAX rows each side of 3 frames: 2^32 + 1 rows, which
      // int32 would wrap to one.
      {padding_with(1, INT32_MAX, INT32_MAX, 4), {3, 4}, "rows <= INT32_MAX was not true."},
  };
  for (const auto& k : cases) {
    // The data must fill the shape, so its length is the product of the extents. The values are
    // all 1 because none of the refusals depends on them.
    int n = 1;
    for (int32_t d : k.x_dims) n *= d;
    expect_fed_refused(k.m,
                       k.x_dims.empty() ? std::vector<Fed>{}
                                        : std::vector<Fed>{{std::vector<float>(n, 1.0f), k.x_dims}},
                       k.report);
  }
}

}  // namespace
