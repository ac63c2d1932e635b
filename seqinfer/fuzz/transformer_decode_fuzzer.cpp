// The streamed translation calls on a real step decoder: the bytes choose the
// encoder chunks (sizes, widths, stream positions), the labels (also outside
// the vocabulary, chunk tokens often), the beam, the parents behind the
// handles and forged handle records, jumps of the step counter toward its
// limit, and when to store, load or clear the state. Every call must refuse
// or succeed without touching memory it was not given. Three step decoders
// are driven: the one over the frames cached so far, the one over the whole
// encoder output and the greedy decoder's step form. A last byte from 240 on
// drives a punctuation model instead (either decoder version): chunks, blocks
// of ids (marks, words, ids outside the table, NaN), counters loaded toward
// the caches' end.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/transformer_graph.h"
#include "seqinfer/tests/decoder_models.h"

namespace {

void quiet(int32_t, const char*) {}

const seqinfer_test::TransformerDecoderShape kShape;

void* make_instance(const seqinfer_test::TransformerDecoderParts& parts) {
  const auto bytes = seqinfer_test::transformer_decoder_model(parts);
  void* model = nullptr;
  void* handle = nullptr;
  zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU, 0,
                                          &model);
  zur_eredi::kesto_create(model, &handle);
  return handle;
}

// The decoder over the cached frames, the one over the whole encoder
// output it is given, and the greedy decoder's step form.
void* instance(int kind) {
  static void* cached = make_instance(seqinfer_test::transformer_decoder_parts(kShape));
  static void* whole = [] {
    seqinfer_test::TransformerDecoderParts parts = seqinfer_test::transformer_decoder_parts(kShape);
    parts.type = "transformer_decoder_v3";
    return make_instance(parts);
  }();
  static void* greedy = make_instance(seqinfer_test::greedy_stream_decoder_parts(kShape));
  return kind == 1 ? whole : kind == 2 ? greedy : cached;
}

void* punc_instance(int version) {
  static void* handles[2] = {};
  void*& h = handles[version - 1];
  if (!h) {
    const auto bytes = seqinfer_test::punc_decoder_model(seqinfer_test::punc_decoder_parts(version));
    void* model = nullptr;
    zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU, 0,
                                            &model);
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
};

void punctuation(Reader& in, int version) {
  using namespace zur_eredi;
  void* h = punc_instance(version);
  if (!h) return;
  constexpr int32_t kEnc = 5, kHidden = 8;
  int32_t saved[4] = {};
  kesto_punc_transformer_store_state(h, saved, 4);
  for (int call = 0; call < 40 && in.more(); ++call) {
    switch (in.next() % 6) {
      case 0:
      case 1: {
        const int32_t rows = in.small(0, 12);
        const int32_t cols = in.next() % 8 == 0 ? in.small(0, kEnc + 1) : kEnc;
        std::vector<float> feats(static_cast<size_t>(rows) * cols + 1);
        for (auto& v : feats) v = static_cast<float>(static_cast<int8_t>(in.next())) / 16;
        kesto_punc_transformer_encode(h, in.small(-1, 4), feats.data(), rows, cols);
        break;
      }
      case 2:
      case 3: {
        const int32_t n = in.small(0, 6);
        std::vector<float> ids(n + 1);
        for (auto& v : ids) {
          const uint8_t b = in.next();
          v = b % 16 == 0 ? std::numeric_limits<float>::quiet_NaN()
                          : static_cast<float>(static_cast<int8_t>(b)) / (b % 3 == 0 ? 8 : 16);
        }
        std::vector<float> out(static_cast<size_t>(n + 1) * kHidden);
        kesto_punc_transformer_decode(h, in.small(-1, 4), ids.data(), n, in.next() % 8 ? 1 : 2, out.data());
        break;
      }
      case 4: {
        // Counters toward the caches' end, or any values.
        int32_t state[4];
        for (auto& v : state) v = in.next() % 4 == 0 ? in.small(-1, 4) : 500 + in.small(0, 14);
        kesto_punc_transformer_load_state(h, in.next() % 2 ? state : saved, in.small(3, 5));
        break;
      }
      default:
        kesto_punc_transformer_store_state(h, saved, 4);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zur_eredi;
  kesto_set_log_hook(quiet);
  if (size > 0 && data[size - 1] >= 240) {
    Reader in{data, size - 1};
    int32_t zero[4] = {};
    void* h = punc_instance(1 + data[size - 1] % 2);
    if (h) kesto_punc_transformer_load_state(h, zero, 4);
    punctuation(in, 1 + data[size - 1] % 2);
    return 0;
  }
  // The last byte chooses the decoder.
  const int kind = size > 0 ? data[size - 1] % 3 : 0;
  void* h = instance(kind);
  if (!h) return 0;
  auto* g = static_cast<mobile::TransformerGraph*>(h);
  Reader in{data, size};
  kesto_clear_state(h);
  const int32_t enc = kind == 2 ? kShape.hidden : kShape.enc;
  constexpr int32_t kBeams = mobile::TransformerGraph::kMaxBeams;
  std::vector<void*> refs(kBeams, nullptr);
  int32_t forged[kBeams] = {};
  int32_t saved[8] = {};
  for (int call = 0; call < 40 && in.more(); ++call) {
    switch (in.next() % 8) {
      case 0:
      case 1: {
        const int32_t rows = in.small(0, 12);
        const int32_t cols = in.next() % 8 == 0 ? in.small(0, enc + 1) : enc;
        std::vector<float> feats(static_cast<size_t>(rows) * cols + 1);
        for (auto& v : feats) v = static_cast<float>(static_cast<int8_t>(in.next())) / 16;
        kesto_translate_transformer_encode(h, in.small(-1, 4), feats.data(), rows, cols);
        break;
      }
      case 2:
      case 3:
      case 4: {
        const int32_t n = in.small(0, kBeams + 1);
        std::vector<int32_t> labels(n + 1);
        for (auto& l : labels)
          l = in.next() % 3 == 0 ? kShape.cos : in.small(-1, kShape.vocab);
        std::vector<void*> from(n + 1, nullptr), out(n + 1, nullptr);
        for (int32_t i = 0; i < n; ++i) {
          const uint8_t b = in.next();
          if (b % 5 == 0) {
            forged[i % kBeams] = in.small(-2, kBeams + 1);
            from[i] = &forged[i % kBeams];
          } else if (b % 5 != 1) {
            from[i] = refs[b % kBeams];
          }
        }
        std::vector<float> scores(static_cast<size_t>(n + 1) * kShape.vocab);
        if (kesto_translate_transformer_decode(h, in.small(-1, 4), from.data(), labels.data(),
                                               out.data(), scores.data(), n) == KESTO_SUCCESS)
          for (int32_t i = 0; i < n && i < kBeams; ++i) refs[i] = out[i];
        break;
      }
      case 5:
        // Toward the end of the histories.
        g->_decode_step = in.next() % 2 ? 999 : in.small(0, 1001);
        break;
      case 6: {
        int32_t dim = 0;
        kesto_translate_transformer_get_state_dim(h, &dim);
        if (in.next() % 2)
          kesto_translate_transformer_store_state(h, saved, in.small(0, 8));
        else
          kesto_translate_transformer_load_state(h, saved, in.small(0, 8));
        break;
      }
      default:
        kesto_clear_state(h);
        break;
    }
  }
  return 0;
}
