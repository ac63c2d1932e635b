#pragma once

#include <map>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "areffect/engine/base/math/ar_math.h"

// Named, typed properties that scripts read and write by name, list and
// watch. An observer (a stored script function) is called with the name, the
// old and the new value whenever a check finds the value changed since it was
// last seen. Used on the thread that runs the scripts; no locking.
namespace ae {

// One property value of any supported type; only the field of `type` means
// anything. Untyped (null type) until set up for a type.
struct PropertyNumber {
  const std::type_info* type = nullptr;
  int i = 0;
  bool b = false;
  float f = 0.0f;
  std::string s;
  ARVec2 v2;
  ARVec3 v3;
  ARVec4 v4;
  ARMat44 m44;
  ARQuat q;

  PropertyNumber() = default;
  explicit PropertyNumber(const std::type_info* t) : type(t) {}

  // Null when untyped or of a type outside the supported list.
  void* value_address();
  const void* value_address() const;
  // Copies a value of the cell's type; a null address changes nothing.
  void set_value(const void* address);
  std::string to_string() const;
  // Cells of different types, or untyped, are never equal.
  bool operator==(const PropertyNumber& other) const;
  bool operator!=(const PropertyNumber& other) const { return !(*this == other); }
};

class KVC {
 public:
  KVC();
  virtual ~KVC();

  void set_property_int(const std::string& name, int value);
  void set_property_bool(const std::string& name, bool value);
  void set_property_float(const std::string& name, float value);
  void set_property_string(const std::string& name, const std::string& value);
  void set_property_vec2(const std::string& name, const ARVec2& value);
  void set_property_vec3(const std::string& name, const ARVec3& value);
  void set_property_vec4(const std::string& name, const ARVec4& value);
  void set_property_mat44(const std::string& name, const ARMat44& value);
  void set_property_quat(const std::string& name, const ARQuat& value);
  // Ignored unless the name is registered with exactly this type.
  void set_property_generic(const std::string& name, const void* value, const std::type_info& type);

  // Default value (0, false, 0.0, "", default vector...) for an unknown
  // name or another type.
  int get_property_int(const std::string& name);
  bool get_property_bool(const std::string& name);
  float get_property_float(const std::string& name);
  std::string get_property_string(const std::string& name);
  ARVec2 get_property_vec2(const std::string& name);
  ARVec3 get_property_vec3(const std::string& name);
  ARVec4 get_property_vec4(const std::string& name);
  ARMat44 get_property_mat44(const std::string& name);
  ARQuat get_property_quat(const std::string& name);
  void get_property_generic(const std::string& name, void* out, const std::type_info& type);

  void add_observer_for_property(const std::string& name, int mapping_index);
  void remove_observer_for_property(const std::string& name);
  void check_observer(const std::string& name);
  void check_property_observers();

  bool property_compare(const std::string& name, const void* a, const void* b);
  std::string description();

 protected:
  // The derived class stores and reads the values; prefix and suffix are the
  // name's parts around its first "/" (both empty without one).
  virtual void set_property_impl(const std::string& name, const std::string& prefix,
                                 const std::string& suffix, const void* value) = 0;
  virtual void get_property_impl(const std::string& name, const std::string& prefix,
                                 const std::string& suffix, void* out) = 0;
  // Fills the property types through register_property_type.
  virtual void register_property_types() = 0;

  void register_property_type(const std::string& name, const std::type_info& type);

 private:
  // Null for an unknown name, which is then recorded without a type.
  const std::type_info* property_type(const std::string& name);
  PropertyNumber current_value(const std::string& name, const std::type_info* type);

  std::map<std::string, const std::type_info*> property_types_;
  std::map<std::string, int> observers_;  // -1: removed
  std::map<std::type_index, std::string> call_signatures_;
  std::map<std::string, PropertyNumber> last_values_;
};

}  // namespace ae
