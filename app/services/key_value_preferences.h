#pragma once
// The host's key-value preference store, seen by every engine and kept
// across restarts. Values keep their kind (truth value, integer, text, ...).
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/encodable_value.h"

inline constexpr char kKeyValueChannel[] = "velacord/key_value";

// The store refused or failed a call; `code` is the host's error code.
class KeyValuePreferencesError : public std::runtime_error {
 public:
  KeyValuePreferencesError(std::string code, const std::string& message)
      : std::runtime_error(code + ": " + message), code(std::move(code)) {}
  std::string code;
};

// A value of another kind than the caller asked for.
class KeyValueTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KeyValuePreferences {
 public:
  // Null: the engine's messenger.
  explicit KeyValuePreferences(channels::BinaryMessenger* messenger = nullptr)
      : messenger_(messenger) {}

  // Null when nothing is stored under the key.
  QCoro::Task<channels::EncodableValue> get(std::string key) const;
  QCoro::Task<bool> containsKey(std::string key) const;
  // None when absent; KeyValueTypeError for a value of another kind.
  QCoro::Task<std::optional<bool>> getBool(std::string key) const;
  QCoro::Task<std::optional<std::string>> getString(std::string key) const;
  // True once the store has taken the value.
  QCoro::Task<bool> set(std::string key, channels::EncodableValue value) const;
  QCoro::Task<bool> remove(std::string key) const;

 private:
  QCoro::Task<channels::EncodableValue> call(std::string method,
                                             channels::EncodableValue args) const;
  channels::BinaryMessenger* messenger_;
};
