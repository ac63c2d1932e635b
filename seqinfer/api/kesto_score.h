// The engine's function interface: flat functions on opaque handles. A model
// handle is a loaded Model (from the kesto_load_model* functions); an
// instance handle is a Graph or graph driver made by kesto_create from a
// model, which must outlive it. Every function gives 0 for success and 1
// after one report; arguments are tested in the order listed; arrays for
// results are the caller's. No exception leaves a function.
//
// Set-up and tear-down: load a model, set model limits (kesto_ocr_set_*),
// kesto_create instances, run them, kesto_destroy each instance, then
// kesto_unload_model.
#pragma once

#include <cstdint>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/model_loader.h"

namespace zur_eredi {

enum KestoStatus : int32_t {
  KESTO_SUCCESS = 0,
  KESTO_FAILURE = 1,
};

// Element type codes of caller blocks: 0 float32, 8 complex float32.
constexpr int32_t kKestoFloat32 = 0;
constexpr int32_t kKestoComplex64 = 8;

extern const char* const kesto_score_version;

// Per-operator callback of common_callback operators; see the operator.
using KestoCallback = bool (*)(int32_t input_num, const int32_t* input_shape,
                               const int32_t* input_shape_values, const float** input_data,
                               int32_t& output_num, int32_t*& output_shape,
                               int32_t*& output_shape_values, float**& output_data, void* arg);

// Library, models and instances.
const char* kesto_get_version() noexcept;
KestoStatus kesto_get_model_device_type(void* model, KestoDevice* device) noexcept;
KestoStatus kesto_create(void* model, void** handle) noexcept;
// Always 1: this engine has no auxiliary thread.
KestoStatus kesto_create_enable_auxiliary_thread(void* model, int32_t unused,
                                                 void** handle) noexcept;
KestoStatus kesto_destroy(void* handle) noexcept;
KestoStatus kesto_unload_model(void* model) noexcept;

// The model's inputs as declared.
KestoStatus kesto_get_input_num(void* handle, int32_t* count) noexcept;
KestoStatus kesto_get_input_keys(void* handle, int32_t n, char** names) noexcept;
KestoStatus kesto_get_input_dims(void* handle, int32_t n, int32_t* ranks) noexcept;
KestoStatus kesto_get_input_dim_values(void* handle, int32_t n, int32_t* values) noexcept;
KestoStatus kesto_get_input_skip(void* handle, int32_t n, int32_t* values) noexcept;
KestoStatus kesto_get_input_context(void* handle, int32_t n, int32_t* values) noexcept;
KestoStatus kesto_get_input_left_context(void* handle, int32_t n, int32_t* values) noexcept;
KestoStatus kesto_get_input_right_context(void* handle, int32_t n, int32_t* values) noexcept;
KestoStatus kesto_get_input_skip_and_context(void* handle, int32_t n, int32_t* skips, int32_t* left,
                                             int32_t* right) noexcept;
KestoStatus kesto_get_input_reliance(void* handle, int32_t n, int32_t* history,
                                     int32_t* future) noexcept;

// Inference by named inputs; dims holds every input's dimensions in turn.
KestoStatus kesto_inference(void* handle, int32_t n, const char* const* names,
                            const void* const* datas, const int32_t* types, const int32_t* ranks,
                            const int32_t* dims) noexcept;
KestoStatus kesto_inference_stream(void* handle, int32_t n, int32_t pos, const char* const* names,
                                   const void* const* datas, const int32_t* types,
                                   const int32_t* ranks, const int32_t* dims) noexcept;

// The model's outputs as the last run left them.
KestoStatus kesto_get_output_num(void* handle, int32_t* count) noexcept;
KestoStatus kesto_get_output_keys(void* handle, int32_t n, char** names) noexcept;
KestoStatus kesto_get_output_dims(void* handle, int32_t n, int32_t* ranks) noexcept;
KestoStatus kesto_get_output_dim_values(void* handle, int32_t n, int32_t* values) noexcept;
// Copies the named tensors (any tensor of the model) whose current shapes
// are the given ones.
KestoStatus kesto_get_output_data(void* handle, int32_t n, const char* const* names,
                                  void* const* datas, const int32_t* types, const int32_t* ranks,
                                  const int32_t* dims) noexcept;
// kesto_get_output_data refusing an output of more elements than
// capacities[i]; outputs before it are already written.
KestoStatus kesto_get_output_data_checked(void* handle, int32_t n, const char* const* names,
                                          void* const* datas, const int64_t* capacities,
                                          const int32_t* types, const int32_t* ranks,
                                          const int32_t* dims) noexcept;
KestoStatus kesto_get_output_data_type(void* handle, int32_t n, int32_t* types) noexcept;

// Instance settings.
KestoStatus kesto_set_callback_func(void* handle, const char* op_name, KestoCallback func,
                                    void* arg) noexcept;
KestoStatus kesto_clear_state(void* handle) noexcept;
KestoStatus kesto_free_temporary_memory(void* handle) noexcept;
KestoStatus kesto_get_rnn_batch(void* handle, int32_t* batch) noexcept;
KestoStatus kesto_set_num_threads(void* handle, int32_t n) noexcept;
KestoStatus kesto_set_random_seed(void* handle, uint32_t seed) noexcept;
KestoStatus kesto_get_memory_usage(void* handle, uint64_t* bytes) noexcept;

// Handwriting models (graph type 6). The two limits are set once per model,
// before its first instance.
KestoStatus kesto_ocr_set_max_beam_size(void* model, int32_t n) noexcept;
KestoStatus kesto_ocr_set_max_step(void* model, int32_t n) noexcept;
KestoStatus kesto_ocr_set_tag(void* handle, int32_t tag) noexcept;
// Runs the encoder over height x width features; output receives the
// model's last output.
KestoStatus kesto_ocr_encode(void* handle, const float* input, int32_t height, int32_t width,
                             float* output) noexcept;
// As above; outputs[j] receives the model's output j + 1, whose dimensions
// 1 and 2 must be heights[j] and widths[j].
KestoStatus kesto_ocr_encode_v2(void* handle, const float* input, int32_t height, int32_t width,
                                int32_t n, const int32_t* heights, const int32_t* widths,
                                float* const* outputs) noexcept;
// One decoder step for `beam` hypotheses. in_history (always present) holds,
// from the second step on, the out_history entries of the hypotheses that
// the new ones continue.
KestoStatus kesto_ocr_decode(void* handle, void* const* in_history, const int32_t* labels,
                             void** out_history, float* output, int32_t beam) noexcept;
KestoStatus kesto_ocr_decode_v2(void* handle, void* const* in_history, const int32_t* labels,
                                void** out_history, int32_t n, float* const* outputs,
                                int32_t beam) noexcept;
// The same as kesto_ocr_encode and kesto_ocr_decode_v2, refusing (before
// anything is written) an output larger than its buffer: capacity and
// capacities[j] count floats.
KestoStatus kesto_ocr_encode_checked(void* handle, const float* input, int32_t height,
                                     int32_t width, float* output, int64_t capacity) noexcept;
KestoStatus kesto_ocr_decode_v2_checked(void* handle, void* const* in_history,
                                        const int32_t* labels, void** out_history, int32_t n,
                                        float* const* outputs, const int64_t* capacities,
                                        int32_t beam) noexcept;

// State transfer. The external block holds every state element, 4 bytes
// each, tensor after tensor; the syllable block five int32 cells (frames and
// the shapes of the last two states) and then those two states.
KestoStatus kesto_store_state(void* handle) noexcept;
KestoStatus kesto_load_state(void* handle) noexcept;
KestoStatus kesto_get_state_dim(void* handle, int32_t* size) noexcept;
KestoStatus kesto_store_state_to_extern(void* handle, float* state, int32_t size) noexcept;
KestoStatus kesto_load_state_from_extern(void* handle, const float* state, int32_t size) noexcept;
KestoStatus kesto_syllable2word_get_state_dim(void* handle, int32_t* size) noexcept;
// `size` cells of `state` are written at most.
KestoStatus kesto_syllable2word_store_state(void* handle, float* state, int32_t size) noexcept;
KestoStatus kesto_syllable2word_load_state(void* handle, const float* state, int32_t size) noexcept;

// Single-input models: frames x width floats in, the one output out.
KestoStatus kesto_inference_simple(void* handle, const float* feat, int32_t frames, int32_t width,
                                   float* output) noexcept;
KestoStatus kesto_inference_stream_simple(void* handle, int32_t pos, const float* feat,
                                          int32_t frames, int32_t width, float* output) noexcept;
KestoStatus kesto_syllable2word_inference_stream(void* handle, int32_t pos, const float* feat,
                                                 int32_t frames, int32_t width, float* output,
                                                 int32_t* rows) noexcept;
KestoStatus kesto_get_input_dim_simple(void* handle, int32_t* dim) noexcept;
KestoStatus kesto_get_output_dim_simple(void* handle, int32_t* dim) noexcept;

// Listen-attend-spell models (graph type 1; the encoder calls serve
// transformer models, type 2, too). A chunk is START to START_END.
enum KestoPtqraInnerFeatType : int32_t {
  KESTO_PTQRA_V1 = 0,
  KESTO_PTQRA_V2 = 1,
  KESTO_PTQRA_V3 = 2,
  KESTO_PTQRA_V4 = 3,
  KESTO_PTQRA_V5 = 4,
};
// Runs one chunk; for type 1 caches it and gives its peaks (as many as
// peak_num says) and the model's non-count output.
KestoStatus kesto_encode(void* handle, int32_t pos, const float* feat, int32_t frames,
                         int32_t width, int32_t* peak_positions, int32_t* peak_value,
                         int32_t* peak_num, float* output) noexcept;
KestoStatus kesto_ptqra_encode(void* handle, int32_t pos, const float* feat, int32_t frames,
                               int32_t width, int32_t* peak_positions, int32_t* peak_value,
                               int32_t* peak_num, int32_t output_num,
                               float* const* outputs) noexcept;
// One decoder step for beam (1 to 4) hypotheses; in_states entries are
// out_states entries of the step before.
KestoStatus kesto_decode(void* handle, void** in_states, const int32_t* labels, void** out_states,
                         float* scores, int32_t* peaks, int32_t beam) noexcept;
KestoStatus kesto_decode(void* handle, void** in_states, const int32_t* labels, void** out_states,
                         float* scores, int32_t beam) noexcept;
KestoStatus kesto_decode_v2(void* handle, void** in_states, const int32_t* labels,
                            void** out_states, float* scores, int32_t beam,
                            int32_t unused) noexcept;
KestoStatus kesto_ptqra_decode(void* handle, void** in_states, const int32_t* labels,
                               void** out_states, float* scores, int32_t beam,
                               int32_t which) noexcept;
KestoStatus kesto_get_decode_prior_size(void* handle, int32_t* size) noexcept;
KestoStatus kesto_get_decode_prior(void* handle, float* prior) noexcept;
KestoStatus kesto_ptqra_get_decode_prior_size(void* handle, int32_t* size) noexcept;
KestoStatus kesto_ptqra_get_decode_prior(void* handle, float* prior) noexcept;
KestoStatus kesto_get_encode_dim_from_model(void* model, int32_t* dim) noexcept;
KestoStatus kesto_get_decode_dim_from_model(void* model, int32_t* dim) noexcept;
KestoStatus kesto_ptqra_get_encode_output_num_from_model(void* model, int32_t* count) noexcept;
KestoStatus kesto_ptqra_get_encode_output_dim_from_model(void* model, int32_t index,
                                                         int32_t* dim) noexcept;
KestoStatus kesto_ptqra_get_decode_num_from_model(void* model, int32_t* count) noexcept;
KestoStatus kesto_ptqra_get_decode_output_dim_from_model(void* model, int32_t* dim) noexcept;
KestoStatus kesto_ptqra_set_decode_inner_feat_type(void* handle, int32_t type) noexcept;
KestoStatus kesto_ptqra_get_decode_inner_feat_size(void* handle, int32_t* size) noexcept;
// Writes 4 x the feature width floats, row i for hypothesis i.
KestoStatus kesto_ptqra_get_decode_inner_feat(void* handle, float* feat) noexcept;
KestoStatus kesto_ptqra_get_encode_last_bn_size(void* handle, int32_t* size) noexcept;
KestoStatus kesto_ptqra_get_encode_last_bn(void* handle, float* output) noexcept;
KestoStatus kesto_asr_set_doa(void* handle, float doa) noexcept;

// Punctuation models (graph type 3) and translation models (type 2): chunks
// of encoder input, then a block of labels or one beam step.
KestoStatus kesto_punc_transformer_encode(void* handle, int32_t pos, const float* feat,
                                          int32_t frames, int32_t width) noexcept;
KestoStatus kesto_punc_transformer_encode_v1(void* handle, int32_t pos, const float* feat,
                                             int32_t frames, int32_t width,
                                             const float* second) noexcept;
KestoStatus kesto_punc_transformer_decode(void* handle, int32_t pos, const float* labels,
                                          int32_t count, int32_t width, float* output) noexcept;
KestoStatus kesto_punc_transformer_get_state_dim(void* handle, int32_t* size) noexcept;
// The state: stream frames, decoded frames, encoder frames, punctuation count.
KestoStatus kesto_punc_transformer_store_state(void* handle, int32_t* state, int32_t size) noexcept;
KestoStatus kesto_punc_transformer_load_state(void* handle, const int32_t* state,
                                              int32_t size) noexcept;
KestoStatus kesto_translate_transformer_encode(void* handle, int32_t pos, const float* feat,
                                               int32_t frames, int32_t width) noexcept;
KestoStatus kesto_translate_transformer_decode(void* handle, int32_t pos, void* const* in_refs,
                                               const int32_t* labels, void** out_refs,
                                               float* scores, int32_t beam) noexcept;
KestoStatus kesto_translate_transformer_get_state_dim(void* handle, int32_t* size) noexcept;
// The state: stream frames, decoder steps, encoder frames.
KestoStatus kesto_translate_transformer_store_state(void* handle, int32_t* state,
                                                    int32_t size) noexcept;
KestoStatus kesto_translate_transformer_load_state(void* handle, const int32_t* state,
                                                   int32_t size) noexcept;
KestoStatus kesto_get_transformer_fixed_step_and_back_off(void* handle, int32_t* fixed,
                                                          int32_t* back_off) noexcept;

// Synthesis models (graph type 4): one encode per utterance, then one decoder
// step per frame with the caller's state block (kesto_tacotron_decode_get_
// state_dim floats).
using KestoDurationCallback = bool (*)(float* data, int32_t height, int32_t width, void* arg);
KestoStatus kesto_tacotron_encode(void* handle, int32_t count, const char* const* keys,
                                  const float* const* data, const int32_t* heights,
                                  const int32_t* widths) noexcept;
KestoStatus kesto_tacotron_decode_v2(void* handle, int32_t pos, const float* state_in,
                                     const float* alignment_in, float dropout_rate,
                                     float* state_out, float* alignment_out, float* stop_out,
                                     float* output) noexcept;
KestoStatus kesto_tacotron_decode(void* handle, int32_t pos, const float* state_in,
                                  float dropout_rate, float* state_out, float* alignment_out,
                                  float* stop_out, float* output) noexcept;
KestoStatus kesto_tacotron_decode_get_state_dim(void* handle, int32_t* size) noexcept;
KestoStatus kesto_tacotron_decode_get_lstm_state_offset_and_dim(void* handle, int32_t* offset,
                                                                int32_t* size) noexcept;
KestoStatus kesto_tacotron_set_callback(void* handle, KestoDurationCallback func,
                                        void* arg) noexcept;
KestoStatus kesto_velmont_set_max_frame(void* handle, int32_t max_frame) noexcept;
KestoStatus kesto_velmont_get_unfold_factor(void* handle, int32_t* factor) noexcept;
KestoStatus kesto_velmont_get_alignment_out(void* handle, int32_t height, int32_t width,
                                            float* out) noexcept;
KestoStatus kesto_set_callback(void* handle, KestoDurationCallback func, void* arg) noexcept;

// Recurrent language models (graph type 5): one pointer per hypothesis to
// its history block (kesto_rnnlm_get_state_dim / beam floats each).
KestoStatus kesto_rnnlm_inference(void* handle, const float* const* in_history,
                                  const int32_t* labels, float* const* output_history,
                                  float* scores, int32_t beam) noexcept;
KestoStatus kesto_rnnlm_inference_v2(void* handle, const float* const* in_history,
                                     const int32_t* labels, float* const* output_history,
                                     float* const* outputs, int32_t beam) noexcept;
KestoStatus kesto_rnnlm_inference_v3(void* handle, const float* const* in_history,
                                     const int32_t* labels, float* const* output_history,
                                     float* scores, int32_t beam, int32_t height) noexcept;
KestoStatus kesto_rnnlm_get_state_dim(void* handle, int32_t* size) noexcept;
KestoStatus kesto_rnnlm_inference_multi_input(void* handle, const float* const* in_history,
                                              int32_t input_num, const int32_t* unused,
                                              const int32_t* ranks, const int32_t* dims,
                                              const int32_t* const* inputs,
                                              float* const* output_history, int32_t output_num,
                                              float* const* outputs, int32_t beam) noexcept;

// Signal front-end and vocoder settings.
using KestoSubrnnCallback = void (*)(float* data, int32_t* ids, int32_t a, int32_t b, void* arg);
KestoStatus kesto_get_fft_fclp_param(void* handle, int32_t* channels, int32_t* shift,
                                     int32_t* window, int32_t* nfft) noexcept;
KestoStatus kesto_get_fft_fclp_param_v2(void* handle, int32_t* channels, int32_t* shift,
                                        int32_t* window, int32_t* nfft,
                                        int32_t* input_channels) noexcept;
KestoStatus kesto_subrnn_set_threshold(void* handle, int32_t count,
                                       const float* thresholds) noexcept;
KestoStatus kesto_subrnn_set_callback(void* handle, KestoSubrnnCallback func, void* arg) noexcept;

}  // namespace zur_eredi
