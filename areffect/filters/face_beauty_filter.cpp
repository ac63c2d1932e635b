/*
 * Reshapes tracked faces by moving landmark mesh points and redrawing the picture through the
 * moved mesh, with the unmoved points as texture coordinates. Properties set named intensities in
 * KneadConfig, and JSON fills its lists of movements, each scaled by the intensity of its name.
 * prepare_vertices applies the movements to every face it handles and uploads the points; draw
 * then copies the whole picture and lays the faces over it one after another. prepare_vertices has
 * to run before draw, which relies on the face count, buffer contents and byte size it leaves
 * behind.
 */
#include "areffect/filters/face_beauty_filter.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <new>

#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/makeup_debug_drawer.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

namespace {

// Static initialisation runs the registration; the bool exists to give the lambda something to
// initialise. Both classes are registered by name and made through their own create.
const bool g_registered = [] {
  Filter::_register_filter_class("FaceBeautyFilter",
                                 [] { return static_cast<Filter*>(FaceBeautyFilter::create()); });
  Filter::_register_filter_class("FaceFilter",
                                 [] { return static_cast<Filter*>(FaceFilter::create()); });
  return true;
}();

// The stretch list of each kind code, in the order the lists apply.
constexpr int kListOfKind[6] = {0, 4, 1, 2, 3, 5};

// The unit square in the 0..1 space the vertex shader expects. The two triangles share the
// diagonal from corner 1 to corner 3.
const float kQuadVertices[8] = {0, 1, 1, 1, 1, 0, 0, 0};
const uint16_t kQuadIndices[6] = {0, 1, 3, 1, 2, 3};

// A missing or non-numeric field reads as 0, which is also a valid mesh index, so a record that
// omits origin_index moves point 0.
int32_t int_field(const cJSON* item, const char* key) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(item, key);
  return cJSON_IsNumber(v) ? v->valueint : 0;
}

bool in_mesh(int32_t i) { return i >= 0 && i < KneadConfig::kMeshPoints; }

// Whether every point the record's kind reads lies in the mesh.
bool indices_in_mesh(const per_stretching& r) {
  if (!in_mesh(r.origin_index)) return false;
  switch (r.kind) {
    case 0:
    case 1:
      return in_mesh(r.target_index);
    case 3:
      return in_mesh(r.target_index) && in_mesh(r.distance_origin) && in_mesh(r.distance_target);
    case 5:
      return in_mesh(r.distance_origin) && in_mesh(r.distance_target) && in_mesh(r.line_right) &&
             in_mesh(r.line_left) && in_mesh(r.line_max);
    default:
      return in_mesh(r.distance_origin) && in_mesh(r.distance_target);
  }
}

struct Pt {
  float x, y;
};

}  // namespace

// Order matters: disable_advance_beauty starts at index 2, so eyeScale and faceThin must remain
// the first two entries.
const std::array<const char*, 16> KneadConfig::k_builtin_names = {
    "eyeScale",   "faceThin",         "upperCountHeight", "middleCountHeight",
    "faceLength", "cheekboneWidth",   "eyebrowDistance",  "eyeDistance",
    "eyeAngle",   "lowerCountHeight", "noseWidth",        "noseLength",
    "chinHeight", "jawEdgeWidth",     "mouthWidth",       "faceWidth"};

// The codes index kListOfKind and select the check in indices_in_mesh. A new kind needs an entry
// in both, and a list with its own case in update_stretch_list.
const std::map<int32_t, std::string> KneadConfig::k_kind_names = {
    {0, "one_point_stretch"},          {1, "one_point_rotate"},
    {2, "one_point_stretch_distance"}, {3, "two_point_symmetric_stretch_distance"},
    {4, "one_point_stretch_center"},   {5, "line_stretch"}};

// Every line gets a newline, including a last one that had none. A file that cannot be opened
// gives an empty string, which parse_config_json ignores, so the current configuration survives.
std::string get_file_contents(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::string out, line;
  while (std::getline(in, line)) out += line + "\n";
  return out;
}

KneadConfig::KneadConfig() { reset(); }

// Names added by JSON disappear from the map, while the movement lists stay. Those movements then
// rest, because get_intensity gives 0 for their names.
void KneadConfig::reset() {
  _intensities.clear();
  for (const char* name : k_builtin_names) _intensities[name] = 0.0f;
}

