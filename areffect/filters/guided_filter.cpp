/*
 * Compiles the single-pass guided filter and feeds it its strength, window and texel size. init()
 * must succeed first, since it builds the program and looks up the uniform locations that draw()
 * relies on. The setters only store values, which reach the shader at the next draw().
 */
#include "areffect/filters/guided_filter.h"

#include <algorithm>
#include <new>

#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

const std::string GuidedFilter::k_all_guided_fragment_shader_string =
    "precision lowp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "uniform float smooth;\n"
    "uniform highp float pixel_width;\n"
    "uniform highp float pixel_height;\n"
    "uniform int winsize;\n"
    "const float min_eps = 0.00001;\n"
    "const mat3 rgb2yuv = mat3(0.2568, -0.1482, 0.4392,\n"
    "                          0.5041, -0.2910, -0.3678,\n"
    "                          0.0980, 0.4392, -0.0714);\n"
    "void main() {\n"
    "  vec4 c = texture2D(color_map, v_tex_coord);\n"
    "  vec3 yuv = rgb2yuv * c.rgb;\n"
    "  float u = yuv.y + 0.5;\n"
    "  float v = yuv.z + 0.5;\n"
    "  float distance = (abs(v - 0.5216) + abs(v - 0.6784) - 0.1568) * 0.5 +\n"
    "                   (abs(u - 0.3020) + abs(u - 0.4980) - 0.1960) * 0.5;\n"
    "  float probability = smoothstep(0.0, 1.0, 1.0 - 40.0 * distance);\n"
    "  gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);\n"
    "  if (smooth < 0.01 || probability <= min_eps) return;\n"
    "  float eps = 0.0015 * float(winsize) * smooth * smooth * probability;\n"
    "  if (eps <= min_eps) return;\n"
    "  float area = float((2 * winsize + 1) * (2 * winsize + 1));\n"
    "  vec3 mean_p = vec3(0.0);\n"
    "  float mean_i = 0.0;\n"
    "  float corr_i = 0.0;\n"
    "  for (int i = -winsize; i <= winsize; ++i) {\n"
    "    for (int j = -winsize; j <= winsize; ++j) {\n"
    "      vec3 s = texture2D(color_map, v_tex_coord + vec2(float(i) * pixel_width,\n"
    "                                                        float(j) * pixel_height)).rgb;\n"
    "      mean_p += s / area;\n"
    "      mean_i += s.g / area;\n"
    "      corr_i += s.g / area * s.g;\n"
    "    }\n"
    "  }\n"
    "  float variance = (corr_i - mean_i * mean_i) * 2.0;\n"
    "  float a = clamp(variance / (variance + eps), 0.0, 1.0);\n"
    "  vec3 b = mean_p - a * mean_p;\n"
    "  gl_FragColor = vec4(b, a);\n"
    "}\n";

GuidedFilter* GuidedFilter::create(int kind) {
  return init_or_release(new (std::nothrow) GuidedFilter(kind),
                         [&](GuidedFilter& made) { return made.init(); });
}

bool GuidedFilter::init() {
  // The per-channel kinds 0 and 1 are not used anywhere; only the one the
  // skin smoothing needs is built.
  if (_kind != 2) return false;
  init_with_fragment_shader_string(k_all_guided_fragment_shader_string, 1);
  if (_program == nullptr) return false;
  _smooth_location = _program->get_uniform_location("smooth");
  _winsize_location = _program->get_uniform_location("winsize");
  _pixel_width_location = _program->get_uniform_location("pixel_width");
  _pixel_height_location = _program->get_uniform_location("pixel_height");
  // Same value as the property's default below; the field itself starts at 0, which would mean no
  // smoothing.
  _smooth = 0.5f;
  register_property("smooth", 0.5f,
                    "The smooth adjustment of the image.The range is from 0.0 up to 1.0, with 0.5 "
                    "as the default.",
                    [this](float& v) { set_smooth_adjustment(v); });
  register_property("winsize", 2, "smooth window size.", [this](int& v) { set_window_size(v); });
  return true;
}

void GuidedFilter::set_smooth_adjustment(float v) { _smooth = std::clamp(v, 0.0f, 1.0f); }

void GuidedFilter::draw() {
  if (_program != nullptr && texture_object_ != nullptr) {
    _program->set_uniform_value(_smooth_location, _smooth);
    // Steps of one input texel make the window span winsize texels to each side: 2 reads 5 × 5 =
    // 25 samples per pixel.
    _program->set_uniform_value(_pixel_width_location,
                                1.0f / static_cast<float>(texture_object_->width));
    _program->set_uniform_value(_pixel_height_location,
                                1.0f / static_cast<float>(texture_object_->height));
    // The uniform is an int in the shader, so the value has to be passed as one.
    _program->set_uniform_value(_winsize_location, _window_size);
  }
  Filter::draw();
}

}  // namespace ae
