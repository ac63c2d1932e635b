/*
 * Checks that a decoder block's inputs have the widths its products read, and creates the step
 * decoder operator. Both checks walk a table in order and stop at the first entry that fails,
 * reporting it at the caller's position. The first compares dimensions only; the second also
 * requires float data that is already present, and neither changes a tensor. The operator class
 * adds nothing to its base but constructor arguments.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/transformer_graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/transformer_block_inputs.h"
#include "seqinfer/mobile/operators/transformer_step_decoder.h"

namespace zur_eredi::mobile {

bool check_transformer_block_shapes(Tensor* const* block, int32_t H, bool ff_at_most, const char* file,
                                    int line) {
  // Sizes are widened to 64 bits, as H is below, so that products such as 4 * h cannot overflow
  // for a large width.
  const auto rh = [block](int32_t k) { return int64_t{block[k]->raw_height()}; };
  const auto rw = [block](int32_t k) { return int64_t{block[k]->raw_width()}; };
  const auto n = [block](int32_t k) { return block[k]->size(); };
  const int64_t h = H;
  // All conditions are evaluated while the table is built, so each tensor named must exist even if
  // an earlier entry fails. With H = 512 the self-attention projection is [512, 1536] and the
  // key/value width 1024. The key/value height has no entry, as it follows the encoder's width
  // rather than H.
  const struct {
    bool ok;
    const char* text;
  } checks[] = {
      {rh(kWSelfQkv) == h, "_w_self_qkv[i]->raw_height() == _hidden_units"},
      {rw(kWSelfQkv) == 3 * h, "_w_self_qkv[i]->raw_width() == 3 * _hidden_units"},
      {n(kBiasSelfQkv) == 3 * h, "_bias_self_qkv[i].size() == 3 * _hidden_units"},
      {rh(kWSelfLinear) == h, "_w_self_linear[i]->raw_height() == _hidden_units"},
      {rw(kWSelfLinear) == h, "_w_self_linear[i]->raw_width() == _hidden_units"},
      {n(kBiasSelfLinear) == h, "_bias_self_linear[i].size() == _hidden_units"},
      {n(kScaleSelf) == h, "_scale_self[i].size() == _hidden_units"},
      {n(kBSelf) == h, "_b_self[i].size() == _hidden_units"},
      {rh(kWVanQ) == h, "_w_van_q[i]->raw_height() == _hidden_units"},
      {rw(kWVanQ) == h, "_w_van_q[i]->raw_width() == _hidden_units"},
      {n(kBiasVanQ) == h, "_bias_van_q[i].size() == _hidden_units"},
      {rw(kWVanKv) == 2 * h, "_w_van_kv[i]->raw_width() == 2 * _hidden_units"},
      {n(kBiasVanKv) == 2 * h, "_bias_van_kv[i].size() == 2 * _hidden_units"},
      {n(kScaleVan) == h, "_scale_van[i].size() == _hidden_units"},
      {n(kBVan) == h, "_b_van[i].size() == _hidden_units"},
      {rh(kWGlu) == h, "_w_glu[i]->raw_height() == _hidden_units"},
      {rw(kWGlu) == n(kBiasWGlu), "_w_glu[i]->raw_width() == _bias_w_glu[i].size()"},
      {rh(kVGlu) == h, "_v_glu[i]->raw_height() == _hidden_units"},
      {rw(kVGlu) == n(kBiasVGlu), "_v_glu[i]->raw_width() == _bias_v_glu[i].size()"},
      {ff_at_most ? rh(kWFf) <= 4 * h : rh(kWFf) == 4 * h,
       ff_at_most ? "_w_ff[i]->raw_height() <= 4 * _hidden_units"
                  : "_w_ff[i]->raw_height() == 4 * _hidden_units"},
      {rw(kWFf) == h, "_w_ff[i]->raw_width() == _hidden_units"},
      {n(kBiasFf) == h, "_bias_ff[i].size() == _hidden_units"},
  };
  for (const auto& c : checks)
    if (!c.ok) {
      // The text is passed as an argument with its literal [i], so the report names the condition
      // but not the block's number.
      ErrorReporter::get()->report_source(file, line, "%s was not true.", c.text);
      return false;
    }
  return true;
}

bool check_transformer_block_vectors(Tensor* const* block, int32_t H, int32_t G, const char* file,
                                     int line) {
  // kBiasVanLinear, kBiasWFf and kScaleFf have no entry in the shapes table above, so their sizes
  // are checked only here. The two inner branches are held to the caller's G instead of to their
  // own weights' widths.
  const struct {
    int32_t offset;
    int64_t size;
    const char* text;
  } vectors[] = {{kBiasSelfQkv, 3 * H, "_bias_self_qkv[i].size() == 3 * _hidden_units"},
                 {kBiasSelfLinear, H, "_bias_self_linear[i].size() == _hidden_units"},
                 {kScaleSelf, H, "_scale_self[i].size() == _hidden_units"},
                 {kBSelf, H, "_b_self[i].size() == _hidden_units"},
                 {kBiasVanQ, H, "_bias_van_q[i].size() == _hidden_units"},
                 {kBiasVanKv, 2 * H, "_bias_van_kv[i].size() == 2 * _hidden_units"},
                 {kBiasVanLinear, H, "_bias_van_linear[i].size() == _hidden_units"},
                 {kScaleVan, H, "_scale_van[i].size() == _hidden_units"},
                 {kBVan, H, "_b_van[i].size() == _hidden_units"},
                 {kBiasWGlu, G, "_w_glu[i]->raw_width() == _bias_w_glu[i].size()"},
                 {kBiasVGlu, G, "_v_glu[i]->raw_width() == _bias_v_glu[i].size()"},
                 {kBiasWFf, H, "_bias_w_ff[i].size() == _hidden_units"},
                 {kScaleFf, H, "_scale_ff[i].size() == _hidden_units"},
                 {kBiasFf, H, "_bias_ff[i].size() == _hidden_units"}};
  for (const auto& v : vectors) {
    const Tensor* t = block[v.offset];
    // The size alone is not enough: these vectors are read directly as floats, so a quantized one,
    // or one without data at set-up, has to be refused too.
    if (t->data_type() != KestoDataType::FLOAT32 || t->ptr() == nullptr || t->size() != v.size) {
      ErrorReporter::get()->report_source(file, line, "%s was not true.", v.text);
      return false;
    }
  }
  return true;
}

namespace {

class TransformerDecoderOp : public translation::TransformerStepDecoder {
 public:
  // __FILE__ and __LINE__ expand here, so the base receives this source as the position, not its
  // own.
  TransformerDecoderOp() : TransformerStepDecoder(false, __FILE__, __LINE__) {}
};

}  // namespace

// The configuration is not read, and nothing here keeps the pointer, so releasing the operator is
// up to the caller.
Operator* create_transformer_decoder_op(const OperatorConfig&) { return new TransformerDecoderOp; }

}  // namespace zur_eredi::mobile
