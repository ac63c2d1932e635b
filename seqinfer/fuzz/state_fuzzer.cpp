// The state loaders with fuzzed blocks: a syllable block and an external
// block of fuzzed cells and claimed size go into an instance of two running
// sums, which must refuse them or take them and keep running.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "seqinfer/api/kesto_score.h"
#include "seqinfer/tests/model_writer.h"

namespace {

void quiet(int32_t, const char*) {}

void* instance() {
  static void* handle = [] {
    seqinfer_test::ModelWriter w;
    for (int i = 0; i < 3; ++i) w.add_empty_buffer();
    const int x = w.add_tensor("x", {1, 1}, 1, 0);
    const int c = w.add_tensor("c", {1, 1}, 1, 1);
    const int y = w.add_tensor("y", {1, 1}, 1, 2);
    const std::vector<seqinfer_test::AttrSpec> attrs = {
        seqinfer_test::AttrSpec::Int("left_context", 0),
        seqinfer_test::AttrSpec::Int("right_context", 0),
        seqinfer_test::AttrSpec::Int("dim_context", 1)};
    w.add_operator("sum1", "cusum", {x}, {c}, 0, attrs);
    w.add_operator("sum2", "cusum", {c}, {y}, 0, attrs);
    w.set_inputs({x});
    w.set_outputs({y});
    const auto bytes = w.build();
    void* model = nullptr;
    void* h = nullptr;
    zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU,
                                            0, &model);
    zur_eredi::kesto_create(model, &h);
    return h;
  }();
  return handle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zur_eredi;
  kesto_set_log_hook(quiet);
  void* h = instance();
  if (!h || size < 2) return 0;
  const uint8_t mode = data[0];
  const int32_t claimed = static_cast<int32_t>(data[1]) - 8;
  // The block holds what the input carries; the claimed size never exceeds it.
  std::vector<float> block((size - 2 + 3) / 4 + 1, 0.0f);
  std::memcpy(block.data(), data + 2, size - 2);
  const int32_t cells = static_cast<int32_t>(block.size());
  const int32_t n = claimed < cells ? claimed : cells;
  kesto_clear_state(h);
  if (mode & 1) {
    kesto_syllable2word_load_state(h, block.data(), n);
  } else {
    kesto_load_state_from_extern(h, block.data(), n);
  }
  // Whatever was taken, the instance keeps working and its blocks fit.
  int32_t dim = 0;
  if (kesto_syllable2word_get_state_dim(h, &dim) == KESTO_SUCCESS && dim > 0 && dim < 1 << 20) {
    std::vector<float> out(static_cast<size_t>(dim));
    kesto_syllable2word_store_state(h, out.data(), dim);
  }
  const float x[3] = {1, 2, 3};
  float y[3];
  int32_t rows = 0;
  kesto_syllable2word_inference_stream(h, (mode >> 1) % 4, x, 3, 1, y, &rows);
  return 0;
}
