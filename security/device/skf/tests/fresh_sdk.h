#pragma once

// The SDK's process state (store directory, device fingerprint, init flag) as
// before any initialisation, for the life of the object; the state that was
// there comes back afterwards. Without it a case that needs no device would
// find the one an earlier case of the same process initialised, and pass only
// when ctest runs it alone.

#include <cstring>

#include "security/device/skf/sdk_state.h"

namespace qzca::testing {

class FreshSdk {
 public:
  FreshSdk() {
    std::memcpy(path_, pGlobalDevicePath, sizeof path_);
    std::memcpy(id_, pGlobalDeviceID, sizeof id_);
    flag_ = pGlobalInitFlag;
    std::memset(pGlobalDevicePath, 0, sizeof pGlobalDevicePath);
    std::memset(pGlobalDeviceID, 0, sizeof pGlobalDeviceID);
    pGlobalInitFlag = 0;
  }
  ~FreshSdk() {
    std::memcpy(pGlobalDevicePath, path_, sizeof path_);
    std::memcpy(pGlobalDeviceID, id_, sizeof id_);
    pGlobalInitFlag = flag_;
  }
  FreshSdk(const FreshSdk&) = delete;
  FreshSdk& operator=(const FreshSdk&) = delete;

 private:
  char path_[sizeof pGlobalDevicePath];
  char id_[sizeof pGlobalDeviceID];
  unsigned char flag_;
};

}  // namespace qzca::testing
