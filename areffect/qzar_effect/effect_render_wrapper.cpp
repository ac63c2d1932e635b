/*
 * Runs the engine behind one fixed filter pipeline and turns frames plus detection results into
 * rendered pictures. Construction makes a GL context current, starts the engine application and
 * runs a Lua script that builds the filters; process then feeds face and mask results to the
 * engine, draws through the renderer and hands out a view of its read-back memory. The setters
 * find filters by name at each call and change their properties, so they depend on the names in
 * the script. Engine state lives in process-wide singletons, and teardown has to finish while the
 * context is still current.
 */
#include "areffect/qzar_effect/effect_render_wrapper.h"

#include <stb/stb_image.h>

#include <cstdlib>
#include <cstring>

#include "areffect/engine/base/application/ar_application.h"
#include "areffect/engine/base/application/ar_application_context.h"
#include "areffect/engine/base/application/ar_application_controller.h"
#include "areffect/engine/base/application/ar_engine_interface.h"
#include "areffect/engine/base/utils/singleton.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/bridge/ar_data_handler.h"
#include "areffect/engine/face/land_mark.h"
#include "areffect/qzar_effect/algo/img_seg/qzar_img_seg.h"
#include "areffect/qzar_effect/effect_gl_context.h"
#include "areffect/qzar_effect/effect_pre_process.h"
#include "areffect/render/base/context.h"
#include "areffect/render/manager/filter_manager.h"
#include "platform/gl/gl_context.h"

namespace qzar {
namespace {

// These names must match those the script gives its filters. The three are created there as
// non-shared, so they are looked up with shared = false.
constexpr const char* kTextureFilter = "textureFilter";
constexpr const char* kSegFilter = "caseSegFilter";
constexpr const char* kBgGaussianFilter = "caseBgGaussianFilter";

// Texture record formats of the render core's texture handles.
constexpr int32_t kTextureLuminance = 0;
constexpr int32_t kTextureRgba = 2;

// The built-in pipeline, run once in the template environment.
constexpr const char* kPipelineScript = R"lua(
local function qzar_build_builtin_pipeline()
  local fm = ae.FilterManager:get_instance()
  local seg_tex = fm:create_filter("Tex2DFilter", "segTex2DFilter", false)
  local gaussian = fm:create_filter("GaussianBlurFilter", "caseGaussianFilter", false)
  local bg_gaussian = fm:create_filter("GaussianBlurFilter", "caseBgGaussianFilter", false)
  fm:update_property_int(bg_gaussian, "radius", 40)
  fm:update_property_float(bg_gaussian, "sigma", 40.0)
  local texture = fm:create_filter_by_fragment_shader("Filter", "textureFilter", [[
precision highp float;
varying highp vec2 v_tex_coord;
uniform sampler2D color_map;
uniform sampler2D color_map1;
uniform sampler2D color_map2;
uniform sampler2D inputTexture;
uniform float use_seg;
uniform float use_blur;
uniform int blur_value;
void main() {
  vec4 front = texture2D(color_map, v_tex_coord);
  if (use_seg == 0.0) {
    gl_FragColor = front;
    return;
  }
  vec4 back = use_blur == 1.0 ? texture2D(color_map2, v_tex_coord)
                              : texture2D(inputTexture, v_tex_coord);
  float mask = texture2D(color_map1, v_tex_coord).r;
  float weight = clamp((mask - 0.35) / 0.65, 0.0, 1.0);
  gl_FragColor = mix(back, front, weight);
}
]], 3, false)
  fm:register_property_texture(texture, "inputTexture", 2, "")
  local skin = fm:create_filter("SkinFilter", "globalSkinFilter", true)
  fm:update_property_float(skin, "intensity_smooth", 0.0)
  fm:update_property_float(skin, "intensity_white", 0.0)
  local face = fm:create_filter("FaceFilter", "globalFaceFilter", true)
  fm:update_property_int(face, "face_beauty_filter/debug_draw_mode", 0)
  local seg = fm:create_filter_by_fragment_shader("Filter", "caseSegFilter", [[
precision highp float;
varying highp vec2 v_tex_coord;
uniform sampler2D color_map;
uniform sampler2D inputTexture;
uniform sampler2D maskTexture;
uniform vec4 mask_rotate;
void main() {
  gl_FragColor = texture2D(maskTexture, v_tex_coord);
}
]], 1, false)
  fm:register_property_texture(seg, "maskTexture", 1, "")
  fm:register_property_float(texture, "use_seg", 2, "")
  fm:update_property_float(texture, "use_seg", 0.0)
  fm:register_property_float(texture, "use_blur", 2, "")
  fm:update_property_float(texture, "use_blur", 1.0)
  fm:register_property_int(texture, "blur_value", 2, "")
  fm:update_property_int(texture, "blur_value", 5)
  fm:register_property_vec4(seg, "mask_rotate", ae.ARVec4(-1.0, 0.0, 0.0, 1.0), "")
  fm:connect_filters_by_id(skin, seg_tex)
  fm:connect_filters_by_id(seg_tex, texture)
  fm:connect_filters_by_id(skin, seg)
  fm:connect_filters_by_id(seg, gaussian)
  fm:connect_filters_by_id(gaussian, texture)
  fm:connect_filters_by_id(skin, bg_gaussian)
  fm:connect_filters_by_id(bg_gaussian, texture)
  fm:connect_filters_by_id(texture, face)
  fm:connect_filter_to_camera(skin)
  fm:connect_filter_to_output(face)
end
qzar_build_builtin_pipeline()
)lua";

ae::FilterManager* manager() { return ae::FilterManager::get_instance(); }

// The id of a case (non-shared) or shared filter, empty when none.
std::string filter_id(const std::string& name, bool shared) {
  return manager()->get_filter_id_by_name(name, shared);
}

// Hands pixels to a texture property through a live texture record; the
// property uploads them during the call.
void upload_texture_property(const std::string& filter, const char* key, void* pixels,
                             int32_t width, int32_t height, int32_t format) {
  QzArHandleData::TextureHandle record;
  record.data = pixels;
  record.width = width;
  record.height = height;
  record.format = format;
  // The record is on the stack and travels as a text handle, so that text is good only until this
  // call returns.
  manager()->update_property_texture_handle(filter, key, ae::handle_text(&record));
}

// Answers -1 for a character that is no hex digit, which UrlDecode takes as a broken escape.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes whose escapes stay as written.
bool kept_escaped(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  // strchr also finds the terminator of its string, so a zero byte has to be ruled out first or it
  // would count as kept.
  return c != '\0' && std::strchr("@!$&'()*+,-./:;=?_", c) != nullptr;
}

// Frees the decoded picture on every return of the function that holds it; freeing null does
// nothing.
struct StbPixels {
  unsigned char* pixels = nullptr;
  ~StbPixels() { stbi_image_free(pixels); }
};

}  // namespace

