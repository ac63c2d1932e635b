/*
 * Maps operator type keys to the functions that create them, in three layers: a constant table, a
 * map of factories supplied for table keys that have none, and a map of temporary overrides. The
 * table is filled once and only read after that, while both maps change at run time under one
 * shared mutex. A ScopedOperatorFactory swaps an override in when it is constructed and swaps the
 * earlier one back when it is destroyed. Each layer has its own lookup and none falls back on
 * another, so a caller that wants a precedence among them has to ask them in that order.
 */
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "seqinfer/core/operator.h"
#include "seqinfer/mobile/operators/activation_op.h"
#include "seqinfer/mobile/operators/attention_ops.h"
#include "seqinfer/mobile/operators/callback_ops.h"
#include "seqinfer/mobile/operators/class_ops.h"
#include "seqinfer/mobile/operators/complex_ops.h"
#include "seqinfer/mobile/operators/conv_ops.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/dense_ops.h"
#include "seqinfer/mobile/operators/detection_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/encoder_ops.h"
#include "seqinfer/mobile/operators/frontend_ops.h"
#include "seqinfer/mobile/operators/fft_ops.h"
#include "seqinfer/mobile/operators/label_ops.h"
#include "seqinfer/mobile/operators/generator_ops.h"
#include "seqinfer/mobile/operators/history_ops.h"
#include "seqinfer/mobile/operators/image_ops.h"
#include "seqinfer/mobile/operators/las_ops.h"
#include "seqinfer/mobile/operators/layout_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/padding_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/tacotron_ops.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"
#include "seqinfer/mobile/operators/reduce_ops.h"
#include "seqinfer/mobile/operators/select_ops.h"

