#pragma once
// Failures of the HTTP wrapper package, handed back inside an ApiResponse
// instead of thrown.
#include <memory>
#include <optional>
#include <string>

namespace http_wrapper {

class AppException {
 public:
  AppException(std::optional<std::string> message = std::nullopt,
               std::optional<int> code = std::nullopt)
      : message_(std::move(message)), code(code) {}
  virtual ~AppException() = default;
  virtual std::string typeName() const { return "AppException"; }
  // The type name when no message was set.
  std::string message() const { return message_ ? *message_ : typeName(); }
  const std::optional<int> code;
  // "code:" + (code, -1 when none) + "--message=" + message
  std::string toString() const;

 private:
  std::optional<std::string> message_;
};

#define VELACORD_APP_EXCEPTION(Name)                           \
  class Name : public AppException {                           \
   public:                                                     \
    using AppException::AppException;                          \
    std::string typeName() const override { return #Name; }    \
  };
VELACORD_APP_EXCEPTION(BadRequestException)
VELACORD_APP_EXCEPTION(UnauthorisedException)
VELACORD_APP_EXCEPTION(BadServiceException)
VELACORD_APP_EXCEPTION(NetworkException)
VELACORD_APP_EXCEPTION(CancelException)
VELACORD_APP_EXCEPTION(UnknownException)
#undef VELACORD_APP_EXCEPTION

}  // namespace http_wrapper
