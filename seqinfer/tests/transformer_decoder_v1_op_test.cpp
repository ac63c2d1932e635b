// The whole-sequence translation decoder against the reference: labels
// truncated toward zero, every label seeing every label and frame, logits
// by the tied embedding or the hidden rows; one changed label changes every
// row; the refused models and labels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

// The constants land after the two fed inputs, so "w1", the embedding, is inputs[2] and the first
// block's weights begin at inputs[3]. The tests below replace weights by these positions, so a new
// fed input here would shift all of them.
OpModel v1_model(const NamedCase& c, int use_embedding_gemm = 1) {
  OpModel m{"transformer_decoder_v1", {OpInput::Fed("enc"), OpInput::Fed("labels")}};
  for (int i = 1; i <= c.i("inputs"); ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  // The refusal cases overwrite attributes by position: attrs[0] is num_blocks and attrs[1] is
  // use_embedding_gemm.
  m.attrs = {AttrSpec::Int("num_blocks", c.i("N")),
             AttrSpec::Int("use_embedding_gemm", use_embedding_gemm)};
  m.model_attrs = {AttrSpec::Int("num_heads", c.i("M"))};
  return m;
}

std::vector<Fed> fed(const NamedCase& c, std::vector<float> labels) {
  // The length is taken before the labels are moved from. Labels are fed as floats in a [T, 1]
  // column, which is what lets a test pass 2.9 or NaN as a label.
  const int32_t T = static_cast<int32_t>(labels.size());
  return {{c.f("enc"), {c.i("S"), c.i("D")}}, {std::move(labels), {T, 1}}};
}

TEST(TransformerDecoderV1OpTest, EveryLabelSeesTheWholeSequence) {
  // Truncation turns 2.9 into 2 and -0.4 into 0, so the second label is still a row of the
  // vocabulary, whereas the -1 in the last test is not.
  const NamedCase c = layer_case("transformer_v1", "whole");  // labels 2.9, -0.4, 6, 3, 3
  const int32_t T = c.i("T");
  for (int gemm : {1, 0}) {
    OpGraph g(v1_model(c, gemm));
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run(fed(c, c.f("labels"))));
    // There is one row per label in both forms. The width tells them apart: V with the tied
    // embedding, H when the hidden rows are returned.
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, gemm ? c.i("V") : c.i("H")}));
    expect_layer_near(g.y(), c.f(gemm ? "logits" : "hidden"), gemm ? "logits" : "hidden");
  }
  // No mask: changing the last label changes the first row too.
  OpGraph g(v1_model(c));
  // The last label changes from 3 to 1 while the frames and the other four labels stay, so a
  // change in row 0 can come only from a later label.
  std::vector<float> labels = c.f("labels");
  labels.back() = 1;
  ASSERT_TRUE(g.run(fed(c, labels)));
  const std::vector<float> want = c.f("logits");
  // The first V values are row 0. Their absolute differences are summed so that shifts of opposite
  // sign cannot cancel out.
  double moved = 0;
  for (int32_t j = 0; j < c.i("V"); ++j) moved += std::fabs(g.y()[j] - want[j]);
  EXPECT_GT(moved, 1e-4);
}

// An 8-bit embedding, with or without a quantisation record naming its
// per-column scales, gives the hidden rows of the float embedding whose
// columns (one per vocabulary entry) are the bytes times the entry's scale.
TEST(TransformerDecoderV1OpTest, Int8EmbeddingsLookUpScaledRows) {
  const NamedCase c = layer_case("transformer_v1", "whole");
  const int32_t H = c.i("H"), V = c.i("V");
  std::vector<float> scale(V), values;
  for (int32_t v = 0; v < V; ++v) scale[v] = 0.02f * static_cast<float>(v + 1);
  // The data is left empty here and filled below: H * V signed bytes row by row, zeros up to a
  // multiple of four, then V float scales.
  OpInput bytes{"w1", {H, V}, {}};
  for (int32_t h = 0; h < H; ++h)
    for (int32_t v = 0; v < V; ++v) {
      // q stays within -127..127, so it fits a signed byte. For h = 1, v = 2 it is 55 - 127 = -72,
      // and with that column's scale of 0.06 the float table holds -4.32.
      const int q = (h * 29 + v * 13) % 255 - 127;
      bytes.bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(q)));
      values.push_back(static_cast<float>(q) * scale[v]);
    }
  while (bytes.bytes.size() % 4) bytes.bytes.push_back(0);
  // With H 8 and V 7 there are 56 bytes, already a multiple of four, so the scales start at byte
  // 56 without padding.
  const std::vector<uint8_t> sb = float_bytes(scale);
  bytes.bytes.insert(bytes.bytes.end(), sb.begin(), sb.end());
  bytes.data_type = 3;
  // Both sides ask for hidden rows, so the comparison covers the lookup of the labels' rows and
  // not logits made with the same table.
  OpModel floats = v1_model(c, 0);
  floats.inputs[2] = OpInput::Const("w1", {H, V}, values);
  OpGraph want(floats);
  ASSERT_NE(want.graph, nullptr);
  ASSERT_TRUE(want.run(fed(c, c.f("labels"))));
  // The bytes and scales are the same in both forms; only the stored type and the quantisation
  // type differ, so both must match the one float result.
  struct Form {
    const char* name;
    int stored_type;
    uint8_t quant_type;
  } forms[] = {{"no quantisation record", -1, 0}, {"by column", 3, 2}};
  for (const Form& f : forms) {
    OpModel m = v1_model(c, 0);
    m.inputs[2] = bytes;
    m.inputs[2].stored_type = f.stored_type;
    m.inputs[2].quant_type = f.quant_type;
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr) << f.name;
    ASSERT_TRUE(g.run(fed(c, c.f("labels")))) << f.name;
    const std::vector<float> got = g.y(), expected = want.y();
    ASSERT_EQ(got.size(), expected.size()) << f.name;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], 1e-5) << f.name << " " << k;
  }
}

