/*
 * Draws eight makeup layers over one face, into the texture of the filter's first input. init
 * creates a layer per type, registers named properties whose callbacks change those layers, and
 * uploads five constant meshes that the layers share. For each frame draw reads the face's points
 * into _vertices, uploads them to one vertex buffer used by the layers, and renders the enabled
 * layers in a fixed order. Some layers move points in _vertices before they draw, so the order
 * also decides which shape the later layers see. The layers must exist before the properties and
 * meshes are set up, because both steps use them through raw pointers.
 */
#include "areffect/filters/beauty_makeup_filter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/eyeball_makeup.h"
#include "areffect/filters/lips_makeup.h"
#include "areffect/filters/makeup_debug_drawer.h"
#include "areffect/filters/makeup_layers.h"
#include "areffect/filters/makeup_support.h"
#include "areffect/render/base/context.h"
#include "areffect/render/base/str_format.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

// Runs during static initialization and makes the filter available under this name; the value
// itself carries nothing.
const bool g_registered = [] {
  Filter::_register_filter_class("BeautyMakeupFilter",
                                 [] { return static_cast<Filter*>(BeautyMakeupFilter::create()); });
  return true;
}();

using Type = BeautyMakeupFilter::BeautyMakeupType;

// Ties the first part of a property name to the layer it controls, so the registration loops can
// serve the types from one table.
struct Prefix {
  const char* name;
  Type type;
};
// In the order the properties are registered.
const Prefix k_prefixes[] = {{"cheeks", Type::CHEEKS},       {"cover", Type::COVER},
                             {"eyeball", Type::EYEBALL},     {"eyebrow", Type::EYEBROW},
                             {"eyeliner", Type::EYELINER},   {"eyeshadow", Type::EYESHADOW},
                             {"highlight", Type::HIGHLIGHT}, {"lips", Type::LIPS}};

// Mesh slots.
enum Slot {
  // These values index _meshes, so a new slot also needs a larger count in
  // init_all_private_property.
  FACE_MESH = 0,
  EYE_EYEBROW_MESH = 1,
  MOUTH_MESH = 2,
  EYE_PUPIL_MESH = 3,
  EYEBROW_MESH = 4
};

// Fills a slot through its current texture: a same-sized picture reuses it,
// another size replaces it, an unreadable file keeps it.
void replace_slot(TextureObject* current, const std::string& path,
                  const std::function<void(TextureObject*)>& store) {
  // `store` releases what it replaces; the upload may already have released
  // `current`, so hold a reference of our own across both.
  if (current != nullptr) current->retain();
  // Three results are possible: the same object with new contents, a different object, or the same
  // object unchanged when the file cannot be read. The first and last look alike from here and
  // need no store.
  TextureObject* now = upload_texture_from_res_path(current, path);
  if (now == current) {
    // The slot keeps its object, so only the extra reference taken above has to go.
    if (current != nullptr) current->release(true);
    return;
  }
  // There is no release here, because the one inside `store` uses up the reference taken above. A
  // `store` that did not release the old texture would leak it.
  store(now);
}

}  // namespace

BeautyMakeupFilter* BeautyMakeupFilter::create() {
  return init_or_release(new (std::nothrow) BeautyMakeupFilter(),
                         [&](BeautyMakeupFilter& made) { return made.init(); });
}

BeautyMakeupFilter::~BeautyMakeupFilter() {
  if (_vertex_buffer != 0) glDeleteBuffers(1, &_vertex_buffer);
  // The filter generated these buffers and several layers share one mesh, so they are deleted
  // here, once per mesh. A handle of 0 means the slot was never filled.
  for (const Mesh& m : _meshes) {
    if (m.element_buffer != 0) glDeleteBuffers(1, &m.element_buffer);
    if (m.coordinate_buffer != 0) glDeleteBuffers(1, &m.coordinate_buffer);
  }
  _layers.clear();
  _debug_drawer.reset();
}

// Has to run first in init: the enable flags and mesh slots are reached by index later, and the
// vectors have no elements before this.
void BeautyMakeupFilter::init_all_private_property() {
  _vertex_storage = false;
  _meshes.assign(5, Mesh{});
  _enable.assign(k_layer_count, true);
}

