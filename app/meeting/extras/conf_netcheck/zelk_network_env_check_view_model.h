#pragma once
// What the network-check window knows of the meeting: the figures the main
// meeting engine pushes into the window (network quality, login and
// registration states, the media server, the conference facts), and the
// checks' questions answered from them and from the host.
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "platform/engine/future.h"

// Ends a quality wait that was still open when the window went.
class NetworkCheckClosedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ZelkNetworkEnvCheckViewModel : public ZelkMeetingBaseViewModel {
 public:
  // Values of netQualityState.
  static constexpr int kQualityUnknown = 0;
  static constexpr int kQualityGood = 1;
  static constexpr int kQualityBad = 2;

  ~ZelkNetworkEnvCheckViewModel() override;

  // Each stores and logs; none notifies. An unchanged quality does neither,
  // a new one ends the quality wait.
  void setReportParams(nlohmann::ordered_json params);
  void setMediaServerState(bool state);
  void setOnRegistState(bool state);
  void setQeCoreState(bool state);
  void setNetQualityState(int state);

  const nlohmann::ordered_json& reportParams() const { return reportParams_; }
  bool mediaServerState() const { return mediaServerState_; }
  bool onRegistState() const { return onRegistState_; }
  bool qeCoreState() const { return qeCoreState_; }
  int netQualityState() const { return netQualityState_; }

  // The app's network permission: true at once on this platform.
  QCoro::Task<bool> requestNetworkPermission();
  // The host's reachability; raises the host's failure.
  QCoro::Task<bool> getNetworkStatus();
  // Whether the pushed quality is good; without one yet it waits for the
  // first (unbounded; the caller bounds it). Every waiter shares one wait,
  // which a dispose ends with NetworkCheckClosedError.
  QCoro::Task<bool> getNetworkQuality();
  // Logged in to the host's connection and registered with the voice SDK.
  QCoro::Task<bool> getServerConnectionStatus();
  // A pushed media-server state needs the network as well; without one a
  // good pushed quality stands in for it.
  QCoro::Task<bool> getMediaServerConnectionStatus();

  void dispose() override;
  std::string runtimeType() const override { return "ZelkNetworkEnvCheckViewModel"; }

 private:
  int netQualityState_ = kQualityUnknown;
  std::optional<engine::Completer<int>> qualityCompleter_;
  bool qeCoreState_ = false;
  bool onRegistState_ = false;
  bool mediaServerState_ = false;
  nlohmann::ordered_json reportParams_ = nlohmann::ordered_json::object();
};