void KneadConfig::disable_basic_beauty() {
  _intensities["eyeScale"] = 0.0f;
  _intensities["faceThin"] = 0.0f;
}

void KneadConfig::disable_advance_beauty() {
  _intensities.clear();
  for (size_t i = 2; i < k_builtin_names.size(); ++i) _intensities[k_builtin_names[i]] = 0.0f;
}

// Looking up an unknown name inserts it with 0, which is why this isn't const. register_name then
// treats that name as known.
float KneadConfig::get_intensity(const std::string& name) { return _intensities[name]; }

// The handler runs for names not yet in the map. Built-in names are there from the start, so JSON
// that uses them does not replace their properties, which map the slider value, with the plain one
// from register_properties_ext.
void KneadConfig::register_name(const std::string& name) {
  if (_intensities.count(name) != 0) return;
  if (_on_new_name) _on_new_name(name);
  _intensities[name] = 0.0f;
}

void KneadConfig::parse_config_json_by_path(const std::string& path) {
  if (path.empty()) return;
  parse_config_json(get_file_contents(path));
}

// Text that does not parse gives a null document: stretching is switched off, but the lists keep
// their content. cJSON_Delete accepts null.
void KneadConfig::parse_config_json(const std::string& text) {
  if (text.empty()) return;
  cJSON* document = cJSON_ParseWithLength(text.data(), text.size());
  _stretch_enabled = fill_stretch_list(document);
  cJSON_Delete(document);
}

bool KneadConfig::fill_stretch_list(const void* doc) {
  const auto* document = static_cast<const cJSON*>(doc);
  if (document == nullptr) return false;
  const cJSON* config = cJSON_GetObjectItemCaseSensitive(document, "face_knead_config");
  if (config == nullptr) return false;
  // Clearing waits until the key has been found, so a document without "face_knead_config" leaves
  // the old lists alone. An empty array gets past this point and empties them.
  for (auto& list : _lists) list.clear();
  if (cJSON_GetArraySize(config) == 0) return false;
  bool result = false;
  for (const cJSON* entry = config->child; entry != nullptr; entry = entry->next) {
    if (cJSON_IsNull(entry)) continue;
    const cJSON* name = cJSON_GetObjectItemCaseSensitive(entry, "knead_name");
    // An entry without a string name, or below without a list, ends the parse with false. Records
    // from earlier entries stay in the lists, but parse_config_json turns stretching off.
    if (!cJSON_IsString(name)) return false;
    register_name(name->valuestring);
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(entry, "knead_list");
    if (list == nullptr) return false;
    for (const cJSON* item = list->child; item != nullptr; item = item->next) {
      result = parse_knead_item_data(name->valuestring, item);
    }
  }
  return result;
}

// Builds one record and files it under the list for its kind. Returning true for a record outside
// the mesh means that dropping it does not switch off the other movements.
bool KneadConfig::parse_knead_item_data(const std::string& name, const void* it) {
  const auto* item = static_cast<const cJSON*>(it);
  if (item == nullptr) return false;
  const cJSON* type = cJSON_GetObjectItemCaseSensitive(item, "knead_type");
  if (type == nullptr) return false;
  per_stretching r;
  r.origin_index = int_field(item, "origin_index");
  r.target_index = int_field(item, "target_index");
  r.distance_origin = int_field(item, "distance_origin");
  r.distance_target = int_field(item, "distance_target");
  r.line_right = int_field(item, "line_right");
  r.line_left = int_field(item, "line_left");
  r.line_max = int_field(item, "line_max");
  const cJSON* ratio = cJSON_GetObjectItemCaseSensitive(item, "ratio");
  r.ratio = cJSON_IsNumber(ratio) ? static_cast<float>(ratio->valuedouble) : 0.0f;
  r.knead_name = name;
  for (const auto& [code, text] : k_kind_names) {
    if (cJSON_IsString(type) && text == type->valuestring) r.kind = code;
  }
  // A point outside the mesh cannot be moved or read: that movement is left out.
  if (!indices_in_mesh(r)) return true;
  // Lists apply in their own order, not by kind code: one_point_rotate has code 1 but goes to list
  // 4, so it turns points that lists 0 to 3 have already moved.
  _lists[static_cast<size_t>(kListOfKind[r.kind])].push_back(std::move(r));
  return true;
}

