#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "areffect/render/math/matrix.h"
#include "areffect/render/math/vector.h"

// A filter's table of named, typed properties: the contract with effect
// packages. Once a frame the table turns callback-free values into uniforms
// of the same name, image paths into textures bound after the filter's
// inputs, and custom geometry into vertex buffers. A property with a change
// callback is never uploaded: its callback is its effect. Names are unique
// across the eleven kinds. Everything runs on the GL thread.
namespace ae {

class GLProgram;
class TextureObject;

struct AttributeHandle {
  const float* data = nullptr;  // count × (x, y)
  int count = 0;
};

struct IndicesHandle {
  const uint16_t* data = nullptr;
  int count = 0;
};

class PropertyHelper {
 public:
  struct Property {
    std::string type;  // "int", "float", "vector2", ... "texture"
    std::string comment;
    int location = -1;  // the uniform of the property's name, -1 for none
  };
  template <class V>
  struct ValueProperty : Property {
    V value{};
    std::function<void(V&)> callback;
  };
  using IntProperty = ValueProperty<int>;
  using FloatProperty = ValueProperty<float>;
  using Vector2Property = ValueProperty<Vector2>;
  using Vector3Property = ValueProperty<Vector3>;
  using Vector4Property = ValueProperty<Vector4>;
  using Matrix3Property = ValueProperty<Matrix3>;
  using Matrix4Property = ValueProperty<Matrix4>;
  struct FloatArrayProperty : ValueProperty<float*> {
    int count = 0;  // set only through float-data handles
  };
  using ByteArrayProperty = ValueProperty<unsigned char*>;
  using StringProperty = ValueProperty<std::string>;
  struct TextureProperty : ValueProperty<TextureObject*> {
    int width = 0;
    int height = 0;
  };
  struct AttributeProperty {
    std::string name;
    int location = -1;
    std::vector<float> data;  // count × 2
    int count = 0;
    uint32_t buffer = 0;
  };

  PropertyHelper();
  virtual ~PropertyHelper();
  PropertyHelper(const PropertyHelper&) = delete;
  PropertyHelper& operator=(const PropertyHelper&) = delete;

  // Later registrations look their uniform up in it.
  void set_program(GLProgram* program) { _program = program; }
  GLProgram* program() const { return _program; }

  // False when any kind already has the name. The callback does not run.
  bool register_property(const std::string& name, int value, const std::string& comment,
                         std::function<void(int&)> callback = nullptr);
  bool register_property(const std::string& name, float value, const std::string& comment,
                         std::function<void(float&)> callback = nullptr);
  bool register_property(const std::string& name, const Vector2& value, const std::string& comment,
                         std::function<void(Vector2&)> callback = nullptr);
  bool register_property(const std::string& name, const Vector3& value, const std::string& comment,
                         std::function<void(Vector3&)> callback = nullptr);
  bool register_property(const std::string& name, const Vector4& value, const std::string& comment,
                         std::function<void(Vector4&)> callback = nullptr);
  bool register_property(const std::string& name, const Matrix3& value, const std::string& comment,
                         std::function<void(Matrix3&)> callback = nullptr);
  bool register_property(const std::string& name, const Matrix4& value, const std::string& comment,
                         std::function<void(Matrix4&)> callback = nullptr);
  bool register_property(const std::string& name, float* value, const std::string& comment,
                         std::function<void(float*&)> callback = nullptr);
  bool register_property(const std::string& name, unsigned char* value,
                         const std::string& comment,
                         std::function<void(unsigned char*&)> callback = nullptr);
  bool register_property(const std::string& name, const std::string& value,
                         const std::string& comment,
                         std::function<void(std::string&)> callback = nullptr);
  bool register_property(const std::string& name, const char* value, const std::string& comment,
                         std::function<void(std::string&)> callback = nullptr) {
    return register_property(name, std::string(value), comment, std::move(callback));
  }
  // Starts without a texture; the value text is not used.
  bool register_property_texture(const std::string& name, const std::string& value,
                                 const std::string& comment,
                                 std::function<void(TextureObject*&)> callback = nullptr);
  // A "float*" property from a float-data handle text; false for a handle
  // that names no live record.
  bool register_property_matrix(const std::string& name, const std::string& handle,
                                const std::string& comment,
                                std::function<void(float*&)> callback = nullptr);
  bool register_property_float_array_data(const std::string&, const std::string&,
                                          const std::string&) {
    return true;
  }

  const Property* _get_property(const std::string& name) const;
  const Property* get_property(const std::string& name) const { return _get_property(name); }
  bool has_property(const std::string& name) const { return _get_property(name) != nullptr; }
  bool has_property(const std::string& name, const std::string& kind) const;

