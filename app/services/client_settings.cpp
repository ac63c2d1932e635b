#include "app/services/client_settings.h"

#include <cstdlib>

#include "app/services/convert_utils.h"

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

ClientSettings ClientSettings::fromEnvironment() {
  ClientSettings s;
  if (auto timeout = tryParseInt(env("VELACORD_HTTP_TIMEOUT_MS")); timeout && *timeout > 0) {
    s.httpTimeoutMs = *timeout;
  }
  s.modelPlatformBaseUrl = env("VELACORD_MODEL_PLATFORM_URL");
  s.modelClientId = env("VELACORD_MODEL_CLIENT_ID");
  s.modelClientSecret = env("VELACORD_MODEL_CLIENT_SECRET");
  s.logUploadToken = env("VELACORD_LOG_UPLOAD_TOKEN");
  if (auto help = env("VELACORD_WORK_CARD_HELP_URL"); !help.empty()) s.workCardHelpUrl = help;
  return s;
}

ClientSettings& ClientSettings::instance() {
  static ClientSettings settings = fromEnvironment();
  return settings;
}
