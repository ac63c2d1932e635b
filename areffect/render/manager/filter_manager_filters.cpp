// The filter-facing half of the manager: class registry, creation, ids,
// property registration and updates by id, usage statistics, and the case
// property list.
#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "areffect/engine/base/application/resource_manager.h"
#include "areffect/engine/base/io/asset.h"
#include "areffect/engine/base/math/ar_math.h"
#include "areffect/engine/base/utils/ar_utils.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/bridge/map_data.h"
#include "areffect/render/base/context.h"
#include "areffect/render/filter/engine_filter.h"
#include "areffect/render/filter/filter.h"
#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/manager/filter_manager.h"

namespace ae {

namespace {

// A plain substring search, so a test for "SplitFilter" also accepts an id that contains
// "caseSplitFilter".
bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Filter properties are stored as engine vectors, so script vectors are converted before they
// reach the templates below, which choose the property type from the argument type.
Vector2 to_vector(const ARVec2& v) { return Vector2(v.x, v.y); }
Vector3 to_vector(const ARVec3& v) { return Vector3(v.x, v.y, v.z); }
Vector4 to_vector(const ARVec4& v) { return Vector4(v.x, v.y, v.z, v.w); }

// The script matrix's stored floats become the row-major arguments.
Matrix3 to_matrix(const ARMat33& m) {
  // Each c-member fills three consecutive arguments: with c0 = (1, 2, 3) the call starts
  // Matrix3(1, 2, 3, ...). Reading across the members instead would transpose the matrix.
  return Matrix3(m.c0.x, m.c0.y, m.c0.z, m.c1.x, m.c1.y, m.c1.z, m.c2.x, m.c2.y, m.c2.z);
}

Matrix4 to_matrix(const ARMat44& m) {
  // Same order as the 3x3 case, with four floats from each of c0 to c3.
  return Matrix4(m.c0.x, m.c0.y, m.c0.z, m.c0.w, m.c1.x, m.c1.y, m.c1.z, m.c1.w, m.c2.x, m.c2.y,
                 m.c2.z, m.c2.w, m.c3.x, m.c3.y, m.c3.z, m.c3.w);
}

// The text between the last "/" and the last "."; false when there is none.
bool base_name(const std::string& value, std::string& out) {
  // For "lut/warm.png" the slash is at 3 and the dot at 8, so four characters from index 4 are
  // taken, giving "warm".
  const size_t slash = value.rfind('/');
  const size_t dot = value.rfind('.');
  // A dot at or before slash + 1 means that it belongs to a folder, or that the name is empty as
  // in "a/.png". A sole slash at index 0 is refused too, so "/warm.png" yields no name.
  if (slash == std::string::npos || slash == 0 || dot == std::string::npos || dot <= slash + 1) {
    return false;
  }
  out = value.substr(slash + 1, dot - slash - 1);
  return true;
}

// Elements "0" ... count-1 as 2-vectors (a missing one reads as zero).
std::vector<float> payload_points(const MapData& payload) {
  const int n = payload.get_size();
  // Two floats per element, x then y: the points (1, 2) and (3, 4) become {1, 2, 3, 4}. The count
  // is widened before doubling, so the product is not computed in int.
  std::vector<float> out(static_cast<size_t>(n) * 2, 0.0f);
  for (int i = 0; i < n; ++i) {
    const ARVec2 v = payload.get_vec2(std::to_string(i));
    out[2 * i] = v.x;
    out[2 * i + 1] = v.y;
  }
  return out;
}

// A script number as a 16-bit index: truncated, then taken modulo 2^16.
// Converting a float the type cannot hold is undefined, so the remainder is
// taken in floating point, where it is exact (no number reads as 0).
uint16_t index_of(float value) {
  // For example 65537.9 truncates to 65537 and leaves 1, while -1.5 truncates to -1 and is moved
  // up to 65535 below.
  double m = std::fmod(std::trunc(static_cast<double>(value)), 65536.0);
  // NaN is the one value unequal to itself. An infinite input ends here as well, since fmod of
  // infinity is NaN.
  if (!(m == m)) return 0;
  // fmod keeps the sign of its first argument, so a negative remainder has to be shifted into the
  // range 0 to 65535 before the cast.
  if (m < 0) m += 65536.0;
  return static_cast<uint16_t>(m);
}

// `ok` is what reports success. The returned text is empty both for a failed read and for an asset
// without content, so callers must test the flag and not the text.
std::string read_asset(const std::string& path, bool* ok) {
  Asset asset(path, FILE_MODE_READ);
  asset.read_data();
  *ok = asset.is_available() && asset.get_filedata() != nullptr;
  // The explicit size means that the data needs no terminating zero and that zero bytes inside it
  // are kept.
  return *ok ? std::string(asset.get_filedata(), static_cast<size_t>(asset.get_filesize())) : "";
}

// Belongs to the process and not to a manager instance, so the built-in classes are registered
// once even if the manager is released and made again.
std::once_flag g_classes_once;

}  // namespace

// The built-in classes go in once, but the listener is told on each call, after them. A listener
// that is set only after the first call therefore still gets notified by the next creation.
void FilterManager::register_filter_class() {
  std::call_once(g_classes_once, [] {
    Filter::_register_filter_class("Tex2DFilter", [] { return Tex2DFilter::create(); });
    Filter::_register_filter_class("EngineFilter", [] { return EngineFilter::create(); });
  });
  if (_effect_filter_register != nullptr) _effect_filter_register->on_filter_classes_registered();
}

void FilterManager::register_filter_class_by_classname(const std::string& name,
                                                       const std::string& vertex,
                                                       const std::string& fragment) {
  if (_effect_filter_register != nullptr) {
    _effect_filter_register->on_filter_class_requested(name, vertex, fragment);
  }
}

std::string FilterManager::get_filter_id(const Filter* filter) {
  // The address is written in decimal, which recorded_filter relies on when it parses it back. A
  // "Tex2DFilter" named "blur" at address 4096 gets the id "Tex2DFilter.blur.4096".
  return filter->filter_type() + "." + filter->filter_name() + "." +
         std::to_string(reinterpret_cast<uintptr_t>(filter));
}

std::string FilterManager::create_filter(const std::string& type, const std::string& name,
                                         bool global) {
  if (type.empty() || name.empty()) return "";
  register_filter_class();
  // Global filters are looked up first so that repeated calls share one. A case filter goes
  // straight on to creation, because add_filter_to_list replaces the older one of that name.
  if (global) {
    std::string id = get_filter_id_by_type_and_name(type, name, true);
    if (!id.empty()) return id;
  }
  Filter* f = Filter::create(type);
  // The name has to be set before the filter is recorded, since the id is built from it. A null
  // filter falls through to add_filter_to_list, which turns it into an empty id.
  if (f != nullptr) f->set_filter_name(name);
  return add_filter_to_list(f, global);
}

std::string FilterManager::create_filter_by_internal_filter(const std::string& type,
                                                            const std::string& name,
                                                            const std::string& vertex,
                                                            const std::string& fragment,
                                                            bool global) {
  // Without shader text there is nothing to offer the listener, so the type has to be a class that
  // can already be created by name.
  if (vertex.empty() && fragment.empty()) return create_filter(type, name, global);
  if (type.empty() || name.empty()) {
    std::fprintf(stderr,
                 "[ERROR](%s:%d: errno: %s) Create filter Failed : Empty filter_type or "
                 "filter_name !\n\n",
                 __FILE__, 187, "");
    return "";
  }
  if (global) {
    std::string id = get_filter_id_by_type_and_name(type, name, true);
    if (!id.empty()) return id;
  }
  // Must come before Filter::create, so that a class the listener registers for this type is in
  // place when it is asked for.
  if (_effect_filter_register != nullptr) {
    _effect_filter_register->on_filter_class_requested(type, vertex, fragment);
  }
  Filter* f = Filter::create(type, vertex, fragment);
  if (f != nullptr) f->set_filter_name(name);
  return add_filter_to_list(f, global);
}

std::string FilterManager::create_filter_by_fragment_shader(const std::string& type,
                                                            const std::string& name,
                                                            const std::string& fragment, int inputs,
                                                            bool global) {
  if (type.empty() || name.empty()) return "";
  register_filter_class();
  bool from_file = false;
  // The argument is tried as an asset path first and taken as shader source only if that fails. A
  // path that cannot be read is therefore handed on as if it were source text.
  std::string text = read_asset(fragment, &from_file);
  if (!from_file) text = fragment;
  Filter* f = Filter::create_with_fragment_shader_string(text, inputs);
  if (f != nullptr) {
    // The filter was made from shader text and knows nothing of the requested type, so the type is
    // set along with the name. Otherwise the id would not carry the type that the caller asked
    // for.
    f->set_filter_type(type);
    f->set_filter_name(name);
  }
  return add_filter_to_list(f, global);
}

std::string FilterManager::create_filter_by_shader(const std::string& type, const std::string& name,
                                                   const std::string& vertex,
                                                   const std::string& fragment, bool global) {
  if (type.empty() || name.empty()) return "";
  register_filter_class();
  // Resolves one argument at a time, so a vertex shader given by file name can be combined with a
  // fragment shader given as text.
  auto resolve = [](const std::string& arg) {
    bool ok = false;
    // Shader resources live in the loaded case's folder.
    std::string text =
        read_asset(ResourceManager::get_instance()->fix_path("res/shader/" + arg), &ok);
    return ok ? text : arg;
  };
  Filter* f = Filter::create_with_shader_string(resolve(vertex), resolve(fragment));
  if (f != nullptr) {
    f->set_filter_type(type);
    f->set_filter_name(name);
  }
  return add_filter_to_list(f, global);
}

std::string FilterManager::add_filter_to_list(Filter* filter, bool global) {
  if (filter == nullptr) return "";
  const std::string id = get_filter_id(filter);
  // Computed once, from the type and name as they stand now; the map key and the returned id are
  // this same text.
  if (global) {
    std::lock_guard<std::recursive_mutex> lock(_pipeline_lock);
    filters[id] = true;
    return id;
  }
  MapData created;
  created.put_string("event_name", "case_filter_created");
  created.put_string("filter_name", filter->filter_name());
  // Both messages go out before this method takes the lock and before the new filter is in the
  // map. A receiver that looks up the name during the call finds the older filter or none.
  ArBridge::get_instance()->send_message(1901, created);
  // An id with "caseSplitFilter" sends nothing here; update_property_string and
  // update_property_path report the switch for it when one of its properties is set.
  if (!contains(id, "caseSplitFilter")) {
    statistics_update_filter_property("event_filter_switch", "000000");
  }
  std::lock_guard<std::recursive_mutex> lock(_pipeline_lock);
  for (auto it = filters.begin(); it != filters.end(); ++it) {
    // Global entries are passed over, so a case filter does not displace a global one of the same
    // name.
    if (it->second) continue;
    const std::vector<std::string> parts = utils::split_string(it->first, '.');
    // Only the name is compared, so an older filter of another type is replaced as well.
    if (parts.size() != 3 || parts[1] != filter->filter_name()) continue;
    // Resolve before erasing: an id that has left the map no longer leads to a pointer, and the
    // filter could then not be released.
    Filter* old = get_filter_by_id(it->first);
    filters.erase(it);
    if (old != nullptr) {
      // Whoever still points at the old filter must not keep a freed one.
      if (camera_filter == old) camera_filter = nullptr;
      if (output_filter == old) output_filter = nullptr;
      // Runs through the context dispatcher and waits for the job to end. The qualified call goes
      // to Source's own release, without virtual dispatch to an override in a derived class.
      ContextDispatcher::get_instance()->run_sync([old] { old->Source::release(); }, 0);
    }
    // The erase has invalidated the iterator, so the loop must end here. One replacement per call
    // is enough, because each creation already removes the previous case filter of its name.
    break;
  }
  // Inserted after the search, since otherwise the new filter would match its own name and be
  // released as the old one.
  filters[id] = false;
  return id;
}

// An id resolves only when it is recorded: the address in it is never
// trusted on its own.
Filter* FilterManager::get_filter_by_id(const std::string& id) {
  if (utils::split_string(id, '.').size() != 3) return nullptr;
  return recorded_filter(id);
}

// Also for ids with more than three parts (a name with "."), which are never
// found by id but must still be released with the rest.
Filter* FilterManager::recorded_filter(const std::string& id) {
  std::lock_guard<std::recursive_mutex> lock(_pipeline_lock);
  // The map is checked before the address is parsed, so text that merely looks like an id does not
  // become a pointer.
  if (filters.find(id) == filters.end()) return nullptr;
  // Searching from the end finds the address even when the name contains dots: "T.a.b.4096" gives
  // "4096".
  const size_t dot = id.rfind('.');
  if (dot == std::string::npos) return nullptr;
  const std::string digits = id.substr(dot + 1);
  char* end = nullptr;
  const unsigned long long addr = std::strtoull(digits.c_str(), &end, 10);
  // The end test rejects digits followed by other text, such as "12x". Empty digits would pass it,
  // because parsing then stops at the terminating zero, so they are tested separately. Address 0
  // would be a null filter.
  if (digits.empty() || *end != '\0' || addr == 0) return nullptr;
  return reinterpret_cast<Filter*>(static_cast<uintptr_t>(addr));
}

std::string FilterManager::get_filter_id_by_name(const std::string& name, bool global) {
  std::lock_guard<std::recursive_mutex> lock(_pipeline_lock);
  for (const auto& [id, flag] : filters) {
    // The flag selects exactly one group. Passing false searches the case filters alone, not both
    // groups.
    if (flag != global) continue;
    const std::vector<std::string> parts = utils::split_string(id, '.');
    if (parts.size() == 3 && parts[1] == name) return id;
  }
  return "";
}

std::string FilterManager::get_filter_id_by_type_and_name(const std::string& type,
                                                          const std::string& name, bool global) {
  std::lock_guard<std::recursive_mutex> lock(_pipeline_lock);
  for (const auto& [id, flag] : filters) {
    if (flag != global) continue;
    const std::vector<std::string> parts = utils::split_string(id, '.');
    if (parts.size() == 3 && parts[0] == type && parts[1] == name) return id;
  }
  return "";
}

ArrayData FilterManager::get_filter_name_list() {
  ArrayData out(MAP_DATA_STRING);
  std::lock_guard<std::recursive_mutex> lock(_pipeline_lock);
  for (const auto& entry : filters) {
    Filter* f = get_filter_by_id(entry.first);
    // Filters without targets are left out, so a filter that was created but not yet connected
    // does not appear.
    if (f != nullptr && !f->get_targets().empty()) out.push_back(f->filter_name());
  }
  return out;
}

std::list<std::string> FilterManager::get_filter_id_list() {
  std::list<std::string> out;
  std::lock_guard<std::recursive_mutex> lock(_pipeline_lock);
  for (const auto& [id, flag] : filters) {
    if (flag) continue;
    Filter* f = get_filter_by_id(id);
    if (f == nullptr) continue;
    // The second test keeps a filter that sits directly behind the input source but has no targets
    // of its own, such as the last one in a chain of one.
    if (!f->get_targets().empty() || (input_source != nullptr && input_source->has_target(f))) {
      out.push_back(id);
    }
  }
  return out;
}

size_t FilterManager::filter_count() {
  std::lock_guard<std::recursive_mutex> lock(_pipeline_lock);
  return filters.size();
}

// ---- registration by id ----

namespace {
// V is deduced from the argument, so its static type selects the register_property overload and
// with it the kind that later updates must match. This is why callers convert vectors and matrices
// beforehand.
template <class V>
bool register_on(FilterManager* m, const std::string& id, const std::string& name, const V& value,
                 const std::string& comment) {
  Filter* f = m->get_filter_by_id(id);
  return f != nullptr && f->register_property(name, value, comment);
}
}  // namespace

bool FilterManager::register_property_int(const std::string& id, const std::string& name, int value,
                                          const std::string& comment) {
  return register_on(this, id, name, value, comment);
}
bool FilterManager::register_property_float(const std::string& id, const std::string& name,
                                            float value, const std::string& comment) {
  return register_on(this, id, name, value, comment);
}
bool FilterManager::register_property_string(const std::string& id, const std::string& name,
                                             const std::string& value, const std::string& comment) {
  return register_on(this, id, name, value, comment);
}
bool FilterManager::register_property_path(const std::string& id, const std::string& name,
                                           const std::string& path, const std::string& comment) {
  // A path is registered as an ordinary string, and update_property_path accordingly asks for the
  // kind "string".
  return register_on(this, id, name, path, comment);
}
bool FilterManager::register_property_texture(const std::string& id, const std::string& name,
                                              const std::string& value,
                                              const std::string& comment) {
  Filter* f = get_filter_by_id(id);
  // Has a method of its own because the value arrives as text; through register_on it would select
  // the overload for string properties. The matrix and float-array registrations below avoid
  // register_on for the same reason.
  return f != nullptr && f->register_property_texture(name, value, comment);
}
bool FilterManager::register_property_vec2(const std::string& id, const std::string& name,
                                           const ARVec2& v, const std::string& comment) {
  return register_on(this, id, name, to_vector(v), comment);
}
bool FilterManager::register_property_vec3(const std::string& id, const std::string& name,
                                           const ARVec3& v, const std::string& comment) {
  return register_on(this, id, name, to_vector(v), comment);
}
bool FilterManager::register_property_vec4(const std::string& id, const std::string& name,
                                           const ARVec4& v, const std::string& comment) {
  return register_on(this, id, name, to_vector(v), comment);
}
bool FilterManager::register_property_mat33(const std::string& id, const std::string& name,
                                            const ARMat33& m, const std::string& comment) {
  return register_on(this, id, name, to_matrix(m), comment);
}
bool FilterManager::register_property_mat44(const std::string& id, const std::string& name,
                                            const ARMat44& m, const std::string& comment) {
  return register_on(this, id, name, to_matrix(m), comment);
}

bool FilterManager::register_property_array(const std::string& id, const std::string& name,
                                            float* value, const std::string& comment) {
  // Here V is float*, so the pointer itself is registered; no element count goes with it.
  return register_on(this, id, name, value, comment);
}
bool FilterManager::register_property_matrix(const std::string& id, const std::string& name,
                                             const std::string& handle,
                                             const std::string& comment) {
  Filter* f = get_filter_by_id(id);
  return f != nullptr && f->register_property_matrix(name, handle, comment);
}
bool FilterManager::register_property_float_array_data(const std::string& id,
                                                       const std::string& name,
                                                       const std::string& handle,
                                                       const std::string& comment) {
  Filter* f = get_filter_by_id(id);
  return f != nullptr &&
         f->property_helper()->register_property_float_array_data(name, handle, comment);
}

// ---- typed updates ----

namespace {
// Looks up, checks and writes under one lock, so the filter cannot be replaced between the check
// and the write. The mutex is a parameter because it is a private member that this free function
// cannot name.
template <class V>
bool set_typed(FilterManager* m, std::recursive_mutex& lock, const std::string& id,
               const std::string& name, const char* kind, const V& value) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  Filter* f = m->get_filter_by_id(id);
  // The kind has to match what was registered: a float written to a property registered as an int
  // gives false and leaves the value unchanged.
  if (f == nullptr || !f->property_helper()->has_property(name, kind)) return false;
  return f->property_helper()->set_property(name, value);
}
}  // namespace