bool BeautyMakeupFilter::init() {
  init_all_private_property();
  required_inputs_ = 2;
  // The name must exist before the loop, since each layer is handed its value in set_vbo.
  glGenBuffers(1, &_vertex_buffer);
  // Each type from 0 up to k_layer_count gets an object, which is what lets the callbacks
  // registered below use layer(type) without a null check.
  for (int type = 0; type < k_layer_count; ++type) {
    std::unique_ptr<BaseMakeUp> layer;
    switch (type) {
      case CHEEKS:
        layer = std::make_unique<CheeksMakeUp>();
        break;
      case EYEBROW:
        layer = std::make_unique<EyebrowMakeUp>();
        break;
      // The two types share a class but not an object, so each has its own textures, blend modes
      // and opacity.
      case EYESHADOW:
      case EYELINER:
        layer = std::make_unique<EyeMakeUp>();
        break;
      case LIPS:
        layer = std::make_unique<LipsMakeUp>();
        break;
      case HIGHLIGHT:
        layer = std::make_unique<HighLightMakeUp>();
        break;
      case EYEBALL:
        layer = std::make_unique<EyeBallMakeUp>();
        break;
      default:
        layer = std::make_unique<FaceCover>();
        break;
    }
    // A layer whose program does not build draws nothing; the others still do.
    layer->init();
    layer->set_vbo(_vertex_buffer);
    _layers[type] = std::move(layer);
  }
  // From here on callbacks capture raw layer pointers. They stay valid because the entries of
  // _layers are not replaced after the loop above, only cleared in the destructor.
  register_int_property_callback();
  register_float_property_callback();
  register_string_property_callback();
  register_vector_property_callback();
  bind_const_uv_and_indices();
  return true;
}

// Looks up without inserting, so an unknown type gives null and leaves the map as it was.
BaseMakeUp* BeautyMakeupFilter::layer(int type) const {
  const auto it = _layers.find(type);
  return it == _layers.end() ? nullptr : it->second.get();
}

