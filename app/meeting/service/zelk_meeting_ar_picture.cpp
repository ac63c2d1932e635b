// The picture picker of the AR settings asks the host through the meeting host
// API, which sits above the meeting model; so it lives with the services.
#include "app/meeting/channels/zelk_meeting_host_api.h"
#include "app/meeting/model/config/ar_config_logic.h"

QCoro::Task<std::string> ArConfigLogic::pickPicture() {
  static ARSettingHostApi api;
  co_return co_await api.pickPicture();
}
