#pragma once
// The host's own channels that every engine may call: the shared key-value
// store and the folders. Both use the standard method codec.
//
// "velacord/key_value":
//   get(key) -> value or null        set([key, value]) -> null
//   remove(key) -> bool              getAll(prefix or null) -> {key: value}
//   clear(prefix or null) -> null
// "velacord/paths":
//   get(kind) -> folder; kind is "data", "cache", "temporary", "documents"
//   or "downloads"
#include "platform/host/channel_registry.h"
#include "platform/host/host_paths.h"
#include "platform/host/key_value_store.h"

namespace devhost {

inline constexpr const char* kKeyValueChannel = "velacord/key_value";
inline constexpr const char* kPathsChannel = "velacord/paths";

void installHostServices(ChannelRegistry& registry, KeyValueStore& store, const HostPaths& paths);

}  // namespace devhost