void BeautyMakeupFilter::register_int_property_callback() {
  for (const Prefix& p : k_prefixes) {
    const std::string prefix = p.name;
    const int type = p.type;
    register_property(prefix + "/is_enable", 1, prefix + "/is_enable",
                      [this, type](int& v) { set_enable_flags(type, v); });
    // Cheeks have sequence properties of their own further down, with another default and other
    // setters. Without this skip "cheeks/sequence_count" would be registered twice.
    if (type == CHEEKS) continue;
    BaseMakeUp* l = layer(type);
    register_property(prefix + "/sequence_count", 4, prefix + "/sequence_count",
                      [l](int& v) { l->set_seq_count_frames(v); });
    register_property(prefix + "/animation_interval", 0, prefix + "/animation_interval",
                      [l](int& v) { l->set_frame_interval(v); });
    register_property(prefix + "/animation_times", 0, prefix + "/animation_times",
                      [l](int& v) { l->set_play_count(v); });
    register_property(prefix + "/play_state", 0, prefix + "/play_state",
                      [l](int& v) { l->set_play_state(v); });
  }
  // Overwrites the single flags and does not remember them: switching all off and on again also
  // enables a layer that had been switched off by itself.
  register_property("all_makeups/is_enable", 1, "all_makeups/is_enable", [this](int& v) {
    for (int type = 0; type < k_layer_count; ++type) set_enable_flags(type, v);
  });
  // This switches the filter as a whole and leaves the per-layer flags alone, so they still hold
  // when it is switched on again.
  register_property("beauty_makeup_filter/is_enable", 1, "beauty_makeup_filter/is_enable",
                    [this](int& v) { set_is_enable(v); });
  register_property("beauty_makeup_filter/face_node_index", 0,
                    "beauty_makeup_filter/face_node_index",
                    [this](int& v) { _face_node_index = v; });
  register_property("beauty_makeup_filter/support_multi_face", 0,
                    "beauty_makeup_filter/support_multi_face",
                    [this](int& v) { _multi_face = v != 0; });
  register_property("beauty_makeup_filter/debug_draw_mode", 0,
                    "beauty_makeup_filter/debug_draw_mode",
                    [this](int& v) { set_debug_draw_mode(v); });

  auto* cheeks = static_cast<CheeksMakeUp*>(layer(CHEEKS));
  register_property("cheeks/sequence_count", 0, "cheeks/sequence_count",
                    [cheeks](int& v) { cheeks->set_seq_count(v); });
  register_property("cheeks/sequence_interval_ms", 0, "cheeks/sequence_interval_ms",
                    [cheeks](int& v) { cheeks->set_seq_interval(v); });

  auto* eyebrow = static_cast<EyebrowMakeUp*>(layer(EYEBROW));
  for (const char* name : {"first_blend_mode", "first_shrink_mode"}) {
    // The lambda outlives the loop, so it captures a copy of the text. The eyebrow layer is given
    // the bare key, without the "eyebrow/" prefix.
    const std::string key = name;
    register_property("eyebrow/" + key, 0, "eyebrow/" + key,
                      [eyebrow, key](int& v) { eyebrow->update_uniform(key, v); });
  }
  const char* const kOrdinals[] = {"first", "second", "third"};
  for (const int type : {EYESHADOW, EYELINER}) {
    auto* eye = static_cast<EyeMakeUp*>(layer(type));
    const std::string prefix = type == EYESHADOW ? "eyeshadow/" : "eyeliner/";
    // The ordinal in the name is one ahead of the index: "eyeshadow/first_blend_mode" sets index 0
    // and "eyeshadow/third_blend_mode" index 2.
    for (int i = 0; i < 3; ++i) {
      const std::string name = prefix + kOrdinals[i] + "_blend_mode";
      register_property(name, 0, name, [eye, i](int& v) { eye->update_uniform(i, v); });
    }
  }

  auto* lips = static_cast<LipsMakeUp*>(layer(LIPS));
  // The property and its third argument have different names here, and the layer is given yet
  // another key, so these strings cannot be merged. Setting the mode also resets the layer's
  // correction parameters, after the new mode is in place.
  register_property("lips/first_blend_mode", 0, "lips/texture_blend_mode", [lips](int& v) {
    lips->update_uniform("texture_blend_mode", v);
    lips->reset_correction_param();
  });
  register_property("lips/second_blend_mode", 0, "lips/attach_texture_blend_mode",
                    [lips](int& v) { lips->update_uniform("second_texture_blend_mode", v); });
  register_property("lips/lipstick_render_mode", 0, "lips/lipstick_render_mode",
                    [lips](int& v) { lips->update_uniform("lipstick_render_mode", v); });
  // Folds any non-zero number into 1, so the uniform holds just 0 or 1.
  register_property(
      "lips/lut_correction_enabled", 0, "lips/lut_correction_enabled",
      [lips](int& v) { lips->update_uniform("lut_correction_enabled", v != 0 ? 1 : 0); });

  auto* highlight = static_cast<HighLightMakeUp*>(layer(HIGHLIGHT));
  // Unlike the eyebrow layer, this one and the eyeball layer expect the full property name as the
  // key, prefix included.
  for (const char* name : {"highlight/first_blend_mode", "highlight/second_blend_mode"}) {
    const std::string key = name;
    register_property(key, 0, key, [highlight, key](int& v) { highlight->update_uniform(key, v); });
  }
  auto* eyeball = static_cast<EyeBallMakeUp*>(layer(EYEBALL));
  for (const char* name :
       {"eyeball/blend_mode", "eyeball/reflective_blend_mode", "eyeball/is_mix_bg_color"}) {
    const std::string key = name;
    register_property(key, 0, key, [eyeball, key](int& v) { eyeball->update_uniform(key, v); });
  }
}

void BeautyMakeupFilter::register_float_property_callback() {
  for (const Prefix& p : k_prefixes) {
    const std::string name = std::string(p.name) + "/opacity";
    const int type = p.type;
    // Goes through set_opacity and not straight to the layer, so the value is checked and limited
    // first.
    register_property(name, 1.0f, name, [this, type](float& v) { set_opacity(type, v); });
  }
  auto* eyeshadow = static_cast<EyeMakeUp*>(layer(EYESHADOW));
  register_property("eyeshadow/extend_coef", 1.0f, "eyeshadow/extend_coef",
                    [eyeshadow](float& v) { eyeshadow->set_extend_coef(v); });
  auto* lips = static_cast<LipsMakeUp*>(layer(LIPS));
  register_property("lips/matt_smooth_intensity", 0.0f, "lips/matt_smooth_intensity",
                    [lips](float& v) { lips->update_uniform("matt_smooth_intensity", v); });
  auto* eyeball = static_cast<EyeBallMakeUp*>(layer(EYEBALL));
  register_property("eyeball/opacity_scale", 0.5f, "eyeball/opacity_scale",
                    [eyeball](float& v) { eyeball->update_uniform("eyeball/opacity_scale", v); });
  register_property("eyeball/reflect_coef", 0.0f, "eyeball/reflect_coef",
                    [eyeball](float& v) { eyeball->update_uniform("eyeball/reflect_coef", v); });
}

