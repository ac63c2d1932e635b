#pragma once
// The render window of the two targets: the host's native view, or the host's pixel-buffer
// slot.
#include "platform/metal/metal.h"
#include "rezizodivi/window/sk_app_window.h"

namespace sk_app {

class Window_mac : public Window {
 public:
  explicit Window_mac(metal::NSView* view) : fMainView(view) {}
  ~Window_mac() override;
  bool attach(BackendType type) override;
  void onInval() override {}

 private:
  metal::NSView* fMainView;
};

class Window_mac_front : public Window {
 public:
  explicit Window_mac_front(metal::CVPixelBufferRef* slot) : fPixelBufferSlot(slot) {}
  ~Window_mac_front() override;
  bool attach(BackendType type) override;
  void onInval() override {}

 private:
  metal::CVPixelBufferRef* fPixelBufferSlot;
};

}  // namespace sk_app
