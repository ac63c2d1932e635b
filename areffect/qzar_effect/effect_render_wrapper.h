#pragma once
// The effect controller's door to the render engine. It owns the library's GL
// context (the host's, or one of its own) and the GL frame path, starts the
// engine's main application with the built-in pipeline (segmentation blend
// and beauty), applies each frame's algorithm results (face data into the
// landmark store, the person mask into the pipeline) and turns the
// interface's setters into filter properties and package loads.
//
// The built-in pipeline, wired camera -> globalSkinFilter, which feeds
// segTex2DFilter, caseSegFilter -> caseGaussianFilter and
// caseBgGaussianFilter; the three meet in textureFilter as beautified frame,
// blurred mask and blurred frame; textureFilter -> globalFaceFilter -> output.
// textureFilter shows the frame unchanged until segmentation is switched on
// and the first person mask has arrived, then lays the person over the
// blurred frame or a background picture. Without a mask (no segmentation
// model, or none delivered yet) there is no person to lay over it, so the
// frame stays as it is rather than blurred whole.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "areffect/qzar_effect/effect_algo_process.h"
#include "areffect/qzar_effect/effect_pre_process.h"
#include "areffect/qzar_effect/effect_render_opengl.h"
#include "areffect/qzar_effect/qzar_image.h"

namespace velacord::platform::gl {
class GLContext;
}

namespace qzar {

class EffectGLContext;

class EffectRenderWrapper {
 public:
  using Context = velacord::platform::gl::GLContext;

  // Makes `context` current (a context of its own when null), then starts
  // the engine. `clock` is the read-back's (EffectRenderOpengl).
  // Throws velacord::platform::gl::GLContextError when no context can be
  // made or bound.
  EffectRenderWrapper(Context* context, int32_t width, int32_t height,
                      EffectRenderOpengl::Clock clock = nullptr);
  // Shuts the engine down unless destroy() did, then frees the frame path;
  // a context of its own goes last.
  ~EffectRenderWrapper();
  EffectRenderWrapper(const EffectRenderWrapper&) = delete;
  EffectRenderWrapper& operator=(const EffectRenderWrapper&) = delete;

  // Builds the pipeline unless the engine already has a current application.
  int start_engine();
  // Applies the results, renders the working image and, when the pipeline
  // drew something, stores a new record pointing at the read-back pixels in
  // *out (the C allocator's; own_data clear). *out is left alone otherwise.
  int process(const qzar_image_t* working, const std::vector<aglo_type_result_t>& results,
              qzar_image_t** out);
  // 16: the segmentation blend on (from the first mask on) or off; 1 off:
  // the store has no face.
  int turn_algo(int32_t algo, bool on);
  int qzar_set_seg_blur_value(int32_t strength);
  // A background picture (URL-decoded path) cut to the frame's aspect; one
  // that does not load brings the blurred background back. 0.
  int qzar_set_seg_image_path(const std::string& path);
  // A property of a shared filter found by name; nothing when none. 0.
  int qzar_set_filter_kv_s(const std::string& filter, const std::string& key,
                           const std::string& value);
  int qzar_set_filter_kv_i(const std::string& filter, const std::string& key, int32_t value);
  int qzar_set_filter_kv_f(const std::string& filter, const std::string& key, float value);
  int qzar_set_filter_case_path(const std::string& folder);
  int set_case(const std::string& folder);
  // A new size also frees the cached GL objects of the old one once the next
  // frame is drawn.
  int reset_width_height(int32_t width, int32_t height);
  // Engine shut-down: package unloaded, filters removed, application
  // controller and bus handlers gone, so that a new wrapper starts afresh.
  int destroy();
  // The wrapper's context, made (and kept) when there is none.
  Context* effect_opengl_context();

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  void make_current();
  // "use_seg" of textureFilter: on while segmentation is on and a mask came.
  void apply_segmentation_blend();

  int32_t width_;
  int32_t height_;
  Context* context_;
  std::unique_ptr<Context> own_context_;
  std::unique_ptr<EffectRenderOpengl> render_;
  std::unique_ptr<EffectGLContext> context_object_;
  bool shut_down_ = false;
  bool segmentation_on_ = false;
  bool mask_arrived_ = false;
  bool size_changed_ = false;  // the caches are purged after the next frame
};

// The largest centred rectangle of a picture with the frame's aspect, its
// corner rounded down and its sides cut to even numbers, as the YUV crop
// needs. Empty sides when the picture or frame has none.
PreCropDstConfig background_crop(int32_t picture_width, int32_t picture_height, int32_t frame_width,
                                 int32_t frame_height);

// "+" becomes a space and "%" with two hexadecimal digits the byte they
// encode, except digits, letters and the characters URLs keep as they are
// (@ ! $ & ' ( ) * + , - . / : ; = ? _), whose escapes stay as written.
std::string UrlDecode(const std::string& text);

}  // namespace qzar
