#pragma once
// Engine flags: exported globals set once at load time from the environment
// variable of the same name. An unset variable keeps the default.

#include <cstdint>

namespace varsok::lite::jit {

// How a flag's text converts: false for exactly "false" or "0", true for
// any other text; doubles as atof, int64 as atol converts them.
bool FlagFromText(const char* text, bool);
double FlagFromText(const char* text, double);
int64_t FlagFromText(const char* text, int64_t);

// The environment's value of `name` converted as above, or `fallback`.
template <typename T>
T FlagFromEnvironment(const char* name, T fallback);

}  // namespace varsok::lite::jit
