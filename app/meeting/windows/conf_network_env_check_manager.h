#pragma once
// The network-check window of a running meeting, seen from the main meeting
// engine: the one place that opens, places, feeds and closes it. The window
// runs in an engine of its own (route "ConfNetworkEnvCheckMainPage") and
// gets from here the data only this engine has.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/windows/conf_net_check_header.h"
#include "app/services/listener_list.h"
#include "app/services/serial_queue.h"
#include "app/services/velacord_state_change_util.h"
#include "platform/channels/encodable_value.h"

class WindowControllerImpl;


class ConfNetworkEnvCheckManager : public ZelkConferenceServiceDelegate,
                                   public ConfNetCheckHeader,
                                   public std::enable_shared_from_this<ConfNetworkEnvCheckManager> {
 public:
  static constexpr char kTag[] = "ConfNetworkEnvCheckManager";
  static constexpr char kRouteName[] = "ConfNetworkEnvCheckMainPage";
  // How long the new page gets to register its handler before the data.
  static constexpr int kDataDelayMs = 1000;

  static ConfNetworkEnvCheckManager& instance();
  // Forgets the window and the registrations, as a new engine starts.
  static void resetForTest();
  // Routes the main engine's "network_check" and "close_network_check" here.
  static void installCommands();
  ~ConfNetworkEnvCheckManager() override;

  // Queue the open (in the given mode) and the close; each runs after the
  // requests before it have ended.
  void showNetCheckWindow(bool simpleMode);
  void closeNetCheckWindow();

  // The window's frame for a mode on a visible screen frame.
  static QRectF placement(const QRectF& screen, bool simpleMode);
  // {"cid", "meeting_source", "front", "anonymous", "mediaStatus"}.
  static nlohmann::ordered_json confInfo();
  // The window's creation options.
  static channels::EncodableMap windowOptions(const QRectF& frame, bool simpleMode);

  bool isSimpleMode() const { return isSimpleMode_; }
  std::optional<int64_t> windowId() const;

  // ---- conference-service listener --------------------------------------------------------
  void onConferenceMemberChanged(Conference&, const MemberPtr&, std::optional<DeviceState>,
                                 std::optional<std::string>, std::optional<bool>,
                                 std::optional<MemberNetworkStatus> netStatus) override;
  void onSdkAudioMediaStateChanged() override;

 private:
  ConfNetworkEnvCheckManager() = default;
  QCoro::Task<void> openTask();
  QCoro::Task<void> closeTask();
  QCoro::Task<void> sendDataLater();
  QCoro::Task<channels::EncodableValue> onWindowMessage(int64_t windowId, std::string method);
  void send(const std::string& method, nlohmann::ordered_json args);
  void startListening();
  void stopListening();

  bool isSimpleMode_ = false;
  SerialQueue taskQueue_;
  std::unique_ptr<WindowControllerImpl> netCheckWindowController_;
  std::optional<MemberNetworkStatus> lastNetStatus_;
  ListenerRef<void(ZelkUserState)> loginStateListener_;
  bool listening_ = false;
};
