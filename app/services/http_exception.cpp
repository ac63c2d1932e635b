/*
 * Turns the client's errors into the exceptions that callers get, with Chinese texts for users.
 * Time-outs, cancellations and failures without a response carry code -1, while a refused status
 * keeps its number as the code.
 */
#include "app/services/http_exception.h"

// The base class is initialised before the members, so the text is read from message_ before it is
// moved into the field.
HttpException::HttpException(std::optional<std::string> message_, int code_)
    : std::runtime_error("_code: " + std::to_string(code_) + " _message :" +
                         message_.value_or("null")),
      message(std::move(message_)),
      code(code_) {}

std::string HttpException::toString() const {
  return "_code: " + std::to_string(code) + " _message :" + message.value_or("null");
}

std::shared_ptr<HttpException> HttpException::create(const HttpClientError& error) {
  switch (error.type) {
    case HttpErrorType::connectTimeout:
      return std::make_shared<BadRequestException>("连接超时", -1);
    case HttpErrorType::sendTimeout:
      return std::make_shared<BadRequestException>("请求超时", -1);
    case HttpErrorType::receiveTimeout:
      return std::make_shared<BadRequestException>("响应超时", -1);
    case HttpErrorType::cancel:
      return std::make_shared<BadRequestException>("请求取消", -1);
    case HttpErrorType::other: {
      // Without a cause the message stays empty, and toString then prints "null" for it.
      std::optional<std::string> message;
      if (error.cause) message = error.cause->what();
      return std::make_shared<HttpException>(message, -1);
    }
    case HttpErrorType::response:
      break;
  }
  // Only the response type gets this far, since the other cases return above.
  if (!error.response) return std::make_shared<HttpException>("未知错误", -1);
  const int status = error.response->statusCode;
  switch (status) {
    case 400: return std::make_shared<BadRequestException>("请求语法错误", 400);
    case 401: return std::make_shared<UnauthorisedException>("没有权限", 401);
    case 403: return std::make_shared<UnauthorisedException>("服务器拒绝执行", 403);
    case 404: return std::make_shared<UnauthorisedException>("无法连接服务器", 404);
    case 405: return std::make_shared<UnauthorisedException>("请求方法被禁止", 405);
    case 500: return std::make_shared<UnauthorisedException>("服务器内部错误", 500);
    case 502: return std::make_shared<UnauthorisedException>("无效的请求", 502);
    case 503: return std::make_shared<UnauthorisedException>("服务器挂了", 503);
    case 505: return std::make_shared<UnauthorisedException>("不支持HTTP协议请求", 505);
    // An unlisted status keeps the server's own wording: 418 with "Teapot" gives a plain
    // HttpException of code 418 and message "Teapot".
    default: return std::make_shared<HttpException>(error.response->statusMessage, status);
  }
}
