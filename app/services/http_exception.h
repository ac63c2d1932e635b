#pragma once
// The failures that the app services' HTTP client hands its callers, with
// the messages users see.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/services/http_client.h"

class HttpException : public std::runtime_error {
 public:
  HttpException(std::optional<std::string> message, int code);
  const std::optional<std::string> message;
  const int code;
  // "_code: " + code + " _message :" + message
  std::string toString() const;
  virtual std::string typeName() const { return "HttpException"; }

  // The exception for a client error (the mapping table of the client).
  static std::shared_ptr<HttpException> create(const HttpClientError& error);
};

class BadRequestException : public HttpException {
 public:
  using HttpException::HttpException;
  std::string typeName() const override { return "BadRequestException"; }
};

class UnauthorisedException : public HttpException {
 public:
  using HttpException::HttpException;
  std::string typeName() const override { return "UnauthorisedException"; }
};

// A socket failure with the client error's message.
class SocketFailureException : public SocketFailure {
 public:
  using SocketFailure::SocketFailure;
};
