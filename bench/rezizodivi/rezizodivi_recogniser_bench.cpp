// The recogniser as the board drives it, against the model passes it cannot avoid:
//  - one shape drawing (clear_points, append_points, reco_graphic) against the shape model's
//    encoder and decoder steps alone;
//  - a two-word line streamed stroke by stroke and recognised with reco_wenzi, per stroke
//    group, against the splitter model's pass over the line and the recognition model's
//    encoder and decoder step over each word.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/detecter.h"
#include "rezizodivi/ocr_engine/ocr_infer.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/stroke/hw_feater.h"
#include "rezizodivi/ocr_engine/tests/detecter_package.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace {

using Points = std::vector<unsigned short>;

// Both extents are 60, so the stroke is a slightly roughened circle, which is what the check in
// BM_ShapeDrawing expects. It is built on first use and then shared, so both shape benchmarks work
// on the same points.
const ocrtest::Stroke& drawing() {
  static const ocrtest::Stroke s = ocrtest::jitter(ocrtest::ellipse(200, 150, 60, 60, 0.3), 0.7, 5);
  return s;
}

// Two words of two strokes each, far apart: the splitter cuts between them.
const std::vector<ocrtest::Stroke>& line() {
  // The first word spans x 10 to 60 and the second 500 to 550. The order of the strokes matters:
  // BM_WordModelPassesAlone takes the first two entries as the first word.
  static const std::vector<ocrtest::Stroke> s = {
      ocrtest::polyline({{10, 50}, {60, 50}}, 2), ocrtest::polyline({{35, 30}, {35, 80}}, 2),
      ocrtest::polyline({{500, 50}, {550, 50}}, 2), ocrtest::polyline({{525, 30}, {525, 80}}, 2)};
  return s;
}

