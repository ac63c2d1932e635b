// The synthesis step calls on the real step decoders (both LSTM forms and
// the TF-cell form): the bytes choose the encoder memories (rows, widths),
// the stream positions, the dropout rates (also outside [0, 1)), the state
// the caller hands in (any values, NaN among them, or the one the last step
// gave), and forced alignments. A last byte of 240 or more drives the
// two-stack whole-utterance decoder instead: memories of any rows and
// widths (NaN among the values), frame limits and alignment reads; 224 to
// 231 the residual whole-utterance decoder, with or without a duration
// score of any shape; 216 to 223 the residual, the Gaussian and the
// softmax-Gaussian step decoders on the step calls above; 208 to 215 the
// whole-utterance decoder with parallel location convolutions, on the
// utterances above; 232 to 239 the sample vocoder (float or fast int8):
// rows of any count and width, seeds and cleared states; 200 to 207 the
// multi-band vocoder with its block-sparse weights: frames of any count and
// width, graph thresholds of any count and value, seeds, cleared states,
// and (odd bytes) a callback choosing classes, out-of-range ones among them.
// Every call must refuse or succeed without touching memory it was not given.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "seqinfer/api/kesto_score.h"
#include "seqinfer/tests/decoder_models.h"
#include "seqinfer/tests/vocoder_models.h"

namespace {

void quiet(int32_t, const char*) {}

std::vector<uint8_t> model_of(int kind) {
  switch (kind) {
    case 3: return seqinfer_test::tacotron_v1_model();
    case 4: return seqinfer_test::tacotron_v3_model(true);
    case 5: return seqinfer_test::tacotron_v3_model(false);
    case 6: return seqinfer_test::wavernn_model(false, 3, 5);
    case 7: return seqinfer_test::wavernn_model(true, 8, 6);
    case 8: return seqinfer_test::tacotron_stream_model(seqinfer_test::tacotron_stream_parts(3));
    case 9: return seqinfer_test::tacotron_stream_model(seqinfer_test::tacotron_stream_parts(4));
    case 10: return seqinfer_test::tacotron_stream_model(seqinfer_test::tacotron_stream_parts(5));
    case 11: return seqinfer_test::tacotron_v2_model();
    case 12: return seqinfer_test::lpcnet_model(1);
    case 13: return seqinfer_test::lpcnet_model(2);
    default: return seqinfer_test::tacotron_stream_model(seqinfer_test::tacotron_stream_parts(kind));
  }
}

void* instance(int kind) {
  static void* handles[14] = {};
  void*& h = handles[kind];
  if (!h) {
    const auto bytes = model_of(kind);
    void* model = nullptr;
    zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU, 0, &model);
    zur_eredi::kesto_create(model, &h);
  }
  return h;
}

struct Reader {
  const uint8_t* data;
  size_t size, pos = 0;
  bool more() const { return pos < size; }
  uint8_t next() { return pos < size ? data[pos++] : 0; }
  int32_t small(int lo, int hi) { return lo + next() % (hi - lo + 1); }
  float value() {
    const uint8_t b = next();
    return b == 255 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(static_cast<int8_t>(b)) / 16;
  }
};

