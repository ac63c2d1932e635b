/*
 * Builds small in-memory models and checks what postprocess_model writes back into them: the
 * per-input context records, the graph type, and changed operator types or subgraphs. Each test
 * fills an Ops, runs the pass on its model, then reads the results from that same model, so the
 * attributes must be set before the call. Settings that contradict each other must make the pass
 * return false, and the captured report must show which condition failed.
 */
#include "seqinfer/core/model_postprocess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report_capture.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::ReportCapture;

// Operators of a model with graph inputs 0 and 1; nothing is loaded, only
// the post-processing pass runs.
struct Ops {
  Model m;
  Ops() { m.inputs = {0, 1}; }
  // Returns the new operator's attributes for the caller to fill in. Inputs are graph input
  // numbers, so {1} means input 1, not a count. The tests finish with one returned reference
  // before they call add again.
  AttributeMap& add(const std::string& type, std::vector<int32_t> inputs = {0}) {
    OperatorConfig c;
    // The operator count before the push is the suffix, so two image_conv operators become
    // image_conv0 and image_conv1.
    c.name = type + std::to_string(m.operators.size());
    c.type = type;
    c.inputs = std::move(inputs);
    m.operators.push_back(std::move(c));
    return *m.operators.back().attributes;
  }
};

TEST(ModelPostprocessTest, StreamingLookAheadGoesToTheFirstInput) {
  Ops o;
  auto& a = o.add("image_conv");
  a.add_attribute<std::string>("mode", "stream");
  a.add_attribute<int32_t>("stride_height", 2);
  a.add_attribute<int32_t>("filter_height", 3);
  auto& b = o.add("image_conv");
  b.add_attribute<std::string>("mode", "stream");
  b.add_attribute<int32_t>("filter_height", 5);
  ASSERT_TRUE(postprocess_model(&o.m));
  const InputConfig& in = o.m.input_configs[0];
  // A kernel of k rows reaches (k - 1) / 2 rows to each side, and only the strides of later
  // convolutions scale that reach. Here it is 1 for the first and 2 for the second, giving 3; the
  // first one's own stride of 2 does not count.
  EXPECT_EQ(in.left_context, 3);
  EXPECT_EQ(in.right_context, 3);
  // The window is the frame itself plus both sides: 3 + 1 + 3.
  EXPECT_EQ(in.context, 7);
  EXPECT_EQ(in.skip, 0);
  // Input 1 gets none of the look-ahead and stays at a single frame.
  EXPECT_EQ(o.m.input_configs[1].context, 1);

  Ops s;
  s.add("cmvn").add_attribute<int32_t>("skip", 1);
  s.add("subband_analyse").add_attribute<std::string>("mode", "stream");
  s.m.operators.back().attributes->add_attribute<int32_t>("delay", 3);
  s.add("image_conv", {0});
  auto& c = *s.m.operators.back().attributes;
  c.add_attribute<std::string>("mode", "stream");
  c.add_attribute<int32_t>("stride_height", 2);
  c.add_attribute<int32_t>("filter_height", 1);
  ASSERT_TRUE(postprocess_model(&s.m));
  // A delay of 3 adds 2 frames, and the one-row kernel adds none, so the window is 1 + 2 = 3.
  EXPECT_EQ(s.m.input_configs[0].left_context, 2);
  EXPECT_EQ(s.m.input_configs[0].context, 3);
  // The cmvn skip of 1 times the convolution stride of 2.
  EXPECT_EQ(s.m.input_configs[0].skip, 2);
}

