/*
 * Builds the GLSL of a one-dimensional Gaussian pass as text and joins a horizontal and a vertical
 * pass into one group. Weights are computed on the CPU, merged two by two into bilinear reads and
 * written into the shaders as literals, so a changed radius or sigma takes effect only through
 * compile(). Only the texel step stays a uniform; draw() sets it from the input's size and the
 * pass's direction just before drawing. The group keeps both passes on the same radius and sigma
 * and owns a reference to each.
 */
#include "areffect/filters/gaussian_blur_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

// Keeps a decimal point in every literal: 2 becomes "2.000000". GLSL ES does not convert integers
// to floats implicitly, so a bare "2" times a vec2 would not compile.
std::string fixed6(double v) {
  char text[48];
  std::snprintf(text, sizeof(text), "%.6f", v);
  return text;
}

// The constant exists for its initialiser, which registers the class by name during static
// initialisation.
const bool g_registered = [] {
  Filter::_register_filter_class("GaussianBlurFilter", [] {
    return static_cast<Filter*>(GaussianBlurFilter::create(4, 2.0f));
  });
  return true;
}();

// Tap j's weight, 0 past the computed ones: an odd radius's last pair reads
// one tap further than the kernel has.
float tap(const std::vector<float>& w, int j) {
  return j < static_cast<int>(w.size()) ? w[j] : 0.0f;
}

// The pair (2i+1, 2i+2) as one bilinear read: its offset and summed weight.
void pair_of(const std::vector<float>& w, int i, double* offset, double* weight) {
  // With weights 0.2 and 0.1 for taps 1 and 2, the pair weighs 0.3 at offset (0.2 + 0.2) / 0.3 =
  // 1.333. Linear filtering there mixes two thirds of tap 1 with one third of tap 2, and times 0.3
  // that gives 0.2 and 0.1 back. With nearest filtering the result would be wrong.
  const double a = tap(w, 2 * i + 1), b = tap(w, 2 * i + 2);
  *weight = a + b;
  *offset = *weight > 0 ? ((2 * i + 1) * a + (2 * i + 2) * b) / *weight : 0.0;
}

}  // namespace

// Only the centre and one side are stored, since the kernel is symmetric. Radius 4 with sigma 2
// gives about 0.204, 0.180, 0.124, 0.066 and 0.028.
std::vector<float> GaussianBlurMonoFilter::weights(int radius, float sigma) {
  std::vector<float> w(static_cast<size_t>(std::max(radius, 0) + 1));
  const double s = sigma;
  for (int j = 0; j <= radius; ++j) {
    w[j] = static_cast<float>(std::exp(-(j * j) / (2 * s * s)) / std::sqrt(2 * M_PI * s * s));
  }
  // Side taps count twice because each is read on both sides of the centre. Dividing by this total
  // makes up for the cut-off tail, so the blur does not darken the picture.
  double total = w[0];
  for (int j = 1; j <= radius; ++j) total += 2.0 * w[j];
  for (float& v : w) v = static_cast<float>(v / total);
  return w;
}

int GaussianBlurMonoFilter::sampling_radius(float sigma) {
  const double s = std::round(sigma);
  if (s < 1) return 0;
  // Solves exp(-x² / 2s²) / sqrt(2πs²) = 1/256 for x². For s = 2 this is about 31.5, whose root
  // 5.6 is floored to 5 and then raised to 6.
  const double squared = -2 * s * s * std::log(std::sqrt(2 * M_PI * s * s) / 256.0);
  // Past a sigma of about 102 even the centre tap weighs under 1/256: no
  // radius keeps its outermost tap (the root would be of a negative).
  if (!(squared >= 0)) return 0;
  int r = static_cast<int>(std::floor(std::sqrt(squared)));
  // An even radius splits into whole pairs, so no bilinear read is spent on a single tap.
  if (r % 2 == 1) ++r;
  return r;
}

// One coordinate per tap: for radius 4, k = 0 lies 4 steps before the centre, k = 4 on it and k =
// 8 four steps after. The fragment shader must be generated with the same radius, or the sizes of
// the varying arrays differ and the program does not link.
std::string GaussianBlurMonoFilter::_generate_vertex_shader_string(int radius, float sigma) {
  if (radius < 1 || sigma <= 0) return k_default_vertex_shader;
  const int count = 2 * radius + 1;
  std::string s =
      "attribute vec4 position;\n"
      "attribute vec4 tex_coord;\n"
      "uniform float texel_width_offset;\n"
      "uniform float texel_height_offset;\n"
      "varying highp vec2 blur_coordinates[" +
      std::to_string(count) +
      "];\n"
      "void main() {\n"
      "  gl_Position = position;\n"
      "  vec2 spacing = vec2(texel_width_offset, texel_height_offset);\n";
  for (int k = 0; k < count; ++k) {
    s += "  blur_coordinates[" + std::to_string(k) + "] = tex_coord.xy";
    if (k != radius) s += " + spacing * " + fixed6(k - radius);
    s += ";\n";
  }
  return s + "}\n";
}

