#pragma once
// Whether the machine is online, and whether the client is connected to the
// service, as the host sees it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

enum class QEIMSNetworkState { connected, disconnected, unknown };
// "QEIMSNetworkState.connected", … as the request logs write it.
const char* toString(QEIMSNetworkState state);

// The disconnect cause of a conference member before any cause is known.
struct DisconnectCause {
  static constexpr int NOT_VALID = -1;
};

class Reachability {
 public:
  // The host's status number ("network_reachability_status").
  static QCoro::Task<int64_t> networkStatus();
  // False for 0 and -1.
  static QCoro::Task<bool> isNetworkOn();
};

// The client's connection state, as a value and as a stream of changes.
class ZelkNetworkConnection {
 public:
  using Listener = std::function<void(QEIMSNetworkState)>;
  using Subscription = std::shared_ptr<void>;

  // Made on first use; asks the host for the state once.
  static ZelkNetworkConnection& instance();
  ZelkNetworkConnection();

  QEIMSNetworkState state() const { return state_; }
  // Hears states sent from now on, while the subscription is held.
  [[nodiscard]] Subscription listen(Listener listener);
  // Status 0 connected, 1 disconnected; type -1 means no change of network.
  void updateNetworkStatus(int64_t status, int64_t type);

  // The state for a reachability number (creation) and for a status
  // (updates).
  static QEIMSNetworkState stateOfReachability(int64_t status);
  static QEIMSNetworkState stateOfStatus(int64_t status);

 private:
  QCoro::Task<void> askHost();
  QEIMSNetworkState state_ = QEIMSNetworkState::unknown;
  std::vector<std::weak_ptr<Listener>> listeners_;
};