  // False for an unknown name or one of another kind.
  bool get_property(const std::string& name, int& out) const;
  bool get_property(const std::string& name, float& out) const;
  bool get_property(const std::string& name, Vector2& out) const;
  bool get_property(const std::string& name, Vector3& out) const;
  bool get_property(const std::string& name, Vector4& out) const;
  bool get_property(const std::string& name, Matrix3& out) const;
  bool get_property(const std::string& name, Matrix4& out) const;
  bool get_property(const std::string& name, float*& out) const;
  bool get_property(const std::string& name, std::string& out) const;
  // "[kind] comment".
  bool get_property_comment(const std::string& name, std::string& out) const;
  bool get_property_type(const std::string& name, std::string& out) const;

  // False for an unknown name or one of another kind; otherwise stores the
  // value, then runs the callback with a copy.
  bool set_property(const std::string& name, int value);
  bool set_property(const std::string& name, float value);
  bool set_property(const std::string& name, const Vector2& value);
  bool set_property(const std::string& name, const Vector3& value);
  bool set_property(const std::string& name, const Vector4& value);
  bool set_property(const std::string& name, const Matrix3& value);
  bool set_property(const std::string& name, const Matrix4& value);
  bool set_property(const std::string& name, float* value);
  bool set_property(const std::string& name, unsigned char* value);
  bool set_property(const std::string& name, const std::string& value);
  bool set_property(const std::string& name, const char* value) {
    return set_property(name, std::string(value));
  }
  // Handle texts are decimal addresses of live records (an image, a
  // texture handle, a float-data handle); anything else gives false.
  bool set_property_texture(const std::string& name, const std::string& handle);
  bool set_property_texture_handle(const std::string& name, const std::string& handle);
  bool set_property_matrix(const std::string& name, const std::string& handle);
  bool set_property_float_data_handle(const std::string& name, const std::string& handle);
  // A cached texture of the size and format takes a copy of the pixels.
  void update_pixel(TextureProperty& property, int width, int height, int format,
                    const unsigned char* pixels);
  // 1 alpha, 2 RGBA, 3 luminance-alpha, anything else luminance.
  static int get_format_from_type(int channel_type);

  bool set_property_attribute(const std::string& name, const AttributeHandle& handle);
  bool set_property_indices(const IndicesHandle& handle);

  // First in the frame: attribute data into their buffers.
  void handle_attribute();
  // Uniforms, image paths, image textures and texture properties; texture
  // units start at first_unit.
  void update_all_properties(int first_unit);

  bool has_attribute() const { return _has_attribute; }
  bool has_indices() const { return _has_indices; }
  int vertex_count() const { return _vertex_count; }
  int index_count() const { return _index_count; }
  uint32_t index_buffer() const { return _index_buffer; }
  const std::map<std::string, TextureObject*>& image_textures() const { return _image_textures; }
  const std::map<std::string, TextureProperty>& texture_properties() const {
    return _texture_properties;
  }

  int _draw_mode = 0;  // 0 triangles (a strip unindexed), 1 points, 2 lines

 private:
  template <class P, class V, class F>
  bool add(std::map<std::string, P>& table, const char* kind, const std::string& name, V value,
           const std::string& comment, F callback);
  template <class P, class V>
  bool set(std::map<std::string, P>& table, const std::string& name, const V& value);
  template <class P, class V>
  bool get(const std::map<std::string, P>& table, const std::string& name, V& out) const;
  bool take_float_data(const std::string& name, const std::string& handle);
  bool take_picture(const std::string& name, int width, int height, int channel_type,
                    const unsigned char* pixels);

  GLProgram* _program = nullptr;
  std::map<std::string, IntProperty> _int_properties;
  std::map<std::string, FloatProperty> _float_properties;
  std::map<std::string, Vector2Property> _vector2_properties;
  std::map<std::string, Vector3Property> _vector3_properties;
  std::map<std::string, Vector4Property> _vector4_properties;
  std::map<std::string, Matrix3Property> _matrix3_properties;
  std::map<std::string, Matrix4Property> _matrix4_properties;
  std::map<std::string, FloatArrayProperty> _float_array_properties;
  std::map<std::string, ByteArrayProperty> _byte_array_properties;
  std::map<std::string, StringProperty> _string_properties;
  std::map<std::string, TextureProperty> _texture_properties;
  std::map<std::string, AttributeProperty> _attribute_properties;
  std::map<std::string, TextureObject*> _image_textures;
  uint32_t _index_buffer = 0xFFFFFFFFu;
  std::vector<uint16_t> _index_data;
  int _index_buffer_count = 0;  // what the element buffer holds
  int _index_count = 0;
  bool _has_indices = false;
  bool _has_attribute = false;
  int _vertex_count = 0;
};

}  // namespace ae
