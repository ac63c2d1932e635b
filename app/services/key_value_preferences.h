#pragma once
// The key-value preferences that all engines share, kept by the host on the
// channel "velacord/key_value" (standard method codec).
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/engine/future.h"

// The host could not read or write a preference.
class PreferencesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KeyValuePreferences {
 public:
  static constexpr const char* kChannel = "velacord/key_value";

  // The text stored under `key`, or nullopt when there is none.
  static engine::Future<std::optional<std::string>> getString(const std::string& key);
  // Completes once the host has stored it.
  static engine::Future<void> setString(const std::string& key, const std::string& value);
};