TEST(TransformerDecoderV1OpTest, RefusedModelsAndLabels) {
  const NamedCase c = layer_case("transformer_v1", "whole");  // H 8, V 7, D 5
  // Each case edits a fresh copy of the accepted model, so the edit alone accounts for the
  // refusal.
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = v1_model(c);
    edit(m);
    return m;
  };
  // The count has to be the product of the dimensions, as in {8, 4} with 32; the values do not
  // matter to the shape checks.
  const auto floats = [](std::vector<int32_t> d, size_t count) {
    return OpInput::Const("w", std::move(d), std::vector<float>(count, 0.1f));
  };
  // The report is the text of the failed condition; the loop below adds " was not true." and
  // expects exactly that.
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"no heads", with([](OpModel& m) { m.model_attrs.clear(); }), "_num_heads > 0"},
      {"no blocks", with([](OpModel& m) { m.attrs[0] = AttrSpec::Int("num_blocks", 0); }),
       "_num_blocks > 0"},
      {"gemm 2", with([](OpModel& m) { m.attrs[1] = AttrSpec::Int("use_embedding_gemm", 2); }),
       "_use_embedding_gemm == 0 || _use_embedding_gemm == 1"},
      {"inputs", with([](OpModel& m) { m.inputs.pop_back(); }),
       "static_cast<int>(_inputs.size()) == 22 * _num_blocks + 3"},
      {"heads not dividing", with([](OpModel& m) { m.model_attrs = {AttrSpec::Int("num_heads", 3)}; }),
       "_hidden_units % _num_heads == 0"},
      {"flat embedding", with([&](OpModel& m) { m.inputs[2] = floats({56}, 56); }),
       "_w_self_qkv[i]->raw_height() == _hidden_units"},
      {"qkv width", with([&](OpModel& m) { m.inputs[3] = floats({8, 8}, 64); }),
       "_w_self_qkv[i]->raw_width() == 3 * _hidden_units"},
      {"cross query width", with([&](OpModel& m) { m.inputs[3 + 6] = floats({8, 4}, 32); }),
       "_w_van_q[i]->raw_width() == _hidden_units"},
      // Block 1's feed-forward inner width 16 against block 0's 32.
      {"unequal feed-forward widths", with([&](OpModel& m) {
         // Three inputs (frames, labels, embedding) come before block 0 and each block has 22, so
         // block 1 starts at 25. All five feed-forward weights change together: block 1 then
         // agrees with itself, and only the comparison with block 0's width can fail.
         const int b = 3 + 22;
         m.inputs[b + 14] = floats({8, 16}, 128);
         m.inputs[b + 15] = floats({16}, 16);
         m.inputs[b + 16] = floats({8, 16}, 128);
         m.inputs[b + 17] = floats({16}, 16);
         m.inputs[b + 18] = floats({16, 8}, 128);
       }),
       "_w_glu[i] is [H, G] with block 0's G"},
      {"second block's frames", with([&](OpModel& m) { m.inputs[3 + 22 + 8] = floats({6, 16}, 96); }),
       "_w_van_kv[i] rows == _w_van_kv[0] rows"},
  };
  for (const Case& k : cases) {
    expect_fed_refused_exactly(k.m, {}, std::string(k.report) + " was not true.");
    // Also the checks the step decoders share report from this layer's file.
    expect_refused_in(k.m, "transformer_decoder_v1_op");
  }
  // Labels outside the vocabulary, and frames of another width.
  for (float bad : {7.0f, -1.0f, std::nanf("")})
    expect_fed_refused(v1_model(c), fed(c, {1, bad}), "kesto_embedding(_w_embedding, embedding_out, label)");
  // The labels 1 and 2 are both in the vocabulary, so only the frames are wrong: they are 4 wide
  // where the model's D is 5.
  expect_fed_refused(v1_model(c), {{std::vector<float>(12, 0.1f), {3, 4}}, {{1, 2}, {2, 1}}},
                     "encoder output is [S, _w_van_kv rows]");
}

}  // namespace
}  // namespace seqinfer_test
