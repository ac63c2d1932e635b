/*
 * Reads a flag's text from the environment and converts it with the overload picked by the type of
 * the fallback, whose value the conversion ignores.
 */
#include "visioninfer/jit/engine_flags.h"

#include <cstdlib>
#include <cstring>

namespace varsok::lite::jit {

bool FlagFromText(const char* text, bool) {
  return std::strcmp(text, "false") != 0 && std::strcmp(text, "0") != 0;
}

double FlagFromText(const char* text, double) { return std::atof(text); }

int64_t FlagFromText(const char* text, int64_t) { return std::atol(text); }

template <typename T>
T FlagFromEnvironment(const char* name, T fallback) {
  const char* text = std::getenv(name);
  return text == nullptr ? fallback : FlagFromText(text, fallback);
}

// The template body is visible only here, so other source files can use just these instantiated
// types.
template bool FlagFromEnvironment<bool>(const char*, bool);
template double FlagFromEnvironment<double>(const char*, double);
template int64_t FlagFromEnvironment<int64_t>(const char*, int64_t);

}  // namespace varsok::lite::jit
