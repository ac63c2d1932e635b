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

// A "request_llm" whose parameters, or a platform answer whose values, are
// not of the kinds the exchange reads.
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

  // Handles one "request_llm": completes once the chat request is on its way
  // (not awaited). A failure of the reading, the token or the prompt fails
  // the task, one of the chat exchange is the engine's uncaught error; the
  // host gets no answer for either. The platform's own refusals (no token,
  // no template, no result) are answered to the host with isEnd true.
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

  // The answer so far and whether it is complete; LLMRequestError for a
  // "sentence_id" or "result" of another type.
  static std::pair<std::string, bool> processResponse(
      const std::vector<nlohmann::ordered_json>& events);
  static void sendMessageToNA(const std::string& code, const std::string& resultString,
                              bool isEnd, const std::string& uniqueId);

  // Client id + secret to {"accessToken", "validTime"}.
  std::map<std::string, nlohmann::ordered_json> tokenCache;

 private:
  std::string endpoint(const std::string& path) const;
  HttpClient client_;
};

// The chat path of a model.
const char* chatPath(LLMType type);
