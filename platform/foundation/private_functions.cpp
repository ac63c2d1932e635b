#include "platform/foundation/private_functions.h"

#include <map>

namespace foundation {
namespace {

std::mutex gMutex;
std::map<std::string, void*, std::less<>>& table() {
  static std::map<std::string, void*, std::less<>> t;
  return t;
}

}  // namespace

void* lookupPrivateFunction(std::string_view name) {
  std::lock_guard lock(gMutex);
  auto it = table().find(name);
  return it == table().end() ? nullptr : it->second;
}

void registerPrivateFunction(const std::string& name, void* function) {
  std::lock_guard lock(gMutex);
  if (function) table()[name] = function;
  else table().erase(name);
}

}  // namespace foundation
