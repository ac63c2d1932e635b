#pragma once

#include "areffect/render/filter/filter.h"

// Mixes the scripted engine's picture over the camera frame: each enabled
// frame the application layer draws into the filter's own framebuffer (the
// engine size, by default the camera frame's), then the pass blends that
// picture (input 1) over the camera (input 0). Starts disabled.
//
// Int properties, uploaded as uniforms of their names:
//   "is_enable_blend_engine"  1 (default): the blend; 0: the camera alone, opaque.
//   "is_only_render_material" 0 (default); uploaded, changes nothing here.
namespace ae {

class RenderbufferObject;

class EngineFilter : public Filter {
 public:
  static const char* const k_engine_blend_fragment_shader;

  // Null when the blend program cannot be built.
  static EngineFilter* create();
  ~EngineFilter() override;

  bool init();
  // Marks a change when either side differs.
  void set_engine_size(int width, int height);
  // Applies a pending size change once both sides are above 0.
  void resize_engine_framebuffer();
  bool prepare_framebuffer() override;

  int engine_width() const { return _engine_width; }
  int engine_height() const { return _engine_height; }
  FramebufferObject* engine_framebuffer() const { return _engine_framebuffer; }

 private:
  FramebufferObject* _engine_framebuffer = nullptr;
  TextureObject* _engine_texture = nullptr;
  RenderbufferObject* _engine_renderbuffer = nullptr;
  int _engine_width = 0;
  int _engine_height = 0;
  bool _is_engine_size_changed = false;
};

}  // namespace ae
