#pragma once
// The system's scripting service (AppleScript texts run through Apple events)
// as the casting code uses it: compile and run one text, get its result value
// or the error's information. There is no such service off a Mac: the
// stand-in records every text it is given and answers from a table its owner
// fills (tests, or a host that scripts the presentation applications); a text
// without an answer fails.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/property_list.h"

namespace scripting {

struct ScriptResult {
  std::optional<defaults::Value> value;  // none when the run failed
  std::string error;                     // the error's information
  static ScriptResult failure(std::string info) { return {std::nullopt, std::move(info)}; }
};

class ScriptService {
 public:
  virtual ~ScriptService() = default;
  virtual ScriptResult run(const std::string& source) = 0;
};

class RecordingScriptService : public ScriptService {
 public:
  static constexpr const char* kUnavailable = "no scripting service on this system";

  ScriptResult run(const std::string& source) override;
  // The answer to one exact text; replaces an earlier one.
  void answer(const std::string& source, ScriptResult result);
  void clear();
  std::vector<std::string> scripts() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ScriptResult> answers_;
  std::vector<std::string> scripts_;
};

// The service in use: the process's recording stand-in unless another was set.
ScriptService& scriptService();
// Installs `service` (null restores the stand-in); returns the previous one.
ScriptService* setScriptService(ScriptService* service);
RecordingScriptService& standInScriptService();

}  // namespace scripting