std::string GaussianBlurMonoFilter::_generate_fragment_shader_string(int radius, float sigma) {
  if (radius < 1 || sigma <= 0) return k_default_fragment_shader;
  const std::vector<float> w = weights(radius, sigma);
  const int count = 2 * radius + 1;
  std::string s =
      "uniform sampler2D color_map;\n"
      "varying highp vec2 blur_coordinates[" +
      std::to_string(count) +
      "];\n"
      "void main() {\n"
      "  lowp vec4 sum = vec4(0.0);\n";
  for (int k = 0; k < count; ++k) {
    // The distance from the centre picks the weight: for radius 4, k = 1 and k = 7 both use w[3].
    s += "  sum += texture2D(color_map, blur_coordinates[" + std::to_string(k) + "]) * " +
         fixed6(w[std::abs(k - radius)]) + ";\n";
  }
  return s + "  gl_FragColor = sum;\n}\n";
}

std::string GaussianBlurMonoFilter::_generate_optimized_vertex_shader_string(int radius,
                                                                             float sigma) {
  // The fragment generator makes the same test, so both shaders fall back together.
  if (radius <= 0 || sigma <= 0) return k_default_vertex_shader;
  const std::vector<float> w = weights(radius, sigma);
  // Rounds up: radius 5 makes 3 pairs, the last one being tap 5 with a zero-weight tap 6, which
  // puts its offset on 5.
  const int pairs = radius / 2 + radius % 2;
  // Limits the array to 15 varyings, as GL ES offers few. Radius 20 has 10 pairs: 7 are carried
  // and 3 are left to the fragment shader.
  const int carried = std::min(pairs, 7);
  std::string s =
      "attribute vec4 position;\n"
      "attribute vec4 tex_coord;\n"
      "uniform float texel_width_offset;\n"
      "uniform float texel_height_offset;\n"
      "varying highp vec2 blur_coordinates[" +
      std::to_string(2 * carried + 1) +
      "];\n"
      "void main() {\n"
      "  gl_Position = position;\n"
      "  vec2 spacing = vec2(texel_width_offset, texel_height_offset);\n"
      "  blur_coordinates[0] = tex_coord.xy;\n";
  for (int i = 0; i < carried; ++i) {
    double offset = 0, weight = 0;
    pair_of(w, i, &offset, &weight);
    s += "  blur_coordinates[" + std::to_string(2 * i + 1) + "] = tex_coord.xy + spacing * " +
         fixed6(offset) + ";\n";
    s += "  blur_coordinates[" + std::to_string(2 * i + 2) + "] = tex_coord.xy - spacing * " +
         fixed6(offset) + ";\n";
  }
  return s + "}\n";
}

std::string GaussianBlurMonoFilter::_generate_optimized_fragment_shader_string(int radius,
                                                                               float sigma) {
  if (radius <= 0 || sigma <= 0) return k_default_fragment_shader;
  const std::vector<float> w = weights(radius, sigma);
  const int pairs = radius / 2 + radius % 2;
  const int carried = std::min(pairs, 7);
  std::string s =
      "uniform sampler2D color_map;\n"
      "uniform highp float texel_width_offset;\n"
      "uniform highp float texel_height_offset;\n"
      "varying highp vec2 blur_coordinates[" +
      std::to_string(2 * carried + 1) +
      "];\n"
      "void main() {\n"
      "  lowp vec4 sum = vec4(0.0);\n"
      "  sum += texture2D(color_map, blur_coordinates[0]) * " +
      fixed6(w[0]) + ";\n";
  for (int i = 0; i < carried; ++i) {
    double offset = 0, weight = 0;
    pair_of(w, i, &offset, &weight);
    // Indices 2i+1 and 2i+2 are the two sides of pair i, as the vertex shader wrote them; both
    // take the full pair weight.
    s += "  sum += texture2D(color_map, blur_coordinates[" + std::to_string(2 * i + 1) + "]) * " +
         fixed6(weight) + ";\n";
    s += "  sum += texture2D(color_map, blur_coordinates[" + std::to_string(2 * i + 2) + "]) * " +
         fixed6(weight) + ";\n";
  }
  if (pairs > carried) {
    s += "  highp vec2 spacing = vec2(texel_width_offset, texel_height_offset);\n";
    // Starts where the carried pairs end, so no tap is counted twice or left out; coordinate 0 is
    // the centre to step from.
    for (int i = carried; i < pairs; ++i) {
      double offset = 0, weight = 0;
      pair_of(w, i, &offset, &weight);
      s += "  sum += texture2D(color_map, blur_coordinates[0] + spacing * " + fixed6(offset) +
           ") * " + fixed6(weight) + ";\n";
      s += "  sum += texture2D(color_map, blur_coordinates[0] - spacing * " + fixed6(offset) +
           ") * " + fixed6(weight) + ";\n";
    }
  }
  return s + "  gl_FragColor = sum;\n}\n";
}

