#pragma once
// The one effect controller of a process, behind the C interface: it owns the
// frame statistics and stage costs, the render side (EffectRenderWrapper) and
// the algorithm side (EffectAlgoProcess), and runs each frame through
// conversion, algorithms, rendering and conversion back.
//
// When the face library is not usable (missing, or without its OpenCL check)
// setters answer -18 and frames come back as copies; the render side still
// runs. All calls come from one thread.

#include <cstdint>
#include <memory>
#include <string>

#include "areffect/qzar_effect/effect_frame_stat.h"
#include "areffect/qzar_effect/effect_render_opengl.h"
#include "areffect/qzar_effect/qzar_effect.h"

namespace velacord::platform::gl {
class GLContext;
}

namespace qzar {

class EffectAlgoProcess;
class EffectRenderWrapper;
class EffectTimeCollection;

class EffectController {
 public:
  // Both default to the library's millisecond clock.
  struct Clocks {
    EffectFrameStat::Clock frame_stat;
    EffectRenderOpengl::Clock read_back;
  };

  // Starts the engine on `context` (one of its own when null) and binds the
  // face library. Throws velacord::platform::gl::GLContextError when no GL
  // context can be made or bound.
  EffectController(velacord::platform::gl::GLContext* context, int32_t width, int32_t height,
                   Clocks clocks = {});
  // Shuts the engine down and unloads the models.
  ~EffectController();
  EffectController(const EffectController&) = delete;
  EffectController& operator=(const EffectController&) = delete;

  int set_model(int32_t algo, const std::string& list_path);
  int set_algo_on(int32_t bits);
  // One frame; see qzar_process.
  int process(const qzar_image_t* input, qzar_image_t** out);
  int set_case(const std::string& folder);
  int set_seg_blur_value(int32_t strength);
  int set_seg_image_path(const std::string& path);
  int set_filter_kv_s(const std::string& filter, const std::string& key, const std::string& value);
  int set_filter_kv_i(const std::string& filter, const std::string& key, int32_t value);
  int set_filter_kv_f(const std::string& filter, const std::string& key, float value);
  int set_filter_case_path(const std::string& folder);
  int set_debug_k_v(const std::string& key, const std::string& value);
  qzar_time_cost_t get_time_cost() const;
  // 0 when the face library answers as usable, else -18; the answer is kept.
  int varsok_status();

  bool usable() const { return usable_; }
  bool print_log() const { return print_log_; }
  int32_t algo_bits() const { return bits_; }
  uint64_t frame_count() const { return frames_; }
  EffectRenderWrapper* render_wrapper() const { return render_.get(); }
  EffectAlgoProcess* algo_process() const { return algo_.get(); }

 private:
  int32_t width_;
  int32_t height_;
  std::unique_ptr<EffectAlgoProcess> algo_;
  std::unique_ptr<EffectRenderWrapper> render_;
  std::unique_ptr<EffectTimeCollection> costs_;
  std::unique_ptr<EffectFrameStat> stat_;
  int32_t bits_ = 0;
  bool print_log_ = false;
  uint64_t frames_ = 0;
  qzar_image_t* cached_ = nullptr;
  bool usable_ = false;
};

}  // namespace qzar
