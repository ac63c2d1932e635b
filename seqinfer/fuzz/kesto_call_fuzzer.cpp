// Sequences of interface calls with fuzzed arguments on two small models (a
// running sum, and a handwriting encoder with the stand-in decoder): counts,
// positions, types, ranks, dimensions, names, beams, labels and the parents
// behind state references all come from the input. Every call must refuse
// or succeed without touching memory it was not given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "seqinfer/api/kesto_score.h"
#include "seqinfer/tests/model_writer.h"
#include "seqinfer/tests/stand_in_decoders.h"

namespace {

using seqinfer_test::AttrSpec;
using seqinfer_test::ModelWriter;

// Reads up to 16 calls from the input, each as a selector byte followed by that call's arguments,
// and makes them on two instances that are built once and kept for the whole process. The summing
// instance takes the inference, output, description and state calls; the handwriting one takes
// encoding and decoder steps. References returned by an accepted decoder step are kept and may be
// given to later steps, so the order of calls matters. Sizes are bounded before a call wherever a
// shared or local block has to hold the result.
void quiet(int32_t, const char*) {}

// Loads a model and makes an instance of it, returning null if no handle is set. The beam and step
// limits are set on the model, so they have to come before kesto_create.
void* create(const std::vector<uint8_t>& bytes, bool ocr) {
  void* model = nullptr;
  void* h = nullptr;
  zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU,
                                          0, &model);
  if (ocr) {
    zur_eredi::kesto_ocr_set_max_beam_size(model, 4);
    zur_eredi::kesto_ocr_set_max_step(model, 6);
  }
  zur_eredi::kesto_create(model, &h);
  return h;
}

// The static initialiser runs once, on the first input. A failed creation is remembered as null,
// and every later input then returns early.
void* sum_instance() {
  static void* h = [] {
    ModelWriter w;
    for (int i = 0; i < 2; ++i) w.add_empty_buffer();
    const int x = w.add_tensor("x", {1, 1}, 1, 0);
    const int y = w.add_tensor("y", {1, 1}, 1, 1);
    w.add_operator("sum", "cusum", {x}, {y}, 0,
                   {AttrSpec::Int("left_context", 0), AttrSpec::Int("right_context", 0),
                    AttrSpec::Int("dim_context", 1)});
    w.set_inputs({x});
    w.set_outputs({y});
    return create(w.build(), false);
  }();
  return h;
}

void* ocr_instance() {
  static void* h = [] {
    // The decoder is made when the instance is; the stand-in keeps its
    // scores computable from the labels.
    const seqinfer_test::ScopedStandIn stand_in("ocr_decoder");
    ModelWriter w;
    for (int i = 0; i < 4; ++i) w.add_empty_buffer();
    const int x = w.add_tensor("x", {1, 2}, 1, 0);
    const int e = w.add_tensor("e", {1, 2}, 1, 1);
    const int s = w.add_tensor("scores", {1, 3}, 1, 2);
    const int p = w.add_tensor("split", {1, 1}, 1, 3);
    w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 2.0f)});
    w.add_operator("dec", "ocr_decoder", {e}, {s, p}, 0,
                   {AttrSpec::Int("num_blocks", 2), AttrSpec::Int("is_split_line", 1)});
    w.set_inputs({x});
    w.set_outputs({e});
    return create(w.build(), true);
  }();
  return h;
}

