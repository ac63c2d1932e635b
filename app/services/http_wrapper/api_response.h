#pragma once
// Every outcome of a request of the HTTP wrapper package.
#include <exception>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/services/http_client.h"
#include "app/services/http_wrapper/app_exception.h"

namespace http_wrapper {

struct ApiResponse {
  bool ok = false;
  nlohmann::ordered_json data;                // when ok
  std::shared_ptr<const AppException> error;  // when not ok
  // "ApiResponse{ok: " + ok + ", data: " + data + ", error: " + error + "}"
  std::string toString() const;
};

// 401 unauthorised, 2xx ok, anything else a bad request with its status.
ApiResponse handleResponse(const HttpResponse& response);
// The failure as an AppException of its kind.
ApiResponse handleException(std::exception_ptr error);

}  // namespace http_wrapper
