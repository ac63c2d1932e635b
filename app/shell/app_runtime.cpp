#include "app/shell/app_runtime.h"

#include "app/services/api2_front_impl.h"

AppRuntime& AppRuntime::instance() {
  static AppRuntime runtime;
  return runtime;
}

Api2FrontImpl& AppRuntime::api2FrontImpl() {
  static Api2FrontImpl impl;
  return impl;
}

void AppRuntime::init() {
  if (isInitialized) return;
  isInitialized = true;
  Api2Front::setup(&api2FrontImpl());
}