bool FilterManager::update_property_int(const std::string& id, const std::string& name, int value) {
  // The event is sent before the write and does not depend on its outcome.
  if (contains(id, "SplitFilter") && name == "split_type") {
    statistics_update_filter_property("event_split_on", std::to_string(value));
  }
  return set_typed(this, _pipeline_lock, id, name, "int", value);
}

bool FilterManager::update_property_float(const std::string& id, const std::string& name,
                                          float value) {
  // The old value has to be read before set_typed overwrites it. Differences below 0.000001 count
  // as no change; a property that cannot be read counts as 0.
  const bool changed = std::fabs(get_float_property_value(id, name) - value) >= 0.000001f;
  const bool skin = contains(id, "SkinFilter");
  // The range limits only what is reported: a value such as 1.5 sends no event but is still passed
  // on to the property. An id that matches both tests is treated as skin.
  const bool face = !skin && contains(id, "FaceFilter") && value >= 0.0f && value <= 1.0f;
  const bool face_style = name == "naturalFace" || name == "babyFace" || name == "cyberstarFace";
  if (skin) {
    if ((name == "intensity_white" || name == "intensity_smooth") && changed) {
      statistics_update_filter_property("event_filter_adjust", name);
    }
  } else if (face) {
    // The three style names are reported when the value is not zero, even if it is unchanged, so
    // setting "babyFace" to 1 twice sends two events. The other names are reported only on a
    // change.
    if (face_style ? std::fabs(value) >= 0.000001f : changed) {
      statistics_update_filter_property("event_beautify_adjust", name);
    }
  } else if (contains(id, "LUTFilter.globalLutFilter") && name == "intensity" && changed) {
    statistics_update_filter_property("event_filter_switch", name);
  }
  return set_typed(this, _pipeline_lock, id, name, "float", value);
}

