#include "app/services/reachability.h"

#include <algorithm>

#include "app/services/api2_host.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

QCoro::Task<int64_t> Reachability::networkStatus() {
  Front2NAMessage ask{"front_msg_type_normal", "network_reachability_status", std::nullopt};
  const auto answer = co_await Api2HostProxy::getInstance().toHostMessage(std::move(ask));
  if (answer.is<int32_t>() || answer.is<int64_t>()) co_return answer.longValue();
  if (const auto* real = answer.getIf<double>()) co_return static_cast<int64_t>(*real);
  throw HostAnswerTypeError("network_reachability_status answered a " +
                            hostValueTypeName(answer) + ", not a num");
}

QCoro::Task<bool> Reachability::isNetworkOn() {
  const int64_t status = co_await networkStatus();
  co_return status != 0 && status != -1;
}

ZelkNetworkConnection& ZelkNetworkConnection::instance() {
  static ZelkNetworkConnection connection;
  return connection;
}

ZelkNetworkConnection::ZelkNetworkConnection() { engine::detach(askHost()); }

// Detached: a host that fails to answer, or answers no number, is the
// engine's uncaught error, and the state stays unknown.
QCoro::Task<void> ZelkNetworkConnection::askHost() {
  state_ = stateOfReachability(co_await Reachability::networkStatus());
}

QEIMSNetworkState ZelkNetworkConnection::stateOfReachability(int64_t status) {
  if (status >= 1 && status <= 4) return QEIMSNetworkState::connected;
  return status == 0 ? QEIMSNetworkState::disconnected : QEIMSNetworkState::unknown;
}

QEIMSNetworkState ZelkNetworkConnection::stateOfStatus(int64_t status) {
  if (status == 0) return QEIMSNetworkState::connected;
  return status == 1 ? QEIMSNetworkState::disconnected : QEIMSNetworkState::unknown;
}

ZelkNetworkConnection::Subscription ZelkNetworkConnection::listen(Listener listener) {
  auto held = std::make_shared<Listener>(std::move(listener));
  listeners_.push_back(held);
  return held;
}

void ZelkNetworkConnection::updateNetworkStatus(int64_t status, int64_t type) {
  const QEIMSNetworkState next = stateOfStatus(status);
  if (next == state_ && type == -1) return;
  state_ = next;
  std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
  const auto snapshot = listeners_;
  for (const auto& weak : snapshot) {
    if (auto listener = weak.lock()) (*listener)(next);
  }
}

const char* toString(QEIMSNetworkState state) {
  switch (state) {
    case QEIMSNetworkState::connected:
      return "QEIMSNetworkState.connected";
    case QEIMSNetworkState::disconnected:
      return "QEIMSNetworkState.disconnected";
    case QEIMSNetworkState::unknown:
      break;
  }
  return "QEIMSNetworkState.unknown";
}
