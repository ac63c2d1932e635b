#pragma once
// The method channel "velacord_multi_window" to the host's multi-window
// plugin: one per engine, made at first use, over the engine's messenger.
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/channels/encodable_value.h"
#include "platform/channels/method_channel.h"

inline constexpr char kMultiWindowChannel[] = "velacord_multi_window";

// The plugin answered with the error triple.
class WindowPluginError : public std::runtime_error {
 public:
  WindowPluginError(std::string code, std::optional<std::string> message,
                    channels::EncodableValue details = {});
  const std::string code;
  const std::optional<std::string> message;
  const channels::EncodableValue details;
};

// The called window is not there: the caller has no parent (a side window
// opened on its own) or the window has gone (a parent that closed first).
bool calledWindowAbsent(const WindowPluginError& error);

// Nobody on the host side answered the method.
class WindowPluginMissing : public std::runtime_error {
 public:
  explicit WindowPluginMissing(const std::string& method);
};

// The engine's channel. It reaches the host through whatever messenger is
// the engine's default when a call is made.
channels::MethodChannel& multiWindowChannel();

// Calls the plugin and gives its result; its error triple is thrown as
// WindowPluginError, no answer as WindowPluginMissing.
QCoro::Task<channels::EncodableValue> invokeMultiWindow(const channels::MethodChannel& channel,
                                                        std::string method,
                                                        channels::EncodableValue arguments);
