#include "app/shell/controls/host_requests.h"

#include "app/services/api2_host_proxy.h"

QCoro::Task<channels::EncodableValue> sendHostRequest(std::string name,
                                                      nlohmann::ordered_json params) {
  Front2NAMessage message{std::nullopt, std::move(name), params.dump()};
  co_return co_await Api2HostProxy::getInstance().toHostMessage(std::move(message));
}

int64_t nextViewIdentity() {
  static int64_t next = 1;
  return next++;
}
