#pragma once
// Small per-user meeting settings in the host's key-value preference store:
// a setting N of user U lives under "N:U", so accounts on one computer keep
// their own values.
#include <qcoro/qcorotask.h>

#include <string>

#include "app/services/key_value_preferences.h"

class ZelkAppConfigStorage {
 public:
  static QCoro::Task<KeyValuePreferences*> getInstanceOnPlatform();
  static std::string _userSaveKey(const std::string& name);

  static QCoro::Task<std::string> getStringValueFromUserSharePref(std::string name);
  static QCoro::Task<bool> getBoolValueFromUserSharePref(std::string name,
                                                         bool defaultValue = false);
  // Whether the user ever chose the noise reduction, whatever the choice.
  static QCoro::Task<bool> getBoolValueIfKeyExist();
  static QCoro::Task<bool> setBoolValueToUserSharePref(std::string name, bool value);
  // An empty name or value stores nothing and gives false.
  static QCoro::Task<bool> setStringValueToUserSharePref(std::string name, std::string value);
  // Under the key itself, for every user.
  static QCoro::Task<bool> setBoolValueVirtualBGGuide(std::string key, bool value);

  // The engine's handle, made on first use; tests may point it elsewhere.
  static KeyValuePreferences*& perference();
  static void init_perference();
};
