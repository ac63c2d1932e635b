#pragma once
// The shape model as the engine runs it, and the package that ships it.
//
// The network: the rebuilder's normalised features (8 floats a frame) pass 1-D convolutions
// over time ("same", all but the last with ReLU; their width and number are the trained
// weights') into the encoder output e [frames, H]. A dense layer with softmax over e gives
// per-frame scores of the blank and the nine shape ids (what the first-generation rebuilder
// aligns in its normal mode), the model's last output. The engine's handwriting decoder
// ("ocr_decoder") attends over e and is stepped from the start label: its first label is the
// shape's (id + 5), then the end label.
//
// Training writes the named weights (weightsFile format below); modelFromWeights lays them into
// the engine's model file with its own writer, and shapePackage wraps that model with the
// rebuilders' configuration into the resource package the recogniser loads.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rezizodivi/shape/tools/figure_generator.h"

namespace shapegen {

constexpr int kFeatureWidth = 8;
constexpr int kFrameClasses = 10;  // the blank and the nine shape ids
constexpr int kVocabulary = 14;    // labels 0..4 (2 start, 3 end, 4 blank), then id + 5
constexpr int kLabelOffset = 5;
constexpr int kStartLabel = 2;
constexpr int kEndLabel = 3;

struct Tensor {
  std::vector<int32_t> dims;
  std::vector<float> values;
};
using Weights = std::map<std::string, Tensor>;

// "SHPW", a uint32 count, then per tensor: uint32 name length, the name, uint32 rank, the int32
// dimensions, the float32 values; all little-endian. False with the reason on anything else.
bool parseWeights(const std::string& bytes, Weights& weights, std::string& error);
std::string weightsFile(const Weights& weights);

// The engine's model file, or empty with the reason when a weight is missing or misshapen.
std::vector<uint8_t> modelFromWeights(const Weights& weights, std::string& error);

struct PackageSettings {
  int beam = 2;
  int max_decode_step = 3;
  // Paths less likely than this are no shape.
  float rebuild_thred = 0.5f;
};
// The rebuilders' "config" text and the builders' sections.
std::string rebuilderConfig(const PackageSettings& settings);
std::string builderSections();
// The resource package: "config", the model under "graph_model", the builders' sections.
std::string shapePackage(const std::vector<uint8_t>& model, const PackageSettings& settings);

// What the second-generation rebuilder hands the encoder for this figure: its strokes'
// features as the recogniser streams them, normalised.
std::vector<float> figureFeatures(const Figure& figure);

}  // namespace shapegen
