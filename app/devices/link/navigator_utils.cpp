/*
 * Page requests are logged and passed on to handlers held in one process-wide record. A request
 * whose handler is not installed ends after its log line. Installing a handler again replaces the
 * former one, and an empty function switches that kind of request off.
 */
#include "app/devices/link/navigator_utils.h"

#include "app/services/log_utils.h"

namespace device_link {
namespace {

constexpr char kTag[] = "NavigatorUtils";

struct Handlers {
  NavigatorUtils::PushHandler pushPage;
  NavigatorUtils::PushHandler pushAndClear;
  NavigatorUtils::RemoveHandler remove;
};

// Built on first use, so a handler can be installed even during another file's static
// initialisation.
Handlers& handlers() {
  static Handlers installed;
  return installed;
}

}  // namespace

void NavigatorUtils::setPushPageHandler(PushHandler handler) {
  handlers().pushPage = std::move(handler);
}

void NavigatorUtils::setPushAndClearHandler(PushHandler handler) {
  handlers().pushAndClear = std::move(handler);
}

void NavigatorUtils::setRemoveHandler(RemoveHandler handler) {
  handlers().remove = std::move(handler);
}

void NavigatorUtils::pushNamedPage(const std::string& routeName, std::any arguments) {
  LogUtils::d(kTag, "pushNamedPage::" + routeName);
  if (!handlers().pushPage) return;
  handlers().pushPage({routeName, false, false, std::move(arguments), nullptr});
}

void NavigatorUtils::pushNamedAndRemoveUntil(const std::string& routeName, bool opaque,
                                             std::any arguments,
                                             std::function<void()> dismissCallback) {
  LogUtils::d(kTag, "pushNamedAndRemoveUntil::" + routeName);
  if (!handlers().pushAndClear) return;
  // The request is a temporary that lives only for this call, so a handler must copy whatever it
  // wants to keep, the dismiss callback included.
  handlers().pushAndClear(
      {routeName, false, opaque, std::move(arguments), std::move(dismissCallback)});
}

bool NavigatorUtils::remove(const std::string& name) {
  LogUtils::w(kTag, "remove:: " + name);
  return handlers().remove ? handlers().remove(name) : false;
}

}  // namespace device_link
