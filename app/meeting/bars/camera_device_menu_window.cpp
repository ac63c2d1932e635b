/*
 * Loads the cameras and the beauty support in one detached coroutine, then hands the finished menu
 * to the page in a single showMenu call. A tap on a camera row sets the device; the other two rows
 * open a tab of the settings window. The coroutine holds the page by a QPointer, because the
 * window can be closed while a host call is pending.
 */
#include "app/meeting/bars/camera_device_menu_window.h"

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/services/key_value_preferences.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/device_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// Not waited for: a store that refuses it is the engine's uncaught error.
QCoro::Task<> refreshDotState() {
  // initMenu tests whether the key exists and does not read its value, so a stored false would
  // hide the dot as well.
  co_await KeyValuePreferences().set(CameraDeviceMenuWindow::kNewDotKey,
                                     channels::EncodableValue(true));
}

QCoro::Task<> notSupported() {
  auto& channel = DesktopChannelManager::instance();
  try {
    // Named first: a literal inside a coroutine's co_await trips the compiler.
    std::string method = "event_show_toast";
    Json param{{"message", S().VideoConf_Not_Support_Beauty()}};
    co_await channel.callFloatPageParentMethod(std::move(method), std::move(param));
  } catch (...) {
    // The opener's refusal is the engine's reported error; the page still closes.
    engine::reportUncaught(std::current_exception());
  }
  // Stands after the handler because C++ allows no co_await inside a catch block; the page is
  // closed whether or not the toast was delivered.
  co_await channel.closeGlobalFloatPage();
}

}  // namespace

QWidget* CameraDeviceMenuWindow::instance(const Json& args) { return new CameraDeviceMenuWindow(args); }

CameraDeviceMenuWindow::CameraDeviceMenuWindow(const Json& args, QWidget* parent)
    : DeviceMenuPage(args, kLogTag, parent) {
  setObjectName(QStringLiteral("CameraDeviceMenuWindow"));
  engine::detach(initMenu(this));
}

QCoro::Task<> CameraDeviceMenuWindow::initMenu(QPointer<CameraDeviceMenuWindow> page) {
  std::optional<ConfMenuData> data;
  try {
    const KeyValuePreferences newBGGuidePrefs;
    const std::string current = co_await ZKRtcEngine::instance().videoGetCurrentCameraDevId();
    const std::vector<DeviceInfo> cameras =
        co_await DeviceManager::instance().forceRefreshAllVideoCaptureList();
    const bool beauty = co_await DeviceManager::instance().getIsSupportBeauty();
    // Stored as soon as it is known, ahead of the preference lookup, so a failure there still
    // leaves the right answer for onItemTap.
    if (page) page->supportBeauty_ = beauty;
    const bool newDot = !(co_await newBGGuidePrefs.containsKey(kNewDotKey));
    // No co_await follows this test, so the rows are built without another look at the page.
    if (!page) co_return;
    ConfMenuData menu;
    ConfMenuData::GroupItem group{S().conf_tool_bar_menu_select_camera(), {}, true};
    for (const DeviceInfo& camera : cameras) {
      ConfMenuItem item;
      item.desc = camera.name;
      item.tag = "input";
      item.value = camera.id;
      // An id that is not a string is never marked as current; the type test also keeps get from
      // throwing and losing the whole menu.
      item.check = camera.id.is_string() && camera.id.get<std::string>() == current;
      item.showCheck = true;
      item.containSpace = true;
      group.items.push_back(std::move(item));
    }
    menu.groups.push_back(std::move(group));
    ConfMenuItem beautyRow;
    beautyRow.desc = S().videoconf_setting_beauty();
    beautyRow.tag = "beautySetting";
    beautyRow.showDot = newDot;
    beautyRow.containSpace = true;
    ConfMenuItem videoRow;
    videoRow.desc = S().conf_setting_video_options();
    videoRow.tag = "cameraSetting";
    videoRow.containSpace = true;
    menu.groups.push_back(ConfMenuData::GroupItem{"", {beautyRow, videoRow}, false});
    // Filled in one step at the end, so an exception above leaves data empty and showMenu gets
    // nullopt instead of half a list.
    data = std::move(menu);
  } catch (const std::exception& e) {
    MeetingLog::error(kLogTag, MeetingContext::ui, e.what());
  }
  if (page) page->showMenu(std::move(data));
}

void CameraDeviceMenuWindow::onItemTap(const ConfMenuItem& item) {
  if (item.tag == "input") {
    DeviceManager::instance().setCameraDeviceId(
        item.value.is_string() ? item.value.get<std::string>() : bounded_json::dump(item.value));
    closeFloatMenu();
    ZelkMeetingCommonReport::reportCameraMenuClick(1);
  } else if (item.tag == "cameraSetting") {
    closeFloatMenu();
    ConfEngineVideoSetting::openSettingWithTab(EConfSettingTab::video, params_);
  } else if (item.tag == "beautySetting") {
    // Without beauty support the page stays open here, since notSupported still has to reach the
    // opener and then closes the page itself. The dot key is not written on that path, so the dot
    // stays.
    if (supportBeauty_) {
      closeFloatMenu();
      ConfEngineVideoSetting::openSettingWithTab(EConfSettingTab::beauty, params_);
      engine::detach(refreshDotState());
    } else {
      engine::detach(notSupported());
    }
  }
}
