#include "qemedia/plugin/event_source.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "platform/keyboard/event_monitor.h"
#include "qemedia/core/share_log.h"

namespace qemedia {

uint32_t rfbButtons(uint32_t b) { return (b & 1) | ((b >> 1) & 2) | ((b & 2) << 1); }

uint32_t wheelValue(int8_t dx, int8_t dy, uint32_t buttons) {
  uint32_t v = uint32_t(std::abs(int(dy))) << 24 | uint32_t(std::abs(int(dx))) << 16 | buttons;
  if (dy > 0) v |= 8;
  if (dy < 0) v |= 16;
  if (dx < 0) v |= 32;
  if (dx > 0) v |= 64;
  return v;
}

template <class T>
bool WindowsEventSink<T>::HandleEvent(FB::PluginEvent* event, FB::PluginWindow* window) {
  auto* cocoa = dynamic_cast<FB::MacEventCocoa*>(event);
  if (cocoa && window) source_->onEvent(cocoa->msg);
  return false;
}

template class WindowsEventSink<EventSource>;

// The key callback the flags-changed monitor calls, and the monitor's token.
struct EventSource::ModifierMonitor {
  std::function<void(uint16_t, uint32_t)> callback;
  int token = 0;
  ~ModifierMonitor() {
    if (token) keyboard::removeMonitor(token);
  }
};

namespace {

// Up or down of a modifier key by whether its flag is still set.
uint32_t modifierKeyData(uint16_t keyCode, uint64_t flags) {
  uint64_t flag = 0;
  switch (keyCode) {
    case 54:
    case 55:
      flag = keyboard::kEventFlagCommand;
      break;
    case 56:
    case 60:
      flag = keyboard::kEventFlagShift;
      break;
    case 57:
      flag = keyboard::kEventFlagCapsLock;
      break;
    case 58:
    case 61:
      flag = keyboard::kEventFlagOption;
      break;
    case 59:
    case 62:
      flag = keyboard::kEventFlagControl;
      break;
    default:
      return kKeyReleased;
  }
  return (flags & flag) ? 0 : kKeyReleased;
}

// The low 8 bits of the amount's integer part, as a signed number. The
// browser's value is not trusted to fit an integer.
int8_t lowByte(double amount) {
  if (!std::isfinite(amount)) return 0;
  const double whole = std::fmod(std::trunc(amount), 256.0);
  return int8_t(uint8_t(int(whole) & 0xFF));
}

// The integer part, held to what a position can be.
int32_t toPixel(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

}  // namespace

EventSource::EventSource(bool enabled) : m_enabled(enabled) {}

EventSource::~EventSource() {
  detach();
  m_sink.reset();
}

bool EventSource::init(const FB::PluginWindowPtr& window) {
  m_lastX = m_lastY = 0;
  m_buttons = 0;
  if (!m_sink) m_sink = std::make_shared<WindowsEventSink<EventSource>>(this);
  if (!window) return true;
  m_sink->window = window;
  window->AttachObserver(m_sink);
  auto monitor = std::make_unique<ModifierMonitor>();
  monitor->callback = [this](uint16_t keyCode, uint32_t keyData) {
    if (m_focused) onKeyEvent(keyCode, keyData);
  };
  auto* callback = &monitor->callback;
  monitor->token = keyboard::addGlobalMonitorForEvents(
      keyboard::kFlagsChangedMask, [callback](const keyboard::SystemEvent& e) {
        const uint32_t data = e.type == keyboard::kEventTypeFlagsChanged
                                  ? modifierKeyData(e.keyCode, e.modifierFlags)
                                  : 0;
        (*callback)(e.keyCode, data);
      });
  // One monitor at a time: a second bind replaces the first.
  m_modifierMonitor = std::move(monitor);
  return true;
}

void EventSource::detach() {
  if (m_sink)
    if (auto window = m_sink->window.lock()) window->DetachObserver(m_sink);
  m_modifierMonitor.reset();
}

void EventSource::onEvent(const NPCocoaEvent& event) {
  qlog("[i][eventsource] event type %d", int(event.type));
  switch (event.type) {
    case NPCocoaEventDrawRect:
      onDraw(event.data.draw.context);
      break;
    case NPCocoaEventMouseDown:
    case NPCocoaEventMouseUp:
    case NPCocoaEventMouseMoved:
    case NPCocoaEventMouseDragged: {
      if (!m_enabled) break;
      uint32_t b = 0;
      const uint32_t button = uint32_t(event.data.mouse.buttonNumber);
      if (event.type == NPCocoaEventMouseDragged) {
        if (button >= 32 || !(m_buttons & (1u << button))) break;
        b = 1u << button;
      } else if (event.type == NPCocoaEventMouseDown) {
        b = 1u << (button % 32);
      }
      const int32_t x = toPixel(event.data.mouse.pluginX * 100 / m_zoom);
      const int32_t y = toPixel(event.data.mouse.pluginY * 100 / m_zoom);
      if (x == m_lastX && y == m_lastY && b == m_buttons) break;
      onMouse(x, y, rfbButtons(b));
      m_lastX = x;
      m_lastY = y;
      m_buttons = b;
      break;
    }
    case NPCocoaEventKeyDown:
    case NPCocoaEventKeyUp:
      onKeyEvent(event.data.key.keyCode, (event.type == NPCocoaEventKeyUp ? kKeyReleased : 0) +
                                             (event.data.key.isARepeat ? kKeyRepeated : 0));
      break;
    case NPCocoaEventFocusChanged:
    case NPCocoaEventWindowFocusChanged:
      m_focused = event.data.focus.hasFocus;
      if (!m_focused)
        while (!m_pressedKeys.empty()) {
          const size_t before = m_pressedKeys.size();
          onKeyEvent(*m_pressedKeys.begin(), kKeyReleased);
          // Capture off: nothing is released, so stop rather than spin.
          if (m_pressedKeys.size() == before) break;
        }
      break;
    case NPCocoaEventScrollWheel: {
      const int8_t dx = lowByte(event.data.mouse.deltaX);
      const int8_t dy = lowByte(event.data.mouse.deltaY);
      const uint32_t buttons = rfbButtons(m_buttons);
      qlog("[i][viewer]onMouseWheelEvent delta=%d, deltay=%d, mask=%d", int(dx), int(dy),
           int(buttons));
      onWheel(m_lastX, m_lastY, wheelValue(dx, dy, buttons));
      break;
    }
    default:
      break;
  }
}

void EventSource::onKeyEvent(uint32_t keyCode, uint32_t keyData) {
  if (!m_enabled) return;
  // The key stays out of the log: it is what the user types, passwords too.
  qlog("[i][viewer]onKeyEvent virKey=%u, keyData=%u", 0u, keyData);
  if (keyData & kKeyReleased) {
    if (!m_pressedKeys.erase(keyCode)) return;
  } else {
    m_pressedKeys.insert(keyCode);
  }
  onKey(keyCode, keyData);
}

void EventSource::onMouseWheelEvent(int8_t dx, int8_t dy) {
  const uint32_t buttons = rfbButtons(m_buttons);
  qlog("[i][viewer]onMouseWheelEvent delta=%d, deltay=%d, mask=%d", int(dx), int(dy), int(buttons));
  onWheel(m_lastX, m_lastY, wheelValue(dx, dy, buttons));
}

}  // namespace qemedia
