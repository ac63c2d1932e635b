/*
 * Makes one pass over the operators in model order, in which a cmvn writes its input record at
 * once while streaming convolutions and sub-band analysis only update running values. Those are
 * applied to record 0 after the pass, on top of whatever a cmvn set, wherever it stood in the
 * order. The graph type is then chosen in stages, each of which may replace the earlier choice.
 * Inputs, operators, subgraphs and model attributes must be loaded before the call.
 */
#include "seqinfer/core/model_postprocess.h"

#include <algorithm>
#include <string>

#include "seqinfer/core/error_reporter.h"

namespace zur_eredi::mobile {
namespace {

bool is_las_decoder(const std::string& t) {
  return t == "las_decoder" || t == "las_decoder_v2" || t == "las_decoder_v3" ||
         t == "las_decoder_v4" || t == "las_decoder_v5";
}

// The record is found by the position of the cmvn's first input among the graph inputs: with graph
// inputs 7 and 9, input 9 gives record 1. A cmvn fed by another tensor goes to record 0, which is
// allowed once per model.
bool configure_cmvn(Model* model, const OperatorConfig& op, bool& is_one_cmvn) {
  KESTO_CHECK(op.inputs.size() == 1u || op.inputs.size() == 3u, false);
  const auto it = std::find(model->inputs.begin(), model->inputs.end(), op.inputs[0]);
  size_t target = 0;
  if (it != model->inputs.end()) {
    target = static_cast<size_t>(it - model->inputs.begin());
  } else {
    // Record 0 takes one such cmvn, and a model without graph inputs has no record 0.
    KESTO_CHECK_AS(!is_one_cmvn && !model->input_configs.empty(), "!is_one_cmvn", false);
    is_one_cmvn = true;
  }
  const AttributeMap& a = *op.attributes;
  int32_t context, left_context = 0, right_context = 0;
  if (a.has_attribute("context")) {
    context = a.get_single_attribute<int32_t>("context", 1);
  } else {
    left_context = a.get_single_attribute<int32_t>("left_context", 0);
    right_context = a.get_single_attribute<int32_t>("right_context", 0);
    // Wider than the attributes, so that extreme contexts are refused, not wrapped.
    const int64_t sum = int64_t{left_context} + right_context + 1;
    // The 0 makes an oversized sum fail the test below: left_context 2147483647 and right_context
    // 0 sum to 2147483648, one past the 32-bit range.
    context = sum > INT32_MAX ? 0 : static_cast<int32_t>(sum);
  }
  KESTO_CHECK(context > 0, false);
  KESTO_CHECK(left_context >= 0, false);
  KESTO_CHECK(right_context >= 0, false);
  InputConfig& in = model->input_configs[target];
  in.context = context;
  in.skip = a.get_single_attribute<int32_t>("skip", 1);
  // Without explicit sides the context is split around the current frame, an odd one out going to
  // the right: context 4 gives left 1 and right 2, and 1 + 2 + 1 is 4 again.
  if (left_context != 0 || right_context != 0) {
    in.left_context = left_context;
    in.right_context = right_context;
  } else {
    in.left_context = (context - 1) / 2;
    in.right_context = context / 2;
  }
  return true;
}

}  // namespace

bool postprocess_model(Model* model) {
  model->input_configs.assign(model->inputs.size(), InputConfig{});
  int64_t stride_product = 1;
  int64_t conv_lookahead = 0;
  int32_t subband_lookahead = 0;
  bool is_one_cmvn = false;
  for (size_t u = 0; u < model->operators.size(); ++u) {
    OperatorConfig& op = model->operators[u];
    const AttributeMap& a = *op.attributes;
    const std::string mode = a.get_single_attribute("mode", "");
    if ((op.type == "image_conv" || op.type == "complex_image_conv") && mode == "stream") {
      // Both padding attributes must be 0 for a streaming convolution.
      int32_t padding_h = a.get_single_attribute<int32_t>("padding", 0);
      KESTO_CHECK(padding_h == 0, false);
      padding_h = a.get_single_attribute<int32_t>("padding_height", 0);
      KESTO_CHECK(padding_h == 0, false);
      const int32_t stride = a.get_single_attribute<int32_t>("stride_height", 1);
      // The default 0 fails the test below, so an operator without the attribute is refused.
      const int32_t kernel_h = a.get_single_attribute<int32_t>("filter_height", 0);
      stride_product *= stride;
      KESTO_CHECK(kernel_h > 0 && kernel_h % 2 == 1, false);
      conv_lookahead = stride * conv_lookahead + (kernel_h - 1) / 2;
      // Kept within the 32-bit fields of the record below (and the 64-bit
      // products of the next layer).
      KESTO_CHECK(conv_lookahead <= INT32_MAX && stride_product <= INT32_MAX, false);
    } else if (op.type == "subband_analyse" && mode == "stream") {
      // A missing delay reads as 0 and is refused. Delay 1 gives look-ahead 0 and delay 5 gives 4;
      // a later operator of this type replaces the value.
      const int32_t delay = a.get_single_attribute<int32_t>("delay", 0);
      KESTO_CHECK(delay > 0, false);
      subband_lookahead = delay - 1;
    } else if (op.type == "cmvn") {
      if (!configure_cmvn(model, op, is_one_cmvn)) return false;
    } else if (is_las_decoder(op.type) || op.type == "las_decoder_v6") {
      SubGraphConfig sg;
      sg.name = op.name;
      sg.type = "ptqra_decode";
      sg.operators.push_back(static_cast<int32_t>(u));
      model->subgraphs.push_back(std::move(sg));
    } else if (op.type == "context_conv") {
      const std::string data_type = a.get_single_attribute("data_type", "float32");
      KESTO_CHECK(data_type == "float32" || data_type == "complex64", false);
      // Operator::create_operator looks operators up by type, so the new name selects another
      // registry entry.
      if (data_type == "complex64") op.type = "context_conv_complex64";
    }
  }
  if ((subband_lookahead > 0 || conv_lookahead > 0) && !model->input_configs.empty()) {
    InputConfig& in = model->input_configs[0];
    const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    // The sums are tested in 64 bits before the narrowing casts. Context grows by what left and
    // right gain together, which keeps it at left + right + 1: from 0, 0 and 1, sub-band 4 and
    // convolution 3 give left 7, right 3 and context 11.
    KESTO_CHECK(fits(int64_t{in.left_context} + subband_lookahead + conv_lookahead) &&
                    fits(int64_t{in.right_context} + conv_lookahead) &&
                    fits(int64_t{in.context} + subband_lookahead + 2 * conv_lookahead) &&
                    fits(int64_t{in.skip} * stride_product),
                false);
    in.left_context += static_cast<int32_t>(subband_lookahead + conv_lookahead);
    in.right_context += static_cast<int32_t>(conv_lookahead);
    in.context += static_cast<int32_t>(subband_lookahead + 2 * conv_lookahead);
    in.skip *= static_cast<int32_t>(stride_product);
  }
  model->graph_type = 0;
  // The first operator with one of these types decides; the others reach continue and never the
  // break.
  for (const auto& op : model->operators) {
    if (is_las_decoder(op.type)) {
      model->graph_type = 1;
    } else if (op.type == "transformer_decoder") {
      model->graph_type = 2;
    } else if (op.type == "gru_lm") {
      model->graph_type = 5;
    } else if (op.type == "ocr_decoder") {
      model->graph_type = 6;
    } else {
      continue;
    }
    break;
  }
  // Subgraphs added in the pass count too, so a model with two las decoders is refused.
  KESTO_CHECK(model->subgraphs.size() == 0 || model->subgraphs.size() == 1, false);
  if (model->subgraphs.size() == 1) {
    const std::string& t = model->subgraphs[0].type;
    if (t == "punc_transformer_decoder") {
      model->graph_type = 3;
    } else if (t == "tacotron_decoder") {
      model->graph_type = 4;
    } else if (t == "transformer") {
      model->graph_type = 2;
    }
  }
  const std::string model_type = model->attributes->get_single_attribute("model_type", "");
  KESTO_CHECK(model_type.empty() || model_type == "rnnlm" || model_type == "ptr", false);
  // This wins over both earlier choices, while "ptr" is accepted without changing the type.
  if (model_type == "rnnlm") model->graph_type = 5;
  return true;
}

}  // namespace zur_eredi::mobile
