#pragma once
// Button dialogs of the desktop windows: the host's native dialog, or the
// in-app one on the root navigator. Results: 0 first button, 1 second
// button, -1 closed without a button or no answer.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nav {
class Navigator;
}

class DesktopDialogUtils {
 public:
  static QCoro::Task<int64_t> showButtonDialog(std::vector<std::string> buttons,
                                               std::string content, std::string title,
                                               bool useFrontDialog, bool cancelAble = false);
  static QCoro::Task<int64_t> showButtonNaiveDialog(std::vector<std::string> buttons,
                                                    std::string content, std::string title = "",
                                                    std::optional<std::string> dialogKey = {},
                                                    bool cancelAble = false);
  static QCoro::Task<int64_t> showButtonFrontDialogForMac(std::vector<std::string> buttons,
                                                          bool cancelAble, std::string content,
                                                          nav::Navigator* context,
                                                          std::string dialogKey,
                                                          std::string title);
  static bool isFrontDialogShowing();
  static int64_t dismissButtonDailog();
  static QCoro::Task<int64_t> dismissNativeDailog();

  struct ActiveDialog;
  // The in-app dialogs on screen, by key.
  static std::map<std::string, std::shared_ptr<ActiveDialog>>& _activeDialogs();
};
