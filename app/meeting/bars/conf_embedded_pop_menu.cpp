/*
 * Fetches the current device and the device list of one kind, turns them into checked menu rows
 * and opens them as a dialog layer in the nearest navigator. The row's tag carries the kind from
 * deviceMenuData to applyDevice, which picks the DeviceManager setter by it. Nothing is opened
 * when the context widget has gone by the time the lists arrive, or when it has no navigator above
 * it.
 */
#include "app/meeting/bars/conf_embedded_pop_menu.h"

#include <QPointer>

#include "app/meeting/ai/conf_sub_title_menu_widget.h"
#include "app/meeting/bars/conf_stand_menu_widget.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "app/services/json_params.h"
#include "app/shell/controls/desktop_menu.h"
#include "app/shell/device_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/navigator/navigator.h"

namespace {

using Json = nlohmann::ordered_json;

// applyDevice compares against these same strings, so the two must change together. Video leaves
// the switch by break, so the last return also covers a value outside the enumeration.
const char* tagOf(ConfSettingPageMenuType type) {
  switch (type) {
    case ConfSettingPageMenuType::confSettingPageMenuTypeAudioInput:
      return "input";
    case ConfSettingPageMenuType::confSettingPageMenuTypeAudioOutput:
      return "output";
    case ConfSettingPageMenuType::confSettingPageMenuTypeVideo:
      break;
  }
  return "video";
}

// Starts with the widget itself and climbs its parents; the nearest navigator wins, and null means
// there is none.
nav::Navigator* navigatorOf(QWidget* context) {
  for (QWidget* w = context; w; w = w->parentWidget())
    if (auto* navigator = qobject_cast<nav::Navigator*>(w)) return navigator;
  return nullptr;
}

}  // namespace

ConfMenuData ConfEmbeddedPopMenu::deviceMenuData(
    ConfSettingPageMenuType type, const std::vector<std::pair<std::string, Json>>& devices,
    const Json& currentId) {
  ConfMenuData::GroupItem group;
  for (const auto& [name, id] : devices) {
    ConfMenuItem item;
    item.desc = name;
    item.tag = tagOf(type);
    item.value = id;
    // Compares JSON values, so their kind counts too: the string "3" does not match the number 3.
    item.check = id == currentId;
    group.items.push_back(std::move(item));
  }
  ConfMenuData data;
  data.groups.push_back(std::move(group));
  return data;
}

void ConfEmbeddedPopMenu::applyDevice(const ConfMenuItem& item) {
  DeviceManager& devices = DeviceManager::instance();
  if (item.tag == "input") {
    devices.setAudioInputDefaultDeviceId(item.value);
  } else if (item.tag == "output") {
    devices.setAudioOutputDefaultDeviceId(item.value);
  } else if (item.tag == "video") {
    // The camera setter takes text, unlike the two audio setters, which get the JSON value as it
    // is; an id of another kind is written out first.
    devices.setCameraDeviceId(item.value.is_string() ? item.value.get<std::string>()
                                                     : bounded_json::dump(item.value));
  }
}

QCoro::Task<void> ConfEmbeddedPopMenu::showAVDevicesMenu(QWidget* context, QRectF anchor,
                                                         ConfSettingPageMenuType type,
                                                         std::function<void(QWidget*)> onShown,
                                                         double maxHeight) {
  // The widget may be deleted during the waits below; the guard is null then.
  QPointer<QWidget> guard(context);
  DeviceManager& manager = DeviceManager::instance();
  std::vector<std::pair<std::string, Json>> devices;
  Json current;
  std::vector<DeviceInfo> list;
  if (type == ConfSettingPageMenuType::confSettingPageMenuTypeVideo) {
    // Becomes a JSON string, so a camera whose id is not a string stays unchecked.
    current = co_await ZKRtcEngine::instance().videoGetCurrentCameraDevId();
    list = co_await manager.forceRefreshAllVideoCaptureList();
  } else if (type == ConfSettingPageMenuType::confSettingPageMenuTypeAudioOutput) {
    current = fromEncodable(co_await manager.getDefaultOutputAudioDeviceID());
    list = co_await manager.getAllAudioOutputList();
  } else {
    current = fromEncodable(co_await manager.getDefaultInputAudioDeviceID());
    list = co_await manager.getAllAudioInputList();
  }
  for (const DeviceInfo& device : list) devices.emplace_back(device.name, device.id);
  if (!guard) co_return;
  nav::Navigator* navigator = navigatorOf(guard);
  if (!navigator) co_return;
  ConfSubTitleMenuWidget menu;
  menu.width = anchor.width();
  menu.maxHeight = maxHeight;
  menu.menuData = deviceMenuData(type, devices, current);
  menu.hoverColor = kMenuHover;
  menu.backgroundColor = kMenuBackground;
  menu.arrowEdge = ArrowEdge::none;
  menu.onItemTap = [](const ConfMenuItem& item) { applyDevice(item); };
  // The builder keeps its own copy of the menu, as this coroutine's locals do not last as long as
  // the dialog. An anchor at (20, 100), 200 wide and 32 high, puts the menu at (20, 136) with
  // width 200.
  DeskMenuDialog::showLocationDialog(
      navigator, [menu](QWidget* parent) { return menu.build(parent); },
      [onShown = std::move(onShown)](QWidget* layer) {
        if (onShown) onShown(layer);
      },
      anchor.left(), anchor.bottom() + 4, anchor.width());
}
