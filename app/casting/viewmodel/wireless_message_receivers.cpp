#include "app/casting/viewmodel/wireless_message_receivers.h"

#include "app/casting/logic/wireless_event.h"
#include "app/casting/viewmodel/wireless_main_view_model.h"
#include "app/casting/viewmodel/wireless_state_view_models.h"
#include "app/l10n/s.h"
#include "app/services/convert_utils.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "QZWirelessMessageReceiver";

const char* typeName(const nlohmann::ordered_json& value) { return value.type_name(); }

// The command and its data, or none when the value is no command object (logged).
std::optional<WirelessEventParams> commandOf(const nlohmann::ordered_json& value) {
  if (!value.is_object()) {
    LogUtil::error(kTag, std::string("receiveMessage data: ") + typeName(value));
    return std::nullopt;
  }
  WirelessEventParams params = WirelessEventParams::fromMap(value);
  LogUtil::info(kTag, "receiveMessage cmd=" + params.cmd.value_or("null"));
  if (!params.data.is_object()) throw HostMessageFormatError("\"data\" of a casting command is not an object");
  return params;
}

template <typename Run>
void guarded(const nlohmann::ordered_json& value, Run run) {
  try {
    if (auto params = commandOf(value)) run(*params);
  } catch (...) {
    LogUtil::error(kTag, "receiveMessage::" + engine::describeError(std::current_exception()));
  }
}

}  // namespace

WirelessEventParams WirelessEventParams::fromMap(const nlohmann::ordered_json& map) {
  WirelessEventParams params;
  params.cmd = ConvertUtils::memberAsT<std::string>(map, "cmd");
  const auto data = map.find("data");
  params.data = data == map.end() || data->is_null() ? nlohmann::ordered_json::object() : *data;
  return params;
}

nlohmann::ordered_json WirelessEventParams::toJson() const {
  return {{"cmd", cmd ? nlohmann::ordered_json(*cmd) : nlohmann::ordered_json()}, {"data", data}};
}

void WirelessFLogic::closeWindow() {
  WirelessMainViewModel& vm = WirelessMainViewModel::instance();
  if (!vm.isCasting()) {
    WirelessNativeInfo::closeWindow();
    return;
  }
  vm.confirm(S().wireless_exit_check(), [] {
    WirelessMainViewModel::instance().stopAllScreens();
    WirelessNativeInfo::closeWindow();
  });
}

void WirelessFLogic::osSleep() {
  if (WirelessModeViewModel::instance().castMode() != 0) return;
  LogUtil::info(kTag, "osSleep::cur mode is mirror=>stop screen");
  WirelessMainViewModel::instance().stopAllScreens();
}

void WirelessMessageDesktopReceiverF::receiveMessage(const nlohmann::ordered_json& value) {
  guarded(value, [](const WirelessEventParams& params) {
    const std::string cmd = params.cmd.value_or("");
    const auto level = [&] { return ConvertUtils::memberAsT<int64_t>(params.data, "level"); };
    if (cmd == "close_window") {
      WirelessFLogic::closeWindow();
    } else if (cmd == "os_sleep") {
      WirelessFLogic::osSleep();
    } else if (cmd == "volume_control") {
      WirelessVolumeViewModel::instance().volumeControl(level());
    } else if (cmd == "volume_change") {
      WirelessVolumeViewModel::instance().volumeChange(level());
    }
    // "switch_page" and any other command: nothing to do here.
  });
}

void WirelessMessageReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  receiveMessage(parseParams(message.params));
}

void WirelessMessageReceiver::receiveMessage(const nlohmann::ordered_json& value) {
  guarded(value, [](const WirelessEventParams& params) {
    if (params.cmd == "stop_all_screens") WirelessMainViewModel::instance().stopAllScreenAndQueryLocations();
  });
}
