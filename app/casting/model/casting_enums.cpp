/*
 * Gives the enumerations of the casting pages their text form, one switch per type.
 */
#include "app/casting/model/casting_enums.h"

std::string toString(DeviceStatus value) {
  switch (value) {
    case DeviceStatus::READY: return "DeviceStatus.READY";
    case DeviceStatus::OFFLINE: return "DeviceStatus.OFFLINE";
    case DeviceStatus::BUSY: return "DeviceStatus.BUSY";
  }
  // Reached only by a value outside the enumeration, such as one cast from an integer. The switch
  // has no default, so compilers can warn when a new member has no case; add its text there too.
  return "DeviceStatus.OFFLINE";
}

std::string toString(MainDeviceQueryState value) {
  switch (value) {
    case MainDeviceQueryState::UNKNOWN: return "MainDeviceQueryState.UNKNOWN";
    case MainDeviceQueryState::SUCCESS: return "MainDeviceQueryState.SUCCESS";
    case MainDeviceQueryState::FAIL: return "MainDeviceQueryState.FAIL";
  }
  return "MainDeviceQueryState.UNKNOWN";
}

std::string toString(CastBtnState value) {
  switch (value) {
    case CastBtnState::NO_USABLE_DEVICES: return "CastBtnState.NO_USABLE_DEVICES";
    case CastBtnState::HAS_USABLE_DEVICES: return "CastBtnState.HAS_USABLE_DEVICES";
    case CastBtnState::CAST_SUCCESS: return "CastBtnState.CAST_SUCCESS";
    case CastBtnState::CAST_CANCEL: return "CastBtnState.CAST_CANCEL";
  }
  return "CastBtnState.NO_USABLE_DEVICES";
}
