#pragma once
// The platform's private entry points, looked up by name at run time as the
// proxy does with dlsym. The table is empty unless a stand-in or a test
// registers an entry, so every caller's fallback path is the default.
#include <mutex>
#include <string>
#include <string_view>

namespace foundation {

// Null when no entry has that name.
void* lookupPrivateFunction(std::string_view name);
// Null removes the entry.
void registerPrivateFunction(const std::string& name, void* function);

}  // namespace foundation