// Look-ahead has no cap short of the record's 32-bit fields: a kernel of
// 2^25 + 1 rows looks 2^24 ahead, doubled by a stride of 2 after it.
TEST(ModelPostprocessTest, LongLookAheadsAreRecorded) {
  Ops o;
  auto& a = o.add("image_conv");
  a.add_attribute<std::string>("mode", "stream");
  a.add_attribute<int32_t>("filter_height", (1 << 25) + 1);
  auto& b = o.add("image_conv");
  b.add_attribute<std::string>("mode", "stream");
  b.add_attribute<int32_t>("stride_height", 2);
  b.add_attribute<int32_t>("filter_height", 1);
  ASSERT_TRUE(postprocess_model(&o.m));
  const InputConfig& in = o.m.input_configs[0];
  EXPECT_EQ(in.left_context, 1 << 25);
  EXPECT_EQ(in.right_context, 1 << 25);
  EXPECT_EQ(in.context, (1 << 26) + 1);
  // Look-ahead past the 32-bit fields is refused.
  Ops far;
  for (int i = 0; i < 2; ++i) {
    auto& c = far.add("image_conv");
    c.add_attribute<std::string>("mode", "stream");
    // The first reach of 2^19, scaled by the second stride of 2^16, is already 2^35. The strides
    // alone multiply to 2^32.
    c.add_attribute<int32_t>("stride_height", 1 << 16);
    c.add_attribute<int32_t>("filter_height", (1 << 20) + 1);
  }
  ReportCapture log;
  EXPECT_FALSE(postprocess_model(&far.m));
  EXPECT_TRUE(log.contains("was not true.")) << log.all();
}

TEST(ModelPostprocessTest, CmvnContexts) {
  Ops lr;
  // Reading input 1 shows that the cmvn window is recorded for the input it consumes, not always
  // for the first.
  auto& a = lr.add("cmvn", {1});
  a.add_attribute<int32_t>("left_context", 2);
  ASSERT_TRUE(postprocess_model(&lr.m));
  EXPECT_EQ(lr.m.input_configs[1].left_context, 2);
  EXPECT_EQ(lr.m.input_configs[1].right_context, 0);
  EXPECT_EQ(lr.m.input_configs[1].context, 3);
  EXPECT_EQ(lr.m.input_configs[1].skip, 1);

  Ops ctx;
  ctx.add("cmvn").add_attribute<int32_t>("context", 4);
  ASSERT_TRUE(postprocess_model(&ctx.m));
  // A total of 4 leaves 3 frames around the current one; the odd frame goes to the right, giving 1
  // and 2.
  EXPECT_EQ(ctx.m.input_configs[0].left_context, 1);
  EXPECT_EQ(ctx.m.input_configs[0].right_context, 2);
}

TEST(ModelPostprocessTest, GraphTypes) {
  Ops transformer;
  transformer.add("transformer_decoder");
  transformer.m.subgraphs.emplace_back();
  transformer.m.subgraphs.back().type = "tacotron_decoder";
  ASSERT_TRUE(postprocess_model(&transformer.m));
  EXPECT_EQ(transformer.m.graph_type, 4);

  Ops v6;
  v6.add("las_decoder_v6");
  ASSERT_TRUE(postprocess_model(&v6.m));
  EXPECT_EQ(v6.m.graph_type, 0);
  // Must stop the test on failure, because the next line indexes the first subgraph.
  ASSERT_EQ(v6.m.subgraphs.size(), 1u);
  EXPECT_EQ(v6.m.subgraphs[0].type, "ptqra_decode");

  Ops ocr;
  ocr.add("ocr_decoder");
  ocr.add("gru_lm");
  ASSERT_TRUE(postprocess_model(&ocr.m));
  EXPECT_EQ(ocr.m.graph_type, 6);

  Ops lm;
  // No operators here: the model_type attribute alone decides the graph type.
  lm.m.attributes->add_attribute<std::string>("model_type", "rnnlm");
  ASSERT_TRUE(postprocess_model(&lm.m));
  EXPECT_EQ(lm.m.graph_type, 5);

  Ops ptr;
  ptr.m.attributes->add_attribute<std::string>("model_type", "ptr");
  ASSERT_TRUE(postprocess_model(&ptr.m));
  EXPECT_EQ(ptr.m.graph_type, 0);

  Ops cc;
  // The complex data type is folded into the operator's type name.
  cc.add("context_conv").add_attribute<std::string>("data_type", "complex64");
  ASSERT_TRUE(postprocess_model(&cc.m));
  EXPECT_EQ(cc.m.operators[0].type, "context_conv_complex64");
}

