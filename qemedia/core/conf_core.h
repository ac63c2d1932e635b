#pragma once
// The conference core: runs one desktop-share session for the conference
// manager, sharing this desktop or showing another member's, through the
// media server. A five-state machine fed by the page's requests and the
// channel's events; it owns the channel, the sharer worker and the viewer,
// and reports through ConfDelegate. Main thread only; no thread of its own.
#include <cstdint>
#include <memory>
#include <string>

#include "qemedia/core/conf_delegate.h"

namespace qemedia {

// Results of the core's operations.
constexpr int kNotAccepted = 14;  // the event is not accepted in this state
constexpr int kForbidden = 22;    // a start request in a state that forbids it

class ConfCore {
 public:
  virtual ~ConfCore() = default;
  virtual int startShare(uint32_t conferenceId, uint64_t serverAddress, uint32_t userId,
                         uint32_t allowControl) = 0;
  virtual int startView(uint32_t conferenceId, uint64_t serverAddress, uint32_t userId,
                        uint32_t sharerId) = 0;
  virtual int stop() = 0;
  virtual int onNativeEvent(const std::string& event, const std::string& argument) = 0;
  virtual int onMouseEvent(uint32_t x, uint32_t y, uint32_t buttons) = 0;
  virtual int onMouseWheel(uint32_t x, uint32_t y, uint32_t value) = 0;
  virtual int onKeyEvent(uint32_t keyCode, uint32_t flags) = 0;
};

// Null for a null delegate. The delegate is not owned and outlives the core.
ConfCore* createConfCore(ConfDelegate* delegate);
void releaseConfCore(ConfCore* core);
// The core's side for the channel (tests).
ProtoHost* protoHostOf(ConfCore* core);
// The state: 0 idle, 1 share connecting, 2 view connecting, 3 sharing, 4 viewing.
int confCoreState(const ConfCore* core);

}  // namespace qemedia
