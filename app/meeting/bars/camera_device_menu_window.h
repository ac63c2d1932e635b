#pragma once
// The camera menu ("conf_camera_menu"): the RTC engine's cameras with the
// current one checked, and the ways to the settings window's beauty and
// video tabs; the beauty row carries a red dot until it was chosen once.
#include <qcoro/qcorotask.h>

#include <QPointer>

#include "app/meeting/bars/device_menu_window.h"

class CameraDeviceMenuWindow : public DeviceMenuPage {
 public:
  static constexpr const char* kLogTag = "CameraDeviceMenuWindow";
  // Absent until the beauty row is first chosen on a machine that has it.
  static constexpr const char* kNewDotKey = "EnabledBGNewDot";

  static QWidget* instance(const nlohmann::ordered_json& args);
  explicit CameraDeviceMenuWindow(const nlohmann::ordered_json& args, QWidget* parent = nullptr);

  bool supportsBeauty() const { return supportBeauty_; }

 protected:
  void onItemTap(const ConfMenuItem& item) override;

 private:
  static QCoro::Task<> initMenu(QPointer<CameraDeviceMenuWindow> page);
  // Until the host answers, beauty counts as supported.
  bool supportBeauty_ = true;
};
