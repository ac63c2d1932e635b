#pragma once
// The link logic's way to pages. It never touches a navigator itself: the
// window's start-up (Bridge::startApp) installs the handlers, and until then
// every request is dropped.
#include <any>
#include <functional>
#include <string>

namespace device_link {

// One push request as the link logic makes it. `isReplace`, `opaque` and
// `dismissCallback` are carried for the handlers; this client's handlers
// do not use them.
struct PushRequest {
  std::string routeName;
  bool isReplace = false;
  bool opaque = false;
  std::any arguments;
  std::function<void()> dismissCallback;
};

class NavigatorUtils {
 public:
  using PushHandler = std::function<void(const PushRequest& request)>;
  using RemoveHandler = std::function<bool(const std::string& name)>;

  static void setPushPageHandler(PushHandler handler);
  static void setPushAndClearHandler(PushHandler handler);
  static void setRemoveHandler(RemoveHandler handler);

  static void pushNamedPage(const std::string& routeName, std::any arguments = {});
  static void pushNamedAndRemoveUntil(const std::string& routeName, bool opaque = true,
                                      std::any arguments = {},
                                      std::function<void()> dismissCallback = nullptr);
  // False before the start-up installed a handler, else the handler's answer.
  static bool remove(const std::string& name);
};

}  // namespace device_link
