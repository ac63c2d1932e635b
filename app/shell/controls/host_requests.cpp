#include "app/shell/controls/host_requests.h"

#include "app/shell/desktop_channel_manager.h"

QCoro::Task<channels::EncodableValue> sendHostRequest(std::string name,
                                                      nlohmann::ordered_json params) {
  co_return co_await DesktopChannelManager::instance().sendMessage(std::move(name),
                                                                   std::move(params));
}

int64_t nextViewIdentity() {
  static int64_t next = 1;
  return next++;
}