void BeautyMakeupFilter::register_string_property_callback() {
  for (const Prefix& p : k_prefixes) {
    const std::string prefix = p.name;
    const int type = p.type;
    register_property(prefix + "/texture_path", "", prefix + "/texture_path",
                      [this, type](std::string& v) {
                        // The reset comes before the load, so it acts on what the layer held until
                        // now and not on the picture about to be stored.
                        layer(type)->reset_textures();
                        set_material_texture(type, v);
                      });
    if (type == CHEEKS) continue;
    register_property(prefix + "/sequence_texture_path", "", prefix + "/sequence_texture_path",
                      [this, type](std::string& v) { load_sequence(type, v); });
  }
  auto* cheeks = static_cast<CheeksMakeUp*>(layer(CHEEKS));
  register_property("cheeks/sequence_texture_path", "", "cheeks/sequence_texture_path",
                    [this](std::string& v) { load_cheeks_sequence(v); });
  register_property("cheeks/sequence_background_texture_path", "",
                    "cheeks/sequence_background_texture_path", [cheeks](std::string& v) {
                      replace_slot(cheeks->get_seq_bg_texture(), v, [cheeks](TextureObject* t) {
                        // The other slots leave the release of the old texture to their setter.
                        // Here the lambda does it before setting the new one, as replace_slot
                        // requires of its `store`.
                        if (cheeks->get_seq_bg_texture() != nullptr)
                          cheeks->get_seq_bg_texture()->release(true);
                        cheeks->set_seq_bg_texture(t);
                      });
                    });
  auto* eyebrow = static_cast<EyebrowMakeUp*>(layer(EYEBROW));
  register_property(
      "eyebrow/mask_texture_path", "", "eyebrow/mask_texture_path", [eyebrow](std::string& v) {
        replace_slot(eyebrow->mask_texture(), v,
                     [eyebrow](TextureObject* t) { eyebrow->set_mask_texture_object(t); });
      });
  for (const int type : {EYESHADOW, EYELINER}) {
    auto* eye = static_cast<EyeMakeUp*>(layer(type));
    const std::string prefix = type == EYESHADOW ? "eyeshadow/" : "eyeliner/";
    // Index 1 is named "second" and index 2 "third", in step with the blend modes. Index 0 gets no
    // property in this loop.
    for (int i = 1; i <= 2; ++i) {
      const std::string name = prefix + (i == 1 ? "second" : "third") + "_texture_path";
      register_property(name, "", name, [eye, i](std::string& v) {
        replace_slot(eye->get_texture_object_by_index(i), v,
                     [eye, i](TextureObject* t) { eye->set_texture_object_by_index(t, i); });
      });
    }
  }
  auto* lips = static_cast<LipsMakeUp*>(layer(LIPS));
  register_property("lips/mask_texture_path", "", "lips/mask_texture_path", [lips](std::string& v) {
    replace_slot(lips->get_lips_mask_texture(), v,
                 [lips](TextureObject* t) { lips->set_lips_mask_texture(t); });
  });
  register_property("lips/second_texture_path", "", "lips/second_texture_path",
                    [lips](std::string& v) {
                      replace_slot(lips->get_second_texture(), v,
                                   [lips](TextureObject* t) { lips->set_second_texture(t); });
                    });
  auto* highlight = static_cast<HighLightMakeUp*>(layer(HIGHLIGHT));
  register_property("highlight/second_texture_path", "", "highlight/second_texture_path",
                    [highlight](std::string& v) {
                      replace_slot(highlight->second_texture(), v, [highlight](TextureObject* t) {
                        highlight->set_second_texture_object(t);
                      });
                    });
  auto* eyeball = static_cast<EyeBallMakeUp*>(layer(EYEBALL));
  register_property(
      "eyeball/mask_texture_path", "", "eyeball/mask_texture_path", [eyeball](std::string& v) {
        replace_slot(eyeball->mask_texture(), v,
                     [eyeball](TextureObject* t) { eyeball->set_eyeball_mask_texture(t); });
      });
  register_property("eyeball/reflect_texture_path", "", "eyeball/reflect_texture_path",
                    [eyeball](std::string& v) {
                      replace_slot(eyeball->reflective_texture(), v, [eyeball](TextureObject* t) {
                        eyeball->set_eyeball_reflective_texture(t);
                      });
                    });
}

