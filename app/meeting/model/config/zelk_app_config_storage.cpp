/*
 * Reads and writes settings through one shared KeyValuePreferences handle, which the accessors
 * obtain from getInstanceOnPlatform. Apart from setBoolValueVirtualBGGuide, they pass the name
 * through _userSaveKey first, so a value is found again only under the user who saved it. Writers
 * hand back the store's own result.
 */
#include "app/meeting/model/config/zelk_app_config_storage.h"

#include <memory>

#include "app/meeting/model/data/meeting_user_directory.h"

// Returns a reference to the pointer itself, so assigning to the result replaces the handle for
// later calls.
KeyValuePreferences*& ZelkAppConfigStorage::perference() {
  static KeyValuePreferences* handle = nullptr;
  return handle;
}

void ZelkAppConfigStorage::init_perference() {
  static KeyValuePreferences engineStore;
  // A handle that was set beforehand is kept; engineStore only fills an empty one.
  if (!perference()) perference() = &engineStore;
}

QCoro::Task<KeyValuePreferences*> ZelkAppConfigStorage::getInstanceOnPlatform() {
  init_perference();
  co_return perference();
}

// The uid is read at each call, so a key must be built anew after a change of user. For uid 42 the
// name "volume" gives "volume:42".
std::string ZelkAppConfigStorage::_userSaveKey(const std::string& name) {
  return name + ":" + std::to_string(MeetingUserDirectory::current().currentUid());
}

QCoro::Task<std::string> ZelkAppConfigStorage::getStringValueFromUserSharePref(std::string name) {
  KeyValuePreferences* store = co_await getInstanceOnPlatform();
  // A missing setting and a stored empty text look the same to the caller.
  co_return (co_await store->getString(_userSaveKey(name))).value_or("");
}

QCoro::Task<bool> ZelkAppConfigStorage::getBoolValueFromUserSharePref(std::string name,
                                                                      bool defaultValue) {
  KeyValuePreferences* store = co_await getInstanceOnPlatform();
  co_return (co_await store->getBool(_userSaveKey(name))).value_or(defaultValue);
}

QCoro::Task<bool> ZelkAppConfigStorage::getBoolValueIfKeyExist() {
  KeyValuePreferences* store = co_await getInstanceOnPlatform();
  co_return co_await store->containsKey(_userSaveKey("EnableNoiseReduction_v2"));
}

QCoro::Task<bool> ZelkAppConfigStorage::setBoolValueToUserSharePref(std::string name, bool value) {
  KeyValuePreferences* store = co_await getInstanceOnPlatform();
  co_return co_await store->set(_userSaveKey(name), channels::EncodableValue(value));
}

QCoro::Task<bool> ZelkAppConfigStorage::setStringValueToUserSharePref(std::string name,
                                                                      std::string value) {
  // Refused before the store is touched, so passing an empty value does not clear an earlier one.
  if (name.empty() || value.empty()) co_return false;
  KeyValuePreferences* store = co_await getInstanceOnPlatform();
  co_return co_await store->set(_userSaveKey(name), channels::EncodableValue(std::move(value)));
}

QCoro::Task<bool> ZelkAppConfigStorage::setBoolValueVirtualBGGuide(std::string key, bool value) {
  KeyValuePreferences* store = co_await getInstanceOnPlatform();
  co_return co_await store->set(std::move(key), channels::EncodableValue(value));
}