// Whole utterances of a whole-utterance decoder; with `scored`, each
// memory comes with a duration score.
void utterances(void* h, Reader& in, bool scored) {
  using namespace zur_eredi;
  constexpr int32_t kEnc = 3, kMaxRows = 12, kRoom = 16 * 16;
  std::vector<float> align(kRoom);
  for (int call = 0; call < 8 && in.more(); ++call) {
    switch (in.next() % 3) {
      case 0:
        kesto_velmont_set_max_frame(h, in.small(-1, 40));
        break;
      case 1: {
        const int32_t rows = in.small(0, kMaxRows);
        const int32_t cols = in.next() % 8 == 0 ? in.small(0, kEnc + 1) : kEnc;
        std::vector<float> x(static_cast<size_t>(rows) * cols + 1);
        for (auto& v : x) v = in.value();
        const int32_t steps = in.small(0, 6), span = in.next() % 8 == 0 ? in.small(0, kMaxRows) : rows;
        std::vector<float> d(static_cast<size_t>(steps) * span + 1);
        for (auto& v : d) v = in.value();
        const char* names[] = {"x", "d"};
        const void* datas[] = {x.data(), d.data()};
        const int32_t types[] = {kKestoFloat32, kKestoFloat32}, ranks[] = {2, 2}, dims[] = {rows, cols, steps, span};
        kesto_inference(h, scored ? 2 : 1, names, datas, types, ranks, dims);
        break;
      }
      default: {
        const int32_t height = in.small(-1, 15), width = in.small(-1, 15);
        kesto_velmont_get_alignment_out(h, height, width, align.data());
        break;
      }
    }
  }
}

// Rows of conditioning for the sample vocoder, `gates` = 6H wide.
void samples(void* h, Reader& in, int32_t gates) {
  using namespace zur_eredi;
  constexpr int32_t kMaxRows = 16;
  std::vector<float> y(kMaxRows);
  for (int call = 0; call < 8 && in.more(); ++call) {
    switch (in.next() % 3) {
      case 0:
        kesto_set_random_seed(h, in.next());
        break;
      case 1: {
        const int32_t rows = in.small(0, kMaxRows);
        const int32_t cols = in.next() % 8 == 0 ? in.small(0, gates + 1) : gates;
        std::vector<float> x(static_cast<size_t>(rows) * cols + 1);
        for (auto& v : x) v = in.value();
        const char* names[] = {"x"};
        const void* datas[] = {x.data()};
        const int32_t types[] = {kKestoFloat32}, ranks[] = {2}, dims[] = {rows, cols};
        if (kesto_inference(h, 1, names, datas, types, ranks, dims) == KESTO_SUCCESS) {
          const char* out_names[] = {"y0"};
          void* out_datas[] = {y.data()};
          const int32_t out_dims[] = {rows, 1};
          kesto_get_output_data(h, 1, out_names, out_datas, types, ranks, out_dims);
        }
        break;
      }
      default:
        kesto_clear_state(h);
        break;
    }
  }
}

// Classes for the multi-band vocoder's callback, read from the input.
struct Classes {
  Reader* in = nullptr;
  // Bytes below 240 are classes; the rest lie past the table or below it.
  static void pick(float*, int32_t* classes, int32_t bands, int32_t, void* arg) {
    Reader& in = *static_cast<Classes*>(arg)->in;
    for (int32_t k = 0; k < bands; ++k) {
      const int32_t b = in.next();
      classes[k] = b < 240 ? b : b < 248 ? b + 16 : -b;
    }
  }
};

