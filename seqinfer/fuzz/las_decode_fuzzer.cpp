// The listen-attend-spell calls on a real decoder and peak alignment: the
// bytes choose the chunks (sizes, widths, stream positions, values, so the
// CTC peaks fall anywhere), the labels (also outside the table), the beam,
// the parents behind the handles and forged handle records, the inner
// feature type, and when to store, load or clear the states. Every call
// must refuse or succeed without touching memory it was not given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/las_graph.h"
#include "seqinfer/tests/decoder_models.h"

namespace {

// Drives one long-lived decoder instance through up to 32 calls chosen by the input, mixing
// encoder chunks, decoder steps and state changes. An accepted step leaves its handles in refs and
// its width in beam_before, and the next step draws its parents from them. Since the instance is
// shared between inputs, each one starts by clearing the state and resetting the inner feature
// type.
void quiet(int32_t, const char*) {}

const seqinfer_test::LasShape kShape;
constexpr int32_t kMaxBeam = 4;

// Built once, on the first input; if creation fails, the null is kept and every input returns at
// once.
void* instance() {
  static void* h = [] {
    seqinfer_test::LasModelParts p = seqinfer_test::las_model_parts(kShape);
    p.attrs = {seqinfer_test::AttrSpec::Int("peak_push_num", 2),
               seqinfer_test::AttrSpec::Int("peak_pull_num", 1),
               seqinfer_test::AttrSpec::Int("time_delay", 1)};
    const auto bytes = seqinfer_test::las_decoder_model(p);
    void* model = nullptr;
    void* handle = nullptr;
    zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU,
                                            0, &model);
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
  kesto_ptqra_set_decode_inner_feat_type(h, 0);
  const int32_t enc = kShape.enc, vocab = kShape.vocab;
  // Room for the widest beam, with an encoder row and a proj2 row for each entry.
  const int32_t feat_max = kMaxBeam * (kShape.enc + kShape.proj2);
  std::vector<void*> refs(kMaxBeam, nullptr);
  // Kept outside the loop so that the address of a forged record stays valid after the step that
  // received it.
  mobile::LasGraph::StateRef forged[kMaxBeam];
  int32_t beam_before = 0;
  for (int call = 0; call < 32 && in.more(); ++call) {
    switch (in.next() % 8) {
      case 0:
      case 1: {
        const int32_t rows = in.small(0, 9);
        // Seven selector values in eight keep the model's own width; the eighth tries widths from
        // 0 to one past it.
        const int32_t cols = in.next() % 8 == 0 ? in.small(0, enc + 1) : enc;
        const int32_t pos = in.small(-1, 4);
        // The extra element keeps the pointer non-null when the chunk has no rows or no columns.
        std::vector<float> feats(static_cast<size_t>(rows) * cols + 1);
        // A signed byte over 16 gives -8 to 7.9375 in steps of 1/16; byte 240 is -16 and becomes
        // -1.
        for (auto& v : feats) v = static_cast<float>(static_cast<int8_t>(in.next())) / 16;
        std::vector<float> out(static_cast<size_t>(rows) * enc + 1);
        std::vector<int32_t> at(rows + 1), label(rows + 1);
        int32_t n = 0;
        if (in.next() % 2) {
          kesto_encode(h, pos, feats.data(), rows, cols, at.data(), label.data(), &n, out.data());
        } else {
          float* outs[] = {out.data()};
          kesto_ptqra_encode(h, pos, feats.data(), rows, cols, at.data(), label.data(), &n, 1,
                             outs);
        }
        break;
      }
      case 2:
        kesto_clear_state(h);
        // Handles from before the clear are no longer offered: until a step is accepted, parents
        // are null or forged.
        beam_before = 0;
        break;
      case 3:
        if (in.next() % 2) {
          kesto_store_state(h);
        } else {
          kesto_load_state(h);
        }
        break;
      case 4: {
        // The chosen type stays set for later decoder steps, until this case comes up again or the
        // next input resets it.
        kesto_ptqra_set_decode_inner_feat_type(h, in.small(-1, 5));
        std::vector<float> feat(feat_max + 1);
        kesto_ptqra_get_decode_inner_feat(h, feat.data());
        break;
      }
      default: {
        const int32_t beam = in.small(0, kMaxBeam + 1);
        std::vector<int32_t> labels(beam + 1);
        std::vector<void*> chosen(beam + 1, nullptr), next(beam + 1, nullptr);
        for (int32_t j = 0; j < beam; ++j) {
          // Valid labels end at vocab - 1, so both ends of this range lie outside the table.
          labels[j] = in.small(-1, vocab);
          const uint8_t how = in.next();
          if (how % 8 == 0 && j < kMaxBeam) {
            // A record the engine never handed out.
            forged[j] = {static_cast<int64_t>(static_cast<int8_t>(in.next())), 0};
            chosen[j] = &forged[j];
          } else if (beam_before > 0) {
            // Picks among the handles of the last accepted step: with 3 of them, a byte of 10
            // takes refs[1]. Without such a step the parent stays null.
            chosen[j] = refs[how % beam_before];
          }
        }
        std::vector<float> scores(static_cast<size_t>(beam) * vocab + 1);
        std::vector<int32_t> peaks(beam + 1);
        // A refused step changes neither refs nor beam_before, so the next one can still continue
        // from the last accepted step.
        if (kesto_decode(h, chosen.data(), labels.data(), next.data(), scores.data(), peaks.data(),
                         beam) == KESTO_SUCCESS) {
          for (int32_t j = 0; j < beam && j < kMaxBeam; ++j) refs[j] = next[j];
          beam_before = beam;
        }
        break;
      }
    }
  }
  // Ends each input with a load, whether or not this input stored a state.
  kesto_load_state(h);
  return 0;
}
