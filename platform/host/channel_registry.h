#pragma once
// Host-side handlers per channel, shared by all engines: the host-API plugin
// and the host services plug in here. A handler learns which engine spoke.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/channels/binary_messenger.h"
#include "platform/host/engine_id.h"

namespace devhost {

using HostChannelHandler = std::function<void(EngineId engine, const uint8_t* message, size_t size,
                                              channels::BinaryReply reply)>;

class ChannelRegistry {
 public:
  // Installs, replaces or (with an empty handler) removes a channel's handler.
  void setHandler(const std::string& channel, HostChannelHandler handler);
  const HostChannelHandler* find(const std::string& channel) const;
  bool has(const std::string& channel) const { return find(channel) != nullptr; }

 private:
  std::map<std::string, HostChannelHandler> handlers_;
};

}  // namespace devhost