void BeautyMakeupFilter::register_vector_property_callback() {
  auto* lips = static_cast<LipsMakeUp*>(layer(LIPS));
  register_property("lips/lut_correction_color", Vector4(0, 0, 0, 1), "lips/lut_correction_color",
                    [lips](Vector4& v) { lips->update_uniform("lut_correction_color", v); });
}

// Indices and texture coordinates do not depend on the face, so they are uploaded once; per frame
// only the shared vertex buffer changes. The layers must exist already, as the second loop hands
// them the buffers.
void BeautyMakeupFilter::bind_const_uv_and_indices() {
  LandMark* store = LandMark::get_instance();
  std::vector<int> indices;
  std::vector<float> uv;
  // Pairs a slot with the member function that yields its mesh, so one loop can fill the five
  // slots in any order.
  const struct {
    Slot slot;
    void (LandMark::*get)(std::vector<int>&, std::vector<float>&) const;
  } kinds[] = {{FACE_MESH, &LandMark::get_face_indices_texcood},
               {EYEBROW_MESH, &LandMark::get_eyebrow_only_indices_texcood},
               {EYE_EYEBROW_MESH, &LandMark::get_eye_eyebrow_indices_texcood},
               {EYE_PUPIL_MESH, &LandMark::get_eye_pupil_indices_texcood},
               {MOUTH_MESH, &LandMark::get_mouth_indices_texcood}};
  for (const auto& k : kinds) {
    (store->*k.get)(indices, uv);
    Mesh& m = _meshes[k.slot];
    glGenBuffers(1, &m.element_buffer);
    glGenBuffers(1, &m.coordinate_buffer);
    // The count is passed on by value below, so it has to be stored before the layers are given
    // their meshes.
    m.index_count = upload_mesh_buffers(m.element_buffer, m.coordinate_buffer, indices, uv);
  }
  // Five meshes serve eight layers: cover, highlight and cheeks share the face mesh, eyeshadow and
  // eyeliner share the eye and eyebrow mesh, and the rest have one each.
  const struct {
    int type;
    Slot slot;
  } uses[] = {{COVER, FACE_MESH},
              {HIGHLIGHT, FACE_MESH},
              {CHEEKS, FACE_MESH},
              {EYEBROW, EYEBROW_MESH},
              {EYESHADOW, EYE_EYEBROW_MESH},
              {EYELINER, EYE_EYEBROW_MESH},
              {EYEBALL, EYE_PUPIL_MESH},
              {LIPS, MOUTH_MESH}};
  for (const auto& u : uses) {
    BaseMakeUp* l = layer(u.type);
    l->set_ibo(_meshes[u.slot].element_buffer, _meshes[u.slot].index_count);
    l->set_uv_bo(_meshes[u.slot].coordinate_buffer);
  }
}

// Needs both algorithm data and at least one enabled layer; with either lacking, draw returns
// before it touches any GL state.
bool BeautyMakeupFilter::global_status_enabled() const {
  if (!LandMark::get_instance()->get_algo_data_status()) return false;
  return std::any_of(_enable.begin(), _enable.end(), [](bool b) { return b; });
}

void BeautyMakeupFilter::set_opacity(int type, float value) {
  BaseMakeUp* l = layer(type);
  // NaN is turned away before the clamp, since its comparisons are false and std::clamp would pass
  // it through. Numbers are limited instead: -1 becomes 0 and 12 becomes 10.
  if (l == nullptr || std::isnan(value)) return;
  l->set_opacity(std::clamp(value, 0.0f, 10.0f));
}

