#pragma once
// What a mirror stream sender and its link connection tell their owner, for
// the mirror tests.
#include <atomic>
#include <vector>

#include "casting/mirror/inner_new_tolm_mirror.h"

namespace casting::testing {

struct MirrorEvents : MVInnerNewTolmMirrorDelegate, MVInnerNewTolmConnectionDelegate {
  void innerNewTolmMirrorOnError(MVInnerNewTolmMirror&, const LinkError& e) override {
    errors.push_back(e);
  }
  void innerNewTolmMirrorDidMirrorToDevice(
      MVInnerNewTolmMirror&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override {
    ++mirroring;
  }
  void innerNewTolmMirrorDisMirrorToDevice(
      MVInnerNewTolmMirror&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override {
    ++ended;
  }
  void innerNewTolmConnectionDidConnectToDevice(
      MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override {
    ++linked;
  }
  std::vector<LinkError> errors;
  // Mirroring is told on the video encoding queue.
  std::atomic<int> mirroring{0}, ended{0}, linked{0};
};

}  // namespace casting::testing
