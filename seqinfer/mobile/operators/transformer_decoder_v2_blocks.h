// The network both greedy decoders of this family run ("transformer_decoder_v2"
// whole, "transformer_decoder_v2_stream" a step per call, one source each):
// their inputs, checks, embedding, position rows and post-norm blocks. The
// checks report the calling decoder's file and line.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/operator.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"

namespace zur_eredi::mobile::decoder_v2 {

// Four tensors come first, then 20 for each block, then the output weight and its bias. With two
// blocks that makes 46 inputs: block 1 starts at 24, the output weight is input 44 and its bias
// input 45.
constexpr int32_t kBlockInputs = 20;

// Offsets of a block's inputs from its first.
enum BlockInput : int32_t {
  // The order is the order of the inputs themselves: each weight is followed by its bias, each
  // norm's scale by its shift. An entry moved or inserted here renames every later tensor, and the
  // last offset plus one must stay equal to kBlockInputs.
  kWSelfQkv = 0,
  kBiasSelfQkv,
  kWSelfLinear,
  kBiasSelfLinear,
  kScaleSelf,
  kBSelf,
  kWVanQ,
  kBiasVanQ,
  kWVanKv,
  kBiasVanKv,
  kWVanLinear,
  kBiasVanLinear,
  kScaleVan,
  kBVan,
  kWFull1,
  kBiasFull1,
  kWFull2,
  kBiasFull2,
  kScaleFull,
  kBFull,
};

// The seven weights of a block that linear() multiplies by. transpose_weights re-lays them and
// weights_relaid checks them through this one table, so a new product weight has to be listed here
// before linear() may read it as transposed. `text` is reported when the re-lay ran with flag
// false, `flagged` when it ran with true.
constexpr struct {
  int32_t offset;
  const char* text;
  const char* flagged;
} kMatrices[] = {
    {kWSelfQkv, "transpose_tensor(_w_self_qkv[i])", "transpose_tensor(_w_self_qkv[i], true)"},
    {kWSelfLinear, "transpose_tensor(_w_self_linear[i])",
     "transpose_tensor(_w_self_linear[i], true)"},
    {kWVanQ, "transpose_tensor(_w_van_q[i])", "transpose_tensor(_w_van_q[i], true)"},
    {kWVanKv, "transpose_tensor(_w_van_kv[i])", "transpose_tensor(_w_van_kv[i], true)"},
    {kWVanLinear, "transpose_tensor(_w_van_linear[i])", "transpose_tensor(_w_van_linear[i], true)"},
    {kWFull1, "transpose_tensor(_w_full1[i])", "transpose_tensor(_w_full1[i], true)"},
    {kWFull2, "transpose_tensor(_w_full2[i])", "transpose_tensor(_w_full2[i], true)"}};

// The blocks both decoders of this family run: a token embedding with
// position rows and a layer norm, then post-norm blocks (self-attention over
// the steps so far, attention over the encoder frames, a sigmoid
// feed-forward), each sublayer scaled before its residual, and a softmax
// over the vocabulary.
class DecoderV2Blocks : public Operator {
 protected:
  // Default arguments are evaluated where the call is written, which is how the report gets the
  // decoder's own position; helpers called from here must be handed `file` and `line` explicitly
  // or they would report this header. Has to run before bind_inputs, which counts the inputs by
  // _num_blocks.
  bool read_attributes(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    // The fallback 0 fails the check for both counts, so a model has to state them, while sos and
    // eos may be 0.
    _num_blocks = _attributes->get_single_attribute<int32_t>("num_blocks", 0);
    if (!holds(_num_blocks > 0, "_num_blocks > 0", file, line)) return false;
    _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", 0);
    if (!holds(_num_heads > 0, "_num_heads > 0", file, line)) return false;
    _sos = _attributes->get_single_attribute<int32_t>("sos", 0);
    _eos = _attributes->get_single_attribute<int32_t>("eos", 0);
    if (!holds(_eos >= 0 && _sos >= 0, "_eos >= 0 && _sos >= 0", file, line)) return false;
    _scalar = _attributes->get_single_attribute<float>("scalar", 0.0f);
    return true;
  }

