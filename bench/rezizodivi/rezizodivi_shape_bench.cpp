// One drawing through the shape rebuilder (features accepted, classified, the circle rebuilt)
// against the same model's encoder and decoder loop alone, so the difference is what the
// rebuilder adds: normalisation, beam search, tracing and the builder.
#include <benchmark/benchmark.h>

#include <vector>

#include "rezizodivi/ocr_engine/ocr_infer.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/shape/graph_rebuild_v2/tests/shape_package.h"

namespace {

const ocrtest::Stroke& drawing() {
  static const ocrtest::Stroke s = ocrtest::jitter(ocrtest::ellipse(200, 150, 60, 60, 0.3), 0.7, 5);
  return s;
}

void BM_RebuildOneDrawing(benchmark::State& state) {
  // Loaded reports how initialisation went in result, with 0 for success, and the builder is used
  // only after that check.
  shapetest::Loaded loaded{shapetest::ShapePackage{}};
  if (loaded.result != 0) {
    state.SkipWithError("the rebuilder did not initialise");
    return;
  }
  ocr_engine::ocr_log_set_level(0);
  // The features once, as the recogniser streams them; each round accepts them again.
  hwsdk::HwFeater feater;
  feater.append_points_stream(drawing().data(), unsigned(drawing().size()));
  const unsigned steps = feater.seqlen_stream();
  std::vector<float> feats(size_t(steps) * 8);
  feater.output_feats_stream(feats.data());
  // forward needs the drawn points as well as the features. They are converted once here, outside
  // the timing.
  const ocr_engine::geometric::GraphBuilder::Strokes strokes = {shapetest::u16(drawing())};
  for (auto _ : state) {
    // One builder serves all rounds, so each begins with a reset, then hands over the complete
    // features, and only then runs forward.
    loaded.builder.reset();
    loaded.builder.accept_feats(feats, int(steps));
    ocr_engine::geometric::GraphBuilder::RecoGraphicItem item;
    // The id is read only when forward returned 0, because back() on an empty vector is undefined.
    // Only the last id is checked.
    if (loaded.builder.forward(strokes, item) != 0 || item.graph_ids.back() != 7) {
      state.SkipWithError("the drawing was not rebuilt as a circle");
      return;
    }
    benchmark::DoNotOptimize(item.points.data());
  }
  ocr_engine::ocr_log_set_level(4);
}
BENCHMARK(BM_RebuildOneDrawing);

// Decodes greedily: each beam follows its own best label, and no beams are compared or exchanged.
// The features are computed once, before the loop.
void BM_ModelStepsAlone(benchmark::State& state) {
  const shapetest::ShapePackage s;
  const std::string bytes = s.bytes();
  ocr_engine::PkgResourceParser package;
  ocr_engine::OcrInfer infer;
  std::string tag = "graph_model";
  constexpr int kBeam = 2, kSteps = 2, kEncoder = 4;
  if (package.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 0 ||
      infer.init(&package, tag, kBeam, kSteps) != 0 || infer.set_tag(0) != 0) {
    state.SkipWithError("the model did not load");
    return;
  }
  hwsdk::HwFeater feater;
  feater.append_points_stream(drawing().data(), unsigned(drawing().size()));
  const unsigned steps = feater.seqlen_stream();
  std::vector<float> feats(size_t(steps) * 8);
  feater.output_feats_stream(feats.data());
  // Two times kEncoder floats per step, so 30 steps would need 240.
  std::vector<float> encoded(size_t(steps) * kEncoder * 2);
  std::vector<float> scores(size_t(kBeam) * shapetest::kVocab);
  void* in[kBeam];
  void* out[kBeam];
  int labels[kBeam];
  for (auto _ : state) {
    infer.reset();
    if (infer.ocr_encoder(feats.data(), int(steps), 8, encoded.data(), long(encoded.size())) != 0) {
      state.SkipWithError("the encoder failed");
      return;
    }
    // Null states and label 2 put both beams back at the start, whatever the last round left in
    // the arrays.
    for (int b = 0; b < kBeam; ++b) in[b] = out[b] = nullptr, labels[b] = 2;
    for (int step = 0; step < kSteps; ++step) {
      if (infer.ocr_decode(in, labels, out, scores.data(), kBeam, long(scores.size())) != 0) {
        state.SkipWithError("the decoder failed");
        return;
      }
      // The best label of each beam goes on, from its own state.
      for (int b = 0; b < kBeam; ++b) {
        // The scores lie beam after beam, kVocab apart, so label 3 of beam 1 is at kVocab + 3. The
        // comparison is strict, so a tie keeps the lower label: 0.1, 0.6, 0.6 gives label 1.
        int best = 0;
        for (int k = 1; k < shapetest::kVocab; ++k)
          if (scores[size_t(b * shapetest::kVocab + k)] > scores[size_t(b * shapetest::kVocab + best)]) best = k;
        labels[b] = best;
        // Label and state have to move on together, or the next step would join a new label to an
        // old state.
        in[b] = out[b];
      }
    }
    benchmark::DoNotOptimize(scores.data());
  }
}
BENCHMARK(BM_ModelStepsAlone);

}  // namespace
