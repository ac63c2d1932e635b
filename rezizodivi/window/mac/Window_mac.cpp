#include "rezizodivi/window/mac/Window_mac.h"

#include "rezizodivi/window/window_context_factory.h"

namespace sk_app {

Window_mac::~Window_mac() { detach(); }

bool Window_mac::attach(BackendType type) {
  if (type != kMetal_BackendType) return false;
  fWindowContext = window_context_factory::MakeMetalForMac({fMainView}, fRequestedDisplayParams);
  onBackendCreated();
  return fWindowContext != nullptr;
}

Window_mac_front::~Window_mac_front() { detach(); }

bool Window_mac_front::attach(BackendType type) {
  if (type != kMetal_BackendType) return false;
  fWindowContext = window_context_factory::MakeMetalForMacFront(fPixelBufferSlot, fRequestedDisplayParams);
  onBackendCreated();
  return fWindowContext != nullptr;
}

}  // namespace sk_app
