#pragma once
// The viewer's input capture: the browser's Cocoa events for the plug-in
// window and the system's modifier-key changes become the share protocol's
// three reports (pointer position with RFB buttons, wheel, virtual key with
// release and repeat bits). Positions are mapped back through the page's
// zoom. A release is reported only for a key whose press was, and losing
// focus releases every held key. Main thread.
#include <cstdint>
#include <memory>
#include <set>

#include "platform/npapi/plugin_core.h"

namespace qemedia {

// Key data bits.
constexpr uint32_t kKeyReleased = 0x80000000u;
constexpr uint32_t kKeyRepeated = 0x40000000u;

// RFB button bits of the plug-in's button bits (0 left, 1 right, 2 middle).
uint32_t rfbButtons(uint32_t pluginButtons);
// The wheel report of signed 8-bit amounts with RFB buttons.
uint32_t wheelValue(int8_t dx, int8_t dy, uint32_t buttons);

class EventSource;

// The observer registered with the plug-in window.
template <class T>
class WindowsEventSink : public FB::PluginEventSink {
 public:
  explicit WindowsEventSink(T* source) : source_(source) {}
  bool HandleEvent(FB::PluginEvent* event, FB::PluginWindow* window) override;
  std::weak_ptr<FB::PluginWindow> window;

 private:
  T* source_;
};

class EventSource {
 public:
  explicit EventSource(bool enabled);
  virtual ~EventSource();
  virtual void onMouse(int32_t x, int32_t y, uint32_t buttons) = 0;
  virtual void onWheel(int32_t x, int32_t y, uint32_t value) = 0;
  virtual void onKey(uint32_t keyCode, uint32_t keyData) = 0;
  virtual void onDraw(CGContextRef context) = 0;

  // Binds to the window (null: only resets the pointer state). Always true.
  bool init(const FB::PluginWindowPtr& window);
  void detach();
  void onEvent(const NPCocoaEvent& event);
  void onKeyEvent(uint32_t keyCode, uint32_t keyData);
  // The page's wheel, at the last pointer position.
  void onMouseWheelEvent(int8_t dx, int8_t dy);
  void setZoom(double zoom) { m_zoom = zoom; }
  double zoom() const { return m_zoom; }
  bool enabled() const { return m_enabled; }

 private:
  struct ModifierMonitor;

  bool m_enabled;
  bool m_focused = false;
  int32_t m_lastX = 0, m_lastY = 0;
  double m_zoom = 100.0;
  uint32_t m_buttons = 0;
  std::unique_ptr<ModifierMonitor> m_modifierMonitor;
  std::shared_ptr<WindowsEventSink<EventSource>> m_sink;
  std::set<uint32_t> m_pressedKeys;
};

// Forwards the reports to the owner's conference core, when it has one.
template <class Owner>
class TEventRecorder : public EventSource {
 public:
  TEventRecorder(bool enabled, Owner* owner) : EventSource(enabled), owner_(owner) {}
  ~TEventRecorder() override { detach(); }
  void onMouse(int32_t x, int32_t y, uint32_t buttons) override {
    if (auto* core = owner_->confCore()) core->onMouseEvent(uint32_t(x), uint32_t(y), buttons);
  }
  void onWheel(int32_t x, int32_t y, uint32_t value) override {
    if (auto* core = owner_->confCore()) core->onMouseWheel(uint32_t(x), uint32_t(y), value);
  }
  void onKey(uint32_t keyCode, uint32_t keyData) override {
    if (auto* core = owner_->confCore()) core->onKeyEvent(keyCode, keyData);
  }
  void onDraw(CGContextRef context) override { owner_->onDraw(context); }

 private:
  Owner* owner_;
};

}  // namespace qemedia
