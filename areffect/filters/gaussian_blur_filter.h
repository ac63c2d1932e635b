#pragma once

#include <string>
#include <vector>

#include "areffect/render/filter/filter_group.h"

// A separable Gaussian blur: a horizontal then a vertical pass, each with
// shaders generated for its radius and sigma. Bilinear sampling between two
// taps halves the reads; up to seven pairs of coordinates come from the
// vertex shader, the rest are computed per fragment.
namespace ae {

class GaussianBlurMonoFilter : public Filter {
 public:
  enum Type : int { HORIZONTAL = 0, VERTICAL = 1 };

  static GaussianBlurMonoFilter* create(int kind, int radius, float sigma);
  explicit GaussianBlurMonoFilter(int kind) : _kind(kind) {}
  ~GaussianBlurMonoFilter() override = default;
  bool init(int radius, float sigma);

  // Recompile only for a new value. A new sigma rounds and takes the
  // sampling radius that keeps the outermost tap above 1/256 of the peak.
  void set_radius(int radius);
  void set_sigma(float sigma);
  void draw() override;

  int radius() const { return _radius; }
  float sigma() const { return _sigma; }

  // The 2R+1 taps' weights w[0..R], normalised so the kernel sums to 1.
  static std::vector<float> weights(int radius, float sigma);
  // The radius set_sigma takes for a (rounded) sigma.
  static int sampling_radius(float sigma);

  virtual std::string _generate_vertex_shader_string(int radius, float sigma);
  virtual std::string _generate_fragment_shader_string(int radius, float sigma);
  virtual std::string _generate_optimized_vertex_shader_string(int radius, float sigma);
  virtual std::string _generate_optimized_fragment_shader_string(int radius, float sigma);

 private:
  bool compile();

  int _kind;
  int _radius = 4;
  float _sigma = 2.0f;
};

class GaussianBlurFilter : public FilterGroup {
 public:
  static GaussianBlurFilter* create(int radius, float sigma);
  ~GaussianBlurFilter() override;
  bool init(int radius, float sigma);

  void set_radius(int radius);
  void set_sigma(float sigma);
  GaussianBlurMonoFilter* horizontal() const { return _horizontal; }
  GaussianBlurMonoFilter* vertical() const { return _vertical; }

 private:
  using FilterGroup::init;
  GaussianBlurMonoFilter* _horizontal = nullptr;
  GaussianBlurMonoFilter* _vertical = nullptr;
};

}  // namespace ae
