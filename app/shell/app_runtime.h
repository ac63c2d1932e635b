#pragma once
// The engine's runtime singleton: its host API, the navigator on which the
// host's page requests act, the last route and the once-flags of the
// start-up steps; beside it the entry's globals.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api2_host.h"
#include "platform/navigator/navigator_key.h"

class Api2FrontImpl;

class AppRuntime {
 public:
  static AppRuntime& instance();

  // The proxy through which every app-to-host call of the engine goes.
  Api2Host api2Host;
  bool isInitialized = false;
  bool isMeetingMainInitialized = false;
  // The navigator on which the host's page requests act; pages that bring a
  // navigator of their own put its key here.
  std::optional<nav::NavigatorKey> navigatorKey;
  // A navigator holds that key: the engine's page tree is mounted, so a
  // dialog can be drawn in the engine.
  bool hasMountedPage() const { return navigatorKey && navigatorKey->currentState(); }
  // Path of the route the router generated last.
  std::string lastRoutePath = "Unknown";

  // The engine's implementation of the host-to-app API, made at first use.
  static Api2FrontImpl& api2FrontImpl();

  // Once per engine: installs the host-to-app handlers, fixes the platform
  // flags and creates the user manager.
  void init();
  // Once per engine, for the main meeting window: creates the meeting
  // channel, then runs the meeting set-up steps in their order.
  void initMeetingMain();
  // The meeting services' set-up steps, added by the meeting modules when
  // they are linked in; initMeetingMain runs them once.
  static std::vector<std::function<void()>>& meetingMainSetUpSteps();
};

// A message of the engine to the host without a message type: `event` and
// its parameters, straight through the runtime's host API (the traffic
// monitor does not count it). The host's answer; HostChannelError when the
// host fails it. The desktop channel manager's sendMessage, and the same
// send for the layers below the shell.
QCoro::Task<channels::EncodableValue> sendHostEvent(std::string event,
                                                    std::optional<std::string> params = {});

// The key of the app's root navigator, made at first use by the exception
// catcher (which keeps it to find the current screen).
nav::NavigatorKey& navigatorKey();
// The path of the route generated last; absent until the first route.
std::optional<std::string>& currentPagePath();

struct PlatformConfig {
  static bool isMobile();
  static bool isDesktop();
};
