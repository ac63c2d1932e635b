#pragma once
// The toast that tells the user they speak while muted, in a window of its
// own: while the main window is small or shows the screen-share bar, a toast
// inside it would not be seen over other applications. One per engine; the
// window closes 5 s after the last show, and the host releases it.
//
// Creating the window takes a round trip to the host. A show during it makes
// no second window, and a close that falls due during it is applied as soon
// as the window exists. A show after the close, before the host released the
// window, makes a new one.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/channels/encodable_value.h"
#include "platform/engine/scheduler.h"

class WindowControllerImpl;

class ConfInMuteToastManager {
 public:
  static constexpr char kTag[] = "ConfInMuteToast";
  static constexpr char kRouteName[] = "ConfToastPage";
  static constexpr double kHeight = 40.0;
  static constexpr double kEnglishWidth = 510.0;
  static constexpr double kOtherWidth = 420.0;
  static constexpr int64_t kHideDelayMs = 5000;

  static ConfInMuteToastManager& instance();
  // Forgets the window and the timer, as a new engine starts; for tests.
  static void resetForTest();

  // The width the toast's text needs in the engine's language.
  static double widthForCurrentLanguage();
  // The frame of the screen area being shared; a zero width when unknown.
  // Installed by the main window.
  static void setSharedScreenFrameSource(std::function<QRectF()> source);

  // Shows the toast `width` points wide for another 5 s.
  QCoro::Task<void> show(double width);
  void cancelInvisibleTimer();
  QCoro::Task<void> _initToastWindow(double width);
  // A message of the toast window `windowId`.
  QCoro::Task<channels::EncodableValue> _onChildWndMessage(int64_t windowId, std::string method,
                                                           channels::EncodableValue args);

  bool hasWindow() const { return static_cast<bool>(toastWindow_); }
  bool creatingWindow() const { return creating_; }
  bool hideTimerRunning() const { return hideTimer_ != 0; }

 private:
  ConfInMuteToastManager() = default;
  void onHideTimer();
  void closeWindow();

  std::unique_ptr<WindowControllerImpl> toastWindow_;
  engine::TimerId hideTimer_ = 0;
  bool creating_ = false;
  // Asked to close; kept until the host releases it.
  bool closing_ = false;
  // The hide timer fired while the window was being created.
  bool closeWhenCreated_ = false;
};