  // Goes from the tensor count to the widths, then to types and data. The count must hold before
  // any input past the first few is indexed, and the later stages rely on the widths.
  bool bind_inputs(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (!holds(_inputs.size() == 4 + static_cast<size_t>(_num_blocks) * 20 + 2,
               "_inputs.size() == 4 + _num_blocks * 20 + 2", file, line))
      return false;
    _w_embedding = _inputs[1];
    _w_full_out = _inputs[4 + kBlockInputs * _num_blocks];
    const int32_t H = _w_embedding->raw_width();
    // H is passed as an argument because _hidden_units is still unset here; it is stored only
    // after the shapes and the table have passed.
    if (!check_shapes(H, file, line)) return false;
    if (!holds(relaid_view_holds(_w_embedding), "_w_embedding is [vocabulary, H]", file, line))
      return false;
    // What the lookup, the heads and the products read beyond the model
    // file's own widths.
    // Rows are read as stored; an 8-bit table has one factor a row.
    const Tensor* e = _w_embedding;
    // embed() finds a row at id * H from the start of the data, which is only right for a table
    // that has not been transposed, and it reads the 8-bit factor at index id. For the same reason
    // transpose_weights leaves this table alone.
    if (!holds(!e->_is_transpose && e->ptr() != nullptr &&
                   (e->data_type() == KestoDataType::FLOAT32 ||
                    (e->data_type() == KestoDataType::INT8 && e->scale().size(0) == e->size(0))),
               "_w_embedding is FLOAT32 or INT8 rows with row factors", file, line))
      return false;
    _hidden_units = H;
    // check_shapes has compared these sizes already; this adds the float type and the data pointer
    // that norm() depends on.
    if (!check_vector(_inputs[2], H, "_scale_embedding.size() == hidden_units", file, line) ||
        !check_vector(_inputs[3], H, "_bias_embedding.size() == hidden_units", file, line))
      return false;
    // check_block takes its widths from _hidden_units, so it cannot move above that assignment.
    for (int32_t i = 0; i < _num_blocks; ++i)
      if (!check_block(i, file, line)) return false;
    // V is the number of output columns. It is not compared with the rows of the embedding table
    // here, which is why embed() checks each id it is given.
    const int32_t V = _w_full_out->raw_width();
    return check_weight(_w_full_out, H, V, "_w_full_out->raw_height() == hidden_units", file,
                        line) &&
           check_vector(_inputs[5 + kBlockInputs * _num_blocks], V,
                        "_w_full_out->raw_width() == _bias_full_out.size()", file, line);
  }

  // The block weights are re-laid with `flag` stored beside them.
  bool transpose_weights(bool flag, const char* file = __builtin_FILE(),
                         int line = __builtin_LINE()) {
    // Stops at the first failure and does not undo the weights already re-laid.
    for (int32_t i = 0; i < _num_blocks; ++i)
      for (const auto& m : kMatrices)
        if (!transpose_tensor(block(i, m.offset), flag)) {
          ErrorReporter::get()->report_source(file, line, "%s was not true.", flag ? m.flagged : m.text);
          return false;
        }
    // The output weight is re-laid with false whatever `flag` the blocks use.
    if (!transpose_tensor(_w_full_out, false)) {
      ErrorReporter::get()->report_source(file, line, "%s was not true.", "transpose_tensor(_w_full_out)");
      return false;
    }
    return true;
  }

  // Lets resize refuse weights that are not re-laid, because linear() passes the transposed flag
  // without looking at the tensor. The embedding is left out, since it is read by rows.
  bool weights_relaid(const char* file = __builtin_FILE(), int line = __builtin_LINE()) const {
    if (!holds(_w_full_out->_is_transpose, "weights are re-laid", file, line)) return false;
    for (int32_t i = 0; i < _num_blocks; ++i)
      for (const auto& m : kMatrices)
        if (!holds(block(i, m.offset)->_is_transpose, "weights are re-laid", file, line))
          return false;
    return true;
  }

