#pragma once
// How a host-side plugin meets one engine: the registrar hands it the engine's
// messenger and keeps the plugin objects it registers for as long as the
// engine lives.
#include <memory>
#include <vector>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/method_channel.h"

namespace channels {

// A plugin object that answers the method calls of the channels it is added to.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) = 0;
};

class PluginRegistrar {
 public:
  // The messenger must outlive the registrar.
  explicit PluginRegistrar(BinaryMessenger* messenger) : messenger_(messenger) {}
  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  BinaryMessenger* messenger() const { return messenger_; }
  // Routes the channel's method calls to `delegate` and keeps it. The handler
  // holds the delegate too, so calls that are still in flight when the
  // registrar goes find it alive.
  void addMethodCallDelegate(std::shared_ptr<Plugin> delegate, MethodChannel& channel);
  size_t delegateCount() const { return delegates_.size(); }

 private:
  BinaryMessenger* messenger_;
  std::vector<std::shared_ptr<Plugin>> delegates_;
};

}  // namespace channels
