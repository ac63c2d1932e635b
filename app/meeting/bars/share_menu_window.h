#pragma once
// The share settings menu ("conf_share_menu") beside the share button:
// whether the computer's audio is shared, and for those who manage the
// meeting the way to the watermark settings.
#include "app/meeting/bars/device_menu_window.h"

class ShareMenuWindow : public DeviceMenuPage {
 public:
  static constexpr const char* kLogTag = "_ShareMenuWindowState";

  static QWidget* instance(const nlohmann::ordered_json& args);
  explicit ShareMenuWindow(const nlohmann::ordered_json& args, QWidget* parent = nullptr);

  // The larger of 50 and both row texts at 13, whether or not the watermark
  // row shows, and 62 more.
  static double menuWidth();

 protected:
  void onItemTap(const ConfMenuItem& item) override;

 private:
  void initMenu();
  bool isAdmin_ = false;
  bool shareAudioNextTime_ = false;
};
