#pragma once
// The host's side of "velacord/window_input" (platform/engine/window_input.h):
// taps on a window's views by name, and holding its picture while a scenario
// plays.
#include <functional>
#include <string>

#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;

class WindowInput {
 public:
  explicit WindowInput(DevHost& host) : host_(host) {}
  // `done` hears whether the engine carried the command out (false when the
  // engine is gone or answers otherwise).
  void send(EngineId engine, const std::string& command, std::function<void(bool)> done = nullptr);
  void tap(EngineId engine, const std::string& viewName, std::function<void(bool)> done = nullptr) {
    send(engine, "tap " + viewName, std::move(done));
  }

 private:
  DevHost& host_;
};

}  // namespace devhost
