#include "platform/npapi/browser_host.h"

#include <cstring>

namespace FB {

bool JSObject::InvokeDefault(const VariantList& args) {
  auto host = host_.lock();
  return host && object_ && host->invokeDefault(object_, args);
}

BrowserHost::BrowserHost(NPP npp, const NPNetscapeFuncs* browser) : npp_(npp), browser_(browser) {}

BrowserHost::~BrowserHost() { freeRetainedObjects(); }

JSObjectPtr BrowserHost::retainJSObject(NPObject* object) {
  if (!object || !valid()) return nullptr;
  browser_->retainobject(object);
  retained_.push_back(object);
  return std::make_shared<JSObject>(weak_from_this(), object);
}

void BrowserHost::freeRetainedObjects() {
  auto retained = std::move(retained_);
  retained_.clear();
  if (!browser_) return;
  for (NPObject* o : retained) browser_->releaseobject(o);
}

void BrowserHost::invalidate() {
  freeRetainedObjects();
  npp_ = nullptr;
}

void BrowserHost::setException(NPObject* object, const std::string& message) const {
  if (valid() && browser_->setexception) browser_->setexception(object, message.c_str());
}

namespace {
void runScheduled(void* data) {
  std::unique_ptr<std::function<void()>> call(static_cast<std::function<void()>*>(data));
  (*call)();
}
}  // namespace

void BrowserHost::ScheduleOnMainThread(std::function<void()> call) const {
  if (!valid() || !browser_->pluginthreadasynccall) return;
  browser_->pluginthreadasynccall(npp_, runScheduled, new std::function<void()>(std::move(call)));
}

variant BrowserHost::toVariant(const NPVariant& value) {
  switch (value.type) {
    case NPVariantType_Bool:
      return value.value.boolValue;
    case NPVariantType_Int32:
      return value.value.intValue;
    case NPVariantType_Double:
      return value.value.doubleValue;
    case NPVariantType_String:
      return std::string(
          value.value.stringValue.UTF8Characters ? value.value.stringValue.UTF8Characters : "",
          value.value.stringValue.UTF8Length);
    case NPVariantType_Object:
      return retainJSObject(value.value.objectValue);
    default:
      return std::monostate{};
  }
}

NPVariant BrowserHost::toNPVariant(const variant& value) const {
  NPVariant out{};
  out.type = NPVariantType_Void;
  if (auto* b = std::get_if<bool>(&value)) {
    out.type = NPVariantType_Bool;
    out.value.boolValue = *b;
  } else if (auto* i = std::get_if<int32_t>(&value)) {
    out.type = NPVariantType_Int32;
    out.value.intValue = *i;
  } else if (auto* d = std::get_if<double>(&value)) {
    out.type = NPVariantType_Double;
    out.value.doubleValue = *d;
  } else if (auto* s = std::get_if<std::string>(&value)) {
    // The browser frees strings it is given with its own allocator.
    auto* chars = static_cast<char*>(browser_->memalloc(uint32_t(s->size() + 1)));
    if (!chars) return out;
    std::memcpy(chars, s->c_str(), s->size() + 1);
    out.type = NPVariantType_String;
    out.value.stringValue = {chars, uint32_t(s->size())};
  } else if (auto* o = std::get_if<JSObjectPtr>(&value); o && *o && (*o)->object()) {
    out.type = NPVariantType_Object;
    out.value.objectValue = browser_->retainobject((*o)->object());
  }
  return out;
}

bool BrowserHost::invokeDefault(NPObject* object, const VariantList& args) {
  if (!valid() || !object) return false;
  std::vector<NPVariant> in;
  in.reserve(args.size());
  for (const auto& a : args) in.push_back(toNPVariant(a));
  NPVariant result{};
  result.type = NPVariantType_Void;
  const bool ok = browser_->invokeDefault(npp_, object, in.data(), uint32_t(in.size()), &result);
  for (auto& v : in) browser_->releasevariantvalue(&v);
  if (ok) browser_->releasevariantvalue(&result);
  return ok;
}

}  // namespace FB
