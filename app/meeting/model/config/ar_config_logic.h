#pragma once
// The AR effect choices the usage reports read back from the user's settings.
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

class ArConfigLogic {
 public:
  // "voip_ar_beauty_switch", false when never stored.
  static QCoro::Task<bool> getArBeautySwitch();
  // "ar_virtual_bg_selected_item"; "VIRTUAL_BG_NONE" means none chosen.
  static QCoro::Task<std::optional<std::string>> getARVirtualBgSelectedItem();
};
