#pragma once

#include <string>

#include "areffect/render/filter/filter.h"

// One pass of a skin-weighted, edge-preserving smoothing: per pixel the
// coefficients a and b of a local linear model over a window, output as
// (b.rgb, a) for a later merge that applies a × colour + b. Away from skin
// colour, or with no smoothing asked, it outputs (0, 0, 0, 1): the merge
// keeps the colour.
namespace ae {

class GuidedFilter : public Filter {
 public:
  // Only kind 2, every channel guided by green, is made.
  static GuidedFilter* create(int kind);
  explicit GuidedFilter(int kind) : _kind(kind) {}
  ~GuidedFilter() override = default;
  bool init();

  void set_smooth_adjustment(float v);
  void set_window_size(int n) { _window_size = n < 0 ? 2 : n; }
  float smooth() const { return _smooth; }
  int window_size() const { return _window_size; }
  void draw() override;

  static const std::string k_all_guided_fragment_shader_string;

 private:
  int _kind;
  float _smooth = 0.0f;
  int _window_size = 2;
  int _smooth_location = -1;
  int _pixel_width_location = -1;
  int _pixel_height_location = -1;
  int _winsize_location = -1;
};

}  // namespace ae
