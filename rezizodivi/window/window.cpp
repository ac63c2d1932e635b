#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/window/mac/Window_mac.h"
#include "rezizodivi/window/sk_app_window.h"
#include "rezizodivi/window/window_context.h"

namespace sk_app {

namespace {

// Events with a result go from the last layer to the first; the first that handles one ends
// the walk.
template <typename F>
bool untilHandled(const std::vector<Window::Layer*>& layers, F&& handles) {
  for (auto it = layers.rbegin(); it != layers.rend(); ++it)
    if ((*it)->fActive && handles(**it)) return true;
  return false;
}

template <typename F>
void toEvery(const std::vector<Window::Layer*>& layers, F&& notify) {
  for (Window::Layer* layer : layers)
    if (layer->fActive) notify(*layer);
}

}  // namespace

Window::Window() = default;

Window::~Window() = default;

void Window::detach() { fWindowContext.reset(); }

void Window::pushLayer(Layer* layer) {
  if (!layer) return;
  layer->onAttach(this);
  fLayers.push_back(layer);
}

void Window::onBackendCreated() {
  toEvery(fLayers, [](Layer& l) { l.onBackendCreated(); });
}
void Window::onShown() {
  toEvery(fLayers, [](Layer& l) { l.onShown(); });
}
void Window::onHidden() {
  toEvery(fLayers, [](Layer& l) { l.onHidden(); });
}
void Window::onMouseEnter() {
  toEvery(fLayers, [](Layer& l) { l.onMouseEnter(); });
}
void Window::onMouseLeave() {
  toEvery(fLayers, [](Layer& l) { l.onMouseLeave(); });
}

bool Window::onMouseButton(rodezi::MouseButtonEvent e, rodezi::ModifierKey m) {
  return untilHandled(fLayers, [&](Layer& l) { return l.onMouseButton(e, m); });
}
bool Window::onMouseMotion(rodezi::MouseMotionEvent e, rodezi::ModifierKey m) {
  return untilHandled(fLayers, [&](Layer& l) { return l.onMouseMotion(e, m); });
}
bool Window::onMouseWheel(rodezi::MouseWheelEvent e, rodezi::ModifierKey m) {
  return untilHandled(fLayers, [&](Layer& l) { return l.onMouseWheel(e, m); });
}
bool Window::onTouch(rodezi::TouchFingerEvent e) {
  return untilHandled(fLayers, [&](Layer& l) { return l.onTouch(e); });
}
bool Window::onKey(rodezi::Key k, rodezi::ModifierKey m) {
  return untilHandled(fLayers, [&](Layer& l) { return l.onKey(k, m); });
}
bool Window::onTextEdit(std::string text, int start, int length) {
  return untilHandled(fLayers, [&](Layer& l) { return l.onTextEdit(text, start, length); });
}
bool Window::onTextInput(std::string text) {
  return untilHandled(fLayers, [&](Layer& l) { return l.onTextInput(text); });
}

bool Window::paintWith(const char* what, void (Layer::*step)(SkSurface*), bool prePaint) {
  if (!fWindowContext) return false;
  if (fWindowContext->width() < 1 || fWindowContext->height() < 1) {
    logger::logE("<Window>: %s: invalid window dimension %dx%d", what, fWindowContext->width(),
                 fWindowContext->height());
    return false;
  }
  sk_sp<SkSurface> surface = fWindowContext->getBackbufferSurface();
  if (!surface) {
    logger::logE("<Window>: no backbuffer!?");
    return false;
  }
  if (prePaint) toEvery(fLayers, [](Layer& l) { l.onPrePaint(); });
  toEvery(fLayers, [&](Layer& l) { (l.*step)(surface.get()); });
  if (GrDirectContext* context = fWindowContext->directContext()) context->flushAndSubmit(false);
  fWindowContext->swapBuffers();
  return true;
}

void Window::onPaint() { paintWith("onPaint", &Layer::onPaint, true); }

void Window::onClear() { paintWith("onClear", &Layer::onClear, false); }

void Window::onResize(int width, int height) {
  if (!fWindowContext) return;
  fWindowContext->resize(width, height);
  toEvery(fLayers, [&](Layer& l) { l.onResize(width, height); });
}

void Window::setRequestedDisplayParams(const DisplayParams& params, bool) {
  fRequestedDisplayParams = params;
  if (fWindowContext) fWindowContext->setDisplayParams(fRequestedDisplayParams);
}

int Window::width() const { return fWindowContext ? fWindowContext->width() : 0; }
int Window::height() const { return fWindowContext ? fWindowContext->height() : 0; }
float Window::scaleFactor() const { return fWindowContext ? fWindowContext->scaleFactor() : 1.0f; }
GrDirectContext* Window::directContext() const { return fWindowContext ? fWindowContext->directContext() : nullptr; }

Window* Window::AttachWindow(void* handle, BackendType type) {
  Window* window = nullptr;
  if (Singleton<RezizodiviRoom>::instance()->isFrontRender)
    window = new Window_mac_front(static_cast<metal::CVPixelBufferRef*>(handle));
  else
    window = new Window_mac(static_cast<metal::NSView*>(handle));
  if (!window->attach(type)) {
    delete window;
    return nullptr;
  }
  return window;
}

void Window::DetachWindow(Window** window) {
  if (!window || !*window) return;
  (*window)->detach();
  delete *window;
  *window = nullptr;
}

}  // namespace sk_app
