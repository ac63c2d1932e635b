/*
 * Routes browser events to plug-in objects and ties a plug-in to its window. A Cocoa event is
 * wrapped, then offered to the window's observers until one takes it; a PluginCore becomes such an
 * observer in SetWindow and stops in ClearWindow. The window refers to the core weakly while the
 * core owns the window, so the two do not keep each other alive.
 */
#include "platform/npapi/plugin_core.h"

#include <algorithm>

#include "platform/npapi/display_layer.h"
#include "platform/npapi/jsapi_auto.h"

namespace FB {

void PluginWindow::AttachObserver(const PluginEventSinkPtr& sink) {
  if (!sink) return;
  // A second attach of the same sink is ignored; otherwise it would be offered an unhandled event
  // twice.
  for (const auto& o : observers_)
    if (o.lock() == sink) return;
  observers_.push_back(sink);
}

void PluginWindow::DetachObserver(const PluginEventSinkPtr& sink) {
  // Sweeps out expired observers as well as the one named.
  std::erase_if(observers_, [&](const auto& o) {
    auto held = o.lock();
    return !held || held == sink;
  });
}

bool PluginWindow::SendEvent(PluginEvent* event) {
  // A copy: an observer may detach itself or others while handling.
  const auto observers = observers_;
  for (const auto& o : observers)
    if (auto sink = o.lock())
      if (sink->HandleEvent(event, this)) return true;
  return false;
}

size_t PluginWindow::observers() const {
  return size_t(std::count_if(observers_.begin(), observers_.end(),
                              [](const auto& o) { return !o.expired(); }));
}

void PluginWindow::setWindowSize(uint32_t width, uint32_t height) {
  width_ = width;
  height_ = height;
}

PluginWindowMac::PluginWindowMac(std::shared_ptr<ca::Layer> rootLayer)
    : root_(std::move(rootLayer)) {}

PluginWindowMac::~PluginWindowMac() = default;

bool PluginWindowMac::HandleEvent(const NPCocoaEvent& event) {
  MacEventCocoa wrapped(event);
  return SendEvent(&wrapped);
}

PluginCore::PluginCore() = default;
PluginCore::~PluginCore() = default;

void PluginCore::SetWindow(const PluginWindowPtr& window) {
  if (m_Window == window) return;
  ClearWindow();
  m_Window = window;
  // shared_from_this needs a shared_ptr to own the core already, so this cannot run from a
  // constructor.
  if (m_Window) m_Window->AttachObserver(shared_from_this());
}

void PluginCore::ClearWindow() {
  if (!m_Window) return;
  m_Window->DetachObserver(shared_from_this());
  m_Window.reset();
}

std::string PluginCore::getParam(const std::string& name) const {
  const auto it = m_params.find(name);
  return it == m_params.end() ? std::string() : it->second;
}

JSAPIPtr PluginCore::getRootJSAPI() {
  if (!m_rootJSAPI) m_rootJSAPI = createJSAPI();
  return m_rootJSAPI;
}

}  // namespace FB
