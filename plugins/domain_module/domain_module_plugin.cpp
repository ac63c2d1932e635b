/*
 * Registers a fresh plugin object with each registrar it is given and answers that channel's one
 * known method from uname.
 */
#include "plugins/domain_module/domain_module_plugin.h"

#include <sys/utsname.h>

#include <string>

namespace domain_module {

namespace {

// The kernel's release, as the system reports it.
std::string systemVersion() {
  utsname names{};
  // A failed uname yields an empty string, so the reply is still a success: "macOS " with nothing
  // after it.
  if (uname(&names) != 0) return std::string();
  return names.release;
}

}  // namespace

void DomainModulePlugin::registerWith(channels::PluginRegistrar& registrar) {
  channels::MethodChannel channel(registrar.messenger(), kChannel);
  registrar.addMethodCallDelegate(std::make_shared<DomainModulePlugin>(), channel);
}

void DomainModulePlugin::handle(const channels::MethodCall& call,
                                std::unique_ptr<channels::MethodResult> result) {
  if (call.method == "getPlatformVersion") {
    result->success(channels::EncodableValue("macOS " + systemVersion()));
  } else {
    result->notImplemented();
  }
}

}  // namespace domain_module
