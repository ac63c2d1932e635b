#pragma once
// The dev host's web endpoints on loopback: the model platform (token,
// prompt templates, plain and streamed chat) and the log upload service.
// Credentials are made per run and handed to the engines as settings.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/service/loopback_http_server.h"

namespace service {

class EmbeddedWebService {
 public:
  static constexpr char kUploadPath[] = "/log/upload";

  EmbeddedWebService();
  bool start();
  std::string baseUrl() const { return server_.baseUrl(); }

  // Credentials given by the user replace this run's own.
  void setClientId(std::string id) { clientId_ = std::move(id); }
  void setClientSecret(std::string secret) { clientSecret_ = std::move(secret); }
  void setUploadToken(std::string token) { uploadToken_ = std::move(token); }
  const std::string& clientId() const { return clientId_; }
  const std::string& clientSecret() const { return clientSecret_; }
  const std::string& uploadToken() const { return uploadToken_; }

  // What the upload endpoint accepted (the archives' sizes), for the host's log.
  const std::vector<size_t>& uploads() const { return uploads_; }
  LoopbackHttpServer& server() { return server_; }

  // SHA-1 hex of token, nonce and timestamp sorted and joined: how the log
  // service checks an upload.
  static std::string uploadSignature(const std::string& token, const std::string& nonce,
                                     const std::string& timestamp);

 private:
  void token(std::shared_ptr<HttpExchange> ex);
  void promptTemplate(std::shared_ptr<HttpExchange> ex);
  void chat(std::shared_ptr<HttpExchange> ex);
  void upload(std::shared_ptr<HttpExchange> ex);
  bool authorised(const HttpExchange& ex) const;

  LoopbackHttpServer server_;
  std::string clientId_, clientSecret_, uploadToken_;
  std::set<std::string> tokens_;
  std::vector<size_t> uploads_;
};

}  // namespace service
