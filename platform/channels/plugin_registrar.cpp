#include "platform/channels/plugin_registrar.h"

#include <utility>

namespace channels {

void PluginRegistrar::addMethodCallDelegate(std::shared_ptr<Plugin> delegate,
                                            MethodChannel& channel) {
  channel.setMethodCallHandler(
      [delegate](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        delegate->handle(call, std::move(result));
      });
  delegates_.push_back(std::move(delegate));
}

}  // namespace channels