struct Reader {
  const uint8_t* data;
  size_t size, pos = 0;
  uint8_t next() { return pos < size ? data[pos++] : 0; }
  // Maps one byte to lo..hi with both ends included, and gives lo when the input has run out. For
  // small(-1, 2) a byte of 6 gives -1 + 6 % 4 = 1. hi must not be below lo, since hi = lo - 1
  // would divide by zero.
  int32_t small(int lo, int hi) { return lo + next() % (hi - lo + 1); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zur_eredi;
  kesto_set_log_hook(quiet);
  void* sum = sum_instance();
  void* ocr = ocr_instance();
  if (!sum || !ocr) return 0;
  Reader r{data, size};
  kesto_clear_state(ocr);
  std::vector<void*> refs(4, nullptr);
  // Declared outside the loop so that pointers to these entries stay valid after the call that
  // received them.
  int32_t parents[4] = {};
  // One block shared by the calls: inputs and read outputs start at 0, encoder results at 4096,
  // and the two decoder outputs at 8192 and 12288.
  std::vector<float> buffer(4096 * 5 + 64, 0.25f);
  for (int call = 0; call < 16 && r.pos < size; ++call) {
    switch (r.next() % 8) {
      case 0: {  // named inference with fuzzed shapes
        const int32_t n = r.small(-1, 2);
        const int32_t pos = r.small(-1, 5);
        const char* names[] = {r.next() % 4 ? "x" : "y", "x"};
        int32_t types[2] = {r.next() % 5 ? 0 : 8, 0}, ranks[2], dims[10];
        int64_t elements = 0;
        for (int i = 0; i < 2; ++i) {
          ranks[i] = r.small(0, 5);
          int64_t c = 1;
          for (int k = 0; k < 5; ++k) {
            // All five dimensions are read whatever the rank, but only those within the rank count
            // towards the size.
            dims[i * 5 + k] = r.small(-1, 8);
            if (k < ranks[i]) c *= dims[i * 5 + k] > 0 ? dims[i * 5 + k] : 0;
          }
          // Both inputs point at the same block, so the larger of the two counts is what it has to
          // hold.
          elements = c > elements ? c : elements;
        }
        // Blocks are as large as the dimensions they come with.
        const void* datas[] = {buffer.data(), buffer.data()};
        int32_t flat[10];
        int at = 0;
        // The interface takes the dimensions without gaps: ranks 2 and 3 fill flat[0..1] and
        // flat[2..4], although dims keeps five places for each input.
        for (int i = 0; i < 2; ++i)
          for (int k = 0; k < ranks[i]; ++k) flat[at++] = dims[i * 5 + k];
        // Five dimensions of 8 would claim 32768 elements, more than the buffer has, so such
        // shapes are skipped; four of 8 give exactly 4096 and pass.
        if (elements <= 4096) kesto_inference_stream(sum, n, pos, names, datas, types, ranks, flat);
        break;
      }
      case 1: {  // output read with fuzzed rank and dimensions
        const char* names[] = {r.next() % 3 ? "y" : "x"};
        int32_t rank = r.small(-1, 6), dims[6];
        int64_t c = 1;
        for (int k = 0; k < 6; ++k) {
          dims[k] = r.small(-1, 8);
          if (k < rank) c *= dims[k] > 0 ? dims[k] : 0;
        }
        void* outs[] = {buffer.data()};
        const int32_t types[] = {0};
        // The output is written into the buffer, so the claimed size is held to the same 4096
        // elements. A rank of 0 or -1 counts as one element.
        if (c <= 4096) kesto_get_output_data(sum, r.small(0, 1), names, outs, types, &rank, dims);
        break;
      }
      case 2: {  // descriptions with fuzzed counts (at most the arrays)
        int32_t v[16];
        char name[4][16];
        char* names[] = {name[0], name[1], name[2], name[3]};
        const int32_t n = r.small(-2, 3);
        kesto_get_input_keys(sum, n, names);
        kesto_get_input_dim_values(sum, n, v);
        kesto_get_output_dims(sum, n, v);
        kesto_get_input_skip(sum, n, v);
        // With n at most 3, the two result lists starting at v and v + 4 do not overlap.
        kesto_get_input_reliance(sum, n, v, v + 4);
        break;
      }
      case 3:
        kesto_store_state(sum);
        kesto_load_state(sum);
        break;
      case 4: {  // encoder over fuzzed sizes
        const int32_t h = r.small(-1, 9), w = r.small(-1, 3);
        // At most 9 by 3 values are read from the start of the buffer, well clear of the results
        // at 4096.
        kesto_ocr_encode(ocr, buffer.data(), h, w, buffer.data() + 4096);
        break;
      }
      case 5: {  // a decoder step whose references carry fuzzed parents
        const int32_t beam = r.small(-1, 5), n = r.small(0, 3);
        int32_t labels[5];
        void* in[5];
        for (int i = 0; i < 5; ++i) {
          labels[i] = r.small(0, 9);
          parents[i % 4] = r.small(-2, 5);
          // A reference is either one kept from an accepted step, null if there was none, or a
          // pointer to a fuzzed parent number from -2 to 5. Entry 4 shares slot 0, so its parent
          // overwrites the one written for entry 0.
          in[i] = r.next() % 2 ? refs[i % 4] : &parents[i % 4];
        }
        std::vector<void*> out(5, nullptr);
        float* outs[] = {buffer.data() + 8192, buffer.data() + 12288, nullptr};
        // Beams of -1 and 5 use up their bytes but make no call, because refs has four slots. A
        // refused step leaves refs as it was, and a narrower one replaces only its first entries.
        if (beam >= 0 && beam <= 4 &&
            kesto_ocr_decode_v2(ocr, in, labels, out.data(), n, outs, beam) == KESTO_SUCCESS)
          for (int i = 0; i < beam; ++i) refs[i] = out[i];
        break;
      }
      case 6:
        kesto_ocr_set_tag(ocr, r.small(-1, 2));
        // refs is not emptied, so a later decoder step may present references handed out before
        // this clear.
        kesto_clear_state(r.next() % 2 ? ocr : sum);
        break;
      default: {
        int32_t dim = 0;
        kesto_get_state_dim(sum, &dim);
        // dim stays 0 if the query does not set it; the block then still has one element, so its
        // pointer is not null.
        std::vector<float> block(static_cast<size_t>(dim > 0 ? dim : 1));
        const int32_t n = r.small(-1, dim + 1);
        // n can reach dim + 1, one more than the block holds for a positive dim, so that value is
        // dropped. The load reads back the block the store was just given.
        if (n <= dim) {
          kesto_store_state_to_extern(sum, block.data(), n);
          kesto_load_state_from_extern(sum, block.data(), n);
        }
        break;
      }
    }
  }
  return 0;
}
