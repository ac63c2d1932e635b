/*
 * Holds the engine's process-wide objects as function-local statics, made at first use, and starts
 * them up once. sendHostEvent is the shared route for sending the host an event without a message
 * type.
 */
#include "app/shell/app_runtime.h"

#include "app/services/api2_front_impl.h"
#include "app/services/front_exception_catcher.h"
#include "app/services/user_manager.h"

AppRuntime& AppRuntime::instance() {
  static AppRuntime runtime;
  return runtime;
}

QCoro::Task<channels::EncodableValue> sendHostEvent(std::string event,
                                                    std::optional<std::string> params) {
  Front2NAMessage message{std::nullopt, std::move(event), std::move(params)};
  co_return co_await AppRuntime::instance().api2Host.toHostMessage(std::move(message));
}

Api2FrontImpl& AppRuntime::api2FrontImpl() {
  static Api2FrontImpl impl;
  return impl;
}

void AppRuntime::init() {
  if (isInitialized) return;
  // Set before the steps run, so a call to init() from within them returns at once.
  isInitialized = true;
  Api2Front::setup(&api2FrontImpl());
  PlatformConfig::isMobile();
  // Creating it hooks its push handler into api2FrontImpl() and sends the first request for the
  // current user.
  UserManager::instance();
}

std::vector<std::function<void()>>& AppRuntime::meetingMainSetUpSteps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

nav::NavigatorKey& navigatorKey() {
  static nav::NavigatorKey key = FrontExceptionCatcher::navigatorKey();
  return key;
}

std::optional<std::string>& currentPagePath() {
  static std::optional<std::string> path;
  return path;
}

bool PlatformConfig::isMobile() {
  static const bool mobile = false;
  return mobile;
}

bool PlatformConfig::isDesktop() {
  static const bool desktop = true;
  return desktop;
}
