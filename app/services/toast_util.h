#pragma once
// Notices and questions that the host shows for the window: toasts, button
// dialogs and permission requests with a guide.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

class ToastUtil {
 public:
  // Not awaited; the host's answer and failures are ignored.
  static void showNativeToast(const std::string& message, bool isToMainWindow = false,
                              int64_t yOffset = 0);
  static void show(const std::string& message) { showNativeToast(message, false, -1); }
  static void showToast(const std::string& message, bool isToMainWindow = false) {
    showNativeToast(message, isToMainWindow, -1);
  }
};

class DialogUtils {
 public:
  // The pressed button's position, -1 when the host answers nothing.
  static QCoro::Task<int64_t> showButtonNaiveDialog(std::vector<std::string> buttons,
                                                    std::string content, std::string title,
                                                    std::optional<std::string> dialogKey = {},
                                                    bool cancelAble = false);
  static QCoro::Task<int64_t> dismissNativeDailog();
};

enum class ZelkPermissionAction { unused0 = 0, requestRecord = 1, unused2 = 2, requestCapture = 3 };

// "ZelkPermissionAction.requestRecord", ...
std::string toString(ZelkPermissionAction action);

class PermissionUtil {
 public:
  static QCoro::Task<bool> requestCapturePermissionWithTips();
  static QCoro::Task<bool> requestRecordPermissionWithTips();
  // The host's truth value; false for any other answer.
  static QCoro::Task<bool> sendMessage2Host(ZelkPermissionAction action);
};