  // Position rows: sines at even steps, cosines at odd ones, one exponent
  // a column.
  void position_row(int32_t t, float* row) const {
    const int32_t H = _hidden_units;
    for (int32_t j = 0; j < H; ++j) {
      const float a = static_cast<float>(t) /
                      std::pow(10000.0f, static_cast<float>(2 * j) / static_cast<float>(H));
      // The parity of the step, not of the column, picks the function, so a whole row is sines or
      // cosines. For H = 4 and t = 1 the divisors are 1, 100, 10000 and 1000000, and the row
      // starts cos(1) = 0.540, cos(0.01) = 0.99995. Step 0 is all sin(0) = 0 and adds nothing to
      // the embedding.
      row[j] = t % 2 == 0 ? std::sin(a) : std::cos(a);
    }
  }

  // Block 1's kWVanKv, offset 8, is input 4 + 20 + 8 = 32. Neither index is checked, so
  // bind_inputs must have accepted the count first.
  Tensor* block(int32_t i, int32_t k) const { return _inputs[4 + kBlockInputs * i + k]; }
  const Tensor* bias_full_out() const { return _inputs[5 + kBlockInputs * _num_blocks]; }

  // Biases and norm vectors are read as raw floats with no length passed along, so type, data and
  // exact size are settled here. One text stands for all three conditions: a reported size may
  // also mean another type or no data.
  static bool check_vector(const Tensor* t, int64_t size, const char* text, const char* file,
                           int line) {
    if (t->data_type() == KestoDataType::FLOAT32 && t->ptr() != nullptr && t->size() == size)
      return true;
    ErrorReporter::get()->report_source(file, line, "%s was not true.", text);
    return false;
  }

  bool check_shapes(int32_t H, const char* file, int line) const;
  bool check_block(int32_t i, const char* file, int line) const;
  bool embed(int32_t id, float* x, const char* text, const char* file = __builtin_FILE(),
             int line = __builtin_LINE()) const;

  // A check whose report names the calling decoder's file and line.
  static bool holds(bool ok, const char* text, const char* file, int line) {
    if (!ok) ErrorReporter::get()->report_source(file, line, "%s was not true.", text);
    return ok;
  }

  // c = a · W + b, for a weight that has been re-laid. The factor 0 on c means its old contents do
  // not count, so scratch needs no clearing first. A false return leaves the bias unadded, and
  // callers must give up the step.
  bool linear(const CMat& a, Tensor* w, const Tensor* b, const Mat& c) const {
    if (!kesto_gemm_wrapper(a, false, w, true, c, 1.0f, 0.0f, _graph->_gemm_context, nullptr))
      return false;
    kesto_add_bias(c, as_vector(b), c);
    return true;
  }

  // Works in place, one row at a time, so rows that belong to different hypotheses do not
  // influence each other.
  void norm(const Mat& y, const Tensor* scale, const Tensor* shift) const {
    for (int32_t r = 0; r < y.rows(); ++r)
      layer_norm_row(y.row(r), y.row(r), y.cols(), _epsilon, scale->data<const float>(),
                     shift->data<const float>());
  }

  // out = LN(input + scalar · (a · W + b)).
  bool close(const Mat& input, const Mat& a, int32_t i, int32_t w, int32_t b, int32_t scale,
             int32_t shift, const Mat& out) const {
    // The product overwrites `out` before `input` is added, so the two must be different buffers
    // or the residual would be lost. The decoders keep to this by going from x to x1 to x2 and
    // back to x.
    if (!linear(CMat(a), block(i, w), block(i, b), out)) return false;
    // Scaling comes before the addition so that it touches the sublayer alone: with _scalar 0.5, a
    // product of 4 and an input of 2 give 0.5 · 4 + 2 = 4 ahead of the norm.
    kesto_scale(out, out, _scalar);
    kesto_add(out, input, out);
    norm(out, block(i, scale), block(i, shift));
    return true;
  }

