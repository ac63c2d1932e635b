#include "platform/foundation/private_functions.h"

#include <map>

#include "platform/foundation/url_response.h"

namespace foundation {
namespace {

// The version text a response's message arrived in ("HTTP/1.1"), as the
// system's network library answers it; null when the response has none.
const char* copyVersionOfResponse(const HTTPURLResponse& response) {
  return response.httpVersion() ? response.httpVersion()->c_str() : nullptr;
}

std::mutex gMutex;
std::map<std::string, void*, std::less<>>& table() {
  static std::map<std::string, void*, std::less<>> t = {
      {"_CFHTTPMessageCopyVersionOfResponse", reinterpret_cast<void*>(&copyVersionOfResponse)},
  };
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