void BeautyMakeupFilter::set_material_texture(int type, const std::string& path) {
  BaseMakeUp* l = layer(type);
  if (l == nullptr) return;
  replace_slot(l->get_base_material_texture(), path,
               [l](TextureObject* t) { l->set_base_material_texture(t); });
}

// A negative mode changes nothing, 0 destroys the drawer, and a positive mode creates it on first
// use and then just updates it. draw takes the drawer's existence as the sign that debugging is
// on.
void BeautyMakeupFilter::set_debug_draw_mode(int mode) {
  if (mode < 0) return;
  if (mode == 0) {
    _debug_drawer.reset();
    return;
  }
  if (!_debug_drawer) _debug_drawer = std::make_unique<MakeUpDebugDrawer>();
  _debug_drawer->set_debug_mode(mode);
}

// Must be called again whenever _vertices changes, because the layers draw from the buffer and not
// from the vector.
void BeautyMakeupFilter::bind_all_face_data() {
  upload_vertex_buffer(_vertex_buffer, _vertex_storage, _vertices);
}

void BeautyMakeupFilter::set_enable_flags(int type, int value) {
  // Types outside the range are ignored, which keeps the index inside _enable.
  if (type >= 0 && type < k_layer_count) _enable[type] = value != 0;
}

void BeautyMakeupFilter::adjust_mesh_position(std::vector<float>& v) {
  // Points are stored as x, y pairs and the highest one used is 101, whose y sits at 2 * 101 + 1 =
  // 203. That takes at least 204 floats; a shorter list is left unchanged.
  if (v.size() < 2 * 102) return;
  auto y = [&v](int i) -> float& { return v[2 * i + 1]; };
  float a = y(39), b = y(26);
  // Finds the largest y of each of two separate point groups, which then serves as a lower limit
  // for a second group of points.
  for (int i : {39, 46, 45, 44, 43}) a = std::max(a, y(i));
  for (int i : {26, 27, 28, 29, 22}) b = std::max(b, y(i));
  // Values are raised to the limit and never lowered: with a limit of 0.40, a y of 0.35 becomes
  // 0.40 and 0.45 stays. The x values are not touched.
  for (int i : {30, 98, 31, 99, 32, 100, 33, 101, 34}) y(i) = std::max(y(i), a);
  for (int i : {17, 91, 16, 90, 15, 89, 14, 88, 13}) y(i) = std::max(y(i), b);
}

// Numbers are padded with zeros to five digits and start at 0: folder "a" with count 2 gives
// "a/00000.png" and "a/00001.png". A count of 0 or less gives an empty list.
std::vector<std::string> BeautyMakeupFilter::sequence_paths(const std::string& folder, int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) paths.push_back(folder + str_format("/%.5d.png", i));
  return paths;
}

// Joins without a slash, so the caller's text may end in part of a file name: "a/b_" gives
// "a/b_00000.png".
std::vector<std::string> BeautyMakeupFilter::cheeks_sequence_paths(const std::string& prefix,
                                                                   int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) paths.push_back(prefix + str_format("%.5d.png", i));
  return paths;
}

// Passing null as the current texture means there is nothing to reuse, so a sequence's frames do
// not overwrite one another.
TextureObject* BeautyMakeupFilter::load_texture(const std::string& path) {
  return upload_texture_from_res_path(nullptr, path);
}

void BeautyMakeupFilter::load_sequence(int type, const std::string& folder) {
  BaseMakeUp* l = layer(type);
  if (l == nullptr) return;
  std::vector<TextureObject*> frames;
  // Uses the frame count the layer has at this moment, so the count must be set before the folder.
  // Changing it later does not load the frames again.
  for (const std::string& path : sequence_paths(folder, l->seq_count_frames())) {
    // A frame that cannot be loaded is left out and the later ones move up: if number 1 of 3 is
    // missing, the layer gets 0 and 2.
    if (TextureObject* t = load_texture(path)) frames.push_back(t);
  }
  l->set_textures(frames);
}

