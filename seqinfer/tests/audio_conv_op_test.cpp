// The band-wise audio convolution: references with float and 8-bit
// filters, the window positions of the bands, the column order of the
// output and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

OpModel audio_model(const NamedCase& c) {
  const int32_t G = c.i("group"), Og = c.i("Og");
  const int32_t P = c.i("kernel") * c.i("context") * c.i("delta");
  OpModel m{"audio_conv", {OpInput::Fed("x")}};
  if (c.a.count("w_int8") == 0) {
    m.inputs.push_back(OpInput::Const("w", {G * Og, P}, c.f("w")));
  } else {
    std::vector<uint8_t> bytes;
    for (float v : c.f("w_int8")) bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(v)));
    const auto s = float_bytes(c.f("w_scale"));
    bytes.insert(bytes.end(), s.begin(), s.end());
    m.inputs.push_back(OpInput{"w", {G * Og, P}, bytes, 3, 3, 1});
  }
  if (!c.a.at("b").empty()) m.inputs.push_back(OpInput::Const("b", {G, Og}, c.f("b")));
  for (const char* k : {"group", "kernel", "fbank", "delta", "context"})
    m.attrs.push_back(AttrSpec::Int(k, c.i(k)));
  if (!c.a.at("conv_start").empty())
    m.attrs.push_back(AttrSpec::Ints("conv_start", c.ints("conv_start")));
  m.activation = static_cast<uint8_t>(c.i("act"));
  return m;
}

// Two bands of 40 bins (windows over bins 0–20 and 19–39), context frames
// with delta orders, one band starting at bin −1 (read as 0 where it falls
// before the row), a kernel that fills its band (one position), explicit
// starts, a pool of 3 (its own path) and 8-bit filters with one scale each.
TEST(AudioConvOpTest, MatchesTheReference) {
  for (const auto& c : layer_cases("audio_conv")) {
    ReportCapture log;
    OpGraph g(audio_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    const int32_t T = c.i("T");
    const int32_t width = c.i("fbank") * c.i("context") * c.i("delta");
    ASSERT_TRUE(g.run({{c.f("x"), {T, width}}})) << c.name << log.all();
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, c.i("group") * c.i("Og")})) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name);
    if (c.a.at("b").empty()) continue;
    // A bias of three dimensions holds the same rows: the same result.
    OpModel m3 = audio_model(c);
    m3.inputs[2] = OpInput::Const("b", {c.i("group"), c.i("Og"), 1}, c.f("b"));
    OpGraph g3(m3);
    ASSERT_NE(g3.graph, nullptr) << c.name << log.all();
    ASSERT_TRUE(g3.run({{c.f("x"), {T, width}}})) << c.name << log.all();
    expect_all_near(g3.y(), c.a.at("y"), c.name + " with a 3-D bias");
  }
}

// With a one-hot input the output column f·G + g is band g's filter f.
TEST(AudioConvOpTest, ColumnsInterleaveTheBands) {
  // Two bands of four bins, kernel 1: every band's windows read one bin.
  const std::vector<float> w = {1, 2, 3, 4};  // band 0: filters 1, 2; band 1: 3, 4
  OpModel m{"audio_conv",
            {OpInput::Fed("x"), OpInput::Const("w", {4, 1}, w)},
            {AttrSpec::Int("group", 2), AttrSpec::Int("kernel", 1), AttrSpec::Int("fbank", 8),
             AttrSpec::Int("delta", 1), AttrSpec::Int("context", 1)}};
  OpGraph g(m);
  ASSERT_TRUE(g.run({{{0, 0, 0, 0, 0, 0, 0, 1}, {1, 8}}}));
  // Bin 7 lies in band 1 only; band 0's windows (bins 0–4) see zeros.
  EXPECT_EQ(g.y(), (std::vector<float>{0, 3, 0, 4}));
}

TEST(AudioConvOpTest, RefusedModelsAndInputs) {
  const auto c = layer_case("audio_conv", "two_bands_40_bins");  // G 2, k 5, 40 bins, Og 3
  OpModel one = audio_model(c);
  one.inputs.resize(1);
  OpModel starts = audio_model(c);
  starts.attrs.push_back(AttrSpec::Ints("conv_start", {0}));
  OpModel wide_kernel = audio_model(c);
  wide_kernel.attrs[1] = AttrSpec::Int("kernel", 22);
  // The model's own start list reports before the band's width is held
  // against the kernel.
  OpModel wide_starts = wide_kernel;
  wide_starts.attrs.push_back(AttrSpec::Ints("conv_start", {0}));
  OpModel bad_bias = audio_model(c);
  bad_bias.inputs[2] = OpInput::Const("b", {3, 2}, std::vector<float>(6, 0));
  OpModel bad_width = audio_model(c);
  bad_width.inputs[1] = OpInput::Const("w", {6, 4}, std::vector<float>(24, 0));
  OpModel uneven = audio_model(c);
  uneven.inputs[1] = OpInput::Const("w", {5, 5}, std::vector<float>(25, 0));
  uneven.inputs.pop_back();
  // The model's own bias checks report before the weight's rows are held
  // against the bands.
  OpModel uneven_bias = audio_model(c);
  uneven_bias.inputs[1] = OpInput::Const("w", {5, 5}, std::vector<float>(25, 0));
  uneven_bias.inputs[2] = OpInput::Const("b", {2, 3}, std::vector<float>(6, 0));
  // kernel · context · delta past 64 bits.
  OpModel huge = audio_model(c);
  huge.attrs[3] = AttrSpec::Int("delta", 2147483647);
  huge.attrs[4] = AttrSpec::Int("context", 2147483647);
  OpModel no_group = audio_model(c);
  no_group.attrs[0] = AttrSpec::Int("group", 0);
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {one, {}, "input_num == 3u || input_num == 2u"},
      {no_group, {}, "_group > 0"},
      {starts, {}, "_conv_start.size() == _group"},
      {wide_kernel, {}, "fg - _kernel + 2 > 0"},
      {wide_starts, {}, "_conv_start.size() == _group"},
      {bad_width, {}, "_kernel * _context * _delta == w->size(1)"},
      {huge, {}, "_kernel * _context * _delta == w->size(1)"},
      {uneven, {}, "w->size(0) % _group == 0"},
      {bad_bias, {}, "b->size(0) == _group"},
      {uneven_bias, {}, "b->size(1) == w->size(0) / _group"},
      {audio_model(c), {3, 39}, "x->size(1) * _kernel / _fbank == w->size(1)"},
      {audio_model(c), {3, 40, 1}, "x->ndim() == 2"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);
  // The division truncates: one column more still passes.
  OpGraph g(audio_model(c));
  EXPECT_TRUE(g.run({{std::vector<float>(3 * 41, 0.5f), {3, 41}}}));
}

}  // namespace
}  // namespace seqinfer_test
