#pragma once
// The machine's networks as a test scripts them for the network manager: an interface list
// that can be made to fail, a default-route probe and a network monitor whose notices the
// test raises. Used on the manager's thread.
#include <cerrno>
#include <string>
#include <vector>

#include "livenet/rtc_base/network.h"
#include "platform/rtcbase/network_monitor.h"

namespace livenet_test {

struct ScriptedInterfaces : rtc::InterfaceListSource {
  bool Read(std::vector<rtc::InterfaceEntry>* out, int* result) override {
    ++reads;
    if (fail) {
      *result = -1;
      errno = EACCES;
      return false;
    }
    *out = entries;
    *result = 0;
    return true;
  }
  std::vector<rtc::InterfaceEntry> entries;
  bool fail = false;
  int reads = 0;
};

struct ScriptedProbe : rtc::DefaultRouteProbe {
  Result Probe() override { return next; }
  Result next;
};

struct ScriptedMonitor : rtc::NetworkMonitorInterface {
  void Start() override { ++starts; }
  void Stop() override { ++stops; }
  rtc::NetworkBindingResult BindSocketToNetwork(int, const rtc::IPAddress&,
                                                const std::string& if_name) override {
    bound.push_back(if_name);
    return result;
  }
  int starts = 0;
  int stops = 0;
  std::vector<std::string> bound;
  rtc::NetworkBindingResult result = rtc::NetworkBindingResult::SUCCESS;
};

}  // namespace livenet_test
