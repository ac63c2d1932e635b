#pragma once
// The window contexts of the two targets: a ready context, or null.
#include <memory>

#include "platform/metal/metal.h"
#include "rezizodivi/window/window_context.h"

namespace sk_app::window_context_factory {

struct MacWindowInfo {
  metal::NSView* fMainView = nullptr;
};

std::unique_ptr<WindowContext> MakeMetalForMac(const MacWindowInfo& info, const DisplayParams& params);
// slot: the host's variable holding the pixel buffer it shows, which resizes replace.
std::unique_ptr<WindowContext> MakeMetalForMacFront(metal::CVPixelBufferRef* slot, const DisplayParams& params);

}  // namespace sk_app::window_context_factory