bool FilterManager::update_property_array(const std::string& id, const std::string& name,
                                          float* value) {
  return set_typed(this, _pipeline_lock, id, name, "float*", value);
}

bool FilterManager::update_property_byte_array(const std::string& id, const std::string& name,
                                               unsigned char* value) {
  // The dot is the separator between type and name, so this matches a type ending in "LUTFilter"
  // together with a name starting with "globalLutFilter".
  if (contains(id, "LUTFilter.globalLutFilter") && name == "texture_byte_array") {
    statistics_update_filter_property("event_filter_switch", "intensity");
  }
  return set_typed(this, _pipeline_lock, id, name, "byte*", value);
}

bool FilterManager::update_property_vec2(const std::string& id, const std::string& name,
                                         const ARVec2& v) {
  return set_typed(this, _pipeline_lock, id, name, "vector2", to_vector(v));
}
bool FilterManager::update_property_vec3(const std::string& id, const std::string& name,
                                         const ARVec3& v) {
  return set_typed(this, _pipeline_lock, id, name, "vector3", to_vector(v));
}
bool FilterManager::update_property_vec4(const std::string& id, const std::string& name,
                                         const ARVec4& v) {
  return set_typed(this, _pipeline_lock, id, name, "vector4", to_vector(v));
}
bool FilterManager::update_property_mat33(const std::string& id, const std::string& name,
                                          const ARMat33& m) {
  return set_typed(this, _pipeline_lock, id, name, "matrix3", to_matrix(m));
}
bool FilterManager::update_property_mat44(const std::string& id, const std::string& name,
                                          const ARMat44& m) {
  return set_typed(this, _pipeline_lock, id, name, "matrix4", to_matrix(m));
}

