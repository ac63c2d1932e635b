// The handwriting calls on a real decoder (two blocks, two heads, a split
// line): the bytes choose the encoder's input sizes, the tag, the labels
// (also outside the tables), the beam, the parents behind the state
// references, the output count, and when to clear or encode again. Every
// call must refuse or succeed without touching memory it was not given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "seqinfer/api/kesto_score.h"
#include "seqinfer/tests/decoder_models.h"

namespace {

void quiet(int32_t, const char*) {}

constexpr int32_t kHidden = 8, kVocab = 6, kSplit = 2, kMaxBeam = 4, kMaxStep = 6;

void* instance() {
  static void* h = [] {
    seqinfer_test::OcrDecoderShape s;
    s.hidden = kHidden;
    s.vocab = kVocab;
    s.blocks = 2;
    s.heads = 2;
    s.inner0 = 6;
    s.split = kSplit;
    const auto bytes = seqinfer_test::ocr_decoder_model(s);
    void* model = nullptr;
    void* handle = nullptr;
    zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(),
                                            zur_eredi::KestoDevice::CPU, 0, &model);
    zur_eredi::kesto_ocr_set_max_beam_size(model, kMaxBeam);
    zur_eredi::kesto_ocr_set_max_step(model, kMaxStep);
    zur_eredi::kesto_create(model, &handle);
    return handle;
  }();
  return h;
}

struct Reader {
  const uint8_t* data;
  size_t size, pos = 0;
  bool more() const { return pos < size; }
  uint8_t next() { return pos < size ? data[pos++] : 0; }
  int32_t small(int lo, int hi) { return lo + next() % (hi - lo + 1); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zur_eredi;
  kesto_set_log_hook(quiet);
  void* h = instance();
  if (!h) return 0;
  Reader in{data, size};
  kesto_clear_state(h);
  // The handles the last step gave, one per hypothesis.
  std::vector<void*> refs(kMaxBeam + 2, nullptr);
  int32_t beam_before = 0;
  for (int call = 0; call < 24 && in.more(); ++call) {
    switch (in.next() % 5) {
      case 0: {
        const int32_t rows = in.small(0, 5), cols = in.small(0, kHidden + 2);
        std::vector<float> feats(static_cast<size_t>(rows) * cols + 1);
        for (auto& v : feats) v = static_cast<float>(static_cast<int8_t>(in.next())) / 32;
        std::vector<float> out(static_cast<size_t>(rows) * cols + 1);
        kesto_ocr_encode(h, feats.data(), rows, cols, out.data());
        break;
      }
      case 1:
        kesto_ocr_set_tag(h, in.small(-1, 2));
        break;
      case 2:
        kesto_clear_state(h);
        beam_before = 0;
        break;
      default: {
        const int32_t beam = in.small(0, kMaxBeam + 1);
        const int32_t outputs = in.small(0, 3);
        std::vector<int32_t> labels(beam + 1), parents(beam + 1);
        std::vector<void*> chosen(beam + 1, nullptr), next(beam + 1, nullptr);
        for (int32_t j = 0; j < beam; ++j) {
          labels[j] = in.small(-1, kVocab);
          // Mostly a hypothesis of the last step; now and then any slot.
          parents[j] = in.small(0, beam_before > 0 ? beam_before - 1 : 0);
          chosen[j] = in.next() % 8 == 0 ? refs[in.small(0, kMaxBeam + 1)] : refs[parents[j]];
        }
        std::vector<float> probs(static_cast<size_t>(beam) * kVocab + 1);
        std::vector<float> split(static_cast<size_t>(beam) * kSplit + 1);
        float* outs[] = {probs.data(), split.data(), split.data()};
        if (kesto_ocr_decode_v2(h, chosen.data(), labels.data(), next.data(), outputs, outs,
                                beam) == KESTO_SUCCESS) {
          for (int32_t j = 0; j < beam; ++j) refs[j] = next[j];
          beam_before = beam;
        }
        break;
      }
    }
  }
  return 0;
}