// Removes at most one match from each list. The break is needed because erase invalidates the
// iterator; it leaves the inner loop, and the search goes on in the next list.
void KneadConfig::delete_knead_item_by_index(const std::string& name, int32_t origin) {
  for (auto& list : _lists) {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->knead_name == name && it->origin_index == origin) {
        list.erase(it);
        break;
      }
    }
  }
}

// Patches the lists instead of rebuilding them: each item first removes a record with the same
// name and origin, then adds its own. On unparsable text the lookups return null, and lists and
// flag stay as they were.
void KneadConfig::parse_config_knead_json(const std::string& text) {
  if (text.empty()) return;
  cJSON* document = cJSON_ParseWithLength(text.data(), text.size());
  const cJSON* name = cJSON_GetObjectItemCaseSensitive(document, "knead_name");
  const cJSON* list = cJSON_GetObjectItemCaseSensitive(document, "knead_list");
  if (cJSON_IsString(name)) {
    register_name(name->valuestring);
    if (list != nullptr) {
      for (const cJSON* item = list->child; item != nullptr; item = item->next) {
        if (cJSON_IsNull(item)) continue;
        delete_knead_item_by_index(name->valuestring, int_field(item, "origin_index"));
        _stretch_enabled = parse_knead_item_data(name->valuestring, item);
      }
    }
  }
  cJSON_Delete(document);
}

