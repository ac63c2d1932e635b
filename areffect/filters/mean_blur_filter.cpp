/*
 * Averages a picture along rows and then along columns, so a window of 4 costs 5 + 5 fetches per
 * pixel where one square pass would need 25. MeanBlurFilter creates both passes, links the
 * horizontal one to the vertical one and gives them the same window. Each pass turns its window
 * into uniforms when it draws, so a new size shows at the next draw.
 */
#include "areffect/filters/mean_blur_filter.h"

#include <algorithm>
#include <new>

#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

// With winsize 4 the taps run from 2 texels before the pixel to 2 after, and the sum is divided by
// 5. An odd size falls between texels: 1 gives taps at -0.5 and +0.5.
const std::string MeanBlurMonoFilter::k_mean_blur_fragment_shader_string =
    "precision lowp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "uniform int winsize;\n"
    "uniform highp float texel_width;\n"
    "uniform highp float texel_height;\n"
    "void main() {\n"
    "  highp vec2 step = vec2(texel_width, texel_height);\n"
    "  highp vec2 start = v_tex_coord - float(winsize) * 0.5 * step;\n"
    "  vec4 sum = vec4(0.0);\n"
    "  for (int i = 0; i <= winsize; ++i) {\n"
    "    sum += texture2D(color_map, start + float(i) * step);\n"
    "  }\n"
    "  gl_FragColor = sum / float(winsize + 1);\n"
    "}\n";

MeanBlurMonoFilter* MeanBlurMonoFilter::create(int kind) {
  return init_or_release(new (std::nothrow) MeanBlurMonoFilter(kind),
                         [&](MeanBlurMonoFilter& made) { return made.init(); });
}

bool MeanBlurMonoFilter::init() {
  init_with_fragment_shader_string(k_mean_blur_fragment_shader_string, 1);
  if (_program == nullptr) return false;
  // Resets the window, so a size has to be set after init, as MeanBlurFilter::init does.
  _window_size = 1;
  _winsize_location = _program->get_uniform_location("winsize");
  _texel_width_location = _program->get_uniform_location("texel_width");
  _texel_height_location = _program->get_uniform_location("texel_height");
  register_property("box_size", 1, "The adjustment of blur window size.",
                    [this](int& v) { _window_size = v; });
  return true;
}

void MeanBlurMonoFilter::draw() {
  if (_program != nullptr && texture_object_ != nullptr) {
    float w = static_cast<float>(texture_object_->width);
    float h = static_cast<float>(texture_object_->height);
    // With swapped sides, a 640 by 480 texture steps by 1/480 horizontally. The step on the other
    // axis is 0, which keeps the taps on one line.
    if (need_swap_width_height()) std::swap(w, h);
    _program->set_uniform_value(_winsize_location, _window_size);
    _program->set_uniform_value(_texel_width_location, _kind == HORIZONTAL ? 1.0f / w : 0.0f);
    _program->set_uniform_value(_texel_height_location, _kind == VERTICAL ? 1.0f / h : 0.0f);
  }
  Filter::draw();
}

MeanBlurFilter* MeanBlurFilter::create(int box_size) {
  return init_or_release(new (std::nothrow) MeanBlurFilter(box_size),
                         [&](MeanBlurFilter& made) { return made.init(); });
}

MeanBlurFilter::~MeanBlurFilter() {
  // The links between the passes are taken down before either pass is released. Both pointers are
  // tested because init can stop with one of them null.
  remove_all_filters();
  if (_horizontal != nullptr) _horizontal->remove_all_targets();
  if (_horizontal != nullptr) _horizontal->release();
  if (_vertical != nullptr) _vertical->release();
}

bool MeanBlurFilter::init() {
  if (!FilterGroup::init()) return false;
  _horizontal = MeanBlurMonoFilter::create(MeanBlurMonoFilter::HORIZONTAL);
  _vertical = MeanBlurMonoFilter::create(MeanBlurMonoFilter::VERTICAL);
  if (_horizontal == nullptr || _vertical == nullptr) return false;
  _horizontal->add_target(_vertical, 0);
  // Only the head of the chain is added; the vertical pass is attached as its target.
  add_filter(_horizontal);
  set_blur_size(_box_size);
  register_property("box_size", _box_size, "The bluring window size.",
                    [this](int& v) { set_blur_size(v); });
  register_property("texel_scale", 1.0f, "The resolution scale factor.",
                    [this](float& v) { _horizontal->set_texture_scale(v, v); });
  return true;
}

void MeanBlurFilter::set_blur_size(int n) {
  // Keeps the shader's divisor, winsize + 1, at 2 or more; a size of -1 would divide by zero. Both
  // passes must already exist.
  const int size = std::max(n, 1);
  _horizontal->set_window_size(size);
  _vertical->set_window_size(size);
}

}  // namespace ae