namespace zur_eredi::mobile {

// Every type key a model may name. Keys whose class is not built yet have no
// factory, so a model that uses one fails to load its graph with a report.
const std::vector<OperatorRegistryEntry>& operator_registry() {
  // A function-local static is built on the first call, and concurrent first calls wait for it, so
  // code that runs during static initialisation elsewhere can already use the table. Keys should
  // stay distinct: a scan such as the one in set_operator_factory stops at the first match, so a
  // second row with the same key would go unnoticed.
  static const std::vector<OperatorRegistryEntry> table = {
      // layers and cells
      {"activation", create_activation_op},
      {"add_bias", create_add_bias_op},
      {"add_const", create_add_const_op},
      {"add", create_add_op},
      {"arange", create_arange_op},
      {"attention", create_attention_op},
      {"attention_pooling", create_attention_pooling_op},
      {"batch_norm", create_batch_norm_op},
      {"broadcast_concat", create_broadcast_concat_op},
      {"call_back", create_call_back_op},
      {"clip", create_clip_op},
      {"common_callback", create_common_callback_op},
      {"concat", create_concat_op},
      {"conv1d", create_conv1d_op},
      {"conv1d_stream", create_conv1d_stream_op},
      {"conv1d_transpose", create_conv1d_transpose_op},
      {"conv1d_transpose_stream", create_conv1d_transpose_stream_op},
      {"cusum", create_cusum_op},
      {"div", create_div_op},
      {"downsample", create_downsample_op},
      {"dropout", create_dropout_op},
      {"embed", create_embed_op},
      {"feed3d_rnn", create_feed3d_rnn_op},
      {"full", create_full_op},
      {"get_last_time", create_get_last_time_op},
      {"gru_cudnn", create_gru_cudnn_op},
      {"gru", create_gru_op},
      {"gru_tf", create_gru_tf_op},
      {"highway", create_highway_op},
      {"layer_norm", create_layer_norm_op},
      {"linspace", create_linspace_op},
      {"log", create_log_op},
      {"lstm_tf_combine", create_lstm_tf_combine_op},
      {"lstm_tf", create_lstm_tf_op},
      {"lstmp", create_lstmp_op},
      {"matmul", create_matmul_op},
      {"mul", create_mul_op},
      {"multihead_attention_pooling", create_multihead_attention_pooling_op},
      {"multihead_self_attention", create_multihead_self_attention_op},
      {"negative", create_negative_op},
      {"onehot_splice", create_onehot_splice_op},
      {"pad", create_pad_op},
      {"padding", create_padding_op},
      {"pool1d", create_pool1d_op},
      {"pos_embedding", create_pos_embedding_op},
      {"pos_encoding", create_pos_encoding_op},
      {"pow", create_pow_op},
      {"prelu", create_prelu_op},
      {"qrnn", create_qrnn_op},
      {"reduce_mean", create_reduce_mean_op},
      {"repeat", create_repeat_op},
      {"reshape", create_reshape_op},
      {"rnn", create_rnn_op},
      {"scale", create_scale_op},
      {"scaled_dot_product_attention", create_scaled_dot_product_attention_op},
      {"shift", create_shift_op},
      {"slice", create_slice_op},
      {"softmax", create_softmax_op},
      {"sru", create_sru_op},
      {"sum", create_sum_op},
      {"switch_full", create_switch_full_op},
      {"switch_slice", create_switch_slice_op},
      {"transpose", create_transpose_op},
      {"trunc", create_trunc_op},
      // OCR decoder and image layers
      {"image_bat_norm", create_image_bat_norm_op},
      {"image_conv", create_image_conv_op},
      {"image_conv_transpose", create_image_conv_transpose_op},
      {"image_pad", create_image_pad_op},
      {"image_pool", create_image_pool_op},
      {"instance_norm", create_instance_norm_op},
      {"interpolate", create_interpolate_op},
      {"ocr_decoder", create_ocr_decoder_op},
      {"proposal", create_proposal_op},
      {"psroi_pool", create_psroi_pool_op},
      {"restore_nms", create_restore_nms_op},
      // attention decoders
      {"decoder", create_decoder_op},
      {"decoder_v2", create_decoder_v2_op},
      {"las_decoder", create_las_decoder_op},
      {"las_decoder_v2", create_las_decoder_v2_op},
      {"las_decoder_v3", create_las_decoder_v3_op},
      {"las_decoder_v4", create_las_decoder_v4_op},
      {"las_decoder_v5", create_las_decoder_v5_op},
      // rodezi front-end and encoders
      {"add_doa_feat", create_add_doa_feat_op},
      {"align_ctc_peak", create_align_ctc_peak_op},
      {"apply_doa_feat", create_apply_doa_feat_op},
      {"audio_conv", create_audio_conv_op},
      {"audio_roi_pool", create_audio_roi_pool_op},
      {"audio_splice", create_audio_splice_op},
      {"class_full", create_class_full_op},
      {"class_softmax", create_class_softmax_op},
      {"class_softmax_out_two", create_class_softmax_out_two_op},
      {"cmvn", create_cmvn_op},
      {"complex_abs", create_complex_abs_op},
      {"complex_full", create_complex_full_op},
      {"complex_image_conv", create_complex_image_conv_op},
      {"complex_linear", create_complex_linear_op},
      {"conformer_encoder", create_conformer_encoder_op},
      {"conformer_encoder_v5", create_conformer_encoder_v5_op},
      {"context_conv", create_context_conv_op},
      {"context", create_context_op},
      {"embed_bert", create_embed_bert_op},
      {"embed_bert_v2", create_embed_bert_v2_op},
      {"encoder_bert", create_encoder_bert_op},
      {"encoder_block", create_encoder_block_op},
      {"encoder_block_v2", create_encoder_block_v2_op},
      {"encoder_encoding", create_encoder_encoding_op},
      {"fbank", create_fbank_op},
      {"float_as_complex", create_float_as_complex_op},
      {"sentence_embedding", create_sentence_embedding_op},
      {"context_conv_complex64", create_context_conv_complex64_op},
      // transformer decoders and language models
      {"crf", create_crf_op},
      {"fclassify_transformer_decoder", create_fclassify_transformer_decoder_op},
      {"poi_lm_threshold_combine", create_poi_lm_threshold_combine_op},
      {"punc_transformer_decoder", create_punc_transformer_decoder_op},
      {"punc_transformer_decoder_v2", create_punc_transformer_decoder_v2_op},
      {"rnnlm_decoder", create_rnnlm_decoder_op},
      {"transformer_decoder", create_transformer_decoder_op},
      {"transformer_decoder_v1", create_transformer_decoder_v1_op},
      {"transformer_decoder_v2", create_transformer_decoder_v2_op},
      {"transformer_decoder_v2_stream", create_transformer_decoder_v2_stream_op},
      {"transformer_decoder_v3", create_transformer_decoder_v3_op},
      // Tacotron decoders
      {"tacotron_decoder", create_tacotron_decoder_op},
      {"tacotron_decoder_stream", create_tacotron_decoder_stream_op},
      {"tacotron_decoder_tf_stream", create_tacotron_decoder_tf_stream_op},
      {"tacotron_decoder_v1", create_tacotron_decoder_v1_op},
      {"tacotron_decoder_v2", create_tacotron_decoder_v2_op},
      {"tacotron_decoder_v3", create_tacotron_decoder_v3_op},
      {"tacotron_decoder_v3_stream", create_tacotron_decoder_v3_stream_op},
      {"tacotron_decoder_v4_stream", create_tacotron_decoder_v4_stream_op},
      {"tacotron_decoder_v5_stream", create_tacotron_decoder_v5_stream_op},
      {"tacotron_label", create_tacotron_label_op},
      {"tacotron_switch", create_tacotron_switch_op},
      // vocoders and signal processing
      {"duration_to_score", create_duration_to_score_op},
      {"duration_to_se", create_duration_to_se_op},
      {"fft_fclp", create_fft_fclp_op},
      {"fft", create_fft_op},
      {"gst_attention", create_gst_attention_op},
      {"ifft", create_ifft_op},
      {"liptransfer_rnn", create_liptransfer_rnn_op},
      {"lpcnet_sample", create_lpcnet_sample_op},
      {"melrnn", create_melrnn_op},
      {"overlap_and_add", create_overlap_and_add_op},
      {"period_avg", create_period_avg_op},
      {"period_sum", create_period_sum_op},
      {"round_significant_layer", create_round_significant_layer_op},
      {"second_order_diff", create_second_order_diff_op},
      {"time_manipulate", create_time_manipulate_op},
      {"tp_ar_decoder_fullcov", create_tp_ar_decoder_fullcov_op},
      {"tp_ar_decoder_infullres", create_tp_ar_decoder_infullres_op},
      {"tp_ar_decoder", create_tp_ar_decoder_op},
      {"tp_ar_decoder_v2", create_tp_ar_decoder_v2_op},
      {"tts_mel_normalize", create_tts_mel_normalize_op},
      {"upsample_by_phone_duration", create_upsample_by_phone_duration_op},
      {"upsample", create_upsample_op},
      {"wavernn", create_wavernn_op},
  };
  // The keys are string literals and the table lives until static objects are destroyed at exit,
  // so callers may keep the reference without copying.
  return table;
}

namespace {
// Guards both the supplied map and the override map. It is not recursive, so supplied() and
// overrides() take no lock themselves: their callers lock first and hold on until they are done
// with the reference or iterator. Code that holds it must not call another function here that
// locks, or it would wait for itself.
std::mutex g_supplied_mutex;
// The map owns a copy of each key, so the caller's characters may go away once
// set_operator_factory returns. Null is not stored as a value: an entry that exists has a factory.
std::map<std::string, OperatorFactory>& supplied() {
  static std::map<std::string, OperatorFactory> m;
  return m;
}
}  // namespace

// Finds the table row with this key and lets that row decide. A row with its own factory gives
// false and leaves the map alone, even when the call asks for a removal. Otherwise the new factory
// silently displaces one supplied earlier, which is not handed back as exchange_override does.
bool set_operator_factory(const char* key, OperatorFactory factory) {
  if (!key) return false;
  for (const auto& e : operator_registry()) {
    // The keys are C strings, so == would compare addresses. strcmp needs two non-null strings,
    // which is why a null key is turned away first.
    if (std::strcmp(e.key, key) != 0) continue;
    if (e.factory) return false;
    // The scan needs no lock because the table is constant; only the map does.
    std::lock_guard<std::mutex> lock(g_supplied_mutex);
    if (factory) {
      supplied()[key] = factory;
    } else {
      // Erasing a key that was not supplied does nothing and still counts as success, so a removal
      // can be repeated.
      supplied().erase(key);
    }
    return true;
  }
  return false;
}

// The pointer is returned by value and stays usable after the lock is released or the entry
// erased. The key must not be null, since the lookup builds a std::string from it.
OperatorFactory supplied_operator_factory(const char* key) {
  std::lock_guard<std::mutex> lock(g_supplied_mutex);
  // find is used because operator[] would insert a null entry for an absent key.
  const auto it = supplied().find(key);
  return it == supplied().end() ? nullptr : it->second;
}

namespace {
// Kept apart from supplied() because an override takes any key, even one whose table row has a
// factory, and because ending an override must leave a supplied factory in place.
std::map<std::string, OperatorFactory>& overrides() {
  static std::map<std::string, OperatorFactory> m;
  return m;
}
// Puts `factory` in force for `key` (none when null); gives the one before.
OperatorFactory exchange_override(const std::string& key, OperatorFactory factory) {
  // One lock covers both reading the earlier factory and setting the new one, so no other swap can
  // slip in between and have its factory lost.
  std::lock_guard<std::mutex> lock(g_supplied_mutex);
  auto& m = overrides();
  const auto it = m.find(key);
  // Copied out before the map changes, since the assignment below overwrites the value that the
  // iterator refers to.
  const OperatorFactory previous = it == m.end() ? nullptr : it->second;
  if (factory) {
    m[key] = factory;
  } else if (it != m.end()) {
    m.erase(it);
  }
  return previous;
}
}  // namespace

// The order of the members matters: key_ is declared before previous_, so it is ready when the
// initialiser of previous_ uses it. A null key becomes the empty string, as a std::string cannot
// be built from null. A null factory lifts an outer override for the life of this scope.
ScopedOperatorFactory::ScopedOperatorFactory(const char* key, OperatorFactory factory)
    : key_(key ? key : ""), previous_(exchange_override(key_, factory)) {}

// Say an outer scope puts A in force for "add" and an inner one B: the outer remembers null, the
// inner A. The inner exit stores A again, then the outer exit passes null, which erases the entry.
// Scopes on one key must therefore end in the reverse order of their start; if the outer ended
// first, the inner would later leave A in force.
ScopedOperatorFactory::~ScopedOperatorFactory() { exchange_override(key_, previous_); }

// Sees only overrides in force, so null says nothing about whether the table or the supplied map
// knows the key. The key must not be null here either.
OperatorFactory overriding_operator_factory(const char* key) {
  std::lock_guard<std::mutex> lock(g_supplied_mutex);
  const auto it = overrides().find(key);
  return it == overrides().end() ? nullptr : it->second;
}

}  // namespace zur_eredi::mobile