bool FilterManager::update_property_string(const std::string& id, const std::string& name,
                                           const std::string& value) {
  if (contains(id, "LUTFilter.globalLutFilter") && name == "res_path") {
    std::string base;
    // The file's base name is the reported detail, so "lut/warm.png" is reported as "warm". A
    // value without folder or extension sends no event, but the write below still takes place.
    if (base_name(value, base)) statistics_update_filter_property("event_filter_switch", base);
  } else if (contains(id, "caseSplitFilter")) {
    statistics_update_filter_property("event_filter_switch", "000000");
  }
  return set_typed(this, _pipeline_lock, id, name, "string", value);
}

bool FilterManager::update_property_texture(const std::string& id, const std::string& name,
                                            const std::string& path) {
  Filter* f = get_filter_by_id(id);
  return f != nullptr && f->property_helper()->has_property(name) &&
         f->property_helper()->set_property_texture(name, path);
}

bool FilterManager::update_property_texture_handle(const std::string& id, const std::string& name,
                                                   const std::string& handle) {
  Filter* f = get_filter_by_id(id);
  return f != nullptr && f->property_helper()->has_property(name) &&
         f->property_helper()->set_property_texture_handle(name, handle);
}

bool FilterManager::update_property_float_handle(const std::string& id, const std::string& name,
                                                 const std::string& handle) {
  Filter* f = get_filter_by_id(id);
  return f != nullptr && f->property_helper()->has_property(name) &&
         f->property_helper()->set_property_float_data_handle(name, handle);
}

