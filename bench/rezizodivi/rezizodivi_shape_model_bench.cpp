// The shipped shape model on figures it never saw: another seed, and the held-out drawing
// habits (their own jitter, pen speed and stroke order).
//  - BM_HeldOutAccuracy classifies them as the second-generation rebuilder does and prints the
//    confusion table; its counters are the share of shapes given their class (goal 0.97) and of
//    no-shape figures refused (goal 0.90).
//  - BM_HeldOutRebuilt prints, per class, how many of them the board gets right through the
//    recogniser's exported functions: the shape rebuilt as its class, or the stroke kept.
//  - BM_RecogniseOneFigure is one figure through those functions, as the board drives it:
//    features, model run, decoding and rebuild (goal under 5 ms on one core).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rezizodivi/hwsdk/hwsdk.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/shape/tools/figure_generator.h"
#include "rezizodivi/shape/tools/shape_evaluation.h"

namespace {

constexpr uint64_t kHeldOutSeed = 4;
constexpr uint64_t kHeldOutFigures = 5000;

std::string package() {
  std::ifstream in(SHAPE_PACKAGE, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void BM_HeldOutAccuracy(benchmark::State& state) {
  ocr_engine::ocr_log_set_level(2);
  shapegen::Classifier classifier;
  std::string error;
  if (!classifier.load(package(), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  shapegen::Evaluation e;
  for (auto _ : state) {
    if (!shapegen::evaluate(classifier, kHeldOutSeed, 0, kHeldOutFigures,
                            shapegen::Habits::kHeldOut, e, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  std::printf("%llu held-out figures (seed %llu, held-out habits)\n%s",
              static_cast<unsigned long long>(kHeldOutFigures),
              static_cast<unsigned long long>(kHeldOutSeed), e.table().c_str());
  state.counters["accuracy"] = e.accuracy();
  state.counters["refused"] = e.refused();
}
BENCHMARK(BM_HeldOutAccuracy)->Iterations(1)->Unit(benchmark::kMillisecond);

using Recogniser =
    std::unique_ptr<ocr_engine::HwRecorIntface, void (*)(ocr_engine::HwRecorIntface*)>;

Recogniser recogniser(const std::string& bytes) {
  Recogniser r(hwsdk_create_hw_recor(), hwsdk_destroy_hw_recor);
  if (!r->load_model(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) ||
      !r->set_points_type(0) || !r->set_engine_mode(3))
    r.reset();
  return r;
}

// Each stroke with its end mark, as the recogniser takes it.
std::vector<std::vector<unsigned short>> strokesOf(const shapegen::Figure& f) {
  std::vector<std::vector<unsigned short>> out;
  for (const auto& s : f.strokes) {
    out.emplace_back(s.begin(), s.end());
    out.back().insert(out.back().end(), {0xFFFF, 0});
  }
  return out;
}

bool recognise(ocr_engine::HwRecorIntface& r,
               const std::vector<std::vector<unsigned short>>& strokes,
               ocr_engine::HwRecorIntface::RecoGraphicItem& item) {
  r.clear_points();
  for (const auto& s : strokes) r.append_points(s.data());
  return r.reco_graphic(item);
}

// What the board gets: the shape rebuilt as its class (the shapes that have a builder) or the
// stroke kept as drawn (arrows, stars and what is no shape), per class.
void BM_HeldOutRebuilt(benchmark::State& state) {
  ocr_engine::ocr_log_set_level(0);
  Recogniser r = recogniser(package());
  if (!r) {
    state.SkipWithError("the package does not load");
    return;
  }
  std::array<int, shapegen::kClassCount> right{}, all{};
  for (auto _ : state) {
    for (uint64_t i = 0; i < kHeldOutFigures; ++i) {
      const shapegen::Figure f = shapegen::drawFigure(kHeldOutSeed, i, shapegen::Habits::kHeldOut);
      ocr_engine::HwRecorIntface::RecoGraphicItem item;
      if (!recognise(*r, strokesOf(f), item)) continue;
      const bool built = f.kind != shapegen::kArrow && f.kind != shapegen::kPentagram;
      const int want = built ? f.kind : shapegen::kNoShape;
      ++all[size_t(f.kind)];
      right[size_t(f.kind)] += item.graph_ids.back() == want && item.rebuild_flags.back();
    }
  }
  std::printf("as the board gets them:");
  for (int k = 0; k < shapegen::kClassCount; ++k)
    std::printf(" %s %.3f", shapegen::className(k),
                all[size_t(k)] ? double(right[size_t(k)]) / all[size_t(k)] : 0.0);
  std::printf("\n");
}
BENCHMARK(BM_HeldOutRebuilt)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RecogniseOneFigure(benchmark::State& state) {
  hwsdk_set_log_level(2);
  Recogniser r = recogniser(package());
  if (!r) {
    state.SkipWithError("the package does not load");
    return;
  }
  // A round of held-out figures.
  std::vector<std::vector<std::vector<unsigned short>>> figures;
  for (uint64_t i = 0; i < 200; ++i)
    figures.push_back(strokesOf(shapegen::drawFigure(kHeldOutSeed, i, shapegen::Habits::kHeldOut)));
  size_t next = 0;
  for (auto _ : state) {
    ocr_engine::HwRecorIntface::RecoGraphicItem item;
    if (!recognise(*r, figures[next++ % figures.size()], item)) {
      state.SkipWithError("a figure was not recognised");
      return;
    }
    benchmark::DoNotOptimize(item.points.data());
  }
}
BENCHMARK(BM_RecogniseOneFigure)->Unit(benchmark::kMicrosecond);

}  // namespace
