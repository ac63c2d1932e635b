#pragma once
// A browser for plug-in tests: loads a bundle with dlopen as a browser would,
// hands it the browser's function table, embeds instances of a MIME type in
// a page, gives them a window, calls their script object's methods as page
// script does, keeps the events their handlers receive, and sends Cocoa
// events. Its main thread is the thread that runs dispatch's main queue
// (runUntil): the plug-in's async calls and timers run there. One Browser a
// process at a time.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/npapi/npapi.h"

namespace ca {
class Layer;
}

namespace npapi::testing {

// What page script passes and gets back.
using ScriptValue = std::variant<std::monostate, bool, int32_t, double, std::string>;

struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Page;

class Browser {
 public:
  struct Options {
    bool coreAnimation = true;  // the browser offers the Core Animation drawing model
    // An X display on which each page with a window gets a window of its own
    // showing the layer tree's picture; "" for none.
    std::string display;
  };
  // Throws LoadError when the bundle cannot be loaded or refuses the browser.
  explicit Browser(const std::string& bundlePath, Options options);
  explicit Browser(const std::string& bundlePath) : Browser(bundlePath, Options{}) {}
  ~Browser();  // destroys the pages left, shuts the bundle down and unloads it
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Null when the bundle refuses the instance (the NPError in `error`).
  std::unique_ptr<Page> embed(const std::string& mimetype,
                              const std::map<std::string, std::string>& params = {},
                              NPError* error = nullptr);
  // Runs the main thread until `done` or the time-out; true when `done` held.
  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(30));
  void runFor(std::chrono::milliseconds time);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

class Page {
 public:
  ~Page();  // the element leaves the page: the instance is destroyed
  // The same now, with the plug-in's answer to its destruction; the page is
  // then empty.
  NPError removeElement();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  NPError setWindow(int width, int height);
  NPError clearWindow();
  std::string pluginName() const;
  std::string pluginDescription() const;
  // Whether the instance answers that it is windowed.
  bool windowed() const;

  struct CallResult {
    bool ok = false;
    ScriptValue value;
    std::string exception;  // the script error when not ok
  };
  // plugin.method(args...)
  CallResult call(const std::string& method, const std::vector<ScriptValue>& args = {});
  bool hasMethod(const std::string& name);
  // Whether the page has touched the script object yet.
  bool scripted() const;

  // plugin[name] = function (a, b, ...) { recorded }
  bool listen(const std::string& name);
  struct Event {
    std::string name;
    std::vector<ScriptValue> args;
  };
  const std::vector<Event>& events() const;
  // Events of a handler's name whose first argument is `kind`.
  std::vector<std::string> eventTexts(const std::string& name, const std::string& kind) const;

  // True when the plug-in handled it.
  bool sendEvent(const NPCocoaEvent& event);
  // The root layer the plug-in gave; null without the Core Animation model.
  const ca::Layer* rootLayer() const;
  // The X window that shows the page's picture on the browser's display; 0 for none.
  uint32_t xWindow() const;

  struct Impl;

 private:
  friend class Browser;
  explicit Page(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Cocoa events as a browser builds them.
NPCocoaEvent mouseEvent(NPCocoaEventType type, double x, double y, int32_t button = 0);
NPCocoaEvent keyEvent(NPCocoaEventType type, uint16_t keyCode, bool repeat = false,
                      uint32_t modifierFlags = 0);
NPCocoaEvent focusEvent(bool hasFocus);
NPCocoaEvent wheelEvent(double dx, double dy);

}  // namespace npapi::testing
