#pragma once
// Requests of the host against the model platform ("request_llm"): a token
// by the client-credentials flow, an optional prompt template, and the chat
// answer sent back to the host whole or growing piece by piece.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/http_client.h"

enum class LLMType { RovanBot = 0, RovanBotTurbo = 1, BLOOMZ7B = 2 };

// A "request_llm" whose parameters are not what the event defines.
class LLMRequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The model platform's address or the default client is not configured.
class ModelPlatformNotConfigured : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LLM_request {
 public:
  static LLM_request& instance();
  LLM_request();

  // Handles one "request_llm"; every failure is answered to the host.
  QCoro::Task<void> naRequest(nlohmann::ordered_json params);

  QCoro::Task<std::optional<std::string>> getToken(std::string uniqueId,
                                                   std::optional<std::string> clientId,
                                                   std::optional<std::string> clientSecret);
  QCoro::Task<std::optional<std::string>> getPrompt(std::string accessToken,
                                                    nlohmann::ordered_json templateParams,
                                                    std::string uniqueId);
  QCoro::Task<void> request(nlohmann::ordered_json body, std::string accessToken,
                            std::string uniqueId, LLMType type);
  QCoro::Task<void> requestStream(nlohmann::ordered_json body, std::string accessToken,
                                  std::string uniqueId, LLMType type);

  // The answer so far and whether it is complete.
  static std::pair<std::string, bool> processResponse(
      const std::vector<nlohmann::ordered_json>& events);
  static void sendMessageToNA(const std::string& code, const std::string& resultString,
                              bool isEnd, const std::string& uniqueId);

  // Client id + secret to {"accessToken", "validTime"}.
  std::map<std::string, nlohmann::ordered_json> tokenCache;

  static constexpr int64_t kStreamTimeoutMs = 300000;

 private:
  std::string endpoint(const std::string& path) const;
  HttpClient client_;
  HttpClient streamClient_;
};

// The chat path of a model.
const char* chatPath(LLMType type);