// Turns '+' into a space and decodes %XX, except where the decoded byte is one that kept_escaped
// names: "a+b%20c%2F" becomes "a b c%2F". Bytes outside ASCII are decoded, so UTF-8 names come out
// as raw bytes.
std::string UrlDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '+') {
      out += ' ';
      continue;
    }
    // An escape needs two characters after the '%'. A cut-off or non-hex one falls through and its
    // '%' is copied as it stands, with the characters after it read normally.
    if (c == '%' && i + 2 < text.size()) {
      const int high = hex_value(static_cast<unsigned char>(text[i + 1]));
      const int low = hex_value(static_cast<unsigned char>(text[i + 2]));
      if (high >= 0 && low >= 0) {
        const unsigned char decoded = static_cast<unsigned char>(high * 16 + low);
        if (kept_escaped(decoded)) {
          out.append(text, i, 3);
        } else {
          out += static_cast<char>(decoded);
        }
        // Skips the two digits, so output is never decoded twice: "%2541" becomes "%41".
        i += 2;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

// The largest centred rectangle with the frame's aspect, cut to even numbers. A 1920x1080 picture
// for a 720x1280 frame has aspect 0.5625: crop_w is 607.5 and x 656.25, which gives x 656, y 0,
// width 606, height 1080. A size that is not positive gives an all-zero rectangle.
PreCropDstConfig background_crop(int32_t picture_width, int32_t picture_height, int32_t frame_width,
                                 int32_t frame_height) {
  PreCropDstConfig rect;
  if (picture_width <= 0 || picture_height <= 0 || frame_width <= 0 || frame_height <= 0) {
    return rect;
  }
  const float w = static_cast<float>(picture_width);
  const float h = static_cast<float>(picture_height);
  const float aspect = static_cast<float>(frame_width) / static_cast<float>(frame_height);
  float crop_w = w;
  float crop_h = h;
  // A picture wider than the frame loses its sides, any other loses top and bottom; the other
  // dimension stays whole.
  if (w / h > aspect) {
    crop_w = aspect * h;
  } else {
    crop_h = w / aspect;
  }
  rect.x = static_cast<int32_t>((w - crop_w) / 2);
  rect.y = static_cast<int32_t>((h - crop_h) / 2);
  // crop_image goes through I420 and refuses odd sides, so all four values are made even. Rounding
  // down can only shift the rectangle towards the origin or shrink it, so it stays inside the
  // picture. A side of one pixel becomes 0.
  rect.x -= rect.x % 2;
  rect.y -= rect.y % 2;
  rect.width = static_cast<int32_t>(crop_w);
  rect.height = static_cast<int32_t>(crop_h);
  rect.width -= rect.width % 2;
  rect.height -= rect.height % 2;
  return rect;
}

EffectRenderWrapper::EffectRenderWrapper(Context* context, int32_t width, int32_t height,
                                         EffectRenderOpengl::Clock clock)
    : width_(width), height_(height), context_(context) {
  // The renderer makes its GL objects at its first frame, so it can be built before a context is
  // current.
  render_ = std::make_unique<EffectRenderOpengl>(width, height, std::move(clock));
  context_object_ = std::make_unique<EffectGLContext>(width, height);
  make_current();
  start_engine();
}

EffectRenderWrapper::~EffectRenderWrapper() {
  // All the deletes below act on the current context, so this has to come first.
  make_current();
  // destroy() may have been called already; the flag keeps the engine from being torn down twice.
  if (!shut_down_) destroy();
  render_->release();
  render_.reset();
  context_object_.reset();
  // Whatever went back to the caches belongs to this context; a later one
  // must not inherit its names.
  ae::Context::get_instance()->purge();
  ae::Context::get_instance()->clear_active_program();
  // Only a context made here is dropped, and last, because everything above needed it. One passed
  // in by the caller is left alone.
  if (own_context_ != nullptr) {
    own_context_.reset();
    context_ = nullptr;
  }
}

// Without a context from the caller, one is created and owned here, and context_ points at it from
// then on, so later calls take the second way. There the switch is skipped when the context is
// already current.
void EffectRenderWrapper::make_current() {
  if (context_ == nullptr) {
    own_context_ = EffectGLContext::create_opengl_context();
    context_ = own_context_.get();
    return;
  }
  if (Context::current() != context_) context_->make_current();
}

EffectRenderWrapper::Context* EffectRenderWrapper::effect_opengl_context() {
  if (context_ == nullptr) make_current();
  return context_;
}

int EffectRenderWrapper::start_engine() {
  ae::ARApplicationController* controller = ae::ARApplicationController::shared_instance();
  // With an application already running nothing is set up again, and the pipeline script is not
  // run a second time.
  if (controller->get_current_ar_application() != nullptr) return 0;
  ae::ContextDispatcher::get_instance();
  manager()->create_input_source(ae::SOURCE_TYPE_CAMERA, ae::NO_ROTATION, 0);
  const float w = static_cast<float>(width_);
  const float h = static_cast<float>(height_);
  ae::LandMark::get_instance()->set_face_image_size(w, h);

  ae::ARApplicationContext start;
  // Resolution and preview get the same size, since the window has to equal the frame that is
  // uploaded.
  start.package_path = "";
  start.resolution_width = width_;
  start.resolution_height = height_;
  start.preview_width = width_;
  start.preview_height = height_;
  if (controller->get_current_ar_application() == nullptr) {
    controller->start_main_applicaiton_from_context(start);
  }
  ae::Context::get_instance()->purge();
  ae::ARApplication::shared_application()->start();
  // The filters exist only after this line; a lookup by name before it would find none of them.
  ae::ar_application_controller_run_lua_script(kPipelineScript, ae::LUA_SCRIPT_ENV_TEMPLETE);
  ae::LandMark::get_instance()->set_data_update_state(0);
  shut_down_ = false;
  return 0;
}

// Results go into the engine before the draw, so that a frame is rendered with its own face and
// mask. The image put in *out is a view of the renderer's staging memory: its pixels last until
// the next frame and must not be freed through it.
int EffectRenderWrapper::process(const qzar_image_t* working,
                                 const std::vector<aglo_type_result_t>& results,
                                 qzar_image_t** out) {
  ae::LandMark* store = ae::LandMark::get_instance();
  // A face record is expected at the front. When another comes first, or none at all, the stored
  // face is cleared so that an old one is not drawn on this frame.
  if (results.empty() || results.front().algo != QZAR_ALGO_FACE) {
    store->set_face_frame(nullptr, 0, 0, 0);
  }
  for (const aglo_type_result_t& result : results) {
    if (result.algo == QZAR_ALGO_FACE) {
      store->set_face_frame(static_cast<const faceAR::IFaceFrame*>(result.result), 0, 0, 0);
    } else if (result.algo == QZAR_ALGO_SEGMENTATION && result.result != nullptr) {
      // The mask leaves the record, which keeps no pointer to it.
      auto* mask = static_cast<qzar_img_seg_ret*>(result.result);
      unsigned char* pixels = mask->mask;
      mask->mask = nullptr;
      const std::string seg = filter_id(kSegFilter, false);
      if (pixels != nullptr && !seg.empty()) {
        upload_texture_property(seg, "maskTexture", pixels, mask->width, mask->height,
                                kTextureLuminance);
        // The first mask is what switches the blend on; until then textureFilter passes the frame
        // through unchanged.
        if (!mask_arrived_) {
          mask_arrived_ = true;
          apply_segmentation_blend();
        }
      }
      // Runs whether or not a filter took the mask, so ownership ends here in either case. The
      // mask must therefore come from malloc.
      std::free(pixels);
    }
  }

  make_current();
  const uint8_t* pixels =
      render_->update_render(working->data, working->format, working->width, working->height);
  if (size_changed_) {
    // The frame drawn at the new size handed the old size's textures and
    // buffers back to the caches, where nothing would ask for them again:
    // free them rather than keep them until the controller goes.
    size_changed_ = false;
    ae::Context::get_instance()->purge();
  }
  // Without a picture *out keeps its value and the call still answers 0, so a caller has to look
  // at *out to tell.
  if (pixels == nullptr) return 0;

  // Must name the byte order update_render read back: codes 3, 7 and 8 keep their own, while NV12
  // and the rest come back as RGBA.
  int32_t format = QZAR_IMAGE_FORMAT_RGBA;
  if (working->format == QZAR_IMAGE_FORMAT_BGRA || working->format == QZAR_IMAGE_FORMAT_RGB ||
      working->format == QZAR_IMAGE_FORMAT_BGR) {
    format = working->format;
  }
  // The stride is that of packed rows: 640 pixels of RGB give 1920 bytes, of RGBA 2560.
  qzar_image_t* image = new_view_image(
      format, const_cast<uint8_t*>(pixels), working->width, working->height,
      EffectRenderOpengl::bytes_per_pixel(format) * working->width, working->timestamp);
  if (image != nullptr) *out = image;
  return 0;
}

// Blending needs both the switch and a mask. With use_seg at 0 the shader returns the front
// picture. At 1 it weighs front against background by (mask - 0.35) / 0.65, held to 0..1: a mask
// of 0.35 or less shows only background, 0.675 an even mix, 1.0 only the front.
void EffectRenderWrapper::apply_segmentation_blend() {
  const bool blend = segmentation_on_ && mask_arrived_;
  manager()->update_property_float(filter_id(kTextureFilter, false), "use_seg",
                                   blend ? 1.0f : 0.0f);
}

// Only segmentation, and switching face off, have anything to do here. Face needs no step when
// switched on, as process stores the next result; other codes are accepted and ignored.
int EffectRenderWrapper::turn_algo(int32_t algo, bool on) {
  if (algo == QZAR_ALGO_SEGMENTATION) {
    segmentation_on_ = on;
    // The mask kept from before would stand for frames it does not show.
    if (!on) mask_arrived_ = false;
    apply_segmentation_blend();
  } else if (algo == QZAR_ALGO_FACE && !on) {
    ae::LandMark::get_instance()->set_face_frame(nullptr, 0, 0, 0);
  }
  return 0;
}

// Changes only the sigma of the background blur; the radius stays at the script's 40. It shows
// only while the blend is on and use_blur is 1, that is, without a background picture.
int EffectRenderWrapper::qzar_set_seg_blur_value(int32_t strength) {
  manager()->update_property_float(filter_id(kBgGaussianFilter, false), "sigma",
                                   static_cast<float>(strength));
  return 0;
}

// Sets the picture shown behind the person: decode the path, load, cut to the frame's shape,
// upload. The answer is 0 even when loading fails, so it does not tell whether the picture is in
// use.
int EffectRenderWrapper::qzar_set_seg_image_path(const std::string& path) {
  const std::string texture = filter_id(kTextureFilter, false);
  const std::string file = UrlDecode(path);
  StbPixels loaded;
  int w = 0;
  int h = 0;
  int channels = 0;
  // The last argument makes stb deliver four channels whatever the file holds; the stride of w * 4
  // below relies on it.
  loaded.pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
  qzar_image_t* crop = nullptr;
  if (loaded.pixels != nullptr) {
    // The cut follows the frame size held at the time of this call.
    const PreCropDstConfig rect = background_crop(w, h, width_, height_);
    qzar_image_t source{};
    source.format = QZAR_IMAGE_FORMAT_BGRA;  // read as it is: the crop keeps the byte order
    source.data = loaded.pixels;
    source.width = w;
    source.height = h;
    source.stride = w * 4;
    // An all-zero or empty rectangle leaves crop null, which leads to the blurred background
    // below.
    if (rect.width > 0 && rect.height > 0) crop = EffectPreProcess::crop_image(&source, rect);
  }
  if (crop == nullptr) {
    // Unreadable, or too small to cut: the blurred own background.
    manager()->update_property_float(texture, "use_blur", 1.0f);
    return 0;
  }
  // Makes the shader take inputTexture instead of the blurred frame as its background.
  manager()->update_property_float(texture, "use_blur", 0.0f);
  upload_texture_property(texture, "inputTexture", crop->data, crop->width, crop->height,
                          kTextureRgba);
  // The crop is an image of its own, apart from the stb pixels, so both have to be freed.
  free_image(crop);
  return 0;
}

// The three kv setters reach shared filters only, such as globalSkinFilter and globalFaceFilter;
// textureFilter and the other case filters are not found this way. An unknown name changes nothing
// and still answers 0.
int EffectRenderWrapper::qzar_set_filter_kv_s(const std::string& filter, const std::string& key,
                                              const std::string& value) {
  const std::string id = filter_id(filter, true);
  if (!id.empty()) manager()->update_property_string(id, key, value);
  return 0;
}

int EffectRenderWrapper::qzar_set_filter_kv_i(const std::string& filter, const std::string& key,
                                              int32_t value) {
  const std::string id = filter_id(filter, true);
  if (!id.empty()) manager()->update_property_int(id, key, value);
  return 0;
}

// The script starts intensity_smooth and intensity_white of globalSkinFilter at 0.0; this is the
// setter that can raise them.
int EffectRenderWrapper::qzar_set_filter_kv_f(const std::string& filter, const std::string& key,
                                              float value) {
  const std::string id = filter_id(filter, true);
  if (!id.empty()) manager()->update_property_float(id, key, value);
  return 0;
}

// The folder is passed on as written; UrlDecode is applied only to the background picture's path.
int EffectRenderWrapper::qzar_set_filter_case_path(const std::string& folder) {
  manager()->update_property_by_case_path(folder);
  return 0;
}

// Loads an asset into the running application; destroy() unloads it again.
int EffectRenderWrapper::set_case(const std::string& folder) {
  ae::ar_application_controller_load_asset(folder);
  return 0;
}

// Has to be called before frames of a new size arrive, because the engine window must match the
// frame. The caches are not purged here but in process, after the first draw at the new size.
int EffectRenderWrapper::reset_width_height(int32_t width, int32_t height) {
  ae::ar_application_controller_set_window_size(width, height);
  // Compared before the new size is stored, and kept once set: going 640 to 1280 and back to 640
  // between two frames still leads to a purge.
  size_changed_ = size_changed_ || width != width_ || height != height_;
  width_ = width;
  height_ = height;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  ae::LandMark::get_instance()->set_face_image_size(w, h);
  return 0;
}

// Takes the engine down from the inside out: the asset, then the filters, then the bridge's
// handlers and the controller. The context is made current first because the purge frees GL
// objects.
int EffectRenderWrapper::destroy() {
  make_current();
  ae::LandMark::get_instance()->set_data_update_state(0);
  if (ae::ar_application_controller_unload_asset()) ae::Context::get_instance()->purge();
  manager()->reset_filter_manager();
  // Handlers are removed while the controller still exists, so that no message reaches one that is
  // gone. Without a controller there is nothing to take down.
  if (ae::Singleton<ae::ARApplicationController>::peek_instance() != nullptr) {
    ae::ArBridge::get_instance()->remove_all_msg_handler();
    ae::Singleton<ae::ARApplicationController>::destroy_instance();
  }
  ae::ArBridge::get_instance()->set_bridge_platform_impl(nullptr);
  // Tells the destructor that this work is done.
  shut_down_ = true;
  return 0;
}

}  // namespace qzar
