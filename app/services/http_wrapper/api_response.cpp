/*
 * Folds each outcome of a request into an ApiResponse, so callers test ok instead of catching.
 * Responses go through handleResponse; exceptions go through handleException, which sorts client
 * errors by type and then, for refused statuses, by number. The exception classes are this
 * namespace's own, not the global ones with the same names.
 */
#include "app/services/http_wrapper/api_response.h"

#include "platform/bounded_json/bounded_json.h"

namespace http_wrapper {

std::string AppException::toString() const {
  // An UnauthorisedException made from a 401 has no code and prints as "code:-1--message=没有权限".
  return "code:" + std::to_string(code.value_or(-1)) + "--message=" + message();
}

std::string ApiResponse::toString() const {
  return std::string("ApiResponse{ok: ") + (ok ? "true" : "false") +
         ", data: " + (data.is_null() ? "null" : bounded_json::dump(data)) +
         ", error: " + (error ? error->toString() : "null") + "}";
}

ApiResponse handleResponse(const HttpResponse& response) {
  if (response.statusCode == 401) {
    return {false, nullptr, std::make_shared<UnauthorisedException>("没有权限")};
  }
  if (response.statusCode >= 200 && response.statusCode <= 299) {
    return {true, response.data, nullptr};
  }
  // A client that accepts redirects brings them here: a 302 becomes a BadRequestException with
  // code 302.
  return {false, nullptr,
          std::make_shared<BadRequestException>(response.statusMessage, response.statusCode)};
}

namespace {

std::shared_ptr<const AppException> forStatus(const HttpClientError& error) {
  if (!error.response) return std::make_shared<UnknownException>(error.message);
  switch (error.response->statusCode) {
    case 400: return std::make_shared<BadRequestException>("请求语法错误", 400);
    case 401: return std::make_shared<UnauthorisedException>("没有权限");
    case 403: return std::make_shared<BadRequestException>("服务器拒绝执行", 403);
    case 404: return std::make_shared<BadRequestException>("无法连接服务器", 404);
    case 405: return std::make_shared<BadRequestException>("请求方法被禁止", 405);
    case 500: return std::make_shared<BadServiceException>("服务器内部错误", 500);
    case 502: return std::make_shared<BadServiceException>("无效的请求", 502);
    case 503: return std::make_shared<BadServiceException>("服务器挂了", 503);
    case 505: return std::make_shared<UnauthorisedException>("不支持HTTP协议请求");
    // Unlisted statuses carry the client's message and no code, so the number is not kept as a
    // field.
    default: return std::make_shared<UnknownException>(error.message);
  }
}

std::shared_ptr<const AppException> forClientError(const HttpClientError& error) {
  switch (error.type) {
    case HttpErrorType::connectTimeout:
    case HttpErrorType::sendTimeout:
    case HttpErrorType::receiveTimeout:
      return std::make_shared<NetworkException>(error.message);
    case HttpErrorType::response:
      return forStatus(error);
    case HttpErrorType::cancel:
      return std::make_shared<CancelException>(error.message);
    case HttpErrorType::other:
      // The cast of a null cause gives null, so an error without a cause counts as unknown.
      // Classes derived from SocketFailure match too.
      if (std::dynamic_pointer_cast<const SocketFailure>(error.cause))
        return std::make_shared<NetworkException>(error.message);
      return std::make_shared<UnknownException>(error.message);
  }
  // Reached only if type holds a value outside the enumerators.
  return std::make_shared<UnknownException>(error.message);
}

}  // namespace

// Rethrowing lets the handlers sort the error by its type. The pointer must not be null, as
// rethrow_exception requires. HttpClientError derives from std::exception, so its handler has to
// come first or its type would be lost.
ApiResponse handleException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const HttpClientError& e) {
    return {false, nullptr, forClientError(e)};
  } catch (const std::exception& e) {
    return {false, nullptr, std::make_shared<UnknownException>(e.what())};
  } catch (...) {
    return {false, nullptr, std::make_shared<UnknownException>("unknown error")};
  }
}

}  // namespace http_wrapper