bool FilterManager::update_property_matrix(const std::string& id, const std::string& name,
                                           const std::string& text) {
  Filter* f = get_filter_by_id(id);
  return f != nullptr && f->property_helper()->has_property(name) &&
         f->property_helper()->set_property_matrix(name, text);
}

bool FilterManager::update_property_float_array_mapdata(const std::string& id,
                                                        const std::string& name,
                                                        const MapData& payload) {
  Filter* f = get_filter_by_id(id);
  if (f == nullptr || !f->property_helper()->has_property(name)) return false;
  std::vector<float> buffer = payload_points(payload);
  // data() of an empty vector need not be null, so an empty payload is turned into an explicit
  // null.
  return f->property_helper()->set_property(name, buffer.empty() ? nullptr : buffer.data());
}

float FilterManager::get_float_property_value(const std::string& id, const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(_pipeline_lock);
  Filter* f = get_filter_by_id(id);
  float value = 0.0f;
  // On failure a literal 0 is returned instead of `value`, so the result does not depend on what
  // get_property left in it.
  if (f == nullptr || !f->property_helper()->get_property(name, value)) return 0.0f;
  return value;
}

void FilterManager::update_property_path(const std::string& id, const std::string& name,
                                         const std::string& path) {
  std::string base;
  if (contains(id, "LUTFilter.globalLutFilter")) {
    if (base_name(path, base)) statistics_update_filter_property("event_filter_switch", base);
  } else if (contains(id, "caseSplitFilter")) {
    statistics_update_filter_property("event_filter_switch", "000000");
  }
  // The lambda captures its arguments by reference, which is valid only because run_sync returns
  // after the work is done; an asynchronous call would need copies. The result of the write is
  // dropped.
  Context::get_instance()->run_sync(
      [&] { set_typed(this, _pipeline_lock, id, name, "string", path); });
}