bool load(ocr_engine::Detecter& d, const std::string& bytes) {
  return d.load_model(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Runs one feature extractor over all the strokes in turn, so its state carries from stroke to
// stroke. The result is flat, 8 floats per step, and per_stroke gains one step count per stroke.
// It is appended to and not cleared, so callers pass an empty vector.
std::vector<float> streamedFeatures(const std::vector<ocrtest::Stroke>& strokes, std::vector<int>& per_stroke) {
  hwsdk::HwFeater feater;
  std::vector<float> all;
  for (const auto& s : strokes) {
    feater.append_points_stream(s.data(), unsigned(s.size()));
    // The count has to be asked after the stroke is appended and before the features are fetched,
    // because it sizes the buffer they are written to.
    const unsigned steps = feater.seqlen_stream();
    std::vector<float> f(size_t(steps) * 8);
    // With no steps the buffer is empty and there is nothing to fetch. The stroke still gets its 0
    // in per_stroke, so the indices keep matching the strokes.
    if (steps > 0) feater.output_feats_stream(f.data());
    all.insert(all.end(), f.begin(), f.end());
    per_stroke.push_back(int(steps));
  }
  return all;
}

void BM_ShapeDrawing(benchmark::State& state) {
  ocrtest::TextPackage p;
  // The text model and the splitter are switched off and the shape model on. Engine mode 3 below
  // goes with reco_graphic, as mode 0 goes with reco_wenzi in BM_StreamedWords.
  p.text_model = p.spliter = false;
  p.graph = true;
  ocr_engine::ocr_log_set_level(0);
  ocr_engine::Detecter d;
  if (!load(d, p.bytes()) || !d.set_engine_mode(3)) {
    state.SkipWithError("the recogniser did not load");
    return;
  }
  // Made before the loop, so the conversion is not timed. append_points gets a pointer without a
  // length, so the stream has to carry its own end.
  const Points stream = ocrtest::strokeStream(drawing());
  for (auto _ : state) {
    ocr_engine::HwRecorIntface::RecoGraphicItem item;
    // The steps run in this order and stop at the first that fails. The whole id list is compared,
    // so an extra shape beside the circle (id 7) fails the round too.
    if (!d.clear_points() || !d.append_points(stream.data()) || !d.reco_graphic(item) || item.graph_ids != std::vector<int>{7}) {
      state.SkipWithError("the drawing was not rebuilt as a circle");
      break;
    }
    benchmark::DoNotOptimize(item.points.data());
  }
  // A failed round leaves the loop by break and so reaches this line as well.
  ocr_engine::ocr_log_set_level(4);
}
BENCHMARK(BM_ShapeDrawing);

// Features are extracted before the loop, so only reset, one encoder pass and two decoder steps
// are timed.
void BM_ShapeModelAlone(benchmark::State& state) {
  const std::string bytes = shapetest::ShapePackage{}.bytes();
  ocr_engine::PkgResourceParser package;
  ocr_engine::OcrInfer infer;
  std::string tag = "graph_model";
  constexpr int kBeam = 2, kSteps = 2, kEncoder = 4;
  // infer is given a pointer to package, so package is initialised first. Both package and bytes
  // are declared before infer and therefore outlive it.
  if (package.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 0 ||
      infer.init(&package, tag, kBeam, kSteps) != 0 || infer.set_tag(0) != 0) {
    state.SkipWithError("the model did not load");
    return;
  }
  std::vector<int> per_stroke;
  std::vector<float> feats = streamedFeatures({drawing()}, per_stroke);
  const int steps = int(feats.size() / 8);
  // Holds two times kEncoder floats per step: 30 steps would give 30 * 4 * 2 = 240. The capacity
  // is passed along with the pointer.
  std::vector<float> encoded(size_t(steps) * kEncoder * 2);
  std::vector<float> scores(size_t(kBeam) * shapetest::kVocab);
  void* in[kBeam];
  void* out[kBeam];
  int labels[kBeam];
  for (auto _ : state) {
    infer.reset();
    if (infer.ocr_encoder(feats.data(), steps, 8, encoded.data(), long(encoded.size())) != 0) {
      state.SkipWithError("the encoder failed");
      break;
    }
    // Each round starts both beams alike, with null states and label 2. Without this the first
    // decoder step would go on from the states of the round before.
    for (int b = 0; b < kBeam; ++b) in[b] = out[b] = nullptr, labels[b] = 2;
    for (int step = 0; step < kSteps; ++step) {
      if (infer.ocr_decode(in, labels, out, scores.data(), kBeam, long(scores.size())) != 0) {
        state.SkipWithError("the decoder failed");
        return;
      }
      // The state a beam got from this step is its input for the next. The labels stay at 2, since
      // no search is done here and the scores choose nothing.
      for (int b = 0; b < kBeam; ++b) in[b] = out[b];
    }
    benchmark::DoNotOptimize(scores.data());
  }
}
BENCHMARK(BM_ShapeModelAlone);

void BM_StreamedWords(benchmark::State& state) {
  ocrtest::TextPackage p;
  // The model answers each word with this one token, so two words give the two characters compared
  // below.
  p.label = ocrtest::kTokenGong;
  ocr_engine::ocr_log_set_level(0);
  ocr_engine::Detecter d;
  if (!load(d, p.bytes()) || !d.set_engine_mode(0)) {
    state.SkipWithError("the recogniser did not load");
    return;
  }
  std::vector<Points> streams;
  for (const auto& s : line()) streams.push_back(ocrtest::strokeStream(s));
  for (auto _ : state) {
    bool ok = d.clear_points();
    // Once a call has failed, the && skips the remaining appends, and the check after the loop
    // reports it.
    for (const auto& s : streams) ok = ok && d.append_points(s.data());
    ocr_engine::HwRecorIntface::RecoHzItem item;
    if (!ok || !d.reco_wenzi(&item) || item.text != u"工工") {
      state.SkipWithError("the line was not recognised");
      break;
    }
    benchmark::DoNotOptimize(item.borders.data());
  }
  // A constant, one group per word, and not a measurement. BM_WordModelPassesAlone sets the same
  // value, so the two results can be set side by side.
  state.counters["stroke_groups"] = 2;
  ocr_engine::ocr_log_set_level(4);
}
BENCHMARK(BM_StreamedWords);

void BM_WordModelPassesAlone(benchmark::State& state) {
  ocrtest::TextPackage p;
  p.label = ocrtest::kTokenGong;
  const std::string bytes = p.bytes();
  ocr_engine::PkgResourceParser package;
  ocr_engine::OcrInfer spliter, recogniser;
  std::string spliter_tag = "spliter", model_tag = "ocr_model";
  constexpr int kBeam = 2;
  if (package.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 0 ||
      spliter.init_v2(&package, spliter_tag, 1, 2) != 0 || recogniser.init(&package, model_tag, kBeam, 1) != 0 ||
      recogniser.set_tag(0) != 0) {
    state.SkipWithError("the models did not load");
    return;
  }
  std::vector<int> per_stroke;
  std::vector<float> feats = streamedFeatures(line(), per_stroke);
  const int steps = int(feats.size() / 8);
  // The two words' steps: the first two strokes, then the rest after the pen-up step.
  const int first = per_stroke[0] + per_stroke[1];
  // One float per step for the split and four for the alignment; the remaining buffers hold the
  // outputs for a single word and are reused for the second.
  std::vector<float> split(size_t(steps), 0.0f), align(size_t(steps) * 4, 0.0f), single(6, 0.0f),
      multi(size_t(kBeam) * ocrtest::kVocab, 0.0f), lines(size_t(kBeam) * 3, 0.0f);
  for (auto _ : state) {
    spliter.reset();
    // These small vectors are made anew in each round, so their allocation is part of the measured
    // time.
    std::vector<float*> inputs = {feats.data()}, outputs = {split.data(), align.data()};
    // The one input has two dimensions, steps by 8. The capacities in the call follow the order of
    // outputs: split, then align.
    std::vector<int> dims = {2}, values = {steps, 8}, out_dims, out_values;
    int count = 0;
    if (spliter.ocr_stream_classify(3, 1, inputs, dims, values, count, outputs, out_dims, out_values,
                                    {long(split.size()), long(align.size())}) != 0) {
      state.SkipWithError("the splitter model failed");
      break;
    }
    // Each pair is a start step and a length. If the strokes gave 5, 5, 6 and 5 steps, first is 10
    // and steps is 21: the words are steps 0 to 9 and 11 to 20, and step 10 goes to neither.
    for (const auto& [from, n] : {std::pair<int, int>{0, first}, {first + 1, steps - first - 1}}) {
      // The same recogniser serves both words, so it is reset and given null states before each.
      recogniser.reset();
      void* in[kBeam] = {nullptr, nullptr};
      void* out[kBeam] = {nullptr, nullptr};
      int labels[kBeam] = {2, 2};
      // The heads and their capacities are parallel arrays, multi first and lines second;
      // reordering one means reordering the other.
      float* heads[2] = {multi.data(), lines.data()};
      const long capacities[2] = {long(multi.size()), long(lines.size())};
      // A step is 8 floats, so a word that starts at step 11 begins 88 floats into the features.
      // One decoder step follows, matching the 1 given to init.
      if (recogniser.ocr_encoder(feats.data() + size_t(from) * 8, n, 8, single.data(), long(single.size())) != 0 ||
          recogniser.ocr_decode_v2(in, labels, out, 2, heads, kBeam, capacities) != 0) {
        state.SkipWithError("the recognition model failed");
        return;
      }
    }
    benchmark::DoNotOptimize(multi.data());
  }
  state.counters["stroke_groups"] = 2;
}
BENCHMARK(BM_WordModelPassesAlone);

}  // namespace
