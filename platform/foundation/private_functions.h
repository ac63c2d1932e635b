#pragma once
// The platform's private entry points, looked up by name at run time as the
// proxy does with dlsym. The table holds what this platform has (a response's
// HTTP version); a name it lacks takes its caller's fallback path.
#include <mutex>
#include <string>
#include <string_view>

namespace foundation {

// Null when no entry has that name.
void* lookupPrivateFunction(std::string_view name);
// Null removes the entry.
void registerPrivateFunction(const std::string& name, void* function);

}  // namespace foundation