void BeautyMakeupFilter::load_cheeks_sequence(const std::string& prefix) {
  auto* cheeks = static_cast<CheeksMakeUp*>(layer(CHEEKS));
  // The count defaults to 0, so a path that arrives before "cheeks/sequence_count" loads nothing.
  if (cheeks->get_seq_count() <= 0) return;
  for (const std::string& path : cheeks_sequence_paths(prefix, cheeks->get_seq_count())) {
    if (TextureObject* t = load_texture(path)) cheeks->add_sequence(t);
  }
}

bool BeautyMakeupFilter::prepare_framebuffer() {
  // Without a target texture there is nothing to draw into, and false reports that.
  if (inputs_.empty() || inputs_.begin()->second.texture == nullptr) return false;
  TextureObject* target = inputs_.begin()->second.texture;
  if (texture_object_ != target) {
    // The new target is retained before the old one is released. When the target is unchanged, the
    // reference already held is kept and the counts stay as they are.
    target->retain();
    if (texture_object_ != nullptr) texture_object_->release(true);
    texture_object_ = target;
  }
  auto attributes = FramebufferObject::_s_default_framebuffer_attributes;
  _framebuffer = Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &attributes);
  // Makes the input's own texture the drawing target, so the makeup lands on top of the picture
  // already in it.
  _framebuffer->bind_texture(texture_object_);
  _framebuffer->active();
  return true;
}

void BeautyMakeupFilter::draw() {
  if (!global_status_enabled()) return;
  // Taken before culling is switched off, so that restore can bring back the state the caller had.
  const CullBlendState saved;
  glDisable(GL_CULL_FACE);
  LandMark* store = LandMark::get_instance();
  // With multi-face support the store translates the node's number into a data index; otherwise
  // the number is used as the index itself.
  _face_data_index = _multi_face ? store->get_face_data_index(_face_node_index) : _face_node_index;
  bool ready = store->get_algo_data_status(_face_data_index);
  if (ready) {
    if (store->get_face_vertex(_vertices, _face_data_index)) {
      bind_all_face_data();
    } else {
      // If the points cannot be read, the layers are still drawn as long as the vertex buffer has
      // been filled by an earlier frame.
      ready = _vertex_storage;
    }
  }
  if (ready) {
    // The layers draw into one texture, so later ones lie over earlier ones: cover at the bottom,
    // lips on top. Moving a type also changes which vertex adjustments it sees, as the later steps
    // show.
    for (const int type : {COVER, HIGHLIGHT, EYEBALL, CHEEKS, EYESHADOW, EYELINER, EYEBROW, LIPS}) {
      update_and_render_makeup(type);
    }
  }
  // Restored before the debug drawer runs, so the drawer works under the caller's cull and blend
  // state.
  saved.restore();
  if (ready && _debug_drawer) _debug_drawer->update_and_draw(_vertices);
}

void BeautyMakeupFilter::update_and_render_makeup(int type) {
  if (!enable_flag(type)) return;
  // Input 1 may be absent; the layer is then given null as its background.
  const auto camera = inputs_.find(1);
  TextureObject* background = camera != inputs_.end() ? camera->second.texture : nullptr;
  BaseMakeUp* l = layer(type);
  // The eyeball takes two passes. Its program is made active between them, just before
  // update_and_draw, so whatever program the first pass leaves behind does not matter.
  if (type == EYEBALL) {
    auto* eyeball = static_cast<EyeBallMakeUp*>(l);
    eyeball->set_camera_background_texture(background);
    eyeball->update_eye_open_angle(_vertices);
    eyeball->draw_eye_only();
    Context::get_instance()->set_active_shader_program(eyeball->program());
    eyeball->update_and_draw();
    return;
  }
  Context::get_instance()->set_active_shader_program(l->program());
  l->set_camera_background_texture(background);
  if (type == EYEBROW) {
    static_cast<EyebrowMakeUp*>(l)->update_thin_position(_vertices);
    // The points were just adjusted in _vertices, so the buffer has to be filled again before the
    // eyebrow is drawn. The lips come later and draw from this same updated buffer.
    bind_all_face_data();
  } else if (type == EYESHADOW) {
    // Uploads again only when the layer reports a change. Eyeliner follows directly and uses the
    // same mesh, so it is drawn with the moved points too.
    if (static_cast<EyeMakeUp*>(l)->update_second_circle_position(_vertices)) bind_all_face_data();
  }
  l->update_and_draw();
}

}  // namespace ae
