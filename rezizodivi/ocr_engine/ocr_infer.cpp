/*
 * Loads a model from a package entry or a file into the kesto runtime, makes one instance of it
 * and forwards the classifier, encoder, decoder and streaming calls to that instance. Loading
 * comes first and create() last in the init paths, with the beam and step limits set on the model
 * in between. Runtime statuses pass through check_kesto_errors, and the methods turn its bool into
 * 0 or -1. The streaming call also depends on the name buffers and counts that init_v2 stores.
 * clear() returns the object to its freshly constructed state.
 */
#include "rezizodivi/ocr_engine/ocr_infer.h"

#include <cstring>

#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/util/ocr_memory.h"

namespace ocr_engine {

using namespace zur_eredi;

namespace {

// Holds 49 characters and the terminating zero. names_fit and name_buffers share it, so the check
// and the allocation stay in step.
constexpr int kNameBytes = 50;
constexpr int kNoLine = 0;

// The two load calls give a plain number with 0 for success; this lets their results go through
// the same check as the other calls.
KestoStatus as_status(int v) { return v == 0 ? KESTO_SUCCESS : KESTO_FAILURE; }

}  // namespace

bool OcrInfer::check_kesto_errors(KestoStatus status) {
  if (status == KESTO_SUCCESS) return true;
  OCR_LOGE("[OCR][ERROR][%s:20]kesto runtime error");
  return false;
}

// absent_line only picks the log text for a missing entry: 56 comes from init_v2, 95 from the init
// with limits, and kNoLine falls through to the general message. The result is -1 in each case.
int OcrInfer::load(ResourceParser* parser, std::string& tag, int absent_line) {
  long length = 0;
  const char* block = parser ? parser->get_buff_by_tag(tag.c_str(), length) : nullptr;
  // The parser leaves length untouched when the tag is not found, so it starts at 0. A null
  // parser, an unknown tag and an empty entry all end here.
  if (!block || length <= 0) {
    if (absent_line == 56) {
      OCR_LOGE("[OCR][ERROR][%s:56]load model %s error", tag.c_str());
    } else if (absent_line == 95) {
      OCR_LOGE("[OCR][ERROR][%s:95]load model %s error", tag.c_str());
    } else {
      OCR_LOGE("[OCR][ERROR][%s:35]model entry %s not found", tag.c_str());
    }
    return -1;
  }
  void* model = nullptr;
  const bool ok = check_kesto_errors(
      as_status(kesto_load_model_from_memory(block, size_t(length), KestoDevice::CPU, 0, &model)));
  // The handle is stored whatever the status was, so clear() can unload it after a failed load
  // too. A null handle leaves model_ as it was.
  if (model) model_ = model;
  return ok ? 0 : -1;
}

int OcrInfer::create() {
  return check_kesto_errors(kesto_create(model_, &instance_)) ? 0 : -1;
}

// Both limits belong to the model, so they are set before create() makes the instance from it. The
// first refusal stops the sequence and no instance is made.
int OcrInfer::apply_limits_and_create(int max_beam, int max_step) {
  if (!check_kesto_errors(kesto_ocr_set_max_beam_size(model_, max_beam))) return -1;
  if (!check_kesto_errors(kesto_ocr_set_max_step(model_, max_step))) return -1;
  return create();
}

int OcrInfer::init(ResourceParser* parser, std::string& tag) {
  if (load(parser, tag, kNoLine) != 0) return -1;
  return create();
}

// An inner allocation that fails leaves a null slot, which free_names skips.
char** OcrInfer::name_buffers(int count) {
  auto** names = static_cast<char**>(ocr_malloc(unsigned(sizeof(char*)) * unsigned(count)));
  if (!names) return nullptr;
  for (int i = 0; i < count; ++i) {
    names[i] = static_cast<char*>(ocr_malloc(kNameBytes));
    if (names[i]) std::memset(names[i], 0, kNameBytes);
  }
  return names;
}

// The pointer is taken by reference and nulled, so a second call returns at once. count must be
// the one the array was made with.
void OcrInfer::free_names(char**& names, int count) {
  if (!names) return;
  for (int i = 0; i < count; ++i) {
    if (names[i]) ocr_free(names[i]);
  }
  ocr_free(names);
  names = nullptr;
}

// The engine copies a name whole into its 50-byte buffer, so a longer one is refused here.
bool OcrInfer::names_fit() const {
  // The handle is read as the runtime's own model type to reach the tensor names, so a model must
  // be loaded before this runs.
  const auto* model = static_cast<const mobile::Model*>(model_);
  for (const auto* ids : {&model->inputs, &model->outputs}) {
    for (const int32_t id : *ids) {
      // Ids outside the tensor table and empty table slots have no name to measure; they are
      // passed over, not refused.
      if (id < 0 || size_t(id) >= model->tensors.size() || !model->tensors[size_t(id)]) continue;
      const std::string& name = model->tensors[size_t(id)]->name;
      if (name.size() >= size_t(kNameBytes)) {
        OCR_LOGE("[OCR][ERROR][%s:62]tensor name %s is longer than 49 bytes", name.c_str());
        return false;
      }
    }
  }
  return true;
}

// names_fit needs the loaded model, hence its place after load. On a failure the model and any
// instance stay for clear(), while the buffers and counts are not yet touched.
int OcrInfer::init_v2(ResourceParser* parser, std::string& tag, int input_num, int output_num) {
  if (load(parser, tag, 56) != 0 || create() != 0) return -1;
  if (!names_fit()) return -1;
  if (input_num < 0 || output_num < 0) {
    OCR_LOGE("[OCR][ERROR][%s:66]input num %d or output num %d is negative", input_num, output_num);
    return -1;
  }
  // The counts are kept with the buffers because clear() frees by them and ocr_stream_classify
  // checks its own counts against them.
  input_num_ = input_num;
  output_num_ = output_num;
  input_names_ = name_buffers(input_num);
  output_names_ = name_buffers(output_num);
  return 0;
}

int OcrInfer::init(ResourceParser* parser, std::string& tag, int max_beam, int max_step) {
  if (load(parser, tag, 95) != 0) return -1;
  return apply_limits_and_create(max_beam, max_step);
}

int OcrInfer::init(FILE* file, int max_beam, int max_step) {
  void* model = nullptr;
  const bool ok = check_kesto_errors(as_status(kesto_load_model(file, KestoDevice::CPU, 0, &model)));
  if (model) model_ = model;
  if (!ok) return -1;
  return apply_limits_and_create(max_beam, max_step);
}

// The instance was made from the model, so it goes first. Runtime errors here are only logged and
// the release goes on. Null tests make repeated calls harmless, which the destructor relies on
// after an explicit clear().
int OcrInfer::clear() {
  if (instance_) {
    check_kesto_errors(kesto_clear_state(instance_));
    check_kesto_errors(kesto_destroy(instance_));
    instance_ = nullptr;
  }
  if (model_) {
    check_kesto_errors(kesto_unload_model(model_));
    model_ = nullptr;
  }
  // The names are freed before the counts are zeroed; with a count of 0 the inner buffers would
  // leak.
  free_names(input_names_, input_num_);
  free_names(output_names_, output_num_);
  input_num_ = 0;
  output_num_ = 0;
  return 0;
}

// Only the instance's state is cleared; the model and the name buffers stay, so no new init is
// needed.
int OcrInfer::reset() {
  if (check_kesto_errors(kesto_clear_state(instance_))) return 0;
  OCR_LOGE("[OCR][ERROR][%s:167]kesto clear state error");
  return -1;
}

int OcrInfer::ocr_classify(float* feats, int rows, int cols, float* out) {
  if (check_kesto_errors(kesto_inference_simple(instance_, feats, rows, cols, out))) return 0;
  OCR_LOGE("[OCR][ERROR][%s:214]kesto forward encoder error");
  return -1;
}

int OcrInfer::ocr_encoder(const float* feats, int rows, int cols, float* out, long out_capacity) {
  if (check_kesto_errors(kesto_ocr_encode_checked(instance_, feats, rows, cols, out, out_capacity))) return 0;
  OCR_LOGE("[OCR][ERROR][%s:224]kesto forward encoder error");
  return -1;
}

// The single output and its capacity are wrapped in arrays of one, to use the same runtime call as
// ocr_decode_v2.
int OcrInfer::ocr_decode(void** in_states, const int* labels, void** out_states, float* out, int beam,
                         long out_capacity) {
  float* outs[1] = {out};
  const int64_t capacity[1] = {out_capacity};
  if (check_kesto_errors(
          kesto_ocr_decode_v2_checked(instance_, in_states, labels, out_states, 1, outs, capacity, beam))) {
    return 0;
  }
  OCR_LOGE("[OCR][ERROR][%s:234]kesto forward decoder error");
  return -1;
}

int OcrInfer::ocr_decode_v2(void** in_states, const int* labels, void** out_states, int out_num, float** outs,
                            int beam, const long* out_capacities) {
  // The runtime takes 64-bit sizes while long has 32 bits on some platforms, so the values are
  // copied, not cast.
  std::vector<int64_t> capacities;
  if (out_capacities && out_num > 0) capacities.assign(out_capacities, out_capacities + out_num);
  // Without sizes nothing may be written.
  if (capacities.empty()) capacities.assign(size_t(out_num > 0 ? out_num : 1), 0);
  if (check_kesto_errors(kesto_ocr_decode_v2_checked(instance_, in_states, labels, out_states, out_num, outs,
                                                     capacities.data(), beam))) {
    return 0;
  }
  OCR_LOGE("[OCR][ERROR][%s:246]kesto forward decoder v2 error");
  return -1;
}

int OcrInfer::set_tag(int tag) {
  if (check_kesto_errors(kesto_ocr_set_tag(instance_, tag))) return 0;
  OCR_LOGE("[OCR][ERROR][%s:256]set tag error");
  return -1;
}

// The order of queries matters: the output count sizes the rank list, the ranks size the dimension
// values, and the data call needs all of them. A failure part way leaves the output arguments
// filled up to that point.
int OcrInfer::ocr_stream_classify(int stream_pos, int input_num, std::vector<float*>& inputs,
                                  std::vector<int>& input_dims, std::vector<int>& input_dim_values,
                                  int& output_num, std::vector<float*>& outputs, std::vector<int>& output_dims,
                                  std::vector<int>& output_dim_values, const std::vector<long>& output_capacities) {
  // The name buffers hold what init_v2 asked for, and each input needs its data and rank.
  if (input_num < 1 || input_num > input_num_ || !input_names_ || inputs.size() < size_t(input_num) ||
      input_dims.size() < size_t(input_num) ||
      !check_kesto_errors(kesto_get_input_keys(instance_, input_num, input_names_))) {
    OCR_LOGE("[OCR][ERROR][%s:267]kesto_get_input_keys error");
    return -1;
  }
  // The dimension values of all inputs lie in one flat list, so the ranks add up to its length:
  // ranks 3 and 2 need at least 5 values.
  long ranks = 0;
  for (int i = 0; i < input_num; ++i) ranks += input_dims[size_t(i)];
  const std::vector<int32_t> input_types(size_t(input_num), 0);
  if (ranks < 0 || input_dim_values.size() < size_t(ranks) ||
      !check_kesto_errors(kesto_inference_stream(instance_, input_num, stream_pos, input_names_,
                                                 reinterpret_cast<const void* const*>(inputs.data()),
                                                 input_types.data(), input_dims.data(), input_dim_values.data()))) {
    OCR_LOGE("[OCR][ERROR][%s:284]kesto_inference_stream error");
    return -1;
  }
  int32_t count = 0;
  if (!check_kesto_errors(kesto_get_output_num(instance_, &count))) {
    OCR_LOGE("[OCR][ERROR][%s:290]kesto_get_output_num error");
    return -1;
  }
  // Set before the check below, so the caller learns the model's count even when it is refused.
  output_num = count;
  // A model with 3 outputs after init_v2 asked for 2 is refused here, since the third name would
  // have no buffer.
  if (count < 1 || count > output_num_ || !output_names_ ||
      !check_kesto_errors(kesto_get_output_keys(instance_, count, output_names_))) {
    OCR_LOGE("[OCR][ERROR][%s:296]kesto_get_output_keys error");
    return -1;
  }
  output_dims.assign(size_t(count), 0);
  if (!check_kesto_errors(kesto_get_output_dims(instance_, count, output_dims.data()))) {
    OCR_LOGE("[OCR][ERROR][%s:303]kesto_get_output_dims error");
    return -1;
  }
  // Ranks 2 and 3 give 5 slots; a negative rank adds none.
  size_t values = 0;
  for (const int r : output_dims) values += size_t(r > 0 ? r : 0);
  output_dim_values.assign(values, 0);
  if (!check_kesto_errors(kesto_get_output_dim_values(instance_, count, output_dim_values.data()))) {
    OCR_LOGE("[OCR][ERROR][%s:314]kesto_get_output_dim_values error");
    return -1;
  }
  const std::vector<int32_t> output_types(size_t(count), 0);
  // Outputs for which the caller gave no capacity keep 0: with 3 outputs and 2 capacities, the
  // third is passed as having no room.
  std::vector<int64_t> capacities(size_t(count), 0);
  for (size_t i = 0; i < capacities.size() && i < output_capacities.size(); ++i) capacities[i] = output_capacities[i];
  if (outputs.size() < size_t(count) ||
      !check_kesto_errors(kesto_get_output_data_checked(
          instance_, count, output_names_, reinterpret_cast<void* const*>(outputs.data()), capacities.data(),
          output_types.data(), output_dims.data(), output_dim_values.data()))) {
    OCR_LOGE("[OCR][ERROR][%s:330]kesto_get_output_data error");
    return -1;
  }
  return 0;
}

// The state is handled by the runtime through instance_; this class holds no copy of it.
int OcrInfer::ocr_stream_store_state() {
  if (check_kesto_errors(kesto_store_state(instance_))) return 0;
  OCR_LOGE("[OCR][ERROR][%s:339]kesto_store_state error");
  return -1;
}

int OcrInfer::ocr_stream_load_state() {
  if (check_kesto_errors(kesto_load_state(instance_))) return 0;
  OCR_LOGE("[OCR][ERROR][%s:347]kesto_load_state error");
  return -1;
}

}  // namespace ocr_engine
