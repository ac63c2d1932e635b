#include "app/meeting/model/config/ar_config_logic.h"

#include "app/meeting/model/config/zelk_app_config_storage.h"

QCoro::Task<bool> ArConfigLogic::getArBeautySwitch() {
  co_return co_await ZelkAppConfigStorage::getBoolValueFromUserSharePref("voip_ar_beauty_switch");
}

QCoro::Task<std::optional<std::string>> ArConfigLogic::getARVirtualBgSelectedItem() {
  KeyValuePreferences* store = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
  co_return co_await store->getString(
      ZelkAppConfigStorage::_userSaveKey("ar_virtual_bg_selected_item"));
}
