/*
 * Keeps one handler per channel name in a map; a pointer from find dangles once its channel is
 * removed, so don't store it.
 */
#include "platform/host/channel_registry.h"

namespace devhost {

void ChannelRegistry::setHandler(const std::string& channel, HostChannelHandler handler) {
  if (handler)
    handlers_[channel] = std::move(handler);
  else
    handlers_.erase(channel);
}

const HostChannelHandler* ChannelRegistry::find(const std::string& channel) const {
  auto it = handlers_.find(channel);
  return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace devhost
