#pragma once
// A small object runtime in the platform's manner: classes found by name,
// each with method tables keyed by selector text for instance and class
// methods, looked up through the superclass chain, and implementations that
// can be added, replaced and exchanged at run time. The web view and the
// proxy answer and change messages such as "handlesURLScheme:" through it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace foundation::runtime {

struct Class;
// The receiver is the class itself for class methods.
using IMP = std::function<Value(const Class& receiver, const List& arguments)>;

struct Method {
  std::string selector;
  std::string types;
  IMP imp;
};

// Process-wide. Null when no class has that name.
Class* objc_getClass(std::string_view name);
// Makes (or returns the existing) class of that name under `superclass`.
Class& objc_registerClass(const std::string& name, Class* superclass);
const std::string& class_getName(const Class& cls);
Class* class_getSuperclass(const Class& cls);

// Through the superclass chain; null when nothing answers.
std::shared_ptr<Method> class_getInstanceMethod(Class& cls, std::string_view selector);
std::shared_ptr<Method> class_getClassMethod(Class& cls, std::string_view selector);
// False, changing nothing, when the class itself has the selector already.
bool class_addMethod(Class& cls, const std::string& selector, IMP imp, const std::string& types,
                     bool classMethod = false);
void method_setImplementation(Method& method, IMP imp);
void method_exchangeImplementations(Method& a, Method& b);

bool respondsToSelector(Class& cls, std::string_view selector, bool classMethod);
// Sends a message; nullopt when nothing answers it.
std::optional<Value> objc_msgSend(Class& cls, std::string_view selector, const List& arguments,
                                  bool classMethod);

}  // namespace foundation::runtime