// Moves the points in place, and p reads them live, so each movement builds on the earlier ones.
// Reordering lists or records therefore changes the resulting shape.
void KneadConfig::update_stretch_list(std::vector<float>& points) {
  const auto count = static_cast<int32_t>(points.size() / 2);
  if (count < kMeshPoints) return;  // every configured index addresses the full mesh
  auto p = [&](int32_t k) {
    return Pt{points[static_cast<size_t>(k) * 2], points[static_cast<size_t>(k) * 2 + 1]};
  };
  auto move = [&](int32_t k, float dx, float dy) {
    points[static_cast<size_t>(k) * 2] += dx;
    points[static_cast<size_t>(k) * 2 + 1] += dy;
  };
  auto diff = [&](int32_t a, int32_t b) { return Pt{p(a).x - p(b).x, p(a).y - p(b).y}; };
  // Fixed from the undeformed face so paired movements stay symmetric.
  const Pt common[3] = {diff(108, 110), diff(111, 114), diff(49, 54)};
  // Gives the stored vector for three point pairs, negated when the pair is asked for in reverse:
  // (110, 108) returns minus the value for (108, 110). Other pairs are measured on the points as
  // they are now.
  auto common_vector = [&](int32_t a, int32_t b) {
    const int32_t pairs[3][2] = {{108, 110}, {111, 114}, {49, 54}};
    for (int k = 0; k < 3; ++k) {
      if (a == pairs[k][0] && b == pairs[k][1]) return common[k];
      if (a == pairs[k][1] && b == pairs[k][0]) return Pt{-common[k].x, -common[k].y};
    }
    return diff(a, b);
  };
  for (size_t list = 0; list < _lists.size(); ++list) {
    for (const per_stretching& r : _lists[list]) {
      const float v = get_intensity(r.knead_name);
      // Written as a negated comparison so that a NaN intensity is skipped along with the small
      // ones.
      if (!(std::fabs(v) > kThreshold)) continue;
      const float w = v * r.ratio;
      const int32_t o = r.origin_index;
      switch (list) {
        case 0: {
          // The point moves along the line from its target, outward for a positive weight and
          // inward for a negative one. With the origin at 0.5, the target at 0.4 and w 0.1, it
          // ends at 0.51.
          const Pt d = diff(o, r.target_index);
          move(o, d.x * w, d.y * w);
          break;
        }
        case 1: {
          const Pt d = common_vector(r.distance_origin, r.distance_target);
          move(o, d.x * w, d.y * w);
          break;
        }
        case 2: {
          // The vector is taken once, before either move, so both points shift by the same amount
          // in opposite directions even if one of them is also an end of the vector.
          const Pt d = diff(r.distance_origin, r.distance_target);
          move(o, d.x * w, d.y * w);
          move(r.target_index, -d.x * w, -d.y * w);
          break;
        }
        case 3: {
          const Pt a = p(r.distance_origin), b = p(r.distance_target), q = p(o);
          // The centre is the midpoint of the two distance points; the origin moves away from it
          // for a positive weight and towards it for a negative one.
          const Pt m{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
          move(o, (q.x - m.x) * w, (q.y - m.y) * w);
          break;
        }
        case 4: {
          const float angle = static_cast<float>(v * 0.08726646259971647) * r.ratio;
          // Offset and pivot are copied before the first write, because the new y still needs the
          // old x. The rotation keeps the point's distance to its target.
          const Pt d = diff(o, r.target_index), t = p(r.target_index);
          points[static_cast<size_t>(o) * 2] =
              t.x + (d.x * std::cos(angle) - d.y * std::sin(angle));
          points[static_cast<size_t>(o) * 2 + 1] =
              t.y + (d.x * std::sin(angle) + d.y * std::cos(angle));
          break;
        }
        default: {
          const Pt rr = p(r.line_right), l = p(r.line_left);
          auto line = [&](Pt x) {
            return x.x * (rr.y - l.y) + x.y * (l.x - rr.x) + (l.y * rr.x - rr.y * l.x);
          };
          // line is zero on the line through line_right and line_left and grows in proportion to
          // the distance from it. Dividing two of its values cancels the line's length, so no
          // square root is needed: a point half as far away as line_max gets half the movement, on
          // either side.
          const float at_max = line(p(r.line_max));
          // A maximum on the line itself gives no scale to measure against.
          if (at_max == 0.0f) break;
          const float w2 = v * std::fabs(line(p(o)) / at_max) * r.ratio;
          const Pt d = diff(r.distance_origin, r.distance_target);
          move(o, d.x * w2, d.y * w2);
        }
      }
    }
  }
}

// has_face chooses the texture coordinates. The copy pass samples at the position itself and
// reproduces the picture; a face samples at its unmoved points, which drags the pixels along with
// the mesh.
const std::string FaceBeautyFilter::k_vertex_shader_string =
    "precision highp float;\n"
    "attribute vec2 position;\n"
    "attribute vec2 tex_coord;\n"
    "uniform float has_face;\n"
    "varying vec2 v_tex_coord;\n"
    "void main() {\n"
    "  gl_Position = vec4(position * 2.0 - 1.0, 0.5, 1.0);\n"
    "  v_tex_coord = has_face > 0.0 ? tex_coord : position;\n"
    "}\n";

const std::string FaceBeautyFilter::k_fragment_shader_string =
    "precision highp float;\n"
    "varying highp vec2 v_tex_coord;\n"
    "uniform sampler2D color_map;\n"
    "void main() {\n"
    "  gl_FragColor = vec4(texture2D(color_map, v_tex_coord).rgb, 1.0);\n"
    "}\n";

FaceBeautyFilter* FaceBeautyFilter::create() {
  return init_or_release(new (std::nothrow) FaceBeautyFilter(),
                         [](FaceBeautyFilter& made) { return made.init(); });
}

FaceFilter* FaceFilter::create() {
  return init_or_release(new (std::nothrow) FaceFilter(),
                         [](FaceBeautyFilter& made) { return made.init(); });
}

FaceBeautyFilter::~FaceBeautyFilter() {
  // The face buffers are generated by one call, so the first name answers for the whole array. The
  // other three are tested one by one.
  if (_face_buffers[0] != 0) glDeleteBuffers(kMaxFaces, _face_buffers.data());
  for (uint32_t b : {_face_index_buffer, _quad_vertex_buffer, _quad_index_buffer}) {
    if (b != 0) glDeleteBuffers(1, &b);
  }
}

bool FaceBeautyFilter::init() {
  init_with_shader_string(k_vertex_shader_string, k_fragment_shader_string);
  if (!_program || _position_location < 0) return false;
  _tex_coord_location = _program->get_attrib_location("tex_coord");
  _has_face_location = _program->get_uniform_location("has_face");
  // Set before the properties exist, since the JSON ones can bring in new names. The handler
  // captures this and lives in a member, so it does not outlast the filter.
  _config.set_new_name_handler([this](const std::string& name) { register_properties_ext(name); });
  init_vertices_tex_coord();
  register_properties();
  return true;
}

void FaceBeautyFilter::init_vertices_tex_coord() {
  std::vector<int16_t> indices;
  LandMark::get_instance()->get_face_thin_full_indices(indices);
  // The indices arrive signed and are stored unsigned, to match GL_UNSIGNED_SHORT in draw_faces.
  // One index buffer serves all faces, because faces differ only in their points.
  _indices.assign(indices.begin(), indices.end());
  glGenBuffers(kMaxFaces, _face_buffers.data());
  glGenBuffers(1, &_face_index_buffer);
  glGenBuffers(1, &_quad_vertex_buffer);
  glGenBuffers(1, &_quad_index_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, _quad_vertex_buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof kQuadVertices, kQuadVertices, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quad_index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kQuadIndices, kQuadIndices, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _face_index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices.size() * 2),
               _indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void FaceBeautyFilter::register_properties() {
  struct Knead {
    const char* name;
    const char* comment;
    float (*map)(float);
  };
  static const auto same = [](float v) { return v; };
  // Sliders of this kind rest at 0.5: 0.8 gives an intensity of 0.3 and 0.2 gives -0.3.
  static const auto centred = [](float v) { return v - 0.5f; };
  // Also rests at 0.5, but with the sign reversed and a steeper lower half: 0 gives 0.2, 1 gives
  // -0.08, and both branches meet at 0.
  static const auto mouth = [](float v) {
    return v > 0.5f ? -0.16f * v + 0.08f : -0.4f * v + 0.2f;
  };
  static const Knead kKneads[16] = {{"eyeScale", "eye scale", same},
                                    {"upperCountHeight", "up count", centred},
                                    {"faceThin", "face thin", same},
                                    {"chinHeight", "chin height", centred},
                                    {"faceWidth", "face width", same},
                                    {"eyeDistance", "eye distance", centred},
                                    {"eyeAngle", "eye angle", centred},
                                    {"mouthWidth", "mouth width", mouth},
                                    {"faceLength", "face length", centred},
                                    {"lowerCountHeight", "down count", centred},
                                    {"jawEdgeWidth", "jaw angle width", same},
                                    {"eyebrowDistance", "eyebrow distance", centred},
                                    {"middleCountHeight", "middle count", centred},
                                    {"noseWidth", "nose width", same},
                                    {"noseLength", "nose length", centred},
                                    {"cheekboneWidth", "cheekbone width", same}};
  for (const Knead& k : kKneads) {
    const std::string name = k.name;
    const auto map = k.map;
    register_property(name, 0.0f, k.comment, [this, name, map](float& v) {
      _config.set_intensity(name, map(v));
      // Moving a slider ends the state set by clearAllKnead, in which draw stops after the copy.
      // The JSON properties below leave that state alone.
      _clear_all = 0;
    });
  }
  register_property("json_path", "", "config json path",
                    [this](std::string& v) { _config.parse_config_json_by_path(v); });
  register_property("json_str", "", "config json value",
                    [this](std::string& v) { _config.parse_config_json(v); });
  register_property("knead_json_str", "", "config knead json value",
                    [this](std::string& v) { _config.parse_config_knead_json(v); });
  register_property("face_beauty_filter/debug_draw_mode", -1, "debug mode",
                    [this](int& v) { _debug_draw_mode = v; });
  register_property("clearAllKnead", 0, "clear all knead", [this](int& v) { _clear_all = v; });
  register_property("reset", 0, "reset all params", [this](int& v) {
    if (v == 1) reset();
  });
  register_property("disable_basic_beauty", 0, "set_is_disable_basic_beauty",
                    [this](int& v) { set_is_disable_basic_beauty(v != 0); });
  register_property("disable_advance_beauty", 0, "set_is_disable_advance_beauty",
                    [this](int& v) { set_is_disable_advance_beauty(v != 0); });
}

// Names from JSON take the value as the intensity itself, without the centring that some built-in
// sliders get.
void FaceBeautyFilter::register_properties_ext(const std::string& name) {
  register_property(name, 0.0f, name, [this, name](float& v) {
    _clear_all = 0;
    _config.set_intensity(name, v);
  });
}

// Bypasses the mapping in register_properties: 0.5 for "chinHeight" is stored as 0.5 here, whereas
// the property of that name would turn it into 0.
void FaceBeautyFilter::set_face_knead_adjustment(const std::string& name, float value) {
  _clear_all = 0;
  _config.set_intensity(name, value);
}

void FaceBeautyFilter::set_is_disable_basic_beauty(bool flag) {
  _disable_basic = flag;
  set_property("is_enable", _disable_basic ? 0 : 1);
}

void FaceBeautyFilter::set_is_disable_advance_beauty(bool flag) {
  _disable_advance = flag;
  set_property("is_enable", _disable_basic ? 0 : 1);
}

// Scales the offset of point i from point j by 1 + w, so a positive w pushes i away and a negative
// one pulls it in. Like the helpers below, it edits _working and does nothing for an invalid
// index.
void FaceBeautyFilter::update_vertex_by_one_index(int i, int j, float w) {
  if (!valid_point(i) || !valid_point(j)) return;
  const size_t a = static_cast<size_t>(i) * 2, b = static_cast<size_t>(j) * 2;
  _working[a] += (_working[a] - _working[b]) * w;
  _working[a + 1] += (_working[a + 1] - _working[b + 1]) * w;
}

void FaceBeautyFilter::update_vertex_by_one_point(int i, float x, float y, float w) {
  if (!valid_point(i)) return;
  const size_t a = static_cast<size_t>(i) * 2;
  _working[a] += (_working[a] - x) * w;
  _working[a + 1] += (_working[a + 1] - y) * w;
}

void FaceBeautyFilter::update_vertex_by_distance(float dx, float dy, int i, float w) {
  if (!valid_point(i)) return;
  _working[static_cast<size_t>(i) * 2] += dx * w;
  _working[static_cast<size_t>(i) * 2 + 1] += dy * w;
}

void FaceBeautyFilter::update_vertex_by_distance(float dx, float dy, int i, int j, float w) {
  // Both indices are checked up front so that a pair is moved together or not at all.
  if (!valid_point(i) || !valid_point(j)) return;
  update_vertex_by_distance(dx, dy, i, w);
  update_vertex_by_distance(-dx, -dy, j, w);
}

// dx and dy are the offset to rotate, given by the caller. Point i is placed at j plus the turned
// offset, whatever its position was before.
void FaceBeautyFilter::update_vertex_by_angle(float dx, float dy, int i, int j, float angle) {
  if (!valid_point(i) || !valid_point(j)) return;
  const size_t a = static_cast<size_t>(i) * 2, b = static_cast<size_t>(j) * 2;
  _working[a] = _working[b] + (dx * std::cos(angle) - dy * std::sin(angle));
  _working[a + 1] = _working[b + 1] + (dx * std::sin(angle) + dy * std::cos(angle));
}

bool FaceBeautyFilter::calc_by_two_thres(bool state, float value, float on, float off) {
  if (!state) return value > on;
  return !(value <= off);
}

// Boxes are x, y, width, height, and gaps of up to 5 units still count as touching. Boxes 10 wide
// at x 0 and x 14 meet, since 10 + 5 reaches 14.
bool FaceBeautyFilter::is_face_box_intersect(const std::array<float, 4>& a,
                                             const std::array<float, 4>& b) {
  return std::min(a[0] + a[2], b[0] + b[2]) + 5 >= std::max(a[0], b[0]) &&
         std::min(a[1] + a[3], b[1] + b[3]) + 5 >= std::max(a[1], b[1]);
}

int FaceBeautyFilter::sum_vector(const std::vector<bool>& flags) {
  int n = 0;
  for (bool f : flags) n += f ? 1 : 0;
  return n;
}

void FaceBeautyFilter::prepare_vertices() {
  LandMark* store = LandMark::get_instance();
  const int n = store->get_face_list();
  if (!store->get_algo_data_status() || n <= 0) {
    // Without a face, draw still runs its copy pass, so the picture goes through unchanged.
    _has_face = false;
    return;
  }
  _has_face = true;
  if (_disable_basic) disable_basic_beauty();
  if (_disable_advance) disable_advance_beauty();
  // Four vertex buffers: faces past the fourth are left as they are.
  const int faces = std::min(n, kMaxFaces);
  for (int f = 0; f < faces; ++f) {
    if (!store->get_face_vertex(_vertices, f)) return;
    _vertex_bytes = static_cast<int64_t>(_vertices.size() * sizeof(float));
    // The movements work on a copy, because the unmoved points are still needed as texture
    // coordinates.
    _working = _vertices;
    if (_config.stretch_enabled()) _config.update_stretch_list(_working);
    glBindBuffer(GL_ARRAY_BUFFER, _face_buffers[static_cast<size_t>(f)]);
    // Room for two halves: moved points first, unmoved ones after them. 100 points are 200 floats
    // or 800 bytes, so the second half starts at byte 800. draw_faces uses one _vertex_bytes for
    // all buffers, which requires the same point count for every face.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(2 * _vertex_bytes), nullptr,
                 GL_DYNAMIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_vertex_bytes), _working.data());
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(_vertex_bytes),
                    static_cast<GLsizeiptr>(_vertex_bytes), _vertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  _face_count = faces;
}

void FaceBeautyFilter::copy_pass() {
  const auto position = static_cast<GLuint>(_position_location);
  _program->set_uniform_value(_has_face_location, 0.0f);
  // The quad has no texture coordinates of its own. An array left enabled would still be fetched
  // from whatever buffer it last pointed to.
  if (_tex_coord_location >= 0)
    glDisableVertexAttribArray(static_cast<GLuint>(_tex_coord_location));
  glBindBuffer(GL_ARRAY_BUFFER, _quad_vertex_buffer);
  glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(position);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quad_index_buffer);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void FaceBeautyFilter::draw() {
  // The copy comes first because the face meshes cover just part of the picture; the rest of the
  // output is what this pass wrote.
  copy_pass();
  if (_clear_all == 1) return;
  draw_faces();
  // The wireframes over the last pass: the moved points of the last face.
  if (!_working.empty() && _has_face && _debug_draw_mode > 0) {
    if (!_debug_drawer) _debug_drawer = std::make_unique<MakeUpDebugDrawer>();
    _debug_drawer->set_debug_mode(_debug_draw_mode);
    _debug_drawer->update_and_draw(_working);
  }
}

// Draws each face on top of the result of the previous one, alternating between two textures,
// since a texture cannot be sampled while it is being rendered to. With three faces, face 0 goes
// to the target, face 1 to the spare and face 2 back to the target. texture_object_ may thus be a
// different texture afterwards, so read it after drawing.
void FaceBeautyFilter::draw_faces() {
  if (!_has_face || _face_count <= 0 || _tex_coord_location < 0 || _indices.empty()) return;

  auto attributes = TextureObject::_s_default_texture_attributes;
  TextureObject* spare = Context::get_instance()->texture_cache()->fetch_object(
      texture_object_->width, texture_object_->height, &attributes);
  const auto position = static_cast<GLuint>(_position_location);
  const auto tex_coord = static_cast<GLuint>(_tex_coord_location);
  for (int f = 0; f < _face_count; ++f) {
    if (f >= 1) {
      // Each further face redraws the previous pass's picture.
      TextureObject* source = texture_object_;
      texture_object_ = spare;
      _framebuffer->bind_texture(texture_object_);
      _framebuffer->active();
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(static_cast<GLenum>(source->attributes().target), source->get_texture());
      _program->set_uniform_value("color_map", 0);
      // The texture just read becomes the next spare; the following face may overwrite it, as its
      // picture has been carried over by then.
      spare = source;
      // A cached texture holds an old picture: what the mesh leaves
      // uncovered must come from the previous pass, not from that.
      copy_pass();
    }
    _program->set_uniform_value(_has_face_location, 1.0f);
    glBindBuffer(GL_ARRAY_BUFFER, _face_buffers[static_cast<size_t>(f)]);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    // With a buffer bound, the pointer argument is a byte offset: here the start of the unmoved
    // points in the second half.
    glVertexAttribPointer(tex_coord, 2, GL_FLOAT, GL_FALSE, 8,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(_vertex_bytes)));
    glEnableVertexAttribArray(position);
    glEnableVertexAttribArray(tex_coord);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _face_index_buffer);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_indices.size()), GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(position);
    glDisableVertexAttribArray(tex_coord);
  }
  // Whichever texture does not hold the final picture goes back here. After two faces that is the
  // original target, not the one fetched above.
  if (spare != nullptr) spare->release(true);
}

}  // namespace ae