GaussianBlurMonoFilter* GaussianBlurMonoFilter::create(int kind, int radius, float sigma) {
  return init_or_release(new (std::nothrow) GaussianBlurMonoFilter(kind),
                         [&](GaussianBlurMonoFilter& made) { return made.init(radius, sigma); });
}

bool GaussianBlurMonoFilter::init(int radius, float sigma) {
  _radius = radius;
  _sigma = sigma;
  return compile();
}

bool GaussianBlurMonoFilter::compile() {
  // Dropping the old program first makes the null test below tell about this compile and not an
  // earlier one.
  _program.reset();
  init_with_shader_string(_generate_optimized_vertex_shader_string(_radius, _sigma),
                          _generate_optimized_fragment_shader_string(_radius, _sigma));
  return _program != nullptr;
}

void GaussianBlurMonoFilter::set_radius(int radius) {
  if (radius == _radius) return;
  _radius = radius;
  compile();
}

// Replaces the radius too, so a caller who wants a radius of their own must set it after sigma. A
// sigma that rounds to 0 gives radius 0 and with it the default shaders.
void GaussianBlurMonoFilter::set_sigma(float sigma) {
  if (sigma == _sigma) return;
  _sigma = std::round(sigma);
  _radius = sampling_radius(_sigma);
  compile();
}

void GaussianBlurMonoFilter::draw() {
  if (_program != nullptr && texture_object_ != nullptr) {
    const float w = static_cast<float>(texture_object_->width);
    const float h = static_cast<float>(texture_object_->height);
    // When width and height are swapped, the step moves to the other coordinate but keeps its
    // length: a horizontal pass over a 720 wide texture then sends 1/720 as dy. The unused axis
    // stays 0.
    const bool swapped = need_swap_width_height();
    float dx = 0, dy = 0;
    if (_kind == HORIZONTAL) {
      (swapped ? dy : dx) = 1.0f / w;
    } else {
      (swapped ? dx : dy) = 1.0f / h;
    }
    _program->set_uniform_value("texel_width_offset", dx);
    _program->set_uniform_value("texel_height_offset", dy);
  }
  Filter::draw();
}

GaussianBlurFilter* GaussianBlurFilter::create(int radius, float sigma) {
  return init_or_release(new (std::nothrow) GaussianBlurFilter(),
                         [&](GaussianBlurFilter& made) { return made.init(radius, sigma); });
}

// The links are cut before the references from create() are given up. The null tests cover an
// init() that stopped halfway.
GaussianBlurFilter::~GaussianBlurFilter() {
  remove_all_filters();
  if (_horizontal != nullptr) _horizontal->remove_all_targets();
  if (_horizontal != nullptr) _horizontal->release();
  if (_vertical != nullptr) _vertical->release();
}

bool GaussianBlurFilter::init(int radius, float sigma) {
  if (!FilterGroup::init()) return false;
  _horizontal = GaussianBlurMonoFilter::create(GaussianBlurMonoFilter::HORIZONTAL, radius, sigma);
  _vertical = GaussianBlurMonoFilter::create(GaussianBlurMonoFilter::VERTICAL, radius, sigma);
  if (_horizontal == nullptr || _vertical == nullptr) return false;
  // The vertical pass is reached through this link; only the horizontal one is added to the group.
  _horizontal->add_target(_vertical, 0);
  add_filter(_horizontal);
  // The defaults match what the registered factory passes to create().
  register_property("radius", 4, "", [this](int& v) { set_radius(v); });
  register_property("sigma", 2.0f, "", [this](float& v) { set_sigma(v); });
  register_property("texel_scale", 1.0f, "The resolution scale factor.",
                    [this](float& v) { _horizontal->set_texture_scale(v, v); });
  return true;
}

void GaussianBlurFilter::set_radius(int radius) {
  _horizontal->set_radius(radius);
  _vertical->set_radius(radius);
}

void GaussianBlurFilter::set_sigma(float sigma) {
  _horizontal->set_sigma(sigma);
  _vertical->set_sigma(sigma);
}

}  // namespace ae
