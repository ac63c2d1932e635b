#pragma once
// The names of C++ types and functions as the source writes them, for the
// lines of logs and error reports.
#include <string>
#include <typeinfo>

namespace engine {

// `mangled` (a type's name from typeid, or a function's symbol) demangled:
// "ns::Class", "ns::Class::read(int)"; the text itself when it is not a
// mangled name the runtime knows.
std::string demangledName(const char* mangled);

// The name of the type of `value`: its dynamic type when it is polymorphic.
template <typename T>
std::string typeNameOf(const T& value) {
  return demangledName(typeid(value).name());
}

}  // namespace engine
