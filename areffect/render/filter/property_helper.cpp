/*
 * Keeps one map per property kind and carries the stored values to OpenGL. The typed overloads
 * only pick a map and hand it to the add, get and set templates, so the C++ type of the argument
 * decides the kind. Pictures and float arrays can also come in as handle texts, which are resolved
 * to records before the table changes. Uniform and attribute locations are looked up once, when an
 * entry is created, so the program has to be set before that. Vertex data is kept as a host copy
 * and sent on each handle_attribute call, while indices go to their buffer as soon as they are
 * set.
 */
#include "areffect/render/filter/property_helper.h"

#include <stb/stb_image.h>

#include <cstring>
#include <new>

#include "areffect/engine/bridge/ar_data_handler.h"
#include "areffect/engine/bridge/handle_registry.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/gl_program.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {
namespace {

// Marks that no element buffer exists yet. It has to equal the initial value of _index_buffer in
// the class, because the destructor and set_property_indices compare against it before they use
// the name.
constexpr uint32_t kNoBuffer = 0xFFFFFFFFu;

// Uploads every callback-free property of one kind with a uniform.
template <class Table>
void upload(GLProgram* program, const Table& table) {
  for (const auto& [name, p] : table) {
    // A location of -1 means the program had no active uniform of that name at registration, or
    // that no program was set then. Such a property can still be read and written but costs no GL
    // call. The type of p.value picks the set_uniform_value overload.
    if (!p.callback && p.location != -1) program->set_uniform_value(p.location, p.value);
  }
}

// A zeroed host copy of `count` 2-float vertices; false when that much
// cannot be allocated, which a negative count never can.
bool allocate_vertices(int count, std::vector<float>& out) {
  // Has to come before the cast: -1 would turn into a huge size_t, and a vector asked for more
  // than its maximum size throws std::length_error, which the handler below does not catch.
  if (count < 0) return false;
  try {
    // The cast comes before the doubling so the product is formed in size_t; 1,500,000,000
    // vertices need 3,000,000,000 floats, more than a 32-bit int holds.
    out.assign(static_cast<size_t>(count) * 2, 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Reserves room without filling it, replacing whatever storage the buffer had. The contents come
// later from the glBufferSubData call in handle_attribute, which cannot grow a buffer, so the size
// given here must match the host copy: 4 vertices are 8 floats, or 32 bytes.
void give_storage(GLuint buffer, size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

PropertyHelper::PropertyHelper() = default;

// Ownership differs by table. Image textures were created here with new and are deleted, while
// texture properties hold objects fetched from the texture cache and are released instead. Float
// and byte array pointers are borrowed and left alone. The GL context must still be current for
// the buffer deletions.
PropertyHelper::~PropertyHelper() {
  for (auto& [name, t] : _image_textures) delete t;
  _image_textures.clear();
  if (_index_buffer != kNoBuffer) {
    const GLuint b = _index_buffer;
    glDeleteBuffers(1, &b);
  }
  for (auto& [name, a] : _attribute_properties) {
    const GLuint b = a.buffer;
    glDeleteBuffers(1, &b);
  }
  for (auto& [name, p] : _texture_properties) {
    if (p.value != nullptr) p.value->release(true);
  }
}

template <class P, class V, class F>
bool PropertyHelper::add(std::map<std::string, P>& table, const char* kind,
                         const std::string& name, V value, const std::string& comment,
                         F callback) {
  // Looks through all the kinds, not just this table. It also guarantees that the emplace below
  // inserts, so a second registration never overwrites the first value or callback.
  if (has_property(name)) return false;
  P p;
  p.type = kind;
  p.comment = comment;
  // Looked up only here. A later set_program does not refresh it, so a property registered without
  // a program keeps -1 and is never uploaded.
  p.location = _program != nullptr ? _program->get_uniform_location(name) : -1;
  p.value = std::move(value);
  p.callback = std::move(callback);
  table.emplace(name, std::move(p));
  return true;
}

bool PropertyHelper::register_property(const std::string& n, int v, const std::string& c,
                                       std::function<void(int&)> cb) {
  return add(_int_properties, "int", n, v, c, std::move(cb));
}
bool PropertyHelper::register_property(const std::string& n, float v, const std::string& c,
                                       std::function<void(float&)> cb) {
  return add(_float_properties, "float", n, v, c, std::move(cb));
}
bool PropertyHelper::register_property(const std::string& n, const Vector2& v,
                                       const std::string& c, std::function<void(Vector2&)> cb) {
  return add(_vector2_properties, "vector2", n, v, c, std::move(cb));
}
bool PropertyHelper::register_property(const std::string& n, const Vector3& v,
                                       const std::string& c, std::function<void(Vector3&)> cb) {
  return add(_vector3_properties, "vector3", n, v, c, std::move(cb));
}
bool PropertyHelper::register_property(const std::string& n, const Vector4& v,
                                       const std::string& c, std::function<void(Vector4&)> cb) {
  return add(_vector4_properties, "vector4", n, v, c, std::move(cb));
}
bool PropertyHelper::register_property(const std::string& n, const Matrix3& v,
                                       const std::string& c, std::function<void(Matrix3&)> cb) {
  return add(_matrix3_properties, "matrix3", n, v, c, std::move(cb));
}
bool PropertyHelper::register_property(const std::string& n, const Matrix4& v,
                                       const std::string& c, std::function<void(Matrix4&)> cb) {
  return add(_matrix4_properties, "matrix4", n, v, c, std::move(cb));
}
// Stores the pointer, not the floats behind it. The caller keeps ownership and must keep the array
// alive as long as the property may be read; the byte array overload below works the same way.
bool PropertyHelper::register_property(const std::string& n, float* v, const std::string& c,
                                       std::function<void(float*&)> cb) {
  return add(_float_array_properties, "float*", n, v, c, std::move(cb));
}
bool PropertyHelper::register_property(const std::string& n, unsigned char* v,
                                       const std::string& c,
                                       std::function<void(unsigned char*&)> cb) {
  return add(_byte_array_properties, "byte*", n, v, c, std::move(cb));
}
bool PropertyHelper::register_property(const std::string& n, const std::string& v,
                                       const std::string& c, std::function<void(std::string&)> cb) {
  return add(_string_properties, "string", n, v, c, std::move(cb));
}

bool PropertyHelper::register_property_texture(const std::string& n, const std::string&,
                                               const std::string& c,
                                               std::function<void(TextureObject*&)> cb) {
  // The null value makes update_all_properties pass over the property, without using up a texture
  // unit, until a picture is set.
  return add(_texture_properties, "texture", n, static_cast<TextureObject*>(nullptr), c,
             std::move(cb));
}

bool PropertyHelper::register_property_matrix(const std::string& n, const std::string& handle,
                                              const std::string& c,
                                              std::function<void(float*&)> cb) {
  const auto* h =
      resolve_handle_as<QzArHandleData::FloatDataHandle>(HandleKind::float_data, handle);
  if (h == nullptr) return false;
  // The handle is already resolved, so a dead one registers nothing. Returning here on a taken
  // name also matters for the next line, where operator[] would otherwise create a stray float
  // array entry under a name that another kind owns.
  if (!add(_float_array_properties, "float*", n, h->data, c, std::move(cb))) return false;
  _float_array_properties[n].count = h->count;
  return true;
}

// Tries the tables in turn and stops looking after the first hit; names are unique, so the order
// does not affect the result. Map nodes do not move, so the returned pointer stays valid while
// more properties are registered.
const PropertyHelper::Property* PropertyHelper::_get_property(const std::string& name) const {
  const Property* found = nullptr;
  auto look = [&](const auto& table) {
    if (found != nullptr) return;
    auto it = table.find(name);
    if (it != table.end()) found = &it->second;
  };
  look(_int_properties);
  look(_float_properties);
  look(_vector2_properties);
  look(_vector3_properties);
  look(_vector4_properties);
  look(_matrix3_properties);
  look(_matrix4_properties);
  look(_float_array_properties);
  look(_byte_array_properties);
  look(_string_properties);
  look(_texture_properties);
  return found;
}

bool PropertyHelper::has_property(const std::string& name, const std::string& kind) const {
  const Property* p = _get_property(name);
  return p != nullptr && p->type == kind;
}

// Searches one table only, which is why a name of another kind counts as unknown. On failure the
// output keeps the value the caller gave it.
template <class P, class V>
bool PropertyHelper::get(const std::map<std::string, P>& table, const std::string& name,
                         V& out) const {
  auto it = table.find(name);
  if (it == table.end()) return false;
  out = it->second.value;
  return true;
}

bool PropertyHelper::get_property(const std::string& n, int& o) const {
  return get(_int_properties, n, o);
}
bool PropertyHelper::get_property(const std::string& n, float& o) const {
  return get(_float_properties, n, o);
}
bool PropertyHelper::get_property(const std::string& n, Vector2& o) const {
  return get(_vector2_properties, n, o);
}
bool PropertyHelper::get_property(const std::string& n, Vector3& o) const {
  return get(_vector3_properties, n, o);
}
bool PropertyHelper::get_property(const std::string& n, Vector4& o) const {
  return get(_vector4_properties, n, o);
}
bool PropertyHelper::get_property(const std::string& n, Matrix3& o) const {
  return get(_matrix3_properties, n, o);
}
bool PropertyHelper::get_property(const std::string& n, Matrix4& o) const {
  return get(_matrix4_properties, n, o);
}
bool PropertyHelper::get_property(const std::string& n, float*& o) const {
  return get(_float_array_properties, n, o);
}
bool PropertyHelper::get_property(const std::string& n, std::string& o) const {
  return get(_string_properties, n, o);
}

bool PropertyHelper::get_property_comment(const std::string& name, std::string& out) const {
  const Property* p = _get_property(name);
  if (p == nullptr) return false;
  out = "[" + p->type + "] " + p->comment;
  return true;
}

bool PropertyHelper::get_property_type(const std::string& name, std::string& out) const {
  const Property* p = _get_property(name);
  if (p == nullptr) return false;
  out = p->type;
  return true;
}

template <class P, class V>
bool PropertyHelper::set(std::map<std::string, P>& table, const std::string& name,
                         const V& value) {
  auto it = table.find(name);
  if (it == table.end()) return false;
  // Stored before the callback runs, so a callback that reads the property back through
  // get_property already sees the new value.
  it->second.value = value;
  if (it->second.callback) {
    // What the callback does to its value does not change the stored one.
    auto copy = it->second.value;
    it->second.callback(copy);
  }
  return true;
}

// The overload must match the registered kind, as there is no conversion between tables: passing 1
// for a float property lands here, finds no int of that name and returns false, while 1.0f works.
bool PropertyHelper::set_property(const std::string& n, int v) { return set(_int_properties, n, v); }
bool PropertyHelper::set_property(const std::string& n, float v) {
  return set(_float_properties, n, v);
}
bool PropertyHelper::set_property(const std::string& n, const Vector2& v) {
  return set(_vector2_properties, n, v);
}
bool PropertyHelper::set_property(const std::string& n, const Vector3& v) {
  return set(_vector3_properties, n, v);
}
bool PropertyHelper::set_property(const std::string& n, const Vector4& v) {
  return set(_vector4_properties, n, v);
}
bool PropertyHelper::set_property(const std::string& n, const Matrix3& v) {
  return set(_matrix3_properties, n, v);
}
bool PropertyHelper::set_property(const std::string& n, const Matrix4& v) {
  return set(_matrix4_properties, n, v);
}
bool PropertyHelper::set_property(const std::string& n, float* v) {
  return set(_float_array_properties, n, v);
}
bool PropertyHelper::set_property(const std::string& n, unsigned char* v) {
  return set(_byte_array_properties, n, v);
}
bool PropertyHelper::set_property(const std::string& n, const std::string& v) {
  return set(_string_properties, n, v);
}

// The argument is a code, not a number of channels: 2 selects four-byte RGBA pixels, while 3
// selects luminance-alpha with two bytes per pixel. The pixel data must be laid out to match,
// since the format is used for the upload.
int PropertyHelper::get_format_from_type(int channel_type) {
  switch (channel_type) {
    case 1: return GL_ALPHA;
    case 2: return GL_RGBA;
    case 3: return GL_LUMINANCE_ALPHA;
    default: return GL_LUMINANCE;
  }
}

// Shared end of both picture setters. The name must already be registered as a texture; an unknown
// name or missing pixels return false and leave the current texture in place.
bool PropertyHelper::take_picture(const std::string& name, int width, int height,
                                  int channel_type, const unsigned char* pixels) {
  auto it = _texture_properties.find(name);
  if (it == _texture_properties.end()) return false;
  // A picture of no pixels is a texture of no pixels; nothing is uploaded.
  if (pixels == nullptr) return false;
  update_pixel(it->second, width, height, get_format_from_type(channel_type), pixels);
  return true;
}

bool PropertyHelper::set_property_texture(const std::string& name, const std::string& handle) {
  const auto* image = resolve_handle_as<ImageHandle>(HandleKind::image, handle);
  if (image == nullptr) return false;
  return take_picture(name, image->width, image->height, image->channel_type, image->pixels);
}

bool PropertyHelper::set_property_texture_handle(const std::string& name,
                                                 const std::string& handle) {
  const auto* t = resolve_handle_as<QzArHandleData::TextureHandle>(HandleKind::texture, handle);
  if (t == nullptr) return false;
  return take_picture(name, t->width, t->height, t->format,
                      static_cast<const unsigned char*>(t->data));
}

// Shared by the two float-data setters. It takes over the record's pointer and count without
// copying the floats, so the record's data must outlive its use through the property. The name is
// checked first, and neither failure changes the stored value.
bool PropertyHelper::take_float_data(const std::string& name, const std::string& handle) {
  auto it = _float_array_properties.find(name);
  if (it == _float_array_properties.end()) return false;
  const auto* h =
      resolve_handle_as<QzArHandleData::FloatDataHandle>(HandleKind::float_data, handle);
  if (h == nullptr) return false;
  it->second.value = h->data;
  it->second.count = h->count;
  if (it->second.callback) {
    float* data = it->second.value;
    it->second.callback(data);
  }
  return true;
}

bool PropertyHelper::set_property_matrix(const std::string& name, const std::string& handle) {
  return take_float_data(name, handle);
}

bool PropertyHelper::set_property_float_data_handle(const std::string& name,
                                                    const std::string& handle) {
  return take_float_data(name, handle);
}

void PropertyHelper::update_pixel(TextureProperty& property, int width, int height, int format,
                                  const unsigned char* pixels) {
  // Linear filtering without mipmaps and clamping to the edge let pictures of any size be sampled;
  // OpenGL ES 2 treats a texture whose sides are not powers of two as incomplete under other wrap
  // modes.
  TextureObject::Attributes a(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, format,
                              format, GL_UNSIGNED_BYTE, GL_TEXTURE_2D);
  // The property holds one cached texture at a time, so the previous one goes back before its
  // pointer is overwritten.
  if (property.value != nullptr) property.value->release(true);
  property.value = Context::get_instance()->texture_cache()->fetch_object(width, height, &a);
  property.width = width;
  property.height = height;
  property.value->upload_pixels(pixels);
  if (property.callback) {
    // The callback gets a local pointer, so reassigning it there does not change which texture the
    // property holds and later releases.
    TextureObject* t = property.value;
    property.callback(t);
  }
}

bool PropertyHelper::set_property_attribute(const std::string& name,
                                            const AttributeHandle& handle) {
  if (handle.count == 0 || _program == nullptr) return false;
  // One count serves the whole geometry: the attribute set last decides what vertex_count()
  // reports, so attributes drawn together should have equal counts.
  _vertex_count = handle.count;
  auto it = _attribute_properties.find(name);
  if (it == _attribute_properties.end()) {
    const int location = _program->get_attrib_location(name);
    // Checked before anything is allocated, so a name the shader does not use gets neither a
    // buffer nor an entry.
    if (location == -1) return false;
    AttributeProperty a;
    if (!allocate_vertices(handle.count, a.data)) return false;
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    give_storage(buffer, a.data.size() * sizeof(float));
    a.name = name;
    a.location = location;
    a.count = handle.count;
    a.buffer = buffer;
    it = _attribute_properties.emplace(name, std::move(a)).first;
  } else if (it->second.count != handle.count) {
    std::vector<float> data;
    // The new copy is made aside and swapped in after the buffer is resized. If it cannot be
    // allocated, the old data, count and buffer size still agree with each other.
    if (!allocate_vertices(handle.count, data)) return false;
    give_storage(it->second.buffer, data.size() * sizeof(float));
    it->second.data = std::move(data);
    it->second.count = handle.count;
  }
  // Without data, a new or resized attribute holds zeros and one of unchanged count keeps its
  // previous vertices. With data, the caller must supply count × 2 floats, as the copy length
  // comes from the host vector.
  if (handle.data != nullptr) {
    std::memcpy(it->second.data.data(), handle.data, it->second.data.size() * sizeof(float));
  }
  return true;
}

bool PropertyHelper::set_property_indices(const IndicesHandle& handle) {
  _index_count = handle.count;
  // A negative count sizes a copy that cannot be allocated.
  if (handle.count <= 0) return false;
  if (handle.data == nullptr || _program == nullptr) return false;
  try {
    // Keeps a host copy, so the caller's array is not needed after the call.
    _index_data.assign(handle.data, handle.data + handle.count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Indices are 16 bits wide, so two triangles with 6 indices take 12 bytes, and no vertex beyond
  // number 65535 can be addressed.
  const auto bytes = static_cast<GLsizeiptr>(handle.count * sizeof(uint16_t));
  if (_index_buffer == kNoBuffer) {
    GLuint b = 0;
    glGenBuffers(1, &b);
    _index_buffer = b;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, _index_data.data(), GL_STATIC_DRAW);
  } else {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
    // Storage is replaced only when the size changes: going from 6 to 9 indices reallocates from
    // 12 to 18 bytes, while another set of 6 is written over the old one.
    if (_index_buffer_count != handle.count) {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, _index_data.data());
  }
  _index_buffer_count = handle.count;
  // While an element buffer is bound, glDrawElements reads its pointer argument as an offset into
  // it, so the binding is cleared for draws that pass their own index array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  _has_indices = true;
  return true;
}

void PropertyHelper::handle_attribute() {
  if (_program == nullptr) return;
  for (auto& [name, a] : _attribute_properties) {
    glBindBuffer(GL_ARRAY_BUFFER, a.buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(a.data.size() * sizeof(float)),
                    a.data.data());
    // Records the buffer bound at this moment, so the bind above must come first and the unbind
    // below does no harm. Each vertex is two tightly packed floats, 8 bytes apart.
    glVertexAttribPointer(static_cast<GLuint>(a.location), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(static_cast<GLuint>(a.location));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  // The only place the flag is raised, so has_attribute() stays false after set_property_attribute
  // until this method has run with a program set.
  if (!_attribute_properties.empty()) _has_attribute = true;
}

void PropertyHelper::update_all_properties(int first_unit) {
  if (_program == nullptr) return;
  upload(_program, _int_properties);
  upload(_program, _float_properties);
  upload(_program, _vector2_properties);
  upload(_program, _vector3_properties);
  upload(_program, _vector4_properties);
  upload(_program, _matrix3_properties);
  upload(_program, _matrix4_properties);

  for (auto& [name, p] : _string_properties) {
    if (p.callback || p.location == -1) continue;
    // Only text containing ".png" is taken as an image path; other strings are left as they are.
    // An empty string, which is what a loaded path becomes, is skipped here too.
    if (p.value.size() < 4 || p.value.find(".png") == std::string::npos) continue;
    // One texture object per property name is kept across frames, and a new path puts its picture
    // into the same object.
    TextureObject*& texture = _image_textures[name];
    if (texture == nullptr) {
      texture = new TextureObject(0, 0, false, &TextureObject::_s_default_texture_attributes);
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    // The final 4 makes stb_image deliver four channels whatever the file holds. If loading fails,
    // the texture keeps its earlier content, and the path is still cleared, so there is no retry
    // until the path is set again.
    if (stbi_uc* pixels = stbi_load(p.value.c_str(), &w, &h, &channels, 4)) {
      texture->set_picture(w, h, pixels);
      stbi_image_free(pixels);
    }
    // Each path set is loaded once.
    p.value.clear();
  }

  // Runs on through both loops so that no two textures share a unit. With first_unit 2, one image
  // texture and one texture property, the image gets unit 2 and the property unit 3. Skipped
  // entries use no unit.
  int unit = first_unit;
  // Goes over the loaded textures rather than the paths, which are empty by now, so an image stays
  // bound in every later frame.
  for (auto& [name, texture] : _image_textures) {
    if (texture == nullptr) continue;
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(static_cast<GLenum>(texture->attributes().target), texture->get_texture());
    // The entry exists and has a valid location, because an image texture is only created for a
    // string property that passed the location test above.
    _program->set_uniform_value(_string_properties[name].location, unit);
    ++unit;
  }
  for (auto& [name, p] : _texture_properties) {
    if (p.callback || p.value == nullptr || p.location == -1) continue;
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(static_cast<GLenum>(p.value->attributes().target), p.value->get_texture());
    _program->set_uniform_value(p.location, unit);
    ++unit;
  }
  // Makes unit 0 active again, so later code that binds a texture without choosing a unit does not
  // replace the last one bound here.
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace ae
