#pragma once
// Measures a shape package on generated figures: the class the model gives each figure (its
// best decoded label, no shape below the rebuild threshold), against the class it was drawn as.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "rezizodivi/shape/tools/figure_generator.h"

namespace ocr_engine {
class Decode;
class OcrInfer;
class PkgResourceParser;
}  // namespace ocr_engine

namespace shapegen {

struct Classification {
  int label = -1;  // the first label of the best path
  float prob = 0;  // that path's probability
  int shape = kNoShape;
};

// The second-generation rebuilder's classification, with its own settings from the package.
class Classifier {
 public:
  Classifier();
  ~Classifier();
  bool load(const std::string& package, std::string& error);
  // Features as figureFeatures gives them; false when the engine fails.
  bool classify(const std::vector<float>& features, Classification& out);

 private:
  std::string package_;
  std::unique_ptr<ocr_engine::PkgResourceParser> parser_;
  std::unique_ptr<ocr_engine::OcrInfer> infer_;
  std::unique_ptr<ocr_engine::Decode> decoder_;
  int beam_ = 2, steps_ = 3;
  float threshold_ = 0.9f;
  std::vector<float> scores_;
  std::vector<void*> in_, out_;
  std::vector<int> labels_, sources_;
};

struct Evaluation {
  // confusion[drawn][given]
  std::array<std::array<int, kClassCount>, kClassCount> confusion{};
  int failures = 0;
  // Share of shape figures given their own class, and of no-shape figures refused.
  double accuracy() const;
  double refused() const;
  std::string table() const;
};

// Figures `first` to `first + count - 1` of the set made from `seed`.
bool evaluate(Classifier& classifier, uint64_t seed, uint64_t first, uint64_t count, Habits habits,
              Evaluation& out, std::string& error);

}  // namespace shapegen
