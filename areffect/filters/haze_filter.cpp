/*
 * Builds the five haze shaders and wires them, with a Gaussian blur, into a graph ending in the
 * merge. The frame enters three stages: the grey guide, the per-pixel minimum and the merge. The
 * minimum is eroded into a haze map, refined against the guide, blurred, and used by the merge as
 * the divisor of the frame's colour. Each create() compiles its stage, and HazeFilter::init()
 * links them only once all exist.
 */
#include "areffect/filters/haze_filter.h"

#include <new>

#include "areffect/filters/gaussian_blur_filter.h"
#include "areffect/render/gl/gl_program.h"

namespace {

// Sets the scale only after the shader has compiled. A 720 × 1280 frame leaves the pass as 180 ×
// 320, the size the fixed texel steps in the later shaders expect.
bool quarter_pass(ae::Filter& f, const std::string& shader) {
  f.init_with_fragment_shader_string(shader, 1);
  if (f.program() == nullptr) return false;
  f.set_texture_scale(0.25f, 0.25f);
  return true;
}

}  // namespace

// A plain average, not a luma; it serves as the guide whose edges the refined haze map follows.
const std::string GrayFilter::k_fragment_shader =
    "precision highp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "void main() {\n"
    "  vec4 c = texture2D(color_map, v_tex_coord);\n"
    "  float v = (c.r + c.g + c.b) / 3.0;\n"
    "  gl_FragColor = vec4(v, v, v, c.a);\n"
    "}\n";

// The dark channel of one pixel: (0.9, 0.5, 0.2) gives 0.2. Clear coloured areas tend to have one
// channel near 0, while haze lifts all three.
const std::string MinPipeFilter::k_fragment_shader =
    "precision highp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "void main() {\n"
    "  vec4 c = texture2D(color_map, v_tex_coord);\n"
    "  float v = min(c.r, min(c.g, c.b));\n"
    "  gl_FragColor = vec4(v, v, v, c.a);\n"
    "}\n";

// The texel steps are those of the quarter maps of a 720 × 1280 frame.
const std::string ErodeFilter::k_fragment_shader =
    "precision highp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "uniform int winsize;\n"
    "uniform float atom;\n"
    "void main() {\n"
    "  vec4 m = vec4(1.0);\n"
    "  int half_window = winsize / 2;\n"
    "  for (int i = 0; i < winsize; ++i) {\n"
    "    for (int j = 0; j < winsize; ++j) {\n"
    "      vec2 offset = vec2(float(j - half_window) / 180.0, float(i - half_window) / 320.0);\n"
    "      m = min(m, texture2D(color_map, v_tex_coord + offset));\n"
    "    }\n"
    "  }\n"
    "  gl_FragColor = vec4(1.0) - 0.95 * (m / atom);\n"
    "}\n";

// color_map is the guide and color_map1 the map to refine. The 0.0001 keeps the division finite
// where the guide is flat; there a falls to 0 and the output is the local mean. A variance of
// 0.0009 with a covariance of 0.0005 gives a = 0.5. The floor of 0.2 limits how far the merge can
// brighten a pixel.
const std::string GuidedFinalFilter::k_fragment_shader =
    "precision highp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "uniform sampler2D color_map1;\n"
    "uniform int winsize;\n"
    "void main() {\n"
    "  vec4 centre = texture2D(color_map, v_tex_coord);\n"
    "  vec3 mean_i = vec3(0.0), mean_p = vec3(0.0), mean_ip = vec3(0.0), mean_ii = vec3(0.0);\n"
    "  float area = float((2 * winsize + 1) * (2 * winsize + 1));\n"
    "  for (int i = -winsize; i <= winsize; ++i) {\n"
    "    for (int j = -winsize; j <= winsize; ++j) {\n"
    "      vec2 at = v_tex_coord + vec2(float(i) / 180.0, float(j) / 320.0);\n"
    "      vec3 g = texture2D(color_map, at).rgb;\n"
    "      vec3 p = texture2D(color_map1, at).rgb;\n"
    "      mean_i += g;\n"
    "      mean_p += p;\n"
    "      mean_ip += p * g;\n"
    "      mean_ii += g * g;\n"
    "    }\n"
    "  }\n"
    "  mean_i /= area;\n"
    "  mean_p /= area;\n"
    "  mean_ip /= area;\n"
    "  mean_ii /= area;\n"
    "  vec3 variance = mean_ii - mean_i * mean_i;\n"
    "  vec3 covariance = mean_ip - mean_i * mean_p;\n"
    "  vec3 a = covariance / (variance + 0.0001);\n"
    "  vec3 b = mean_p - a * mean_i;\n"
    "  gl_FragColor = vec4(max(a * centre.rgb + b, vec3(0.2)), centre.a);\n"
    "}\n";

// With src 0.6, g 0.5 and atom2 0.1 the cleared value is 0.5 / 0.6 = 0.833; atom 0.5 mixes it half
// with the source to 0.717. The alpha is the frame's own.
const std::string GuidedFinalMergeFilter::k_fragment_shader =
    "precision highp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "uniform sampler2D color_map1;\n"
    "uniform float atom;\n"
    "uniform float atom2;\n"
    "void main() {\n"
    "  vec4 src = texture2D(color_map, v_tex_coord);\n"
    "  vec4 g = texture2D(color_map1, v_tex_coord);\n"
    "  vec4 defog = (src - vec4(atom2)) / (g + vec4(atom2));\n"
    "  vec4 result = defog * atom + src * (1.0 - atom);\n"
    "  gl_FragColor = vec4(result.rgb, src.a);\n"
    "}\n";

GrayFilter* GrayFilter::create() {
  return ae::init_or_release(new (std::nothrow) GrayFilter(),
                             [](GrayFilter& f) { return quarter_pass(f, k_fragment_shader); });
}

MinPipeFilter* MinPipeFilter::create() {
  return ae::init_or_release(new (std::nothrow) MinPipeFilter(),
                             [](MinPipeFilter& f) { return quarter_pass(f, k_fragment_shader); });
}

ErodeFilter* ErodeFilter::create() {
  return ae::init_or_release(new (std::nothrow) ErodeFilter(),
                             [](ErodeFilter& f) { return f.init(); });
}

// No scale is set here: the input from the minimum stage is already a quarter map.
bool ErodeFilter::init() {
  init_with_fragment_shader_string(k_fragment_shader, 1);
  if (_program == nullptr) return false;
  _winsize_location = _program->get_uniform_location("winsize");
  _atom_location = _program->get_uniform_location("atom");
  return true;
}

void ErodeFilter::draw() {
  // Five gives offsets from -2 to 2 on both axes, 25 reads. A window minimum of 0.4 under a light
  // of 1 leaves the shader as 1 - 0.95 × 0.4 = 0.62.
  _program->set_uniform_value(_winsize_location, 5);
  // A light of 0 would make every pixel NaN.
  _program->set_uniform_value(_atom_location, _atom > 0.0f ? _atom : 1.0f);
  Filter::draw();
}

GuidedFinalFilter* GuidedFinalFilter::create() {
  return ae::init_or_release(new (std::nothrow) GuidedFinalFilter(),
                             [](GuidedFinalFilter& f) { return f.init(); });
}

bool GuidedFinalFilter::init() {
  // The count matches the two samplers the shader declares.
  init_with_fragment_shader_string(k_fragment_shader, 2);
  if (_program == nullptr) return false;
  _winsize_location = _program->get_uniform_location("winsize");
  return true;
}

void GuidedFinalFilter::draw() {
  // This winsize is a radius, unlike the erosion's: 5 covers 11 × 11 = 121 positions, each read
  // from both textures.
  _program->set_uniform_value(_winsize_location, _window_radius);
  Filter::draw();
}

GuidedFinalMergeFilter* GuidedFinalMergeFilter::create() {
  return ae::init_or_release(new (std::nothrow) GuidedFinalMergeFilter(),
                             [](GuidedFinalMergeFilter& f) { return f.init(); });
}

bool GuidedFinalMergeFilter::init() {
  init_with_fragment_shader_string(k_fragment_shader, 2);
  if (_program == nullptr) return false;
  _atom_location = _program->get_uniform_location("atom");
  _atom2_location = _program->get_uniform_location("atom2");
  return true;
}

void GuidedFinalMergeFilter::draw() {
  _program->set_uniform_value(_atom_location, _haze_amount);
  _program->set_uniform_value(_atom2_location, _blend_value);
  Filter::draw();
}

namespace ae {

HazeFilter* HazeFilter::create() {
  return ae::init_or_release(new (std::nothrow) HazeFilter(),
                             [](HazeFilter& f) { return f.init(); });
}

HazeFilter::~HazeFilter() {
  remove_all_filters();
  // Every link is cut before the first release, so no stage still points at one that is already
  // gone. Null stages come from an init() that failed partway.
  for (Filter* stage : {static_cast<Filter*>(_gray), static_cast<Filter*>(_dark),
                        static_cast<Filter*>(_erode), static_cast<Filter*>(_guided)}) {
    if (stage != nullptr) stage->remove_all_targets();
  }
  if (_blur != nullptr) _blur->remove_all_targets();
  for (Filter* stage :
       {static_cast<Filter*>(_gray), static_cast<Filter*>(_dark), static_cast<Filter*>(_erode),
        static_cast<Filter*>(_guided), static_cast<Filter*>(_blur), static_cast<Filter*>(_merge)}) {
    if (stage != nullptr) stage->release();
  }
}

bool HazeFilter::init() {
  if (!FilterGroup::init()) return false;
  _gray = GrayFilter::create();
  _dark = MinPipeFilter::create();
  _erode = ErodeFilter::create();
  _guided = GuidedFinalFilter::create();
  _blur = GaussianBlurFilter::create(4, 2.0f);
  _merge = GuidedFinalMergeFilter::create();
  // Stages that could not be made leave nothing to run.
  if (!_gray || !_dark || !_erode || !_guided || !_blur || !_merge) return false;
  _blur->set_texture_scale(0.25f, 0.25f);
  add_filter(_merge);
  add_filter(_gray);
  add_filter(_dark);
  // Linked in the order of the refinement's samplers: the grey guide for color_map, then the
  // eroded map for color_map1.
  _gray->add_target(_guided);
  _dark->add_target(_erode);
  _erode->add_target(_guided);
  _guided->add_target(_blur);
  _blur->add_target(_merge);
  // The merge was added first, yet it is the stage whose output leaves the group, so it is named
  // explicitly.
  set_terminal_filter(_merge);
  // The amount starts at 0, so a new group is disabled until set_atom_adjustment() gets a positive
  // value.
  set_is_enable(_merge->haze_amount() > 0.0f ? 1 : 0);
  return true;
}

void HazeFilter::set_atom_adjustment(float v) {
  _merge->set_haze_amount(v);
  set_is_enable(v > 0.0f ? 1 : 0);
}

// Leaves the enabled state alone: a blend value has no visible effect while the amount is 0.
void HazeFilter::set_blend_adjustment(float v) { _merge->set_blend_value(v); }

}  // namespace ae
