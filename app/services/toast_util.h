#pragma once
// Notices and questions that the host shows for the window: toasts, button
// dialogs and permission requests with a guide.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "platform/engine/future.h"

class QWidget;

// Where a toast shows inside its window.
enum class ToastGravity {
  top,
  topLeft,
  topRight,
  center,
  centerLeft,
  centerRight,
  bottom,
  bottomLeft,
  bottomRight,
  snackbar
};

// Places a toast of `toast` size in an area of `area` size: its top left corner
// and its width (0 keeps the toast's own); its height follows the width.
using PositionedToastBuilder = std::function<QRect(const QSize& area, const QSize& toast)>;

class ToastUtil {
 public:
  // Not awaited; the host's answer and failures are ignored.
  static void showNativeToast(const std::string& message, bool isToMainWindow = false,
                              int64_t yOffset = 0);
  static void show(const std::string& message) { showNativeToast(message, false, -1); }
  static void showToast(const std::string& message, bool isToMainWindow = false) {
    showNativeToast(message, isToMainWindow, -1);
  }

  // A toast inside the window of `context`, queued behind the ones before it.
  // With `checkHighTap`, nothing shows while an earlier call is less than
  // 2350 ms old. The toast views define this (app/shell/controls/window_toast.cpp).
  static void showCommonToast(QWidget* context, const std::string& message,
                              uint32_t backgroundColor = 0xA3000000,
                              ToastGravity gravity = ToastGravity::center,
                              std::optional<double> gap = {},
                              PositionedToastBuilder positionedToastBuilder = {},
                              bool checkHighTap = false);
};

class DialogUtils {
 public:
  // The pressed button's position, -1 when the host answers nothing.
  static QCoro::Task<int64_t> showButtonNaiveDialog(std::vector<std::string> buttons,
                                                    std::string content, std::string title,
                                                    std::optional<std::string> dialogKey = {},
                                                    bool cancelAble = false);
  static QCoro::Task<int64_t> dismissNativeDailog();

  // A modal alert in the window of `context`: true after the right action,
  // false after the left one, none when closed otherwise. Each action closes
  // the dialog, then runs its callback. Defined with the toast views
  // (app/shell/controls/double_button_dialog.cpp).
  static engine::Future<std::optional<bool>> showDoubleButtonDialog(
      QWidget* context, const std::string& content, const std::string& leftText,
      const std::string& rightText, std::function<void()> rightClick,
      std::optional<std::string> title = {}, std::function<void()> leftClick = {});
};

enum class ZelkPermissionAction { unused0 = 0, requestRecord = 1, unused2 = 2, requestCapture = 3 };

// "ZelkPermissionAction.requestRecord", ...
std::string toString(ZelkPermissionAction action);

class PermissionUtil {
 public:
  static QCoro::Task<bool> requestCapturePermissionWithTips();
  static QCoro::Task<bool> requestRecordPermissionWithTips();
  // Whether the app may use the network for `key` ("voip_pstn": telephone
  // calls; the network check names none). The network needs no permission
  // on this platform: true at once, and the host is not asked.
  static QCoro::Task<bool> requestNetworkPermission(const std::string& key = {});

 private:
  // The host's truth value; false for any other answer.
  static QCoro::Task<bool> _sendMessag2Host(ZelkPermissionAction action);
};