  int32_t _sos = 0;
  int32_t _eos = 0;
  int32_t _num_blocks = 0;
  int32_t _num_heads = 0;
  float _scalar = 0.0f;
  float _epsilon = 1e-6f;
  int32_t _hidden_units = 0;
  // Both point into _inputs and are set by bind_inputs; nothing here frees them.
  Tensor* _w_embedding = nullptr;
  Tensor* _w_full_out = nullptr;
};

// The widths a model file must have, in the order and with the texts a
// reader of the report knows.
inline bool DecoderV2Blocks::check_shapes(int32_t H, const char* file, int line) const {
  struct Check {
    bool ok;
    const char* text;
  };
  // The whole list is evaluated before the loop starts, so every tensor named in it is read even
  // when an early check fails. Only the first failure is reported, which makes the order of the
  // entries part of the behaviour.
  const auto all_hold = [file, line](std::initializer_list<Check> checks) {
    for (const Check& c : checks)
      if (!c.ok) {
        ErrorReporter::get()->report_source(file, line, "%s was not true.", c.text);
        return false;
      }
    return true;
  };
  const int64_t h = H;
  if (!all_hold({{_inputs[2]->size() == h, "_scale_embedding.size() == hidden_units"},
                 {_inputs[3]->size() == h, "_bias_embedding.size() == hidden_units"}}))
    return false;
  for (int32_t i = 0; i < _num_blocks; ++i) {
    const auto rh = [&](int32_t k) { return int64_t{block(i, k)->raw_height()}; };
    const auto rw = [&](int32_t k) { return int64_t{block(i, k)->raw_width()}; };
    const auto n = [&](int32_t k) { return block(i, k)->size(); };
    // The height of _w_self_qkv and the width of _w_van_linear are not compared in this list;
    // check_block covers both sides of every weight.
    if (!all_hold({{rw(kWSelfQkv) == 3 * h, "_w_self_qkv[i]->raw_width() == 3 * hidden_units"},
                   {n(kBiasSelfQkv) == 3 * h, "_bias_self_qkv[i].size() == 3 * hidden_units"},
                   {rh(kWSelfLinear) == h, "_w_self_linear[i]->raw_height() == hidden_units"},
                   {rw(kWSelfLinear) == h, "_w_self_linear[i]->raw_width() == hidden_units"},
                   {n(kBiasSelfLinear) == h, "_bias_self_linear[i].size() == hidden_units"},
                   {n(kScaleSelf) == h, "_scale_self[i].size() == hidden_units"},
                   {n(kBSelf) == h, "_b_self[i].size() == hidden_units"},
                   {rh(kWVanQ) == h, "_w_van_q[i]->raw_height() == hidden_units"},
                   {rw(kWVanQ) == h, "_w_van_q[i]->raw_width() == hidden_units"},
                   {n(kBiasVanQ) == h, "_bias_van_q[i].size() == hidden_units"},
                   {rh(kWVanKv) == h, "_w_van_kv[i]->raw_height() == hidden_units"},
                   {rw(kWVanKv) == 2 * h, "_w_van_kv[i]->raw_width() == 2 * hidden_units"},
                   {n(kBiasVanKv) == 2 * h, "_bias_van_kv[i].size() == 2 * hidden_units"},
                   {rh(kWVanLinear) == h, "_w_van_linear[i]->raw_height() == hidden_units"},
                   {n(kBiasVanLinear) == h, "_bias_van_linear[i].size() == hidden_units"},
                   {n(kScaleVan) == h, "_scale_van[i].size() == hidden_units"},
                   {n(kBVan) == h, "_b_van[i].size() == hidden_units"},
                   {rh(kWFull1) == h, "_w_full1[i]->raw_height() == hidden_units"},
                   {rw(kWFull1) == h, "_w_full1[i]->raw_width() == hidden_units"},
                   {n(kBiasFull1) == h, "_bias_full1[i].size() == hidden_units"},
                   {rh(kWFull2) == h, "_w_full2[i]->raw_height() == hidden_units"},
                   {rw(kWFull2) == h, "_w_full2[i]->raw_width() == hidden_units"},
                   {n(kBiasFull2) == h, "_bias_full2[i].size() == hidden_units"},
                   {n(kScaleFull) == h, "_scale_full[i].size() == hidden_units"},
                   {n(kBFull) == h, "_b_full[i].size() == hidden_units"}}))
      return false;
  }
  return all_hold({{_w_full_out->raw_height() == H, "_w_full_out->raw_height() == hidden_units"},
                   {_w_full_out->raw_width() == bias_full_out()->size(),
                    "_w_full_out->raw_width() == _bias_full_out.size()"}});
}

inline bool DecoderV2Blocks::check_block(int32_t i, const char* file, int line) const {
  const int32_t H = _hidden_units;
  // Every product reads its weight at the widths the rows have.
  if (!check_weight(block(i, kWSelfQkv), H, 3 * H,
                    "_w_self_qkv[i] is [hidden_units, 3 * hidden_units]", file, line) ||
      !check_weight(block(i, kWSelfLinear), H, H,
                    "_w_self_linear[i] is [hidden_units, hidden_units]", file, line) ||
      !check_weight(block(i, kWVanQ), H, H, "_w_van_q[i] is [hidden_units, hidden_units]", file,
                    line) ||
      !check_weight(block(i, kWVanKv), H, 2 * H, "_w_van_kv[i] is [hidden_units, 2 * hidden_units]",
                    file, line) ||
      !check_weight(block(i, kWVanLinear), H, H, "_w_van_linear[i] is [hidden_units, hidden_units]",
                    file, line) ||
      !check_weight(block(i, kWFull1), H, H, "_w_full1[i] is [hidden_units, hidden_units]", file,
                    line) ||
      !check_weight(block(i, kWFull2), H, H, "_w_full2[i] is [hidden_units, hidden_units]", file,
                    line))
    return false;
  // The same sizes as in check_shapes, repeated because check_vector also requires float data that
  // is present.
  const struct {
    int32_t offset;
    int64_t size;
    const char* text;
  } vectors[] = {{kBiasSelfQkv, 3 * H, "_bias_self_qkv[i].size() == 3 * hidden_units"},
                 {kBiasSelfLinear, H, "_bias_self_linear[i].size() == hidden_units"},
                 {kScaleSelf, H, "_scale_self[i].size() == hidden_units"},
                 {kBSelf, H, "_b_self[i].size() == hidden_units"},
                 {kBiasVanQ, H, "_bias_van_q[i].size() == hidden_units"},
                 {kBiasVanKv, 2 * H, "_bias_van_kv[i].size() == 2 * hidden_units"},
                 {kBiasVanLinear, H, "_bias_van_linear[i].size() == hidden_units"},
                 {kScaleVan, H, "_scale_van[i].size() == hidden_units"},
                 {kBVan, H, "_b_van[i].size() == hidden_units"},
                 {kBiasFull1, H, "_bias_full1[i].size() == hidden_units"},
                 {kBiasFull2, H, "_bias_full2[i].size() == hidden_units"},
                 {kScaleFull, H, "_scale_full[i].size() == hidden_units"},
                 {kBFull, H, "_b_full[i].size() == hidden_units"}};
  for (const auto& v : vectors)
    if (!check_vector(block(i, v.offset), v.size, v.text, file, line)) return false;
  return true;
}

// Row `id` of the table, dequantised with its factor when 8-bit.
inline bool DecoderV2Blocks::embed(int32_t id, float* x, const char* text, const char* file,
                                   int line) const {
  const Tensor* e = _w_embedding;
  // Tested before x is written, so a refused id leaves the row as it was.
  if (id < 0 || id >= e->size(0)) {
    ErrorReporter::get()->report_source(file, line, "%s was not true.", text);
    return false;
  }
  const int32_t H = _hidden_units;
  if (e->data_type() == KestoDataType::INT8) {
    // The offset is formed in 64 bits: id 50000 with H = 50000 is 2500000000, beyond int32.
    const int8_t* row = e->data<const int8_t>() + int64_t{id} * H;
    // One factor serves the whole row: a stored 64 with factor 0.01 becomes 0.64.
    const float factor = e->scale().data()[id];
    for (int32_t j = 0; j < H; ++j) x[j] = static_cast<float>(row[j]) * factor;
  } else {
    std::memcpy(x, e->data<const float>() + int64_t{id} * H, sizeof(float) * H);
  }
  return true;
}

}  // namespace zur_eredi::mobile::decoder_v2
