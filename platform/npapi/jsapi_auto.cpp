#include "platform/npapi/jsapi_auto.h"

namespace FB {

namespace detail {
void throwConversion(size_t index, const char* type) {
  throw script_error("invalid argument " + std::to_string(index + 1) + ": expected " + type);
}
}  // namespace detail

JSAPIAuto::JSAPIAuto(std::string description) : description_(std::move(description)) {}
JSAPIAuto::~JSAPIAuto() = default;

void JSAPIAuto::registerMethod(const std::string& name, Method method) {
  if (!methods_.count(name)) order_.push_back(name);
  methods_[name] = std::move(method);
}

void JSAPIAuto::registerEvent(const std::string& name) { events_.try_emplace(name); }

bool JSAPIAuto::HasMethod(const std::string& name) const { return methods_.count(name) != 0; }

variant JSAPIAuto::Invoke(const std::string& name, const VariantList& args) {
  const auto it = methods_.find(name);
  if (it == methods_.end()) throw script_error("no such method: " + name);
  return it->second(args);
}

bool JSAPIAuto::HasProperty(const std::string& name) const { return events_.count(name) != 0; }

variant JSAPIAuto::GetProperty(const std::string& name) const {
  const auto it = events_.find(name);
  if (it == events_.end() || !it->second) return std::monostate{};
  return it->second;
}

void JSAPIAuto::SetProperty(const std::string& name, const variant& value) {
  const auto it = events_.find(name);
  if (it == events_.end()) throw script_error("no such property: " + name);
  if (auto* o = std::get_if<JSObjectPtr>(&value))
    it->second = *o;
  else if (std::holds_alternative<std::monostate>(value))
    it->second = nullptr;
  else
    throw script_error(name + " takes a function");
}

void JSAPIAuto::FireEvent(const std::string& name, const VariantList& args) {
  const auto it = events_.find(name);
  if (it == events_.end() || !it->second) return;
  const JSObjectPtr handler = it->second;  // the handler may replace itself
  handler->InvokeDefault(args);
}

}  // namespace FB
