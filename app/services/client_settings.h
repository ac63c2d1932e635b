#pragma once
// Settings of the client that the app logic reads: limits and the
// credentials it needs. Read from the environment once per engine (the host
// hands them to the engines it starts); nothing here is written to disk.
#include <cstdint>
#include <string>

struct ClientSettings {
  // VELACORD_HTTP_TIMEOUT_MS: the longest an app HTTP request may take.
  int64_t httpTimeoutMs = 30000;
  // VELACORD_MODEL_PLATFORM_URL: scheme, host and port of the model platform.
  std::string modelPlatformBaseUrl;
  // VELACORD_MODEL_CLIENT_ID, VELACORD_MODEL_CLIENT_SECRET: used when a model
  // request names no client of its own.
  std::string modelClientId;
  std::string modelClientSecret;
  // VELACORD_LOG_UPLOAD_TOKEN: shared with the log service to sign uploads.
  std::string logUploadToken;
  // VELACORD_WORK_CARD_HELP_URL: the knowledge-base page that the work-card
  // mark of a chat-ceiling card opens.
  std::string workCardHelpUrl = "https://kb.velacord.example/docs/work-card";

  static ClientSettings& instance();
  static ClientSettings fromEnvironment();
};
