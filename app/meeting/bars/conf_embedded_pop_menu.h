#pragma once
// A device list shown as a menu inside the current window (the settings
// window's audio and video pages) rather than in a float window: under its
// anchor, as wide as it, and applying the chosen device.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <QWidget>
#include <functional>

#include "app/meeting/extras/menu/conf_menu_data.h"

enum class ConfSettingPageMenuType {
  confSettingPageMenuTypeAudioInput,
  confSettingPageMenuTypeAudioOutput,
  confSettingPageMenuTypeVideo
};

class ConfEmbeddedPopMenu {
 public:
  // Loads the devices, then opens the menu in the navigator of `context`
  // at (anchor left, anchor bottom + 4); `onShown` gets the menu's view
  // each time it is built.
  static QCoro::Task<void> showAVDevicesMenu(QWidget* context, QRectF anchor,
                                             ConfSettingPageMenuType type,
                                             std::function<void(QWidget*)> onShown,
                                             double maxHeight);
  // The menu data of those devices: one untitled group, the current one
  // checked.
  static ConfMenuData deviceMenuData(ConfSettingPageMenuType type,
                                     const std::vector<std::pair<std::string, nlohmann::ordered_json>>& devices,
                                     const nlohmann::ordered_json& currentId);
  // Applies a chosen row: "input", "output" or "video".
  static void applyDevice(const ConfMenuItem& item);
};