bool FilterManager::update_property_draw_mode(const std::string& id, int mode) {
  Filter* f = get_filter_by_id(id);
  if (f == nullptr) return false;
  f->property_helper()->_draw_mode = mode;
  return true;
}

void FilterManager::update_filter_blend_func(const std::string& id, int src, int dst) {
  // The id is resolved inside the job, so the lookup reflects the map at the time when the work
  // runs and not when it was requested.
  Context::get_instance()->run_sync([&] {
    if (Filter* f = get_filter_by_id(id)) f->set_blend_func(src, dst);
  });
}

void FilterManager::update_filter_blend_func_separate(const std::string& id, int src_rgb,
                                                      int dst_rgb, int src_alpha, int dst_alpha) {
  Context::get_instance()->run_sync([&] {
    if (Filter* f = get_filter_by_id(id)) {
      f->set_blend_func_separate(src_rgb, dst_rgb, src_alpha, dst_alpha);
    }
  });
}

bool FilterManager::update_property_attribute(const std::string& id, const std::string& name,
                                              const MapData& payload) {
  Filter* f = get_filter_by_id(id);
  // An empty payload is refused before any work goes to the context, so existing attribute data
  // cannot be cleared this way.
  if (payload.get_size() == 0 || f == nullptr) return false;
  Context::get_instance()->run_sync([&] {
    const std::vector<float> buffer = payload_points(payload);
    // The count in the handle is the number of points, not of floats: three points give six floats
    // and a count of 3.
    f->property_helper()->set_property_attribute(
        name, AttributeHandle{buffer.data(), payload.get_size()});
  });
  return false;
}

