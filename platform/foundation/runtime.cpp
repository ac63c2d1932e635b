#include "platform/foundation/runtime.h"

#include <map>
#include <mutex>

namespace foundation::runtime {

struct Class {
  std::string name;
  Class* superclass = nullptr;
  std::map<std::string, std::shared_ptr<Method>, std::less<>> instanceMethods;
  std::map<std::string, std::shared_ptr<Method>, std::less<>> classMethods;
};

namespace {

// Recursive: a method's code may look up other methods.
std::recursive_mutex& lock() {
  static std::recursive_mutex m;
  return m;
}

std::map<std::string, std::unique_ptr<Class>, std::less<>>& classes() {
  static std::map<std::string, std::unique_ptr<Class>, std::less<>> c;
  return c;
}

std::shared_ptr<Method> find(Class* cls, std::string_view selector, bool classMethod) {
  for (; cls; cls = cls->superclass) {
    auto& table = classMethod ? cls->classMethods : cls->instanceMethods;
    auto it = table.find(selector);
    if (it != table.end()) return it->second;
  }
  return nullptr;
}

}  // namespace

Class* objc_getClass(std::string_view name) {
  std::lock_guard g(lock());
  auto it = classes().find(name);
  return it == classes().end() ? nullptr : it->second.get();
}

Class& objc_registerClass(const std::string& name, Class* superclass) {
  std::lock_guard g(lock());
  auto& slot = classes()[name];
  if (!slot) {
    slot = std::make_unique<Class>();
    slot->name = name;
    slot->superclass = superclass;
  }
  return *slot;
}

const std::string& class_getName(const Class& cls) { return cls.name; }
Class* class_getSuperclass(const Class& cls) { return cls.superclass; }

std::shared_ptr<Method> class_getInstanceMethod(Class& cls, std::string_view selector) {
  std::lock_guard g(lock());
  return find(&cls, selector, false);
}

std::shared_ptr<Method> class_getClassMethod(Class& cls, std::string_view selector) {
  std::lock_guard g(lock());
  return find(&cls, selector, true);
}

bool class_addMethod(Class& cls, const std::string& selector, IMP imp, const std::string& types,
                     bool classMethod) {
  std::lock_guard g(lock());
  auto& table = classMethod ? cls.classMethods : cls.instanceMethods;
  if (table.count(selector)) return false;
  table[selector] = std::make_shared<Method>(Method{selector, types, std::move(imp)});
  return true;
}

void method_setImplementation(Method& method, IMP imp) {
  std::lock_guard g(lock());
  method.imp = std::move(imp);
}

void method_exchangeImplementations(Method& a, Method& b) {
  std::lock_guard g(lock());
  std::swap(a.imp, b.imp);
}

bool respondsToSelector(Class& cls, std::string_view selector, bool classMethod) {
  std::lock_guard g(lock());
  return find(&cls, selector, classMethod) != nullptr;
}

std::optional<Value> objc_msgSend(Class& cls, std::string_view selector, const List& arguments,
                                  bool classMethod) {
  IMP imp;
  {
    std::lock_guard g(lock());
    auto m = find(&cls, selector, classMethod);
    if (!m || !m->imp) return std::nullopt;
    imp = m->imp;
  }
  // Called outside the lock's scope guard so the code may exchange methods.
  return imp(cls, arguments);
}

}  // namespace foundation::runtime
