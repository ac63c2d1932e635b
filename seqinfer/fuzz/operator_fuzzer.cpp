// One-operator models of the layer library: the bytes choose the type key,
// its attributes, the number of inputs, and two rounds of input shapes and
// values, so every operator's checks meet odd shapes across create, resize
// and run, and a later call meets what an earlier one left behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/model_loader.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/tests/model_writer.h"

namespace {

// Installed as the log hook before the model is loaded, so messages sent through the hook while a
// random model is refused are dropped instead of filling the fuzzer's output.
void quiet(int32_t, const char*) {}

// A forward-only cursor over the fuzzer's input. It borrows the buffer, so it must not outlive the
// call that received it. Every choice in this harness is drawn through one shared instance, which
// makes the order of the reads the input format itself.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Reading past the end gives 0 and leaves the position alone, so a short input still describes a
  // complete model. From that point each flag byte reads as no flags, each table lookup takes its
  // first entry, and an expression such as next() % 4 - 1 gives -1.
  uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
  // The byte is taken as signed and divided by 16, which gives steps of 0.0625 from -8 to 7.9375.
  // Byte 0x18 is 24 and becomes 1.5; byte 0xF0 is -16 and becomes -1. Infinities and NaN can't
  // come out of here, but zero and negative values can.
  float value() {
    const int8_t b = static_cast<int8_t>(next());
    return static_cast<float>(b) / 16.0f;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The first input byte, modulo the table's length, picks the entry. With 145 keys, bytes 145 to
// 255 wrap to indexes 0 to 110, so those keys have two byte values each and the rest have one.
// Adding, removing or moving an entry changes which operator a saved input selects, and past 256
// entries a single byte could no longer reach them all.
const char* const kKeys[] = {"add_bias",
                             "add_const",
                             "add",
                             "mul",
                             "div",
                             "negative",
                             "pow",
                             "log",
                             "clip",
                             "scale",
                             "sum",
                             "full",
                             "switch_full",
                             "matmul",
                             "highway",
                             "prelu",
                             "lstm_tf_combine",
                             "lstm_tf",
                             "gru_cudnn",
                             "gru",
                             "gru_tf",
                             "lstmp",
                             "rnn",
                             "sru",
                             "attention",
                             "attention_pooling",
                             "multihead_attention_pooling",
                             "multihead_self_attention",
                             "scaled_dot_product_attention",
                             "batch_norm",
                             "layer_norm",
                             "conv1d",
                             "conv1d_stream",
                             "pool1d",
                             "conv1d_transpose",
                             "conv1d_transpose_stream",
                             "concat",
                             "broadcast_concat",
                             "repeat",
                             "slice",
                             "switch_slice",
                             "get_last_time",
                             "downsample",
                             "reshape",
                             "transpose",
                             "shift",
                             "trunc",
                             "reduce_mean",
                             "softmax",
                             "arange",
                             "linspace",
                             "onehot_splice",
                             "embed",
                             "pos_embedding",
                             "pos_encoding",
                             "qrnn",
                             "pad",
                             "padding",
                             "dropout",
                             "cusum",
                             "call_back",
                             "common_callback",
                             "feed3d_rnn",
                             "image_conv",
                             "image_conv_transpose",
                             "image_pad",
                             "image_pool",
                             "interpolate",
                             "image_bat_norm",
                             "instance_norm",
                             "proposal",
                             "psroi_pool",
                             "restore_nms",
                             "audio_conv",
                             "complex_abs",
                             "complex_full",
                             "complex_linear",
                             "complex_image_conv",
                             "add_doa_feat",
                             "apply_doa_feat",
                             "align_ctc_peak",
                             "las_decoder",
                             "conformer_encoder",
                             "decoder",
                             "cmvn",
                             "context",
                             "class_full",
                             "class_softmax",
                             "class_softmax_out_two",
                             "context_conv",
                             "decoder_v2",
                             "conformer_encoder_v5",
                             "audio_roi_pool",
                             "audio_splice",
                             "encoder_block",
                             "fft",
                             "ifft",
                             "fbank",
                             "float_as_complex",
                             "crf",
                             "poi_lm_threshold_combine",
                             "sentence_embedding",
                             "time_manipulate",
                             "embed_bert",
                             "embed_bert_v2",
                             "second_order_diff",
                             "encoder_block_v2",
                             "encoder_bert",
                             "transformer_decoder_v2",
                             "encoder_encoding",
                             "transformer_decoder_v1",
                             "rnnlm_decoder",
                             "fclassify_transformer_decoder",
                             "fft_fclp",
                             "punc_transformer_decoder",
                             "punc_transformer_decoder_v2",
                             "tacotron_decoder",
                             "tacotron_decoder_stream",
                             "tacotron_decoder_tf_stream",
                             "tacotron_decoder_v1",
                             "tacotron_decoder_v3",
                             "wavernn",
                             "tacotron_decoder_v3_stream",
                             "tacotron_decoder_v4_stream",
                             "tacotron_decoder_v5_stream",
                             "overlap_and_add",
                             "tacotron_decoder_v2",
                             "tacotron_label",
                             "tacotron_switch",
                             "lpcnet_sample",
                             "gst_attention",
                             "duration_to_score",
                             "duration_to_se",
                             "upsample_by_phone_duration",
                             "upsample",
                             "tts_mel_normalize",
                             "round_significant_layer",
                             "period_sum",
                             "period_avg",
                             "melrnn",
                             "tp_ar_decoder",
                             "tp_ar_decoder_v2",
                             "tp_ar_decoder_infullres",
                             "tp_ar_decoder_fullcov",
                             "liptransfer_rnn"};
// The lookups into this table and the next use the literal moduli 5 and 3 rather than the array
// sizes. A change in length needs the matching modulus changed too, or an entry is left out of
// reach or the index runs past the end.
const char* const kMulTypes[] = {"normal", "1c11", "col", "row", "bcast"};
const char* const kDivTypes[] = {"direct", "col", "row"};

// Takes one byte for the rank, 1 to 4, and one for each dimension, 0 to 5. Bytes 6, 3, 7, 0 give
// rank 3 and the shape [3, 1, 0], which holds no elements. The largest shape has 5 * 5 * 5 * 5 =
// 625 elements, which keeps a round cheap.
std::vector<int32_t> shape(Bytes& in) {
  std::vector<int32_t> dims(1 + in.next() % 4);
  for (auto& d : dims) d = in.next() % 6;
  return dims;
}

// Inputs declared COMPLEX64 take two floats an element.
bool feed(zur_eredi::mobile::Graph* g, Bytes& in, const std::vector<int>& fed,
          const std::vector<bool>& complex) {
  // Two numberings meet here: i counts positions in the fed list, while fed[i] is the operator's
  // input number. The complex flags go by input number. With fed = {0, 2}, position 1 describes x2
  // and looks at complex[2].
  const int inputs = static_cast<int>(fed.size());
  std::vector<std::string> names;
  std::vector<const char*> name_ptrs;
  // Sized once up front, so each input has its own buffer. These buffers and the names are locals
  // that live until the function returns, which covers both graph calls at the end.
  std::vector<std::vector<float>> values(inputs);
  std::vector<const void*> datas;
  std::vector<int32_t> types, ranks, dims;
  // All names are built before the loop below takes a c_str() from any of them. Taking pointers
  // while still appending would leave them dangling, since a growing vector moves its strings and
  // a short string keeps its characters inside the object itself.
  for (int i : fed) names.push_back("x" + std::to_string(i));
  for (int i = 0; i < inputs; ++i) {
    const auto s = shape(in);
    int64_t count = complex[fed[i]] ? 2 : 1;
    // A single zero dimension brings the count to 0. The value buffer then stays empty and its
    // data() may be null, so the graph can be handed a null pointer beside a shape without
    // elements.
    for (int32_t d : s) count *= d;
    for (int64_t k = 0; k < count; ++k) values[i].push_back(in.value());
    name_ptrs.push_back(names[i].c_str());
    // Taken only after the values are filled in, because push_back may move the buffer while it
    // grows.
    datas.push_back(values[i].data());
    types.push_back(1);
    ranks.push_back(static_cast<int32_t>(s.size()));
    // All shapes go into one flat list, and the ranks tell where each one ends. Shapes [2, 3] and
    // [4] become ranks {2, 1} and dims {2, 3, 4}, so both lists must be appended in the same input
    // order.
    dims.insert(dims.end(), s.begin(), s.end());
  }
  // The graph runs only if it accepted the inputs; a refusal ends the round with false. The list
  // of inputs is not empty, since x0 is always fed.
  return g->set_input_data(inputs, name_ptrs.data(), datas.data(), types.data(), ranks.data(),
                           dims.data()) &&
         g->run();
}

}  // namespace

// The bytes are read in a fixed order: key, input count, activation, attributes, constants,
// declared shapes, then two rounds of fed data. A read added or moved in the middle shifts the
// meaning of everything after it in saved inputs. Empty input is still a full case: add_bias with
// one input, no attributes, batch 1, stream position 4 and then 0, and a fed shape of [0].
// Refusals also return 0, since they are ordinary results here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zur_eredi::kesto_set_log_hook(quiet);
  Bytes in(data, size);
  const std::string key = kKeys[in.next() % (sizeof kKeys / sizeof *kKeys)];
  // The multi-band vocoder takes 15 inputs, its four block-sparse weights
  // among them.
  const bool vocoder = key == "lpcnet_sample";
  const bool style = key == "gst_attention";
  const bool mel_rnn = key == "melrnn";
  // One prenet layer and one LSTM: x and three weight pairs. The family
  // adds two latent values' heads (v2), an input projection (in full res),
  // or one weight, two mean and two covariance layers (full covariance).
  const bool tp_ar_v1 = key == "tp_ar_decoder";
  const bool tp_ar_v2 = key == "tp_ar_decoder_v2";
  const bool tp_ar_res = key == "tp_ar_decoder_infullres";
  const bool tp_ar_cov = key == "tp_ar_decoder_fullcov";
  const bool tp_ar = tp_ar_v1 || tp_ar_v2 || tp_ar_res || tp_ar_cov;
  const bool lip = key == "liptransfer_rnn";
  // Keys with a fixed count read no byte for it; the others read one and get 1 to 6 inputs. The
  // same bytes therefore line up differently after this point depending on the key. The largest
  // count, 24, also keeps the 1u << i masks further down within 32 bits.
  const int inputs = vocoder     ? 15
                     : style     ? 9
                     : mel_rnn   ? 13
                     : tp_ar_v1  ? 7
                     : tp_ar_v2  ? 13
                     : tp_ar_res ? 9
                     : tp_ar_cov ? 15
                     : lip       ? 24
                                 : 1 + in.next() % 6;
  const uint8_t activation = in.next() % 7;
  std::vector<seqinfer_test::AttrSpec> attrs;
  // Each set bit adds an attribute and reads its bytes; a clear bit reads nothing, so the operator
  // also meets missing attributes. With 5 here, bits 0 and 2 are set: a following 7 gives mul_type
  // "col" (7 % 5 = 2), and a 3 after it gives dim 2 (3 % 4 - 1). Bit 7 is tested much later, at
  // the group that starts with fold_dim.
  const uint8_t present = in.next();
  if (present & 1)
    attrs.push_back(seqinfer_test::AttrSpec::Str("mul_type", kMulTypes[in.next() % 5]));
  if (present & 2)
    attrs.push_back(seqinfer_test::AttrSpec::Str("div_type", kDivTypes[in.next() % 3]));
  // The range is -1 to 2. Subtracting one after the modulus is the usual pattern below: it puts a
  // negative value and zero among the small usable ones, so both ends of an operator's range check
  // are reached.
  if (present & 4) attrs.push_back(seqinfer_test::AttrSpec::Int("dim", in.next() % 4 - 1));
  if (present & 8) attrs.push_back(seqinfer_test::AttrSpec::Float("scalar", in.value()));
  if (present & 16) attrs.push_back(seqinfer_test::AttrSpec::Float("scalar_add", in.value()));
  // The two bounds are drawn apart and have separate bits, so either may be missing and the
  // minimum may be above the maximum.
  if (present & 32) attrs.push_back(seqinfer_test::AttrSpec::Float("min_val", in.value()));
  if (present & 64) attrs.push_back(seqinfer_test::AttrSpec::Float("max_val", in.value()));
  const uint8_t more = in.next();
  // Goes up to 2, so an attribute that reads like a yes or no also arrives with another value.
  // Several of the flags further down do the same.
  if (more & 1) attrs.push_back(seqinfer_test::AttrSpec::Int("reversed", in.next() % 3));
  if (more & 2) attrs.push_back(seqinfer_test::AttrSpec::Float("zoneout_cell", in.value()));
  if (more & 4) attrs.push_back(seqinfer_test::AttrSpec::Float("zoneout_outputs", in.value()));
  if (more & 8)
    attrs.push_back(seqinfer_test::AttrSpec::Str("rec_act", in.next() % 2 ? "tanh" : "relu"));
  // Not an operator attribute: it is held until the model is written and stored there as a model
  // attribute. It is 0 to 3 when the bit is set and 1 otherwise.
  const int32_t batch = more & 16 ? in.next() % 4 : 1;
  if (more & 32) attrs.push_back(seqinfer_test::AttrSpec::Int("skip_num", in.next() % 4 - 1));
  if (more & 64) {
    attrs.push_back(seqinfer_test::AttrSpec::Float("low_limit", in.value()));
    attrs.push_back(seqinfer_test::AttrSpec::Float("hi_limit", in.value()));
  }
  const uint8_t sizes = in.next();
  if (sizes & 1) attrs.push_back(seqinfer_test::AttrSpec::Int("output_dim", in.next() % 6 - 1));
  if (sizes & 2) {
    const char* const versions[] = {"v1", "v2", "v3", "v4"};
    attrs.push_back(seqinfer_test::AttrSpec::Str("version", versions[in.next() % 4]));
  }
  if (sizes & 4) attrs.push_back(seqinfer_test::AttrSpec::Int("num_heads", in.next() % 5 - 1));
  if (sizes & 8) attrs.push_back(seqinfer_test::AttrSpec::Int("hidden_dim", in.next() % 9 - 1));
  if (sizes & 16) attrs.push_back(seqinfer_test::AttrSpec::Int("a_dim", in.next() % 5 - 1));
  if (sizes & 32) attrs.push_back(seqinfer_test::AttrSpec::Int("r_dim", in.next() % 5 - 1));
  if (sizes & 64) attrs.push_back(seqinfer_test::AttrSpec::Float("epsilon", in.value()));
  if (sizes & 128) attrs.push_back(seqinfer_test::AttrSpec::Int("channel_mode", in.next() % 2));
  // Bits 0 to 6 add attributes. Bit 7 instead decides whether the first round's stream position is
  // drawn from the input, and it is tested only after the history attributes.
  const uint8_t conv = in.next();
  if (conv & 1) attrs.push_back(seqinfer_test::AttrSpec::Int("kernel", in.next() % 6 - 1));
  if (conv & 2) attrs.push_back(seqinfer_test::AttrSpec::Int("stride", in.next() % 5 - 1));
  if (conv & 4) attrs.push_back(seqinfer_test::AttrSpec::Int("dilation", in.next() % 4 - 1));
  if (conv & 8) attrs.push_back(seqinfer_test::AttrSpec::Int("group_num", in.next() % 4 - 1));
  // The amounts, -2 to 5, are written whatever the rule is, so "same" or "valid" can arrive
  // together with explicit padding, and an explicit padding can be negative.
  if (conv & 16) {
    const char* const paddings[] = {"same", "valid", "explicit", "full"};
    attrs.push_back(seqinfer_test::AttrSpec::Str("padding", paddings[in.next() % 4]));
    attrs.push_back(seqinfer_test::AttrSpec::Int("padding_top", in.next() % 8 - 2));
    attrs.push_back(seqinfer_test::AttrSpec::Int("padding_bottom", in.next() % 8 - 2));
  }
  if (conv & 32)
    attrs.push_back(
        seqinfer_test::AttrSpec::Str("padding_mode", in.next() % 2 ? "reflection" : "zero"));
  if (conv & 64)
    attrs.push_back(seqinfer_test::AttrSpec::Str("pooling", in.next() % 2 ? "average" : "max"));
  const uint8_t extra = in.next();
  if (extra & 1) attrs.push_back(seqinfer_test::AttrSpec::Int("output_padding", in.next() % 4 - 1));
  if (extra & 2)
    attrs.push_back(seqinfer_test::AttrSpec::Int("final_pack_trunc", in.next() % 6 - 1));
  if (extra & 4) attrs.push_back(seqinfer_test::AttrSpec::Int("axis", in.next() % 6 - 3));
  if (extra & 8) {
    // Both lengths are read before any value, and they are independent, so the lists may differ in
    // length or be empty. Bytes 1, 2, 7, 0, 11 give start {1} and end {-6, 5}. An empty list is
    // still written, which is a different case from a missing attribute.
    std::vector<int32_t> starts(in.next() % 3), ends(in.next() % 3);
    for (auto& v : starts) v = in.next() % 12 - 6;
    for (auto& v : ends) v = in.next() % 12 - 6;
    attrs.push_back(seqinfer_test::AttrSpec::Ints("start", starts));
    attrs.push_back(seqinfer_test::AttrSpec::Ints("end", ends));
  }
  if (extra & 16)
    attrs.push_back(
        seqinfer_test::AttrSpec::Str("slice_type", in.next() % 2 ? "version2" : "version1"));
  if (extra & 32) attrs.push_back(seqinfer_test::AttrSpec::Ints("repeats", {in.next() % 4 - 1}));
  if (extra & 64) {
    attrs.push_back(seqinfer_test::AttrSpec::Int("step", in.next() % 4 - 1));
  }
  if (extra & 128) {
    // The order has 0 to 4 entries from -1 to 3, drawn one by one. It can repeat an axis, name a
    // negative one, or have a length unlike the input's rank, so it need not be a permutation.
    std::vector<int32_t> dims(in.next() % 7), order(in.next() % 5);
    for (auto& v : dims) v = in.next() % 6 - 2;
    for (auto& v : order) v = in.next() % 5 - 1;
    attrs.push_back(seqinfer_test::AttrSpec::Ints("dims", dims));
    attrs.push_back(seqinfer_test::AttrSpec::Ints("transpose", order));
    attrs.push_back(seqinfer_test::AttrSpec::Int("num_axes", in.next() % 5 - 2));
    attrs.push_back(seqinfer_test::AttrSpec::Int("size", in.next() % 7 - 3));
    attrs.push_back(seqinfer_test::AttrSpec::Str("type", in.next() % 2 ? "left" : "right"));
  }
  const uint8_t gen = in.next();
  // The same names may already be in the list as integer lists from the slice group above. With
  // both bits set the operator carries "start" twice with different types, so its lookup has to
  // cope with the kind as well as the value.
  if (gen & 1) attrs.push_back(seqinfer_test::AttrSpec::Int("start", in.next() % 6 - 1));
  if (gen & 2) attrs.push_back(seqinfer_test::AttrSpec::Int("end", in.next() % 8 - 1));
  if (gen & 4) attrs.push_back(seqinfer_test::AttrSpec::Int("steps", in.next() % 5 - 1));
  if (gen & 8) {
    std::vector<int32_t> range(in.next() % 4);
    for (auto& v : range) v = in.next() % 5 - 1;
    attrs.push_back(seqinfer_test::AttrSpec::Ints("range", range));
  }
  if (gen & 16)
    attrs.push_back(
        seqinfer_test::AttrSpec::Str("embedding_type", in.next() % 2 ? "version4" : "version1"));
  if (gen & 32) attrs.push_back(seqinfer_test::AttrSpec::Int("start_pos", in.next() % 12 - 2));
  // One bit adds the whole group, so these attributes come together or not at all. The output size
  // runs from -1 to 6 and is unrelated to any input's width.
  if (gen & 64) {
    const char* const encodings[] = {"scorelib", "tf", "version1"};
    attrs.push_back(seqinfer_test::AttrSpec::Str("encoding_type", encodings[in.next() % 3]));
    attrs.push_back(seqinfer_test::AttrSpec::Int("has_layer_norm", in.next() % 2));
    attrs.push_back(seqinfer_test::AttrSpec::Int("out_dim", in.next() % 8 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("col_mode", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("version1_duration_times", in.next() % 3 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("version1_duration_dim", in.next() % 3 - 1));
  }
  if (gen & 128) {
    // Up to five entries from -3 to 3. The count can be odd or fail to match twice the input's
    // rank, and negative entries ask for less than no padding.
    std::vector<int32_t> pads(in.next() % 6);
    for (auto& v : pads) v = in.next() % 7 - 3;
    attrs.push_back(seqinfer_test::AttrSpec::Ints("pads", pads));
    const char* const modes[] = {"constant", "Reflect", "replicate", "edge", "stream", "normal"};
    attrs.push_back(seqinfer_test::AttrSpec::Str("mode", modes[in.next() % 6]));
    attrs.push_back(seqinfer_test::AttrSpec::Float("value", in.value()));
    attrs.push_back(seqinfer_test::AttrSpec::Int("channel", in.next() % 5 - 1));
  }
  const uint8_t hist = in.next();
  if (hist & 1) attrs.push_back(seqinfer_test::AttrSpec::Float("dropout_rate", in.value()));
  if (hist & 2) attrs.push_back(seqinfer_test::AttrSpec::Int("first_offset", in.next() % 6 - 1));
  if (hist & 4) attrs.push_back(seqinfer_test::AttrSpec::Int("mid_offset", in.next() % 6 - 1));
  if (hist & 8) attrs.push_back(seqinfer_test::AttrSpec::Int("left_context", in.next() % 4 - 1));
  if (hist & 16) attrs.push_back(seqinfer_test::AttrSpec::Int("right_context", in.next() % 4 - 1));
  if (hist & 32) attrs.push_back(seqinfer_test::AttrSpec::Int("dim_context", in.next() % 3));
  // This is a property of the graph, not of the model, so it waits here until a graph exists. A
  // drawn position is 0 to 4; without the bit it is 4. The byte is read at this place and not
  // where the conv flags are, and saved inputs depend on that.
  const int32_t stream_pos = conv & 128 ? in.next() % 5 : 4;
  if (present & 128) {
    attrs.push_back(seqinfer_test::AttrSpec::Int("fold_dim", in.next() % 6 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("keep_shape", in.next() % 2));
    attrs.push_back(seqinfer_test::AttrSpec::Int("class_num", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Str("t_act", in.next() % 2 ? "tanh" : "linear"));
  }
  // Image, detection, audio and complex layers.
  const uint8_t image = in.next();
  // From here on a bit usually switches a group of attributes instead of one, which keeps the
  // number of flag bytes small while related sizes still arrive together.
  if (image & 1) {
    attrs.push_back(seqinfer_test::AttrSpec::Int("output_maps", in.next() % 7 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("filter_height", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("filter_width", in.next() % 5 - 1));
  }
  if (image & 2) {
    attrs.push_back(seqinfer_test::AttrSpec::Int("padding_height", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("padding_width", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("stride_height", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("stride_width", in.next() % 4 - 1));
  }
  // Both the long and the short names for the dilations are written, each with its own value. An
  // operator that looks up either form finds one, and the two may disagree.
  if (image & 4) {
    attrs.push_back(seqinfer_test::AttrSpec::Int("dilation_height", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("dilation_width", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("dilation_h", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("dilation_w", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("output_padding_h", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("output_padding_w", in.next() % 4 - 1));
  }
  if (image & 8) {
    const char* const rules[] = {"same", "explicit", "explicit4d"};
    // The convolution flags may have added "padding" and "padding_mode" already. Nothing here
    // removes duplicates, so an operator can carry the name twice with different text, and its
    // lookup decides which entry counts.
    attrs.push_back(seqinfer_test::AttrSpec::Str("padding", rules[in.next() % 3]));
    attrs.push_back(seqinfer_test::AttrSpec::Int("alignment", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("padding_left", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("padding_right", in.next() % 5 - 1));
    attrs.push_back(
        seqinfer_test::AttrSpec::Str("padding_mode", in.next() % 2 ? "replicate" : "zero"));
  }
  if (image & 16) {
    attrs.push_back(seqinfer_test::AttrSpec::Int("win_height", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("win_width", in.next() % 5 - 1));
    attrs.push_back(
        seqinfer_test::AttrSpec::Str("pool_type", in.next() % 2 ? "maxPooling" : "avgPooling"));
    attrs.push_back(seqinfer_test::AttrSpec::Int("global_pooling", in.next() % 2));
  }
  if (image & 32) {
    // Holds no, one or two factors in steps of 1/16, so zero and negative scales are among them,
    // as is a list too short for two axes.
    std::vector<float> factors(in.next() % 3);
    for (auto& f : factors) f = in.value();
    attrs.push_back(seqinfer_test::AttrSpec::Floats("scalar_factor", factors));
    attrs.push_back(seqinfer_test::AttrSpec::Str("mode", in.next() % 2 ? "linear" : "nearest"));
    const char* const norms[] = {"norm_1c11", "norm_1chw", "norm_1c1w"};
    attrs.push_back(seqinfer_test::AttrSpec::Str("norm_type", norms[in.next() % 3]));
  }
  if (image & 64) {
    attrs.push_back(seqinfer_test::AttrSpec::Float("thresh", in.value()));
    attrs.push_back(seqinfer_test::AttrSpec::Int("pre_nms_topn", in.next() % 8 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("post_nms_topn", in.next() % 8 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("min_size", in.next() % 4));
    // The two lists are sized independently from 0 to 2 entries, so one can be empty while the
    // other is not, and their values may be zero or negative.
    std::vector<float> ratios(in.next() % 3), scales(in.next() % 3);
    for (auto& v : ratios) v = in.value();
    for (auto& v : scales) v = in.value();
    attrs.push_back(seqinfer_test::AttrSpec::Floats("ratios", ratios));
    attrs.push_back(seqinfer_test::AttrSpec::Floats("scales", scales));
    attrs.push_back(seqinfer_test::AttrSpec::Int("group_size", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Float("spatial_scale", in.value()));
  }
  if (image & 128) {
    // Up to four entries each, with separate lengths. The deviations can be zero or negative, and
    // neither list is matched to the channels of the input that will be fed.
    std::vector<float> means(in.next() % 5), stds(in.next() % 5);
    for (auto& v : means) v = in.value();
    for (auto& v : stds) v = in.value();
    attrs.push_back(seqinfer_test::AttrSpec::Floats("means", means));
    attrs.push_back(seqinfer_test::AttrSpec::Floats("stds", stds));
    attrs.push_back(seqinfer_test::AttrSpec::Int("has_background", in.next() % 2));
  }
  // Bit 4 adds no attribute: it decides whether the byte with the complex flags is read further
  // down. When it is clear, every input and the output are real.
  const uint8_t band = in.next();
  if (band & 1) {
    attrs.push_back(seqinfer_test::AttrSpec::Int("group", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("fbank", in.next() % 9 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("delta", in.next() % 3 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("context", in.next() % 3 - 1));
  }
  if (band & 2) {
    std::vector<int32_t> starts(in.next() % 3);
    for (auto& v : starts) v = in.next() % 10 - 3;
    attrs.push_back(seqinfer_test::AttrSpec::Ints("conv_start", starts));
  }
  if (band & 4) {
    attrs.push_back(seqinfer_test::AttrSpec::Int("dsp_mock", in.next() % 2));
    attrs.push_back(seqinfer_test::AttrSpec::Int("try_fast", in.next() % 2));
    attrs.push_back(seqinfer_test::AttrSpec::Str(
        "op_type", in.next() % 2 ? "fix_beam" : "cplx_concat_channel"));
  }
  if (band & 8) {
    attrs.push_back(seqinfer_test::AttrSpec::Float("array_dist", in.value()));
    // Multiplying by 30 stretches the usual -8 to 7.9375 to -240 to 238.125, so byte 0x10 gives
    // 30. The zone lists below have independent lengths, so a zone may have a begin without an
    // end.
    attrs.push_back(seqinfer_test::AttrSpec::Float("angle_constraint", in.value() * 30));
    std::vector<float> begin(in.next() % 3), end(in.next() % 3);
    for (auto& v : begin) v = in.value();
    for (auto& v : end) v = in.value();
    attrs.push_back(seqinfer_test::AttrSpec::Floats("zone_begin", begin));
    attrs.push_back(seqinfer_test::AttrSpec::Floats("zone_end", end));
  }
  if (band & 32) attrs.push_back(seqinfer_test::AttrSpec::Float("peak_threshold", in.value()));
  if (band & 64) {
    attrs.push_back(seqinfer_test::AttrSpec::Int("time_delay", in.next() % 7 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("peak_pull_num", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("peak_push_num", in.next() % 5 - 1));
  }
  // The blocks from here down go by key. They have no presence bits, so the operator gets these
  // attributes on every run. They come after the general ones, and a name such as "kernel" may
  // then be in the list twice. Kernel, stride and dilation can all be 0 here.
  if (key == "context_conv") {
    const char* const modes[] = {"zero", "reflection", "same"};
    attrs.push_back(seqinfer_test::AttrSpec::Int("kernel", in.next() % 4));
    attrs.push_back(seqinfer_test::AttrSpec::Int("stride", in.next() % 4));
    attrs.push_back(seqinfer_test::AttrSpec::Int("dilation", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("padding_top", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("padding_bottom", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Str("padding_mode", modes[in.next() % 3]));
    attrs.push_back(seqinfer_test::AttrSpec::Int("channel", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("feat_dim", in.next() % 6));
    attrs.push_back(
        seqinfer_test::AttrSpec::Str("data_type", in.next() % 2 ? "complex64" : "float32"));
  }
  if (key == "audio_roi_pool") {
    const char* const pools[] = {"avg", "max", "sum"};
    attrs.push_back(seqinfer_test::AttrSpec::Int("group_size", in.next() % 4));
    attrs.push_back(seqinfer_test::AttrSpec::Str("pool_type", pools[in.next() % 3]));
    attrs.push_back(seqinfer_test::AttrSpec::Str("mode", in.next() % 2 ? "stream" : "normal"));
  }
  if (key == "audio_splice") {
    attrs.push_back(seqinfer_test::AttrSpec::Int("left_context", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("right_context", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("is_stream", in.next() % 2));
  }
  if (key == "fft" || key == "ifft" || key == "fft_fclp") {
    // A table instead of a modulus, so most draws are a small even length, powers of two as well
    // as 6 and 12, and two of the eight entries, -1 and 0, are not usable lengths. The window
    // below is drawn apart, 0 to 8, so it can be longer than the transform.
    const int32_t sizes_of_n[] = {-1, 2, 4, 6, 8, 12, 16, 0};
    attrs.push_back(seqinfer_test::AttrSpec::Int("nfft", sizes_of_n[in.next() % 8]));
    attrs.push_back(seqinfer_test::AttrSpec::Int("channels", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("shift", in.next() % 2));
    attrs.push_back(seqinfer_test::AttrSpec::Int("window", in.next() % 9));
    // One byte is split into single-bit switches: 0x05 turns on use_hamming and use_periodic and
    // leaves the others off. Bits 5 to 7 matter only for fft_fclp.
    const uint8_t flags = in.next();
    attrs.push_back(seqinfer_test::AttrSpec::Int("use_hamming", flags & 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("use_librosa", (flags >> 1) & 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("use_periodic", (flags >> 2) & 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("input_norm", (flags >> 3) & 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("use_wpe", (flags >> 4) & 1));
    if (key == "fft_fclp") {
      attrs.push_back(seqinfer_test::AttrSpec::Int("skip_log", (flags >> 5) & 1));
      attrs.push_back(seqinfer_test::AttrSpec::Int("dsp_mock", (flags >> 6) & 1));
      attrs.push_back(seqinfer_test::AttrSpec::Str("mode", flags & 128 ? "dsp" : "normal"));
    }
  }
  if (key == "fbank") {
    attrs.push_back(seqinfer_test::AttrSpec::Int("nfft", in.next() % 18 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("num_filters", in.next() % 12 - 1));
    // The modulus binds first, then the product, so byte 4 gives 100. The three frequencies are
    // independent: bytes 2, 4, 1 give 200, 8000 and 8000, an upper edge above half the sample
    // rate. A 0 for hi_freq can put the upper edge below the lower one, and the sample rate itself
    // can be 0.
    attrs.push_back(seqinfer_test::AttrSpec::Int("low_freq", in.next() % 3 * 100));
    attrs.push_back(seqinfer_test::AttrSpec::Int("hi_freq", in.next() % 5 * 2000));
    attrs.push_back(seqinfer_test::AttrSpec::Int("sample_freq", in.next() % 3 * 8000));
    const uint8_t flags = in.next();
    attrs.push_back(seqinfer_test::AttrSpec::Int("use_log_fbank", flags & 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("use_power", (flags >> 1) & 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("htk_mode", (flags >> 2) & 1));
    attrs.push_back(seqinfer_test::AttrSpec::Str("mel_filter", flags & 8 ? "tts" : "score"));
  }
  if (key == "poi_lm_threshold_combine") {
    const char* const ops[] = {"add", "minus", "mul", "div", "pow"};
    attrs.push_back(seqinfer_test::AttrSpec::Float("threshold", in.value()));
    attrs.push_back(seqinfer_test::AttrSpec::Float("higher_alpha", in.value()));
    attrs.push_back(seqinfer_test::AttrSpec::Float("lower_alpha", in.value()));
    attrs.push_back(seqinfer_test::AttrSpec::Str("op_type", ops[in.next() % 5]));
    // Start runs from -1 to 3 and end from -1 to 4, independently, so the span can be empty,
    // reversed, or beyond the width of the input.
    attrs.push_back(seqinfer_test::AttrSpec::Int("start_index", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("end_index", in.next() % 6 - 1));
    attrs.push_back(
        seqinfer_test::AttrSpec::Str("mode_type", in.next() % 2 ? "version2" : "version1"));
  }
  if (key == "sentence_embedding") {
    attrs.push_back(seqinfer_test::AttrSpec::Int("r_dim", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("a_dim", in.next() % 4 - 1));
  }
  if (key == "time_manipulate") {
    const char* const types[] = {"float32", "complex64", "int8"};
    attrs.push_back(seqinfer_test::AttrSpec::Int("right_context", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("out_dim", in.next() % 6 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("channel", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Str("data_type", types[in.next() % 3]));
  }
  if (key == "second_order_diff") {
    // Zero is possible for both the channel count and the window, which are natural divisors and
    // loop bounds. The contexts reach 7, more than the 5 frames a fed dimension can hold.
    attrs.push_back(seqinfer_test::AttrSpec::Int("num_channel", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("windows", in.next() % 4));
    attrs.push_back(seqinfer_test::AttrSpec::Int("left_context", in.next() % 9 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("right_context", in.next() % 9 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Str("version", in.next() % 2 ? "v2" : "v1"));
    attrs.push_back(seqinfer_test::AttrSpec::Int("is_stream", in.next() % 2));
  }
  if (key == "encoder_block")
    attrs.push_back(seqinfer_test::AttrSpec::Str("mode", in.next() % 2 ? "stream" : "normal"));
  if (key == "transformer_decoder_v2") {
    attrs.push_back(seqinfer_test::AttrSpec::Int("num_blocks", in.next() % 3 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("num_heads", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("sos", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("eos", in.next() % 4 - 1));
  }
  if (key == "encoder_bert") {
    attrs.push_back(seqinfer_test::AttrSpec::Int("num_heads", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("hidden_units", in.next() % 9 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("use_gelu", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("time_delay", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Str("act_between_full", in.next() % 2 ? "relu" : "tanh"));
  }
  if (key == "fclassify_transformer_decoder") {
    attrs.push_back(seqinfer_test::AttrSpec::Int("num_heads", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("hidden_units", in.next() % 9 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("use_gelu", in.next() % 3));
  }
  if (key == "punc_transformer_decoder" || key == "punc_transformer_decoder_v2") {
    attrs.push_back(seqinfer_test::AttrSpec::Int("num_heads", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("time_delay", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("use_gelu", in.next() % 3));
  }
  // These variants share one attribute set. The layer counts are independent of the number of
  // inputs, so the attributes may announce more weights than the operator was given.
  if (key == "tacotron_decoder" || key == "tacotron_decoder_stream" || key == "tacotron_decoder_tf_stream") {
    attrs.push_back(seqinfer_test::AttrSpec::Int("prenet_layer_num", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("lstm_layer_num", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Float("dropout_rate", in.value()));
    attrs.push_back(seqinfer_test::AttrSpec::Int("attention_kernel", in.next() % 4));
    attrs.push_back(seqinfer_test::AttrSpec::Int("unfold_factor", in.next() % 4));
  }
  if (key == "tacotron_decoder_v1") {
    attrs.push_back(seqinfer_test::AttrSpec::Int("prenet_layer_num", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("f_lstm_layer_num", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("s_lstm_layer_num", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Float("dropout_rate", in.value()));
    attrs.push_back(seqinfer_test::AttrSpec::Int("attention_kernel", in.next() % 4));
    attrs.push_back(seqinfer_test::AttrSpec::Int("unfold_factor", in.next() % 4));
  }
  if (key == "tacotron_decoder_v2") {
    attrs.push_back(seqinfer_test::AttrSpec::Int("prenet_layer_num", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("lstm_layer_num", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("attention_conv1d_num", in.next() % 3));
    // A braced list is evaluated from left to right, so the first byte is certain to become the
    // first entry. As two function arguments the order would be unspecified, and an input could
    // mean different things under different compilers.
    attrs.push_back(seqinfer_test::AttrSpec::Ints("attention_kernel", {in.next() % 4 - 1, in.next() % 4}));
    attrs.push_back(seqinfer_test::AttrSpec::Float("dropout_rate", in.value()));
    attrs.push_back(seqinfer_test::AttrSpec::Int("unfold_factor", in.next() % 4));
  }
  if (key == "tacotron_decoder_v3") {
    attrs.push_back(seqinfer_test::AttrSpec::Int("prenet_layer_num", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("f_lstm_layer_num", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("s_lstm_layer_num", in.next() % 3 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("has_append_gemm", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("is_append_style", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("is_fixed_length", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("attention_kernel", in.next() % 4));
  }
  if (key == "overlap_and_add") {
    // The step can be larger than the frame, for example 3 against 1, which leaves gaps instead of
    // overlap, and both can be zero or -1.
    attrs.push_back(seqinfer_test::AttrSpec::Int("frame_length", in.next() % 7 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("frame_step", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("is_stream", in.next() % 3));
  }
  if (key == "wavernn") {
    const char* const modes[] = {"fast", "normal", "async"};
    attrs.push_back(seqinfer_test::AttrSpec::Str("mode", modes[in.next() % 3]));
  }
  if (style) attrs.push_back(seqinfer_test::AttrSpec::Int("head_num", in.next() % 5 - 1));
  // The number of inputs was fixed earlier for one prenet layer and one LSTM, but the counts here
  // still vary from 0 to 2. Bytes 1 and 1 give the layout that the inputs fit; other draws make
  // the counts disagree with the weights. The three mlp counts vary in the same way.
  if (tp_ar) {
    attrs.push_back(seqinfer_test::AttrSpec::Int("prenet_layer_num", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("lstm_layer_num", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Float("dropout_rate", in.value()));
    attrs.push_back(seqinfer_test::AttrSpec::Str("act_in_loop", in.next() % 2 ? "softplus" : "none"));
    attrs.push_back(seqinfer_test::AttrSpec::Int("with_full_concat", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("reference_latent_dim", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("with_gauss_reset", in.next() % 2));
    attrs.push_back(seqinfer_test::AttrSpec::Int("mlp_pi_layer_num", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("mlp_mu_layer_num", in.next() % 4));
    attrs.push_back(seqinfer_test::AttrSpec::Int("mlp_cov_layer_num", in.next() % 4));
    attrs.push_back(seqinfer_test::AttrSpec::Int("latent_dim", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("gauss_mix", in.next() % 4 - 1));
  }
  if (key == "duration_to_score") attrs.push_back(seqinfer_test::AttrSpec::Float("scale", in.value()));
  if (key == "upsample") {
    const char* const types[] = {"score", "linear", "version1", "other"};
    attrs.push_back(seqinfer_test::AttrSpec::Str("upsample_type", types[in.next() % 4]));
    attrs.push_back(seqinfer_test::AttrSpec::Int("upsample", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("scale_factor", in.next() % 5 - 1));
  }
  if (key == "tts_mel_normalize") {
    attrs.push_back(seqinfer_test::AttrSpec::Float("min_level_db", in.value() * 10.0f));
    attrs.push_back(seqinfer_test::AttrSpec::Float("ref_level_db", in.value() * 10.0f));
    attrs.push_back(seqinfer_test::AttrSpec::Float("max_abs_value", in.value()));
  }
  // Runs from -4 to 9, so rounding is asked for with zero and negative digit counts too.
  if (key == "round_significant_layer")
    attrs.push_back(seqinfer_test::AttrSpec::Int("significant_digits", in.next() % 14 - 4));
  if (vocoder) {
    // All three lengths, 0 to 9, are read before the first value. Unlike the lists above, an empty
    // one is left out of the model, so the operator meets a missing attribute and not an empty
    // list.
    std::vector<float> threshold(in.next() % 10), low(in.next() % 10), hi(in.next() % 10);
    for (auto& v : threshold) v = in.value();
    for (auto& v : low) v = in.value();
    for (auto& v : hi) v = in.value();
    if (!threshold.empty()) attrs.push_back(seqinfer_test::AttrSpec::Floats("threshold", threshold));
    if (!low.empty()) attrs.push_back(seqinfer_test::AttrSpec::Floats("random_low", low));
    if (!hi.empty()) attrs.push_back(seqinfer_test::AttrSpec::Floats("random_hi", hi));
  }
  if (key == "rnnlm_decoder") {
    const char* const versions[] = {"v1", "v2", "v3"};
    attrs.push_back(seqinfer_test::AttrSpec::Str("version", versions[in.next() % 3]));
    attrs.push_back(seqinfer_test::AttrSpec::Int("num_heads", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Str("ff_act_type", in.next() % 2 ? "gelu" : "relu"));
  }
  if (key == "transformer_decoder_v1") {
    attrs.push_back(seqinfer_test::AttrSpec::Int("num_blocks", in.next() % 3 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("use_embedding_gemm", in.next() % 4 - 1));
  }
  if (key == "encoder_encoding")
    attrs.push_back(seqinfer_test::AttrSpec::Str("mode", in.next() % 2 ? "stream" : "normal"));
  if (key == "encoder_block_v2") {
    const char* const options[] = {"q", "qkv", "kv"};
    attrs.push_back(seqinfer_test::AttrSpec::Int("num_heads", in.next() % 4 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("is_glu", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Int("is_downsample", in.next() % 3));
    attrs.push_back(seqinfer_test::AttrSpec::Str("encoder_downsample_option", options[in.next() % 3]));
    attrs.push_back(seqinfer_test::AttrSpec::Str("mode", in.next() % 2 ? "stream" : "normal"));
    attrs.push_back(seqinfer_test::AttrSpec::Int("history_num", in.next() % 5 - 1));
    attrs.push_back(seqinfer_test::AttrSpec::Int("future_num", in.next() % 5 - 1));
  }
  // Which inputs (bits 0 to 5) and whether the output (bit 6) are complex.
  const uint8_t complex_bits = band & 16 ? in.next() : 0;
  std::vector<bool> complex(inputs);
  // The flag byte widens to int before the shift, so inputs from 8 upward read as real. For
  // operators with more than six inputs, bit 6 marks x6 as well as the output, and bit 7 marks x7.
  for (int i = 0; i < inputs; ++i) complex[i] = (complex_bits >> i) & 1;
  const uint8_t y_type = complex_bits & 64 ? 11 : 1;

  // Each input after the first is either fed at run time or a constant
  // (a weight) with its own shape and values.
  std::vector<std::vector<int32_t>> const_dims(inputs);
  std::vector<std::vector<float>> const_values(inputs);
  // The many-input operators take every weight as a constant.
  const uint32_t constant = vocoder   ? 0x7ffe
                            : mel_rnn ? 0x3ffe
                            : tp_ar   ? (1u << inputs) - 2
                            : lip     ? 0xfffffe
                            : style   ? 0x1fe & (in.next() << 1 | 0x100)
                                      : in.next();
  // Constants the vocoder reads as block-sparse: raw bytes, index lists and
  // all, with the counts as int32 values.
  std::vector<bool> sparse(inputs);
  std::vector<std::vector<uint8_t>> sparse_bytes(inputs);
  for (int i = 1; i < inputs; ++i) {
    // The loop starts at 1, so x0 is fed whatever bit 0 says. For the seven-input decoder the mask
    // is (1 << 7) - 2 = 126, bits 1 to 6, which makes every weight a constant. For the style
    // operator byte 0x05 becomes 0x10A: inputs 1, 3 and 8, the last being forced by the 0x100.
    // Mask bits past the last input have no effect.
    if (!(constant & (1u << i))) continue;
    // A constant has at least one dimension here, and the code below relies on that: an empty
    // const_dims[i] is the only mark of a fed input.
    const_dims[i].resize(vocoder ? 2 : 1 + in.next() % 2);
    int64_t count = complex[i] ? 2 : 1;
    // The assignment runs first, then its result multiplies the count. Bytes 3 and 10 give [3, 1]
    // and three floats, or six if complex. For the vocoder the same bytes give [12, 4] and 48
    // floats, since its sizes are multiples of 4 up to 32. A zero size makes a constant without
    // data.
    for (auto& d : const_dims[i]) count *= d = vocoder ? 4 * (in.next() % 9) : in.next() % 9;
    // The last byte is read only for the vocoder's four candidate inputs, because the tests before
    // it stop the expression early. Bytes divisible by 8, one value in eight, leave the weight
    // dense, so the operator also meets the wrong storage kind.
    sparse[i] = vocoder && (i == 4 || i == 6 || i == 8 || i == 10) && in.next() % 8 != 0;
    if (sparse[i]) {
      const int32_t words = in.next() % 64;
      for (int32_t k = 0; k < words; ++k) {
        // Each word takes two bytes. Three draws in four give a small number, 0 to 23, that can
        // pass as a count or an index; the rest are far out of range, as 0x18 becomes 1.5 and then
        // 1500000. The product stays within about eight million either way, so the conversion to
        // int32 is defined.
        const int32_t v = in.next() % 4 ? in.next() % 24 : static_cast<int32_t>(in.value() * 1e6f);
        const auto* b = reinterpret_cast<const uint8_t*>(&v);
        sparse_bytes[i].insert(sparse_bytes[i].end(), b, b + 4);
      }
      // A sparse constant has its bytes already and takes no float values. The number of words, up
      // to 63, has no relation to the declared shape, so the payload may be too short for it or
      // empty.
      continue;
    }
    for (int64_t k = 0; k < count; ++k) const_values[i].push_back(in.value());
  }

  // The splice and the delta features take their frame width from the
  // shape the model declares.
  const std::vector<int32_t> x_dims =
      key == "audio_splice" || key == "second_order_diff" ? std::vector<int32_t>{1, in.next() % 4}
                                                          : std::vector<int32_t>{1};

  seqinfer_test::ModelWriter w;
  // Buffers with data come first; the others are numbered after them.
  int32_t kept = 0;
  // This pass and the one below must use the same test in the same order, because buffers are
  // matched to tensors only by counting. With four inputs of which 1 and 3 are constant, x1 and x3
  // get buffers 0 and 1, x0 and x2 get 2 and 3, and the output gets 4.
  for (int i = 0; i < inputs; ++i)
    if (!const_dims[i].empty()) {
      // The test is on the shape and not on the data, so a constant with a zero dimension still
      // takes a buffer and counts as kept.
      w.add_inline_buffer(sparse[i] ? sparse_bytes[i] : seqinfer_test::float_bytes(const_values[i]));
      ++kept;
    }
  std::vector<int32_t> ids;
  std::vector<int> fed;
  int32_t data_index = 0, empty_index = 0;
  for (int i = 0; i < inputs; ++i) {
    const std::string name = "x" + std::to_string(i);
    // Sparse wins over complex: an input marked as both is written with type 12.
    const uint8_t type = sparse[i] ? 12 : complex[i] ? 11 : 1;
    if (!const_dims[i].empty()) {
      ids.push_back(w.add_tensor(name, const_dims[i], type, data_index++));
    } else {
      w.add_empty_buffer();
      // The declared shape of a fed input is usually just [1], while the data fed later has a
      // shape of its own. The operator is therefore created with one shape and has to resize for
      // another when it runs.
      ids.push_back(w.add_tensor(name, i == 0 ? x_dims : std::vector<int32_t>{1}, type,
                                 kept + empty_index++));
      // Keeps the input number, from which the feeding function rebuilds the name "x" plus the
      // number. The two ways of forming the name must stay the same, or the graph is asked for
      // inputs it doesn't have.
      fed.push_back(i);
    }
  }
  w.add_empty_buffer();
  // Only the vocoder reads a byte here. It declares a width of 80 three times in four and 40
  // otherwise.
  const std::vector<int32_t> y_dims =
      vocoder ? std::vector<int32_t>{1, in.next() % 4 ? 80 : 40} : std::vector<int32_t>{1};
  const int y = w.add_tensor("y", y_dims, y_type, kept + empty_index);
  std::vector<int32_t> fed_ids;
  // Constants are inputs of the operator but not of the model, so the operator gets the full id
  // list and the model only the ids of what will be fed.
  for (int i : fed) fed_ids.push_back(ids[i]);
  w.add_operator("op", key, ids, {y}, activation, attrs);
  w.add_model_attribute(seqinfer_test::AttrSpec::Int("batch", batch));
  w.set_inputs(fed_ids);
  w.set_outputs({y});
  const auto bytes = w.build();

  void* handle = nullptr;
  if (zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(),
                                              zur_eredi::KestoDevice::CPU, 0, &handle) != 0)
    return 0;
  // Takes ownership of the loaded model. The cast back from void* is needed for the right
  // destructor to run. Locals are destroyed in reverse order, so the graph goes before the model
  // it was created from, and the model before the bytes it was loaded from; keep the declarations
  // in this order.
  std::unique_ptr<zur_eredi::mobile::Model> model(static_cast<zur_eredi::mobile::Model*>(handle));
  auto graph = std::make_unique<zur_eredi::mobile::Graph>();
  if (!zur_eredi::mobile::Graph::create_graph(*model, false, 0, graph)) return 0;
  // Set before the data is fed, so that the whole first round, shape checks included, runs under
  // this position.
  graph->_stream_pos = static_cast<zur_eredi::mobile::KestoStreamPos>(stream_pos);
  // The result is ignored on purpose of the test's flow: the second round follows on the same
  // graph even after a refusal, so it also starts from whatever a half-finished round left.
  feed(graph.get(), in, fed, complex);
  // This position is always drawn from the input, and it need not be a sensible successor to the
  // first one.
  graph->_stream_pos = static_cast<zur_eredi::mobile::KestoStreamPos>(in.next() % 5);
  // The second round has new shapes and values for the same inputs. The first round's buffers were
  // freed when that call returned, so a pointer the graph kept from it would now refer to released
  // memory.
  feed(graph.get(), in, fed, complex);
  return 0;
}