bool FilterManager::update_property_indices(const std::string& id, const MapData& payload) {
  Filter* f = get_filter_by_id(id);
  if (payload.get_size() == 0 || f == nullptr) return false;
  Context::get_instance()->run_sync([&] {
    const int n = payload.get_size();
    std::vector<uint16_t> buffer(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
      // A missing element becomes index 0 rather than being dropped, so the later indices keep
      // their positions and the count stays at n.
      const float* v = payload.get_float(std::to_string(i));
      buffer[i] = v != nullptr ? index_of(*v) : 0;
    }
    f->property_helper()->set_property_indices(IndicesHandle{buffer.data(), n});
  });
  return false;
}

bool FilterManager::update_property_point_mapdata(const std::string& id, const std::string& name,
                                                  const MapData& payload) {
  // Uses the dispatcher rather than the single context. The write goes through
  // update_property_array, so the property must have been registered with the kind "float*".
  ContextDispatcher::get_instance()->run_sync(
      [&] {
        std::vector<float> buffer = payload_points(payload);
        update_property_array(id, name, buffer.empty() ? nullptr : buffer.data());
      },
      0);
  return true;
}

void FilterManager::statistics_update_filter_property(const std::string& event,
                                                      const std::string& detail) {
  // Every statistics event has this one shape: the event name goes under "type" and the detail
  // under "filter_action_id". Being static, it needs no manager instance.
  MapData payload;
  payload.put_string("action_id", "filter_statistics");
  payload.put_string("type", event);
  payload.put_string("filter_action_id", detail);
  ArBridge::get_instance()->send_message(1801, payload);
}

// ---- case property list ----

std::string FilterManager::get_file_contents(const std::string& path) {
  if (path.empty()) return "";
  std::ifstream in(path);
  if (!in) return "";
  std::string text;
  std::string line;
  while (std::getline(in, line)) {
    text += line;
    // getline strips the newline, so it is put back, also after a last line that had none: "a\nb"
    // is returned as "a\nb\n". For JSON the extra whitespace makes no difference.
    text += "\n";
  }
  return text;
}

std::string FilterManager::update_property_by_case_path(const std::string& folder) {
  if (folder.empty()) return "";
  // Both "cases/a" and "cases/a/" lead to "cases/a/property_list.json". If the file cannot be
  // read, the empty text fails to parse and the result is empty.
  const std::string file = folder + (folder.back() == '/' ? "" : "/") + "property_list.json";
  return apply_property_list(get_file_contents(file), folder, true);
}

std::string FilterManager::update_property_by_json_path(const std::string& path) {
  return apply_property_list(get_file_contents(path), "", false);
}

namespace {
// The returned text belongs to the parsed document and is gone after cJSON_Delete, so copy it if
// it has to last. The cJSON lookups accept null, so a missing key or object simply gives null.
const char* string_of(const cJSON* object, const char* key) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
  return cJSON_IsString(item) ? item->valuestring : nullptr;
}

// A missing key and a value that is not a number both read as 0, so neither stops the list from
// being processed.
double number_of(const cJSON* object, const char* key) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
  return cJSON_IsNumber(item) ? item->valuedouble : 0.0;
}

// A saturating conversion: a huge number in a file is no reason for
// undefined behaviour.
int int_of(double v) {
  // NaN would pass both range tests below and reach the cast, so it is caught first.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  // For example 3e9 becomes 2147483647 and -2.9 becomes -2. The lowest int is written as a
  // subtraction because the literal 2147483648 does not fit an int.
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

// Builds the JSON text that is handed back to the caller: each filter's type and name, with the
// entries of "adjustUniformList" copied under the key "UniformList". The default values are not
// part of it. Anything but an array gives empty text.
std::string describe(const cJSON* list) {
  if (!cJSON_IsArray(list)) return "";
  cJSON* out = cJSON_CreateObject();
  cJSON* filters = cJSON_AddArrayToObject(out, "FilterList");
  const cJSON* entry = nullptr;
  cJSON_ArrayForEach(entry, list) {
    const char* type = string_of(entry, "FilterType");
    const char* name = string_of(entry, "FilterName");
    if (type == nullptr || name == nullptr) {
      // One entry without type or name discards the whole description. Deleting the root also
      // frees the entries already attached to it, and the object for this entry has not been made
      // yet, so nothing is left over.
      cJSON_Delete(out);
      return "";
    }
    cJSON* obj = cJSON_CreateObject();
    cJSON_AddStringToObject(obj, "FilterType", type);
    cJSON_AddStringToObject(obj, "FilterName", name);
    const cJSON* adjust = cJSON_GetObjectItemCaseSensitive(entry, "adjustUniformList");
    // Without the source list the "UniformList" key is absent, while an empty source list gives an
    // empty array.
    if (adjust != nullptr) {
      cJSON* uniforms = cJSON_AddArrayToObject(obj, "UniformList");
      const cJSON* prop = nullptr;
      cJSON_ArrayForEach(prop, adjust) {
        cJSON* p = cJSON_CreateObject();
        const char* pname = string_of(prop, "PropertyName");
        const char* ptype = string_of(prop, "PropertyType");
        // Missing texts are written as empty strings, so each listed property has both keys.
        cJSON_AddStringToObject(p, "PropertyName", pname != nullptr ? pname : "");
        cJSON_AddStringToObject(p, "PropertyType", ptype != nullptr ? ptype : "");
        // Only float and int properties carry a value in the description; other kinds are listed
        // by name and type alone.
        if (ptype != nullptr && std::string(ptype) == "float") {
          cJSON_AddNumberToObject(p, "PropertyValue", number_of(prop, "PropertyValue"));
        } else if (ptype != nullptr && std::string(ptype) == "int") {
          cJSON_AddNumberToObject(p, "PropertyValue", int_of(number_of(prop, "PropertyValue")));
        }
        // The array takes ownership of the item here, as the filter list does with the entry
        // further down. The single cJSON_Delete of the root then frees everything.
        cJSON_AddItemToArray(uniforms, p);
      }
    }
    cJSON_AddItemToArray(filters, obj);
  }
  char* printed = cJSON_Print(out);
  std::string text = printed != nullptr ? printed : "";
  // The printed buffer comes from cJSON's allocator and has to go back through cJSON_free. Its
  // text has been copied by then.
  cJSON_free(printed);
  cJSON_Delete(out);
  return text;
}
}  // namespace

