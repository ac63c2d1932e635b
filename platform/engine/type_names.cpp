/*
 * Demangles a name through the C++ ABI runtime and falls back to the given text when that fails.
 */
#include "platform/engine/type_names.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

std::string demangledName(const char* mangled) {
  int status = 0;
  // The runtime allocates the result with malloc, so it is released with free and not delete.
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace engine
