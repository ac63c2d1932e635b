#include "app/services/dns_manager.h"

#include <algorithm>

#include "app/services/api2_front_impl.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/json_text.h"

DNSManager& DNSManager::instance() {
  static DNSManager manager;
  return manager;
}

DNSManager::DNSManager() {
  pushed_ = Api2FrontImpl::getEventBus().on<DNSServerData>([this](const DNSServerData& data) {
    servers[data.bizType] = data;
    tell(data.bizType);
  });
}

void DNSManager::tell(DNSBizType type) {
  const auto snapshot = listeners_;
  for (const auto& weak : snapshot) {
    if (auto listener = weak.lock()) listener->DNSManagerServerChanged(type);
  }
}

void DNSManager::registerListener(const std::shared_ptr<DNSManagerListener>& listener) {
  listeners_.push_back(listener);
  std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
}

void DNSManager::unregisterListener(const std::shared_ptr<DNSManagerListener>& listener) {
  std::erase_if(listeners_, [&](const auto& weak) {
    auto alive = weak.lock();
    return !alive || alive == listener;
  });
}

QCoro::Task<std::optional<DNSServerData>> DNSManager::fetchServcieWith(DNSBizType type) {
  if (auto it = servers.find(type); it != servers.end()) {
    // A named copy: g++ 12 moves from `it->second` in a co_return, which
    // would empty the stored entry.
    DNSServerData stored = it->second;
    co_return stored;
  }
  const nlohmann::ordered_json params = {{"bizType", bizType(type)}};
  Front2NAMessage ask{"front_msg_type_normal", "fetch_dns_service_hosts", toJsonText(params)};
  const auto answer = co_await Api2HostProxy::getInstance().toHostMessage(std::move(ask));
  const auto* text = answer.getIf<std::string>();
  if (!text) co_return std::nullopt;
  auto data = DNSServerData::fromJson(*text);
  // Only news is told: a listener that fetches again on every change would
  // otherwise ask the host without end while it has no entry.
  if (data) {
    servers[data->bizType] = *data;
    tell(type);
  }
  co_return data;
}
