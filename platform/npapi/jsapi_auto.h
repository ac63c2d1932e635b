#pragma once
// Scriptable objects of the plug-in kit. A JSAPIAuto registers methods by
// name; the page's arguments are converted to the method's declared types
// (a missing, surplus or unconvertible argument is a script error the page
// sees) and the result back to a script value. Events are declared by name;
// the page sets a handler as the property of that name, and firing calls it
// with the given arguments.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/npapi/browser_host.h"

namespace FB {

class JSAPI {
 public:
  virtual ~JSAPI() = default;
  virtual bool HasMethod(const std::string& name) const = 0;
  // Throws script_error.
  virtual variant Invoke(const std::string& name, const VariantList& args) = 0;
  virtual bool HasProperty(const std::string& name) const = 0;
  virtual variant GetProperty(const std::string& name) const = 0;
  // Throws script_error for a property that cannot be set.
  virtual void SetProperty(const std::string& name, const variant& value) = 0;
  virtual std::string ToString() const = 0;
};

namespace detail {

[[noreturn]] void throwConversion(size_t index, const char* type);

template <class T>
std::decay_t<T> convertArgument(const variant& value, size_t index) {
  using U = std::decay_t<T>;
  if constexpr (std::is_same_v<U, std::string>) {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    if (auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) return std::to_string(*d);
    if (auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    throwConversion(index, "string");
  } else if constexpr (std::is_same_v<U, bool>) {
    if (auto* b = std::get_if<bool>(&value)) return *b;
    if (auto* i = std::get_if<int32_t>(&value)) return *i != 0;
    throwConversion(index, "boolean");
  } else if constexpr (std::is_floating_point_v<U>) {
    if (auto* d = std::get_if<double>(&value)) return U(*d);
    if (auto* i = std::get_if<int32_t>(&value)) return U(*i);
    if (auto* s = std::get_if<std::string>(&value)) {
      double d = 0;
      const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), d);
      if (ec == std::errc() && end == s->data() + s->size() && !s->empty()) return U(d);
    }
    throwConversion(index, "number");
  } else {
    static_assert(std::is_integral_v<U>);
    // Numbers must be whole and in range; texts of digits serve for 64-bit
    // values a script number cannot hold exactly.
    if (auto* i = std::get_if<int32_t>(&value)) {
      if (std::in_range<U>(*i)) return U(*i);
    } else if (auto* d = std::get_if<double>(&value)) {
      if (std::isfinite(*d) && std::trunc(*d) == *d &&
          *d >= double(std::numeric_limits<U>::min()) &&
          *d <= double(std::numeric_limits<U>::max()))
        return U(*d);
    } else if (auto* s = std::get_if<std::string>(&value)) {
      U v{};
      const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
      if (ec == std::errc() && end == s->data() + s->size() && !s->empty()) return v;
    }
    throwConversion(index, std::is_signed_v<U> ? "integer" : "unsigned integer");
  }
}

template <class R>
variant toResult(R&& r) {
  using U = std::decay_t<R>;
  if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, std::string>)
    return variant(std::forward<R>(r));
  else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4)
    return variant(int32_t(r));
  else
    return variant(double(r));
}

}  // namespace detail

using Method = std::function<variant(const VariantList&)>;

// Wraps a member function as a method taking script values.
template <class C, class R, class... A>
Method make_method(C* self, R (C::*method)(A...)) {
  return [self, method](const VariantList& args) -> variant {
    if (args.size() != sizeof...(A))
      throw script_error("wrong number of arguments: expected " + std::to_string(sizeof...(A)) +
                         ", got " + std::to_string(args.size()));
    return [&]<size_t... I>(std::index_sequence<I...>)->variant {
      if constexpr (std::is_void_v<R>) {
        (self->*method)(detail::convertArgument<A>(args[I], I)...);
        return std::monostate{};
      } else {
        return detail::toResult((self->*method)(detail::convertArgument<A>(args[I], I)...));
      }
    }
    (std::index_sequence_for<A...>{});
  };
}

class JSAPIAuto : public JSAPI {
 public:
  explicit JSAPIAuto(std::string description = "<JSAPI-Auto Javascript Object>");
  ~JSAPIAuto() override;

  bool HasMethod(const std::string& name) const override;
  variant Invoke(const std::string& name, const VariantList& args) override;
  bool HasProperty(const std::string& name) const override;
  variant GetProperty(const std::string& name) const override;
  void SetProperty(const std::string& name, const variant& value) override;
  std::string ToString() const override { return description_; }

  // Registration order is kept for the page's enumeration.
  const std::vector<std::string>& methodNames() const { return order_; }

 protected:
  void registerMethod(const std::string& name, Method method);
  void registerEvent(const std::string& name);
  // Calls the page's handler of the event, if it set one.
  void FireEvent(const std::string& name, const VariantList& args);

 private:
  std::string description_;
  std::map<std::string, Method> methods_;
  std::vector<std::string> order_;
  std::map<std::string, JSObjectPtr> events_;
};

}  // namespace FB
