#pragma once

#include <string>

#include "areffect/render/filter/filter_group.h"

// A separable box blur: n + 1 equally weighted taps centred on the pixel,
// horizontally then vertically, the window given per frame as a uniform.
namespace ae {

class MeanBlurMonoFilter : public Filter {
 public:
  enum Type : int { HORIZONTAL = 0, VERTICAL = 1 };

  static MeanBlurMonoFilter* create(int kind);
  explicit MeanBlurMonoFilter(int kind) : _kind(kind) {}
  ~MeanBlurMonoFilter() override = default;
  bool init();
  void set_window_size(int n) { _window_size = n; }
  int window_size() const { return _window_size; }
  void draw() override;

  static const std::string k_mean_blur_fragment_shader_string;

 private:
  int _kind;
  int _window_size = 1;
  int _winsize_location = -1;
  int _texel_width_location = -1;
  int _texel_height_location = -1;
};

class MeanBlurFilter : public FilterGroup {
 public:
  static MeanBlurFilter* create(int box_size);
  explicit MeanBlurFilter(int box_size) : _box_size(box_size) {}
  ~MeanBlurFilter() override;
  bool init() override;

  // A size of 0 or less becomes 1.
  void set_blur_size(int n);
  MeanBlurMonoFilter* horizontal() const { return _horizontal; }
  MeanBlurMonoFilter* vertical() const { return _vertical; }

 private:
  MeanBlurMonoFilter* _horizontal = nullptr;
  MeanBlurMonoFilter* _vertical = nullptr;
  int _box_size;
};

}  // namespace ae
