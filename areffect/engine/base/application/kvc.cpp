/*
 * Stores no property values itself: it checks names and types, then passes reads and writes to the
 * derived class through two virtual methods. A write goes through the type check, the derived
 * setter and then the observer check, which reads the value back and compares it with the last one
 * seen. If they differ, the observer's script function gets the name, the old and the new value,
 * and the new one becomes the reference. Types must be registered before a property can be set,
 * read or observed. PropertyNumber is the cell that carries a value of any supported type between
 * these steps.
 */
#include "areffect/engine/base/application/kvc.h"

#include <cmath>

#include "areffect/engine/base/application/script_hooks.h"

namespace ae {
namespace {

// Component differences are taken in single precision and tested in double.
bool components_near(const float* a, const float* b, int count) {
  for (int k = 0; k < count; ++k) {
    // The tolerance absorbs rounding noise: 1.0 and 1.0000005 count as equal, 1.0 and 1.00001 do
    // not. It is an absolute limit, so for large values, where neighbouring floats lie further
    // apart than 1e-6, it amounts to an exact comparison.
    const float difference = std::fabs(a[k] - b[k]);
    // Written as a negated less-than so that a NaN difference fails the test. A NaN component is
    // therefore never equal, and neither are two infinities of the same sign, whose difference is
    // NaN.
    if (!(static_cast<double>(difference) < 1e-6)) return false;
  }
  return true;
}
bool near_equal(const ARVec2& a, const ARVec2& b) {
  const float x[] = {a.x, a.y}, y[] = {b.x, b.y};
  return components_near(x, y, 2);
}
bool near_equal(const ARVec3& a, const ARVec3& b) {
  const float x[] = {a.x, a.y, a.z}, y[] = {b.x, b.y, b.z};
  return components_near(x, y, 3);
}
bool near_equal(const ARVec4& a, const ARVec4& b) {
  const float x[] = {a.x, a.y, a.z, a.w}, y[] = {b.x, b.y, b.z, b.w};
  return components_near(x, y, 4);
}
bool near_equal(const ARMat44& a, const ARMat44& b) {
  // All sixteen components must be near; the first part that differs ends the comparison.
  return near_equal(a.c0, b.c0) && near_equal(a.c1, b.c1) && near_equal(a.c2, b.c2) &&
         near_equal(a.c3, b.c3);
}
// Exact: a NaN component is never equal.
bool exactly_equal(const ARQuat& a, const ARQuat& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Compares two values of one type; `known` is false for a type outside the list.
bool values_equal(const std::type_info& type, const void* a, const void* b, bool& known) {
  // Both addresses must point to objects of exactly this type, since the casts below are
  // unchecked. For an unsupported type the addresses are not read at all, so they may then be
  // null.
  known = true;
  if (type == typeid(int)) return *static_cast<const int*>(a) == *static_cast<const int*>(b);
  if (type == typeid(bool)) return *static_cast<const bool*>(a) == *static_cast<const bool*>(b);
  // A single float is compared exactly, unlike the vector components, so even the smallest change
  // counts, and a NaN differs from itself.
  if (type == typeid(float)) return *static_cast<const float*>(a) == *static_cast<const float*>(b);
  if (type == typeid(std::string))
    return *static_cast<const std::string*>(a) == *static_cast<const std::string*>(b);
  if (type == typeid(ARVec2))
    return near_equal(*static_cast<const ARVec2*>(a), *static_cast<const ARVec2*>(b));
  if (type == typeid(ARVec3))
    return near_equal(*static_cast<const ARVec3*>(a), *static_cast<const ARVec3*>(b));
  if (type == typeid(ARVec4))
    return near_equal(*static_cast<const ARVec4*>(a), *static_cast<const ARVec4*>(b));
  if (type == typeid(ARMat44))
    return near_equal(*static_cast<const ARMat44*>(a), *static_cast<const ARMat44*>(b));
  if (type == typeid(ARQuat))
    return exactly_equal(*static_cast<const ARQuat*>(a), *static_cast<const ARQuat*>(b));
  known = false;
  return false;
}

std::pair<std::string, std::string> split_at_first_slash(const std::string& name) {
  // Only the first slash splits: "a/b/c" gives "a" and "b/c", and "/x" gives an empty prefix and
  // "x". A name without a slash gives two empty parts, so the receiver has to use the full name,
  // which is passed along with them.
  const auto slash = name.find('/');
  if (slash == std::string::npos) return {};
  return {name.substr(0, slash), name.substr(slash + 1)};
}

}  // namespace

// ---- PropertyNumber ----

const void* PropertyNumber::value_address() const {
  // The non-const overload only picks an address and changes no field, so casting const away here
  // has no effect on the cell.
  return const_cast<PropertyNumber*>(this)->value_address();
}

void* PropertyNumber::value_address() {
  // The address points into this cell, so it is valid only as long as the cell lives. The type
  // objects are compared by value, not by pointer, as the language does not promise one type_info
  // address per type.
  if (type == nullptr) return nullptr;
  if (*type == typeid(int)) return &i;
  if (*type == typeid(bool)) return &b;
  if (*type == typeid(float)) return &f;
  if (*type == typeid(std::string)) return &s;
  if (*type == typeid(ARVec2)) return &v2;
  if (*type == typeid(ARVec3)) return &v3;
  if (*type == typeid(ARVec4)) return &v4;
  if (*type == typeid(ARMat44)) return &m44;
  if (*type == typeid(ARQuat)) return &q;
  return nullptr;
}

void PropertyNumber::set_value(const void* address) {
  // The type of the source cannot be checked through a void pointer: the caller must pass an
  // object of the cell's own type. A cell of an unsupported type matches no branch and stays
  // unchanged.
  if (address == nullptr || type == nullptr) return;
  if (*type == typeid(int))
    i = *static_cast<const int*>(address);
  else if (*type == typeid(bool))
    b = *static_cast<const bool*>(address);
  else if (*type == typeid(float))
    f = *static_cast<const float*>(address);
  else if (*type == typeid(std::string))
    s = *static_cast<const std::string*>(address);
  else if (*type == typeid(ARVec2))
    v2 = *static_cast<const ARVec2*>(address);
  else if (*type == typeid(ARVec3))
    v3 = *static_cast<const ARVec3*>(address);
  else if (*type == typeid(ARVec4))
    v4 = *static_cast<const ARVec4*>(address);
  else if (*type == typeid(ARMat44))
    m44 = *static_cast<const ARMat44*>(address);
  else if (*type == typeid(ARQuat))
    q = *static_cast<const ARQuat*>(address);
}

std::string PropertyNumber::to_string() const {
  if (type == nullptr) return "nil";
  if (*type == typeid(int)) return std::to_string(i);
  if (*type == typeid(bool)) return b ? "1" : "0";
  // std::to_string prints six decimals, so 0.5 becomes "0.500000" and 0.0000001 becomes
  // "0.000000". The text is for display and does not keep the full value.
  if (*type == typeid(float)) return std::to_string(f);
  if (*type == typeid(std::string)) return s;
  if (*type == typeid(ARVec2)) return v2.to_string();
  if (*type == typeid(ARVec3)) return v3.to_string();
  if (*type == typeid(ARVec4)) return v4.to_string();
  if (*type == typeid(ARMat44)) return m44.to_string();
  if (*type == typeid(ARQuat)) return q.to_string();
  return "nil";
}

bool PropertyNumber::operator==(const PropertyNumber& other) const {
  // The type test must come first, because the comparison below reads both cells as the left one's
  // type.
  if (type == nullptr || other.type == nullptr || *type != *other.type) return false;
  bool known = false;
  return values_equal(*type, value_address(), other.value_address(), known);
}

// ---- KVC ----

KVC::KVC() {
  // Each signature describes the three arguments of an observer call: the name, the old value and
  // the new value. It must agree with what check_observer passes for that type, since variadic
  // arguments are not checked by the compiler. A new property type needs an entry here as well as
  // a branch in values_equal and in the PropertyNumber methods.
  call_signatures_[typeid(int)] = "sii";
  call_signatures_[typeid(bool)] = "sbb";
  call_signatures_[typeid(float)] = "sff";
  call_signatures_[typeid(std::string)] = "sss";
  call_signatures_[typeid(ARVec2)] = "s<ae::ARVec2><ae::ARVec2>";
  call_signatures_[typeid(ARVec3)] = "s<ae::ARVec3><ae::ARVec3>";
  call_signatures_[typeid(ARVec4)] = "s<ae::ARVec4><ae::ARVec4>";
  call_signatures_[typeid(ARMat44)] = "s<ae::ARMat44><ae::ARMat44>";
  call_signatures_[typeid(ARQuat)] = "s<ae::ARQuat><ae::ARQuat>";
}

KVC::~KVC() = default;

void KVC::register_property_type(const std::string& name, const std::type_info& type) {
  // Keeping the pointer is sound because type_info objects live until the program ends.
  // Registering a name again replaces its type.
  property_types_[name] = &type;
}

const std::type_info* KVC::property_type(const std::string& name) {
  // The entry added for an unknown name holds a null type, which callers treat as unregistered. It
  // does show up in description(), with the value "nil".
  return property_types_[name];  // records an unknown name, untyped
}

PropertyNumber KVC::current_value(const std::string& name, const std::type_info* type) {
  PropertyNumber cell(type);
  // Without a type, or with an unsupported one, there is no field to read into, so the derived
  // class is not asked and the cell keeps its defaults.
  if (void* out = cell.value_address()) {
    const auto [prefix, suffix] = split_at_first_slash(name);
    get_property_impl(name, prefix, suffix, out);
  }
  return cell;
}

void KVC::set_property_generic(const std::string& name, const void* value,
                               const std::type_info& type) {
  const std::type_info* registered = property_type(name);
  // No conversion takes place: setting an int on a property registered as float is ignored and no
  // observer is checked.
  if (registered == nullptr || *registered != type) return;
  const auto [prefix, suffix] = split_at_first_slash(name);
  set_property_impl(name, prefix, suffix, value);
  // This must follow the store, because the check reads the value back through get_property_impl
  // and would otherwise still see the old one.
  check_observer(name);
}

void KVC::get_property_generic(const std::string& name, void* out, const std::type_info& type) {
  const std::type_info* registered = property_type(name);
  // On a mismatch the output is left untouched; typed_get relies on this to return its default.
  if (registered == nullptr || *registered != type || out == nullptr) return;
  const auto [prefix, suffix] = split_at_first_slash(name);
  get_property_impl(name, prefix, suffix, out);
}

void KVC::set_property_int(const std::string& n, int v) {
  set_property_generic(n, &v, typeid(int));
}
void KVC::set_property_bool(const std::string& n, bool v) {
  set_property_generic(n, &v, typeid(bool));
}
void KVC::set_property_float(const std::string& n, float v) {
  set_property_generic(n, &v, typeid(float));
}
void KVC::set_property_string(const std::string& n, const std::string& v) {
  set_property_generic(n, &v, typeid(std::string));
}
void KVC::set_property_vec2(const std::string& n, const ARVec2& v) {
  set_property_generic(n, &v, typeid(ARVec2));
}
void KVC::set_property_vec3(const std::string& n, const ARVec3& v) {
  set_property_generic(n, &v, typeid(ARVec3));
}
void KVC::set_property_vec4(const std::string& n, const ARVec4& v) {
  set_property_generic(n, &v, typeid(ARVec4));
}
void KVC::set_property_mat44(const std::string& n, const ARMat44& v) {
  set_property_generic(n, &v, typeid(ARMat44));
}
void KVC::set_property_quat(const std::string& n, const ARQuat& v) {
  set_property_generic(n, &v, typeid(ARQuat));
}

namespace {
template <class T>
T typed_get(KVC& kvc, const std::string& name) {
  // The braces zero the plain types, so a refused read gives 0 or false and not an indeterminate
  // value.
  T value{};
  kvc.get_property_generic(name, &value, typeid(T));
  return value;
}
}  // namespace

int KVC::get_property_int(const std::string& n) { return typed_get<int>(*this, n); }
bool KVC::get_property_bool(const std::string& n) { return typed_get<bool>(*this, n); }
float KVC::get_property_float(const std::string& n) { return typed_get<float>(*this, n); }
std::string KVC::get_property_string(const std::string& n) {
  return typed_get<std::string>(*this, n);
}
ARVec2 KVC::get_property_vec2(const std::string& n) { return typed_get<ARVec2>(*this, n); }
ARVec3 KVC::get_property_vec3(const std::string& n) { return typed_get<ARVec3>(*this, n); }
ARVec4 KVC::get_property_vec4(const std::string& n) { return typed_get<ARVec4>(*this, n); }
ARMat44 KVC::get_property_mat44(const std::string& n) { return typed_get<ARMat44>(*this, n); }
ARQuat KVC::get_property_quat(const std::string& n) { return typed_get<ARQuat>(*this, n); }

void KVC::add_observer_for_property(const std::string& name, int mapping_index) {
  const std::type_info* type = property_type(name);
  if (type == nullptr) return;
  // There is one observer per name: adding another replaces the index of the first.
  observers_[name] = mapping_index;
  // The present value becomes the reference, so the observer is not called for the state it finds,
  // only for a later change.
  last_values_[name] = current_value(name, type);
}

void KVC::remove_observer_for_property(const std::string& name) {
  if (property_type(name) == nullptr) return;
  // The entry is marked and not erased, and check_observer skips the mark. Adding the observer
  // again takes a fresh reference value, so changes made in between are not reported.
  observers_[name] = -1;
}

void KVC::check_observer(const std::string& name) {
  const auto observer = observers_.find(name);
  if (observer == observers_.end() || observer->second == -1) return;
  const std::type_info* type = property_type(name);
  PropertyNumber now = current_value(name, type);
  // References into a std::map survive insertions, so this one stays valid even if the script adds
  // observers for other names during the call.
  PropertyNumber& last = last_values_[name];
  // The reference is not moved when the values are merely near each other, so slow drift adds up:
  // vector steps of 0.0000004 pass unnoticed at first and are reported once their sum reaches the
  // tolerance.
  if (now == last) return;
  LuaHandler* handler = script_hooks::case_handler();
  const auto signature = type ? call_signatures_.find(*type) : call_signatures_.end();
  // Leaving here keeps the old reference value, so a change seen while no case handler exists is
  // still reported by a later check, if the value differs then.
  if (handler == nullptr || signature == call_signatures_.end() || signature->second.empty())
    return;
  // The index is copied before the call, as the script may replace or remove this observer while
  // it runs.
  const int index = observer->second;
  const char* format = signature->second.c_str();
  // Varargs promote bool to int and float to double, as the format expects.
  if (*type == typeid(int)) {
    script_hooks::execute_function_by_mapping_index(handler, index, format, name.c_str(), last.i,
                                                    now.i);
  } else if (*type == typeid(bool)) {
    script_hooks::execute_function_by_mapping_index(
        handler, index, format, name.c_str(), static_cast<int>(last.b), static_cast<int>(now.b));
  } else if (*type == typeid(float)) {
    script_hooks::execute_function_by_mapping_index(handler, index, format, name.c_str(),
                                                    static_cast<double>(last.f),
                                                    static_cast<double>(now.f));
  } else if (*type == typeid(std::string)) {
    script_hooks::execute_function_by_mapping_index(handler, index, format, name.c_str(),
                                                    last.s.c_str(), now.s.c_str());
  } else {
    // Vectors, matrices and quaternions go as addresses into the two cells. They hold these values
    // only during the call: now is a local variable, and last is overwritten right after it.
    script_hooks::execute_function_by_mapping_index(handler, index, format, name.c_str(),
                                                    last.value_address(), now.value_address());
  }
  // With a reference of 3 and a current value of 5, the script was called with 3 and 5, and from
  // here on 5 is the reference. The next check stays silent until the value leaves 5.
  last = now;
}

void KVC::check_property_observers() {
  // An observer may add or remove observers; walk a copy of the names.
  std::vector<std::string> names;
  names.reserve(observers_.size());
  for (const auto& entry : observers_) names.push_back(entry.first);
  // An observer removed during the walk is skipped when its turn comes, because its mark is looked
  // up afresh. One added during the walk waits for the next pass.
  for (const auto& name : names) check_observer(name);
}

bool KVC::property_compare(const std::string& name, const void* a, const void* b) {
  // The order of these tests decides the edge cases. The same address is equal without a look at
  // the value, even for a NaN, and so are two nulls. An unregistered name also counts as equal,
  // whatever the addresses. Only then does a single null make the two different.
  if (a == b) return true;
  const std::type_info* type = property_type(name);
  if (type == nullptr) return true;
  if (a == nullptr || b == nullptr) return false;
  bool known = false;
  const bool equal = values_equal(*type, a, b, known);
  // A registered type that values_equal cannot compare is reported as equal, so true does not
  // prove that the values match.
  return known ? equal : true;
}

std::string KVC::description() {
  std::string text = "\n{ \n";
  // The map keeps the names sorted, so the listing is alphabetical and not in the order of
  // registration. Each value is read afresh from the derived class.
  for (const auto& [name, type] : property_types_) {
    text += "    " + name + " = " + current_value(name, type).to_string() + "\n";
  }
  text += "\n}";
  return text;
}

}  // namespace ae