TEST(ModelPostprocessTest, InconsistentSettingsFail) {
  struct Case {
    // Text looked up in the captured report. It repeats the failed condition as written, so
    // rewording a check in the pass means updating its entry here.
    const char* report;
    void (*setup)(Ops&);
  } cases[] = {
      {"!is_one_cmvn",
       [](Ops& o) {
         // Neither 5 nor 6 is a graph input of the Ops model, which has only 0 and 1.
         o.add("cmvn", {5});
         o.add("cmvn", {6});
       }},
      {"!is_one_cmvn",
       [](Ops& o) {
         o.m.inputs.clear();
         o.add("cmvn", {5});
       }},
      {"model->subgraphs.size() == 0 || model->subgraphs.size() == 1",
       [](Ops& o) {
         o.add("las_decoder");
         o.add("las_decoder");
       }},
      {"kernel_h > 0 && kernel_h % 2 == 1",
       [](Ops& o) {
         // An even kernel has no centre row, so its reach would differ between the two sides.
         auto& a = o.add("image_conv");
         a.add_attribute<std::string>("mode", "stream");
         a.add_attribute<int32_t>("filter_height", 4);
       }},
      {"padding_h == 0",
       [](Ops& o) {
         auto& a = o.add("complex_image_conv");
         a.add_attribute<std::string>("mode", "stream");
         a.add_attribute<int32_t>("padding_height", 1);
       }},
      {"delay > 0",
       [](Ops& o) { o.add("subband_analyse").add_attribute<std::string>("mode", "stream"); }},
      {"op.inputs.size() == 1u || op.inputs.size() == 3u",
       [](Ops& o) {
         o.add("cmvn", {0, 1});
       }},
      {"context > 0", [](Ops& o) { o.add("cmvn").add_attribute<int32_t>("context", 0); }},
      {"left_context >= 0",
       [](Ops& o) {
         // The window would still total -2 + 1 + 5 = 4, so a check on the total alone would let
         // this through.
         auto& a = o.add("cmvn");
         a.add_attribute<int32_t>("left_context", -2);
         a.add_attribute<int32_t>("right_context", 5);
       }},
      {"data_type == \"float32\" || data_type == \"complex64\"",
       [](Ops& o) { o.add("context_conv").add_attribute<std::string>("data_type", "int8"); }},
      {"model_type.empty()",
       [](Ops& o) { o.m.attributes->add_attribute<std::string>("model_type", "asr"); }},
      // Strides past int32 after the second convolution: a third would take
      // the 64-bit product past its range.
      {"conv_lookahead <= INT32_MAX && stride_product <= INT32_MAX was not true.",
       [](Ops& o) {
         for (int i = 0; i < 3; ++i) {
           auto& a = o.add("image_conv");
           a.add_attribute<std::string>("mode", "stream");
           a.add_attribute<int32_t>("stride_height", INT32_MAX);
           // One-row kernels keep the look-ahead at 0, so only the stride half of the condition
           // can fail.
           a.add_attribute<int32_t>("filter_height", 1);
         }
       }},
      // A window of INT32_MAX - 1 frames and a look-ahead of 2 each side:
      // the record's 32-bit context would wrap.
      {"fits(int64_t{in.context} + subband_lookahead + 2 * conv_lookahead)",
       [](Ops& o) {
         o.add("cmvn").add_attribute<int32_t>("context", INT32_MAX - 1);
         auto& a = o.add("image_conv");
         a.add_attribute<std::string>("mode", "stream");
         a.add_attribute<int32_t>("filter_height", 5);
       }},
  };
  for (const auto& c : cases) {
    Ops o;
    c.setup(o);
    // Fresh for each case and created before the call, so a report from an earlier case cannot
    // satisfy this one.
    ReportCapture log;
    EXPECT_FALSE(postprocess_model(&o.m)) << c.report;
    EXPECT_TRUE(log.contains(c.report)) << c.report << ": " << log.all();
  }
}

}  // namespace
