// Strokes from the input as the recogniser receives them: 16-bit (x, y) pairs, a stroke ended
// by (0xFFFF, 0) and the input by (0xFFFF, 0xFFFF). The first byte picks the batch norm and
// clipping. Every stroke goes through a batch and a streaming extractor, each writing into a
// buffer of exactly the size it announced.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "rezizodivi/ocr_engine/stroke/hw_feater.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int kNorms[4] = {-1, 0, 64, 300};
  const int norm = kNorms[data[0] & 3];
  const bool clip = (data[0] & 4) != 0;
  auto batch = std::make_unique<hwsdk::HwFeater>(norm, clip);
  auto stream = std::make_unique<hwsdk::HwFeater>();

  std::vector<hwsdk::RawPoint> stroke;
  auto flush = [&] {
    batch->append_points(stroke.data(), unsigned(stroke.size()));
    stream->append_points_stream(stroke.data(), unsigned(stroke.size()));
    const unsigned steps = stream->seqlen_stream();
    std::vector<float> out(8 * size_t(steps));
    if (stream->output_feats_stream(out.data()) == 0) check(steps == 0 || stream->strokes() == 0);
    stroke.clear();
  };
  for (size_t i = 1; i + 4 <= size; i += 4) {
    uint16_t x, y;
    std::memcpy(&x, data + i, 2);
    std::memcpy(&y, data + i + 2, 2);
    if (x == 0xFFFF && y == 0xFFFF) break;
    if (x == 0xFFFF && y == 0) {
      flush();
      continue;
    }
    stroke.push_back({x, y});
  }
  if (!stroke.empty()) flush();

  for (unsigned s = 0; s < batch->strokes(); ++s) {
    const unsigned count = batch->stroke(s).count;
    check(count == 0 || (count >= 4 && (count - 1) % 3 == 0 && count <= 3 * 48 + 1));
  }
  const unsigned steps = batch->seqlen();
  check(steps <= hwsdk::HwFeater::kMaxSteps);
  std::vector<float> out(8 * size_t(steps));
  check(batch->output_feats(out.data()) == steps);
  if (clip) {
    for (unsigned i = 0; i < steps; ++i) {
      for (unsigned k = 0; k < 5; ++k) check(out[8 * i + k] >= -1 && out[8 * i + k] <= 1);
    }
  }
  return 0;
}
