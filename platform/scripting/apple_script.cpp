#include "platform/scripting/apple_script.h"

#include <atomic>

namespace scripting {
namespace {

std::atomic<ScriptService*> gService{nullptr};

}  // namespace

ScriptResult RecordingScriptService::run(const std::string& source) {
  std::lock_guard guard(mutex_);
  scripts_.push_back(source);
  auto it = answers_.find(source);
  return it == answers_.end() ? ScriptResult::failure(kUnavailable) : it->second;
}

void RecordingScriptService::answer(const std::string& source, ScriptResult result) {
  std::lock_guard guard(mutex_);
  answers_[source] = std::move(result);
}

void RecordingScriptService::clear() {
  std::lock_guard guard(mutex_);
  answers_.clear();
  scripts_.clear();
}

std::vector<std::string> RecordingScriptService::scripts() const {
  std::lock_guard guard(mutex_);
  return scripts_;
}

RecordingScriptService& standInScriptService() {
  static auto* service = new RecordingScriptService();
  return *service;
}

ScriptService& scriptService() {
  ScriptService* s = gService.load();
  return s ? *s : standInScriptService();
}

ScriptService* setScriptService(ScriptService* service) {
  ScriptService* previous = gService.exchange(service);
  return previous ? previous : &standInScriptService();
}

}  // namespace scripting
