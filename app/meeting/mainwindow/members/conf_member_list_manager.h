#pragma once
// The member-list window of a meeting room's attendees, seen from the main
// meeting engine: the one place that creates, places, feeds and closes it.
// The window runs in an engine of its own (route "ConfMemberList") and
// meets this manager only through the multi-window plugin.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "platform/channels/encodable_value.h"

class Conference;
class WindowControllerImpl;

class ConfMemberListManager : public ZelkConferenceServiceDelegate,
                              public std::enable_shared_from_this<ConfMemberListManager> {
 public:
  static constexpr char kTag[] = "ConfMemberListManager";
  static constexpr char kRouteName[] = "ConfMemberList";
  static constexpr double kWidth = 352;
  static constexpr double kHeight = 194;

  // Made at the first use, then registered with the conference service.
  static ConfMemberListManager& instance();
  // Forgets the window and the registration, as a new engine starts.
  static void resetForTest();
  ~ConfMemberListManager() override;

  // Opens the window, or moves an existing one back to the centre and
  // refreshes it.
  QCoro::Task<void> show(std::shared_ptr<Conference> conference);

  // What the window shows: {"name", "members" (the joined members' JSON)}.
  static nlohmann::ordered_json dataOf(const Conference& conference);
  // 100 above the centre of the screen that holds the main window.
  static QRectF placement(const QRectF& screen);

  bool isOpen() const { return open_; }
  std::optional<int64_t> windowId() const;

  // ---- conference-service listener --------------------------------------------------------
  void onJoinedMemberChanged() override;
  // The user's meeting room left the meeting: its attendees are asked again.
  void onLeaveConfRoom(int64_t cid) override;

 private:
  ConfMemberListManager() = default;
  QCoro::Task<void> _initIMWindow(std::shared_ptr<Conference> conference);
  QCoro::Task<void> _syncMsgListToIMWindow();
  QCoro::Task<channels::EncodableValue> _onChildWndMessage(int64_t windowId, std::string method);
  void forgetWindow();

  bool open_ = false;
  // One creation at a time: a second show while the plugin answers makes no
  // second window.
  bool creating_ = false;
  std::unique_ptr<WindowControllerImpl> window_;
};
