#pragma once
// The plug-in kit over the browser plug-in interface: what a plug-in bundle
// builds on. The bundle defines getFactoryInstance(); the kit's entry points
// (np_entry.cpp, linked into the bundle) ask that factory for one PluginCore
// per embedded element, give it the browser host and, once the browser has
// given one, a Mac plug-in window that delivers Cocoa-model events to its
// observers and carries the root Core Animation layer. Everything runs on
// the browser's plug-in thread.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/npapi/npapi.h"

namespace ca {
class Layer;
}

namespace FB {

class BrowserHost;
class JSAPI;
class PluginWindow;
using BrowserHostPtr = std::shared_ptr<BrowserHost>;
using JSAPIPtr = std::shared_ptr<JSAPI>;
using PluginWindowPtr = std::shared_ptr<PluginWindow>;

struct PluginEvent {
  virtual ~PluginEvent() = default;
};

// A browser event of the Cocoa event model.
struct MacEventCocoa : PluginEvent {
  explicit MacEventCocoa(const NPCocoaEvent& event) : msg(event) {}
  NPCocoaEvent msg;
};

class PluginEventSink {
 public:
  virtual ~PluginEventSink() = default;
  // True when the event was handled (the browser then does nothing with it).
  virtual bool HandleEvent(PluginEvent* event, PluginWindow* source) = 0;
};
using PluginEventSinkPtr = std::shared_ptr<PluginEventSink>;

class PluginWindow {
 public:
  virtual ~PluginWindow() = default;
  // Observers are held weakly; each event goes to them in attach order until one handles it.
  void AttachObserver(const PluginEventSinkPtr& sink);
  void DetachObserver(const PluginEventSinkPtr& sink);
  bool SendEvent(PluginEvent* event);
  size_t observers() const;

  uint32_t getWindowWidth() const { return width_; }
  uint32_t getWindowHeight() const { return height_; }
  void setWindowSize(uint32_t width, uint32_t height);

 private:
  std::vector<std::weak_ptr<PluginEventSink>> observers_;
  uint32_t width_ = 0, height_ = 0;
};

// The window of a plug-in in the Cocoa event model. The root layer is the
// one the browser composites; none when the browser lacks that drawing model.
class PluginWindowMac : public PluginWindow {
 public:
  explicit PluginWindowMac(std::shared_ptr<ca::Layer> rootLayer);
  ~PluginWindowMac() override;
  ca::Layer* getDrawingPrimitive() const { return root_.get(); }
  const std::shared_ptr<ca::Layer>& rootLayer() const { return root_; }
  bool HandleEvent(const NPCocoaEvent& event);

 private:
  std::shared_ptr<ca::Layer> root_;
};

class PluginCore : public PluginEventSink, public std::enable_shared_from_this<PluginCore> {
 public:
  PluginCore();
  ~PluginCore() override;

  // The kit's hooks, in slot order.
  bool HandleEvent(PluginEvent* event, PluginWindow* source) override { return false; }
  virtual void onPluginReady() {}
  virtual void shutdown() {}
  virtual JSAPIPtr createJSAPI() = 0;
  virtual bool isWindowless() { return false; }

  void SetHost(const BrowserHostPtr& host) { m_host = host; }
  const BrowserHostPtr& getHost() const { return m_host; }
  // Null while the browser has given no window.
  PluginWindowPtr GetWindow() const { return m_Window; }
  void SetWindow(const PluginWindowPtr& window);
  void ClearWindow();
  void setParams(std::map<std::string, std::string> params) { m_params = std::move(params); }
  // Empty when the page gave no such parameter.
  std::string getParam(const std::string& name) const;
  // Made by createJSAPI on first use and cached.
  JSAPIPtr getRootJSAPI();

 protected:
  BrowserHostPtr m_host;
  PluginWindowPtr m_Window;
  std::map<std::string, std::string> m_params;
  JSAPIPtr m_rootJSAPI;
};
using PluginCorePtr = std::shared_ptr<PluginCore>;

class FactoryBase {
 public:
  virtual ~FactoryBase() = default;
  virtual PluginCorePtr createPlugin(const std::string& mimetype) = 0;
  virtual std::string getPluginName(const std::string& mimetype) = 0;
  virtual std::string getPluginDescription(const std::string& mimetype) = 0;
  virtual void globalPluginInitialize() {}
  virtual void globalPluginDeinitialize() {}
};
using FactoryBasePtr = std::shared_ptr<FactoryBase>;

}  // namespace FB

// Defined by the plug-in bundle.
FB::FactoryBasePtr getFactoryInstance();
