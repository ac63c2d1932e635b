#pragma once
// The offscreen surface a cached layer draws into: the target canvas's size, 8 bits a channel
// and premultiplied, in memory for the raster back end and made by the target canvas otherwise,
// so that a GPU target keeps its layers on the GPU.
#include "platform/gfx/core/sk_ref_cnt.h"
#include "rezizodivi/window/sk_app_window.h"

class SkCanvas;
class SkSurface;

// Null when the canvas can make none (the layer then draws straight onto it).
sk_sp<SkSurface> makeOffscreenSurface(SkCanvas* canvas, sk_app::Window::BackendType backend);
