#pragma once
// How the canvas runs image filters: a layer whose paint carries a filter is drawn into a
// surface of its own in "layer space" (the device when the matrix only scales and moves, else
// the matrix's scale alone, with the rest applied when the result is composited), and when it
// is restored the filter turns those pixels into the result.
#include <vector>

#include "platform/gfx/geom/sk_matrix.h"
#include "platform/gfx/geom/sk_path_effect.h"

namespace gfx {

struct FilterLayer {
  const uint8_t* pixels = nullptr;  // premultiplied BGRA
  size_t rowBytes = 0;
  SkIRect bounds;                   // where those pixels are in layer space
  SkMatrix layerMatrix;             // user space of the filtered content to layer space
};

struct FilterResult {
  std::vector<uint8_t> pixels;  // premultiplied BGRA, tightly packed
  SkIRect bounds = SkIRect::MakeEmpty();
};

class ImageFilterRunner : public SkImageFilter {
 public:
  // The layer pixels that output needs.
  virtual SkIRect requiredInput(const SkIRect& output, const SkMatrix& layerMatrix) const = 0;
  // The filter's result over output; false when it produces nothing.
  virtual bool run(const FilterLayer& layer, const SkIRect& output, FilterResult* result) const = 0;
};

}  // namespace gfx
