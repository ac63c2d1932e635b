#pragma once

#include <string>

// Script preferences kept by the embedding side. The application controller
// holds the store; without one, writes go nowhere and reads give "".
namespace ae {

class ARPreferenceInterface {
 public:
  virtual ~ARPreferenceInterface() = default;
  virtual void set_value(int kind, const std::string& key, const std::string& value) = 0;
  virtual std::string get_value(int kind, const std::string& key) = 0;
};

class SharedPreference {
 public:
  static void set_value(int kind, const std::string& key, const std::string& value);
  static std::string get_value(int kind, const std::string& key);
};

}  // namespace ae
