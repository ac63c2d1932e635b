/*
 * Keeps a mutex-guarded set of (kind, address) pairs and turns address text back into a pointer
 * only when that pair is present.
 */
#include "areffect/engine/bridge/handle_registry.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

namespace ae {
namespace {

// Records are made and freed on the host's threads as well as the engine's.
std::mutex& registry_mutex() {
  static std::mutex m;
  return m;
}

std::set<std::pair<int, const void*>>& registry() {
  // Never deleted, so the set still exists for records destroyed during process exit.
  static auto* live = new std::set<std::pair<int, const void*>>();
  return *live;
}

}  // namespace

void register_live_handle(HandleKind kind, const void* record) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  registry().insert({static_cast<int>(kind), record});
}

void unregister_live_handle(HandleKind kind, const void* record) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  registry().erase({static_cast<int>(kind), record});
}

bool is_live_handle(HandleKind kind, const void* record) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  // The kind is part of the key, so a texture's address does not pass as an image.
  return registry().count({static_cast<int>(kind), record}) != 0;
}

std::string handle_text(const void* record) {
  return std::to_string(static_cast<long long>(reinterpret_cast<intptr_t>(record)));
}

const void* resolve_handle(HandleKind kind, const std::string& text) {
  if (text.empty()) return nullptr;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // Rejects overflow, text without a number such as abc, trailing characters as in 12x, and zero;
  // 4096 goes on to the lookup.
  if (errno != 0 || end == text.c_str() || *end != 0 || value == 0) return nullptr;
  const void* record = reinterpret_cast<const void*>(static_cast<intptr_t>(value));
  return is_live_handle(kind, record) ? record : nullptr;
}

}  // namespace ae
