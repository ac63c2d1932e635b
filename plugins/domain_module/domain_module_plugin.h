#pragma once
// The plugin object the host registers with every engine. It answers
// "DomainModule.MethodChannel" only; the host-API channels are wired by the
// host itself through the setups and senders.
#include <memory>

#include "platform/channels/method_channel.h"
#include "platform/channels/plugin_registrar.h"
#include "plugins/domain_module/domain_module_export.h"

namespace domain_module {

class DOMAIN_MODULE_EXPORT DomainModulePlugin : public channels::Plugin {
 public:
  static constexpr char kChannel[] = "DomainModule.MethodChannel";

  // Makes the engine's method channel and a new plugin object, which the registrar keeps.
  static void registerWith(channels::PluginRegistrar& registrar);
  // "getPlatformVersion" answers "macOS " and the system's version text;
  // every other method is not implemented.
  void handle(const channels::MethodCall& call,
              std::unique_ptr<channels::MethodResult> result) override;
};

}  // namespace domain_module
