#pragma once
// The browser as the plug-in kit sees it for one instance: script values and
// the page's script objects (event handlers) the plug-in keeps, calls into
// them, script errors, and running work on the plug-in thread. After the
// instance is gone (invalidate) every call does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/npapi/npapi.h"

namespace FB {

class BrowserHost;
class JSObject;
using JSObjectPtr = std::shared_ptr<JSObject>;

// A script value: undefined or null, boolean, integer, number, text, or a page object.
using variant = std::variant<std::monostate, bool, int32_t, double, std::string, JSObjectPtr>;
using VariantList = std::vector<variant>;

// Raised by scriptable methods; the page sees it as a script exception with this text.
struct script_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A page object the plug-in retains until the host frees it.
class JSObject {
 public:
  JSObject(std::weak_ptr<BrowserHost> host, NPObject* object)
      : host_(std::move(host)), object_(object) {}
  NPObject* object() const { return object_; }
  // Calls the object as a function. False when the host or the object is gone or the call fails.
  bool InvokeDefault(const VariantList& args);

 private:
  friend class BrowserHost;
  std::weak_ptr<BrowserHost> host_;
  NPObject* object_;
};

class BrowserHost : public std::enable_shared_from_this<BrowserHost> {
 public:
  BrowserHost(NPP npp, const NPNetscapeFuncs* browser);
  ~BrowserHost();
  NPP npp() const { return npp_; }
  const NPNetscapeFuncs* browser() const { return browser_; }

  // Retains the object for the plug-in.
  JSObjectPtr retainJSObject(NPObject* object);
  // Releases every page object the plug-in still retains.
  void freeRetainedObjects();
  // The instance is gone: nothing more reaches the browser.
  void invalidate();
  bool valid() const { return npp_ != nullptr; }

  void setException(NPObject* object, const std::string& message) const;
  // Runs `call` on the plug-in thread (the browser's main thread), later.
  void ScheduleOnMainThread(std::function<void()> call) const;

  // Conversions between the browser's values and script values. Page objects
  // given to the plug-in are retained through retainJSObject.
  variant toVariant(const NPVariant& value);
  // The caller releases the result with the browser's releasevariantvalue.
  NPVariant toNPVariant(const variant& value) const;
  bool invokeDefault(NPObject* object, const VariantList& args);

 private:
  NPP npp_;
  const NPNetscapeFuncs* browser_;
  std::vector<NPObject*> retained_;
};

}  // namespace FB
