#pragma once
// The enumerations of the casting pages. A member's text form is the
// enumeration's name, a point and the member's name ("DeviceStatus.READY").
#include <string>

enum class DeviceStatus { READY, OFFLINE, BUSY };
// The lookup of the cast code typed on the main page.
enum class MainDeviceQueryState { UNKNOWN, SUCCESS, FAIL };
// The main page's cast button.
enum class CastBtnState { NO_USABLE_DEVICES, HAS_USABLE_DEVICES, CAST_SUCCESS, CAST_CANCEL };

std::string toString(DeviceStatus value);
std::string toString(MainDeviceQueryState value);
std::string toString(CastBtnState value);
