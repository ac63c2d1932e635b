#pragma once
// The in-meeting chat window, seen from the main meeting engine: the one
// place that creates, places, feeds and closes it. The window runs in an
// engine of its own (route "ConfChatWindow") and meets this manager only
// through the multi-window plugin.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/service/zelk_meeting_im_service.h"
#include "platform/channels/encodable_value.h"

class WindowControllerImpl;

class ConfChatManager : public ZelkMeetingIMServiceDelegate,
                        public std::enable_shared_from_this<ConfChatManager> {
 public:
  static constexpr char kTag[] = "ConfChatManager";
  static constexpr char kRouteName[] = "ConfChatWindow";
  static constexpr double kWidth = 344;
  static constexpr double kHeight = 416;
  static constexpr double kScreenMargin = 10;
  // A click this soon after the popup hid on losing focus closes it.
  static constexpr int64_t kToggleMs = 700;

  // Made at the first use, then registered with the IM service.
  static ConfChatManager& instance();
  // Forgets the window and the registration, as a new engine starts.
  static void resetForTest();
  ~ConfChatManager() override;

  // Opens the window above `referRect` (popup) or centred (separate
  // window), or reuses the one made before.
  QCoro::Task<void> show(QRectF referRect, bool forceIndependent = false,
                         bool isSharingScreen = false);
  // Asks an existing window to centre itself in `rect` as a separate window.
  QCoro::Task<void> forceWindwoToCenterInScreen(QRectF rect, bool isAbsoulte = false);

  bool hasWindow() const { return window_ != nullptr; }
  bool windowShown() const { return windowShown_; }
  bool independentMode() const { return independentMode_; }
  std::optional<int64_t> windowId() const;

  // ---- IM-service listener -------------------------------------------------------------
  void onFetchMsgFinish() override;
  void onPullMoreMsgFinish() override;
  void onConferenceMessageReceive(const std::shared_ptr<ConferenceMessage>& message) override;

 private:
  ConfChatManager() = default;
  QCoro::Task<void> _initIMWindow(QRectF frame, bool isSharingScreen);
  QCoro::Task<void> _syncToIMWindow(channels::EncodableValue data);
  QCoro::Task<channels::EncodableValue> _onChildWndMessage(int64_t windowId, std::string method,
                                                           channels::EncodableValue args);
  void forgetWindow();
  static void selectChatButton(bool selected);

  std::unique_ptr<WindowControllerImpl> window_;
  bool creating_ = false;
  bool independentMode_ = false;
  bool windowShown_ = false;
  int64_t lastConfCid_ = 0;
  bool canShowOnClick_ = true;
  int64_t lastLossFocusTime_ = 0;
};
