#pragma once
// The kit's two keychain stores: generic-password items whose service and
// account are both the caller's key, readable after the first unlock.
// NXCastKeyChainStore keeps an archived value under the key; NXKeyChainStore
// builds the same queries but neither saves nor loads. Here the keychain is
// the process's own memory: nothing of an item reaches the disk. Any thread.
#include <optional>
#include <string>

#include "platform/defaults/property_list.h"

namespace casting {

class NXCastKeyChainStore {
 public:
  // {"class": "genp", "svce": key, "acct": key, "pdmn": "ck"}.
  static defaults::Value getKeychainQuery(const std::string& key);
  // Replaces any item under the key by the archived value; a value that
  // cannot be archived leaves no item.
  static void save(const std::string& key, const defaults::Value& data);
  // The unarchived value, or nothing when there is no readable item.
  static std::optional<defaults::Value> load(const std::string& key);
  static void deleteKeyData(const std::string& key);
};

class NXKeyChainStore {
 public:
  static defaults::Value getKeychainQuery(const std::string& key);
  // Does nothing.
  static void save(const std::string& key, const defaults::Value& data);
  // Always nothing.
  static std::optional<defaults::Value> load(const std::string& key);
  static void deleteKeyData(const std::string& key);
};

}  // namespace casting