// Works in two passes over the same list: first it writes the default values into the recorded
// global filters, then it describes the list for the caller. The results of the writes are not
// used, so the description can list filters that are not loaded.
std::string FilterManager::apply_property_list(const std::string& text, const std::string& folder,
                                               bool relative) {
  cJSON* doc = cJSON_Parse(text.c_str());
  if (doc == nullptr) return "";
  const cJSON* list = cJSON_GetObjectItemCaseSensitive(doc, "FilterList");
  const cJSON* entry = nullptr;
  if (cJSON_IsArray(list)) {
    cJSON_ArrayForEach(entry, list) {
      const char* type = string_of(entry, "FilterType");
      const char* name = string_of(entry, "FilterName");
      // Ends the whole pass. Entries before this one stay applied, later ones are skipped, and
      // describe returns empty text for the same reason.
      if (type == nullptr || name == nullptr) break;
      // Only global filters are searched, and only by name; the type must be present but is not
      // compared. If none matches, the updates below find no filter and write nothing.
      const std::string id = get_filter_id_by_name(name, true);
      const cJSON* defaults = cJSON_GetObjectItemCaseSensitive(entry, "defaultUniformList");
      const cJSON* prop = nullptr;
      // Iterating over a null list does nothing, so an entry without defaults is simply passed
      // over.
      cJSON_ArrayForEach(prop, defaults) {
        const char* pname = string_of(prop, "PropertyName");
        const char* ptype = string_of(prop, "PropertyType");
        // Leaves only the inner loop: the remaining properties of this filter are skipped, but the
        // next filter is still handled.
        if (pname == nullptr || ptype == nullptr) break;
        const std::string kind = ptype;
        const char* value = string_of(prop, "PropertyValue");
        if (kind == "string" || kind == "path") {
          if (value == nullptr) break;
          // Only the kind "path" is joined to the folder: "lut/warm.png" with the folder "cases/a"
          // becomes "cases/a/lut/warm.png". A "string" is passed through as written.
          const std::string v = kind == "path" && relative ? folder + "/" + value : value;
          // Paths take the string update as well, since they are registered as strings; the
          // reporting for the global LUT filter happens there too.
          update_property_string(id, pname, v);
        } else if (kind == "int") {
          update_property_int(id, pname, int_of(number_of(prop, "PropertyValue")));
        } else if (kind == "float") {
          update_property_float(id, pname, static_cast<float>(number_of(prop, "PropertyValue")));
        } else if (kind == "vec2") {
          // Vectors are expected as text in "PropertyValue". A missing or non-text value is
          // replaced by empty text, because a std::string cannot be built from a null pointer.
          update_property_vec2(id, pname,
                               ARVec2(utils::parse_vec2_from_str(value != nullptr ? value : "")));
        } else if (kind == "vec3") {
          update_property_vec3(id, pname,
                               ARVec3(utils::parse_vec3_from_str(value != nullptr ? value : "")));
        } else if (kind == "vec4") {
          update_property_vec4(id, pname,
                               ARVec4(utils::parse_vec4_from_str(value != nullptr ? value : "")));
        }
      }
    }
  }
  // Must run before the document is deleted, since `list` points into it. The returned text is an
  // independent copy.
  const std::string description = describe(list);
  cJSON_Delete(doc);
  return description;
}

}  // namespace ae
