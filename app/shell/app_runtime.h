#pragma once
// The engine's runtime singleton: its host API, the last route and the
// once-flags of the start-up steps.
#include <string>

#include "app/services/api2_host.h"

class Api2FrontImpl;

class AppRuntime {
 public:
  static AppRuntime& instance();

  // The proxy through which every app-to-host call of the engine goes.
  Api2Host api2Host;
  bool isInitialized = false;
  bool isMeetingMainInitialized = false;
  // Path of the route the router generated last.
  std::string lastRoutePath = "Unknown";

  // The engine's implementation of the host-to-app API, made at first use.
  static Api2FrontImpl& api2FrontImpl();

  // Once per engine: installs the host-to-app handlers.
  void init();
};
