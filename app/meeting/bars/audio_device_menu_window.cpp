/*
 * Shows a menu of the host's speakers and microphones and makes the tapped one the default. The
 * constructor reads two flags from the arguments and starts a detached coroutine, which asks the
 * device manager for the current devices and the lists and then hands a finished menu to the page.
 * Tags set on the rows while the menu is built decide later which default a tap changes.
 */
#include "app/meeting/bars/audio_device_menu_window.h"

#include "app/l10n/s.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/services/json_params.h"
#include "app/shell/device_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// Nothing is coerced: {"mic":1} throws just as a missing key does. For arguments that are no
// object the iterator is only a placeholder, and the first test short-circuits before it is
// compared.
bool requiredTruth(const Json& args, const char* key) {
  auto it = args.is_object() ? args.find(key) : Json::const_iterator();
  if (!args.is_object() || it == args.end() || !it->is_boolean())
    throw FloatMenuArgsError(std::string("audio menu: \"") + key + "\" is not a truth value");
  return it->get<bool>();
}

// The tag must stay "output" or "input", the words onItemTap() branches on. When no id equals the
// current one, no row is checked.
ConfMenuData::GroupItem deviceGroup(std::string title, const char* tag,
                                    const std::vector<DeviceInfo>& devices, const Json& current) {
  ConfMenuData::GroupItem group{std::move(title), {}, true};
  for (const DeviceInfo& device : devices) {
    ConfMenuItem item;
    item.desc = device.name;
    item.tag = tag;
    item.value = device.id;
    item.check = device.id == current;
    item.showCheck = true;
    item.containSpace = true;
    item.enable = true;
    group.items.push_back(std::move(item));
  }
  return group;
}

}  // namespace

QWidget* AudioDeviceMenuWindow::instance(const Json& args) {
  return new AudioDeviceMenuWindow(args);
}

// A missing flag throws here, before any device is queried; with both missing the error names
// "mic", which is declared first.
AudioDeviceMenuWindow::AudioDeviceMenuWindow(const Json& args, QWidget* parent)
    : DeviceMenuPage(args, kLogTag, parent),
      mic_(requiredTruth(args, "mic")),
      speaker_(requiredTruth(args, "speaker")) {
  setObjectName(QStringLiteral("AudioDeviceMenuWindow"));
  engine::detach(initMenu(this));
}

// Static, with the guarded pointer held by value, because the page can be destroyed while an await
// is pending.
QCoro::Task<> AudioDeviceMenuWindow::initMenu(QPointer<AudioDeviceMenuWindow> page) {
  std::optional<ConfMenuData> data;
  try {
    DeviceManager& devices = DeviceManager::instance();
    const Json output = fromEncodable(co_await devices.getDefaultOutputAudioDeviceID());
    const std::vector<DeviceInfo> outputs = co_await devices.getAllAudioOutputList();
    const bool noiseReduction = co_await VoipABTestConfig::noise_reduction_visible_async();
    const Json input = fromEncodable(co_await devices.getDefaultInputAudioDeviceID());
    const std::vector<DeviceInfo> inputs = co_await devices.getAllAudioInputList();
    // Stays after the last await and before the first use of the page's flags.
    if (!page) co_return;
    ConfMenuData menu;
    menu.title = S().videoconf_setting_audio_options();
    // The tag is the same word in every language.
    if (noiseReduction) menu.tag = "New";
    if (page->speaker_) {
      menu.groups.push_back(
          deviceGroup(S().conf_tool_bar_menu_select_speaker(), "output", outputs, output));
    }
    if (page->mic_) {
      menu.groups.push_back(
          deviceGroup(S().conf_tool_bar_menu_select_microphone(), "input", inputs, input));
    }
    // Assigned only once the menu is complete, so a failed query leaves it empty and the page is
    // told so, never given half a menu.
    data = std::move(menu);
  } catch (const std::exception& e) {
    MeetingLog::error(kLogTag, MeetingContext::ui, e.what());
  }
  // Checked again because the catch path arrives here without having passed the check above.
  if (page) page->showMenu(std::move(data));
}

// Reports 2 for a microphone and 1 for a speaker; a row with another tag only closes the menu.
void AudioDeviceMenuWindow::onItemTap(const ConfMenuItem& item) {
  DeviceManager& devices = DeviceManager::instance();
  if (item.tag == "input") {
    devices.setAudioInputDefaultDeviceId(item.value);
    ZelkMeetingCommonReport::reportMicMenuClick(2);
  } else if (item.tag == "output") {
    devices.setAudioOutputDefaultDeviceId(item.value);
    ZelkMeetingCommonReport::reportMicMenuClick(1);
  }
  closeFloatMenu();
}

void AudioDeviceMenuWindow::onTitleTap() {
  ConfEngineVideoSetting::openSettingWithTab(EConfSettingTab::audio, params_);
  closeFloatMenu();
  ZelkMeetingCommonReport::reportMicMenuClick(0);
}