// Frames of features for the multi-band vocoder (4 wide), 80 samples each.
void bands(void* h, Reader& in, bool callback) {
  using namespace zur_eredi;
  constexpr int32_t kMaxFrames = 3, kWidth = 4, N = 80;
  static Classes classes;
  classes.in = &in;
  if (callback) kesto_subrnn_set_callback(h, &Classes::pick, &classes);
  std::vector<float> y(kMaxFrames * N), b(kMaxFrames * N);
  for (int call = 0; call < 6 && in.more(); ++call) {
    switch (in.next() % 4) {
      case 0:
        kesto_set_random_seed(h, in.next());
        break;
      case 1: {
        const int32_t count = in.small(0, 9);
        std::vector<float> t(static_cast<size_t>(count) + 1);
        for (auto& v : t) v = in.next() % 4 == 0 ? in.value() : static_cast<float>(in.next()) / 256.0f;
        kesto_subrnn_set_threshold(h, count, t.data());
        break;
      }
      case 2: {
        const int32_t rows = in.small(0, kMaxFrames);
        const int32_t cols = in.next() % 8 == 0 ? in.small(0, kWidth + 1) : kWidth;
        std::vector<float> x(static_cast<size_t>(rows) * cols + 1);
        for (auto& v : x) v = in.value();
        const char* names[] = {"x"};
        const void* datas[] = {x.data()};
        const int32_t types[] = {kKestoFloat32, kKestoFloat32}, ranks[] = {2, 2}, dims[] = {rows, cols};
        if (kesto_inference(h, 1, names, datas, types, ranks, dims) == KESTO_SUCCESS) {
          const char* out_names[] = {"y0", "y1"};
          void* out_datas[] = {y.data(), b.data()};
          const int32_t out_dims[] = {rows, N, rows, N};
          kesto_get_output_data(h, callback ? 2 : 1, out_names, out_datas, types, ranks, out_dims);
        }
        break;
      }
      default:
        kesto_clear_state(h);
        break;
    }
  }
  classes.in = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zur_eredi;
  kesto_set_log_hook(quiet);
  if (size == 0) return 0;
  const uint8_t last = data[size - 1];
  const int kind = last >= 240   ? 3
                   : last >= 232 ? 6 + last % 2
                   : last >= 224 ? 4 + last % 2
                   : last >= 216 ? 8 + last % 3
                   : last >= 208 ? 11
                   : last >= 200 ? 12 + last % 2
                                 : last % 3;
  void* h = instance(kind);
  if (!h) return 0;
  Reader in{data, size - 1};
  if (kind >= 12) {
    bands(h, in, kind == 13);
    return 0;
  }
  if (kind == 11) {
    utterances(h, in, false);
    return 0;
  }
  if (kind >= 6) {
    samples(h, in, kind == 6 ? 18 : 48);
    return 0;
  }
  if (kind >= 3) {
    utterances(h, in, kind == 4);
    return 0;
  }
  constexpr int32_t kEnc = 3, kWidth = 6, kMaxRows = 12;
  // Room for the widest state and alignment any memory here gives.
  constexpr size_t kRoom = 64;
  std::vector<float> state(kRoom, 0.0f), next(kRoom), align(kRoom), forced(kRoom), out(kWidth);
  for (int call = 0; call < 30 && in.more(); ++call) {
    switch (in.next() % 5) {
      case 0: {
        const int32_t rows = in.small(0, kMaxRows);
        const int32_t cols = in.next() % 8 == 0 ? in.small(0, kEnc + 1) : kEnc;
        std::vector<float> x(static_cast<size_t>(rows) * cols + 1);
        for (auto& v : x) v = in.value();
        const char* keys[] = {in.next() % 16 == 0 ? "z" : "x"};
        const float* datas[] = {x.data()};
        const int32_t heights[] = {rows}, widths[] = {cols};
        kesto_tacotron_encode(h, 1, keys, datas, heights, widths);
        break;
      }
      case 1:
      case 2:
      case 3: {
        int32_t dim = 0;
        if (kesto_tacotron_decode_get_state_dim(h, &dim) != KESTO_SUCCESS || dim < 0 ||
            static_cast<size_t>(dim) > kRoom)
          break;
        const uint8_t how = in.next();
        if (how % 3 == 0)
          for (int32_t k = 0; k < dim; ++k) state[k] = in.value();
        else if (how % 3 == 1)
          state = next;
        const bool force = in.next() % 4 == 0;
        if (force)
          for (auto& v : forced) v = in.value();
        const uint8_t r = in.next();
        const float rate = r >= 250 ? static_cast<float>(r - 252) : static_cast<float>(r) / 256;
        float stop = 0;
        kesto_tacotron_decode_v2(h, in.small(-1, 4), state.data(), force ? forced.data() : nullptr, rate,
                                 next.data(), align.data(), &stop, out.data());
        break;
      }
      default:
        kesto_clear_state(h);
        break;
    }
  }
  return 0;
}
