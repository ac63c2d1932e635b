#pragma once
// The board's render window: it takes the host's window and input events (the same calls as
// the session's window-event interface), hands them to its layers, and paints the layers into
// a GPU surface of its window context. Two targets exist: the host's native view, and a pixel
// buffer shared with the host, which reads it on its own thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/core/sk_ref_cnt.h"
#include "rezizodivi/api/window_event_delegator.h"
#include "rezizodivi/window/display_params.h"

class GrDirectContext;
class SkSurface;

namespace sk_app {

class WindowContext;

class Window : public rodezi::WindowEventDelegator {
 public:
  enum BackendType {
    kMetal_BackendType = 0,   // the only one a window is made with
    kRaster_BackendType = 1,  // layers draw their offscreen images in memory
  };

  class Layer {
   public:
    virtual ~Layer() = default;
    virtual void onBackendCreated() {}
    virtual void onAttach(Window*) {}
    virtual void onShown() {}
    virtual void onHidden() {}
    virtual void onPrePaint() {}
    virtual void onPaint(SkSurface*) {}
    virtual void onClear(SkSurface*) {}
    virtual void onResize(int, int) {}
    virtual void onMouseEnter() {}
    virtual void onMouseLeave() {}
    virtual bool onMouseButton(rodezi::MouseButtonEvent, rodezi::ModifierKey) { return false; }
    virtual bool onMouseMotion(rodezi::MouseMotionEvent, rodezi::ModifierKey) { return false; }
    virtual bool onMouseWheel(rodezi::MouseWheelEvent, rodezi::ModifierKey) { return false; }
    virtual bool onTouch(rodezi::TouchFingerEvent) { return false; }
    virtual bool onKey(rodezi::Key, rodezi::ModifierKey) { return false; }
    virtual bool onTextEdit(std::string, int, int) { return false; }
    virtual bool onTextInput(std::string) { return false; }

    bool fActive = true;
  };

  // The events go to every active layer, first to last; those with a result from the last to
  // the first, until one handles it.
  void onShown() override;
  void onHidden() override;
  void onPaint() override;
  void onResize(int width, int height) override;
  void onMouseEnter() override;
  void onMouseLeave() override;
  bool onMouseButton(rodezi::MouseButtonEvent event, rodezi::ModifierKey modifiers) override;
  bool onMouseMotion(rodezi::MouseMotionEvent event, rodezi::ModifierKey modifiers) override;
  bool onMouseWheel(rodezi::MouseWheelEvent event, rodezi::ModifierKey modifiers) override;
  bool onTouch(rodezi::TouchFingerEvent event) override;
  bool onKey(rodezi::Key key, rodezi::ModifierKey modifiers) override;
  bool onTextEdit(std::string text, int start, int length) override;
  bool onTextInput(std::string text) override;

  virtual ~Window();
  virtual bool attach(BackendType type) = 0;
  virtual void detach();
  virtual const DisplayParams& getRequestedDisplayParams() { return fRequestedDisplayParams; }
  virtual void setRequestedDisplayParams(const DisplayParams& params, bool allowReattach = true);
  virtual void onInval() = 0;

  void pushLayer(Layer* layer);
  void onBackendCreated();
  void onClear();
  int width() const;
  int height() const;
  float scaleFactor() const;
  GrDirectContext* directContext() const;
  WindowContext* windowContext() const { return fWindowContext.get(); }

  // A window for the host's handle: its pixel-buffer slot when the session renders into a
  // pixel buffer, else its native view. Null when the context cannot be made.
  static Window* AttachWindow(void* handle, BackendType type);
  static void DetachWindow(Window** window);

 protected:
  Window();
  // Paints through the context's back buffer; false (logged) when there is none to paint.
  bool paintWith(const char* what, void (Layer::*step)(SkSurface*), bool prePaint);

  std::vector<Layer*> fLayers;
  DisplayParams fRequestedDisplayParams;
  std::unique_ptr<WindowContext> fWindowContext;
};

}  // namespace sk_app
