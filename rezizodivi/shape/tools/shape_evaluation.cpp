/*
 * Runs a packaged model over generated figures and tallies its answers against what was drawn.
 * Classifier::load comes first: it sets up the parser, the inference engine and the beam decoder,
 * and sizes the step buffers that classify reuses from call to call. evaluate draws one figure at
 * a time, classifies its features and counts the pair in the confusion table, from which both
 * rates and the printed table are worked out.
 */
#include "rezizodivi/shape/tools/shape_evaluation.h"

#include <cstring>
#include <sstream>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/decode.h"
#include "rezizodivi/ocr_engine/decoder_steps.h"
#include "rezizodivi/ocr_engine/ocr_infer.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/shape/tools/shape_model.h"

namespace shapegen {

// Constructor and destructor are defined here because the header only forward-declares the engine
// classes, and unique_ptr needs the complete types to delete them.
Classifier::Classifier() = default;
Classifier::~Classifier() = default;

bool Classifier::load(const std::string& package, std::string& error) {
  // The parser gets a pointer into this member, not into the caller's string, so the bytes last as
  // long as the classifier keeps them.
  package_ = package;
  parser_ = std::make_unique<ocr_engine::PkgResourceParser>();
  if (parser_->init(reinterpret_cast<const unsigned char*>(package_.data()), package_.size()) !=
      0) {
    error = "not a resource package";
    return false;
  }
  long length = 0;
  const char* text = parser_->get_buff_by_tag("config", length);
  ocr_engine::ConfigParser config;
  if (!text || config.init(text, length, "REBUILDER_V2") != 0) {
    error = "the package has no REBUILDER_V2 section";
    return false;
  }
  // These keys are among those rebuilderConfig writes; the values set beforehand are the defaults.
  std::string tag = "graph_model";
  config.get_value("graph_model", &tag);
  config.get_value("beam", beam_);
  config.get_value("max_decode_step", steps_);
  config.get_value("rebuild_thred", threshold_);
  float alpha = 1.6f;
  config.get_value("lp_alpha", alpha);
  infer_ = std::make_unique<ocr_engine::OcrInfer>();
  decoder_ = std::make_unique<ocr_engine::Decode>();
  if (infer_->init(parser_.get(), tag, beam_, steps_) != 0 || infer_->set_tag(0) != 0 ||
      decoder_->init(beam_, kVocabulary, kEndLabel, steps_, alpha) != 0) {
    error = "the model does not load";
    return false;
  }
  // One row of 14 label scores per hypothesis: a beam of 2 needs 28 floats. This has to follow the
  // config reading, which can change the beam.
  scores_.assign(size_t(beam_) * kVocabulary, 0.0f);
  in_.assign(size_t(beam_), nullptr);
  out_.assign(size_t(beam_), nullptr);
  labels_.assign(size_t(beam_), 0);
  sources_.assign(size_t(beam_), 0);
  return true;
}

bool Classifier::classify(const std::vector<float>& features, Classification& out) {
  const int frames = int(features.size() / kFeatureWidth);
  // Fewer than 8 floats make no whole frame, so a figure without usable strokes fails here.
  if (frames == 0 || !infer_) return false;
  std::vector<float> encoded(size_t(frames) * kFrameClasses * 2);
  if (infer_->ocr_encoder(features.data(), frames, kFeatureWidth, encoded.data(),
                          long(encoded.size())) != 0)
    return false;
  const ocr_engine::DecoderSteps steps{infer_.get(),   decoder_.get(),  in_.data(),     out_.data(),
                                       labels_.data(), sources_.data(), scores_.data(), beam_,
                                       kVocabulary,    kStartLabel,     kEndLabel,      steps_};
  if (ocr_engine::run_decoder_steps(steps) != ocr_engine::DecoderStepFailure::kNone) return false;
  std::vector<ocr_engine::DecodeResult> results(static_cast<size_t>(beam_));
  std::memset(results.data(), 0, results.size() * sizeof(ocr_engine::DecodeResult));
  if (decoder_->get_beam_path_score(results.data()) != 0) return false;
  const ocr_engine::DecodeResult* best = &results[0];
  // The comparison is strict, so the earlier path wins a tie.
  for (const auto& r : results)
    if (r.score > best->score) best = &r;
  out.label = best->ids[0];
  out.prob = best->prob;
  // With a threshold of 0.9, label 7 at probability 0.95 gives shape 2. The end label 3 gives id
  // -2 and so kNoShape, however probable it is.
  const int id = out.label - kLabelOffset;
  out.shape = out.prob >= threshold_ && id >= 0 && id < kClassCount ? id : kNoShape;
  return true;
}

double Evaluation::accuracy() const {
  // A shape refused as kNoShape stays in the total and counts as wrong. Figures that failed to
  // classify are not in the table and do not lower the rate.
  int right = 0, all = 0;
  for (int k = 0; k < kNoShape; ++k)
    for (int g = 0; g < kClassCount; ++g) {
      all += confusion[size_t(k)][size_t(g)];
      if (g == k) right += confusion[size_t(k)][size_t(g)];
    }
  return all ? double(right) / all : 0;
}

double Evaluation::refused() const {
  int all = 0;
  for (int g = 0; g < kClassCount; ++g) all += confusion[kNoShape][size_t(g)];
  return all ? double(confusion[kNoShape][kNoShape]) / all : 0;
}

std::string Evaluation::table() const {
  std::ostringstream out;
  out << "drawn \\ given";
  for (int g = 0; g < kClassCount; ++g) out << '\t' << className(g);
  out << '\n';
  for (int k = 0; k < kClassCount; ++k) {
    out << className(k);
    for (int g = 0; g < kClassCount; ++g) out << '\t' << confusion[size_t(k)][size_t(g)];
    out << '\n';
  }
  return out.str();
}

bool evaluate(Classifier& classifier, uint64_t seed, uint64_t first, uint64_t count, Habits habits,
              Evaluation& out, std::string& error) {
  // Earlier results are dropped, so counts do not add up over calls.
  out = Evaluation{};
  for (uint64_t i = first; i < first + count; ++i) {
    const Figure f = drawFigure(seed, i, habits);
    Classification c;
    if (!classifier.classify(figureFeatures(f), c)) {
      // A failure is counted and the run goes on; the total is reported at the end.
      ++out.failures;
      continue;
    }
    ++out.confusion[size_t(f.kind)][size_t(c.shape)];
  }
  if (out.failures > 0) error = std::to_string(out.failures) + " figures could not be classified";
  return out.failures == 0;
}

}  // namespace shapegen
