#pragma once

#include "areffect/engine/bridge/map_data.h"

namespace ae {

// Process-wide render parameters, held at class level: making or dropping a
// RenderContext object changes nothing. Used on the engine's one thread.
class RenderContext {
 public:
  static inline int _s_resolution_w = 720;
  static inline int _s_resolution_h = 1280;
  static inline int _s_camera_preview_w = 720;
  static inline int _s_camera_preview_h = 1280;
  // GL framebuffer of the current output, -1 when none (the render core
  // writes it, and the texture id, every frame).
  static inline int _s_framebuffers_handle = -1;
  static inline int _s_cam_texture_id = 0;
  static inline MapData _s_debug_info;
};

}  // namespace ae
