/*
 * Lets the engine draw a picture into a separate off-screen target and blends that picture over
 * the camera frame in one GL pass. Size requests are merely noted; the next enabled frame rebuilds
 * the attachments, points input 1 at the new texture and publishes the framebuffer id through
 * RenderContext. The engine's frame runs while that target is active, and then the base class
 * steps draw the blend into the pass's output.
 */
#include "areffect/render/filter/engine_filter.h"

#include <new>

#include "areffect/engine/base/application/render_context.h"
#include "areffect/engine/bridge/controller_hooks.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/renderbuffer_object.h"
#include "areffect/render/gl/texture_object.h"
#include "areffect/render/math/vector.h"

namespace ae {

const char* const EngineFilter::k_engine_blend_fragment_shader =
    "varying highp vec2 v_tex_coord;\n"
    "varying highp vec2 v_tex_coord1;\n"
    "uniform sampler2D color_map;\n"
    "uniform sampler2D color_map1;\n"
    "uniform int is_enable_blend_engine;\n"
    "uniform int is_only_render_material;\n"
    "void main() {\n"
    "  highp vec4 camera = texture2D(color_map, v_tex_coord);\n"
    "  highp vec4 engine = texture2D(color_map1, v_tex_coord1);\n"
    "  if (is_enable_blend_engine == 1) {\n"
    "    highp vec4 colour = engine * engine.a + camera * (1.0 - engine.a);\n"
    "    colour.a = engine.a + camera.a * (1.0 - engine.a);\n"
    "    gl_FragColor = colour;\n"
    "  } else {\n"
    "    gl_FragColor = vec4(camera.rgb, 1.0);\n"
    "  }\n"
    "}\n";

EngineFilter* EngineFilter::create() {
  return init_or_release(new (std::nothrow) EngineFilter(),
                         [&](EngineFilter& made) { return made.init(); });
}

EngineFilter::~EngineFilter() {
  if (_engine_texture != nullptr) _engine_texture->release(true);
  if (_engine_renderbuffer != nullptr) _engine_renderbuffer->release(true);
  if (_engine_framebuffer != nullptr) _engine_framebuffer->release(true);
}

bool EngineFilter::init() {
  // Comes first because it hands the program to the property helper that the registrations below
  // go through; the 2 gives the generated vertex shader its second coordinate set.
  if (!init_with_fragment_shader_string(k_engine_blend_fragment_shader, 2)) return false;
  set_is_enable(0);
  set_input_texture_object(nullptr, true, NO_ROTATION, 1);
  register_property("framebuffer_size", Vector2(0, 0), "output window size of engine",
                    std::function<void(Vector2&)>([this](Vector2& size) {
                      set_engine_size(static_cast<int>(size.x), static_cast<int>(size.y));
                    }));
  register_property("is_enable_blend_engine", 1, "is_enable_blend_engine");
  register_property("is_only_render_material", 0, "is_only_render_material");
  return true;
}

void EngineFilter::set_engine_size(int width, int height) {
  if (width == _engine_width && height == _engine_height) return;
  _engine_width = width;
  _engine_height = height;
  _is_engine_size_changed = true;
}

void EngineFilter::resize_engine_framebuffer() {
  if (!_is_engine_size_changed || _engine_width <= 0 || _engine_height <= 0) return;
  _is_engine_size_changed = false;
  Context* context = Context::get_instance();
  if (_engine_framebuffer == nullptr) {
    auto fa = FramebufferObject::_s_default_framebuffer_attributes;
    _engine_framebuffer = context->framebuffer_cache()->fetch_object(0, 0, &fa);
  }
  if (_engine_texture != nullptr) _engine_texture->release(true);
  auto ta = TextureObject::_s_default_texture_attributes;
  _engine_texture = context->texture_cache()->fetch_object(_engine_width, _engine_height, &ta);
  if (_engine_renderbuffer != nullptr) _engine_renderbuffer->release(true);
  auto ra = RenderbufferObject::_s_default_renderbuffer_attributes;
  _engine_renderbuffer =
      context->renderbuffer_cache()->fetch_object(_engine_width, _engine_height, &ra);
  _engine_framebuffer->bind_texture(_engine_texture);
  _engine_framebuffer->bind_renderbuffer(_engine_renderbuffer);
  // Input 1 must follow the new texture, or the blend would go on sampling the one released above.
  set_input_texture_object(_engine_texture, true, NO_ROTATION, 1);
  RenderContext::_s_framebuffers_handle = static_cast<int>(_engine_framebuffer->framebuffer_id());
}

bool EngineFilter::prepare_framebuffer() {
  // Looked up by index 0, not as the lowest input: input 1 holds the engine's own picture and
  // would pass for the camera if input 0 were missing.
  const auto camera = inputs_.find(0);
  TextureObject* frame = camera == inputs_.end() ? nullptr : camera->second.texture;
  if (frame == nullptr) return false;
  // A size given through "framebuffer_size" stays; otherwise the engine
  // draws at the camera frame's size.
  if (!_is_engine_size_changed && (_engine_width == 0 || _engine_height == 0) &&
      (frame->width != _engine_width || frame->height != _engine_height)) {
    // A first frame of 720 x 1280 sets the engine to 720 x 1280; both sides are then non-zero, so
    // later camera sizes leave it alone.
    _engine_width = frame->width;
    _engine_height = frame->height;
    _is_engine_size_changed = true;
  }
  resize_engine_framebuffer();
  if (_engine_framebuffer == nullptr) return false;  // no valid size yet
  _engine_framebuffer->active();
  // Alpha 0 lets the camera show through wherever the engine draws nothing.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Set before the hook runs, so that the engine's drawing code finds this frame's camera texture.
  RenderContext::_s_cam_texture_id = static_cast<int>(frame->get_texture());
  controller_hooks::run_frame_update();
  _engine_framebuffer->inactive();
  // An engine 1080 wide over a frame 720 wide gives 1.5. The scale has to be in place before the
  // base call, which works out the output size.
  set_texture_scale(static_cast<float>(_engine_width) / static_cast<float>(frame->width),
                    static_cast<float>(_engine_height) / static_cast<float>(frame->height));
  return Filter::prepare_framebuffer();
}

}  // namespace ae
