#include "app/casting/logic/wireless_fe_logic.h"

#include "app/casting/logic/wireless_event.h"

WirelessFeLogic& WirelessFeLogic::instance() {
  static WirelessFeLogic* logic = new WirelessFeLogic(0, 1);
  return *logic;
}

int64_t WirelessFeLogic::deviceStatusOf(const std::optional<ScreenStateEntity>& state) {
  switch (state && state->status ? *state->status : -1) {
    case 4107:
    case 4108:
    case 4114:
      return 1;
    case 4109:
      return 2;
    case 4112:
      return 4;
    case 4111:
    case 4704:
      return 5;
    case 4113:
      return 6;
    case 200001:
      return 0;
    default:
      return 7;
  }
}

void WirelessFeLogic::getChildCurrState(const std::optional<ScreenStateEntity>& state) {
  const std::string code = state && state->tpCode ? *state->tpCode : "";
  const int64_t status = state && state->status ? *state->status : -1;
  if (status == 199999 || status == 4009) return;
  WirelessNativeInfo::deviceStatusChange(code, status == 200 ? 0 : deviceStatusOf(state));
}
