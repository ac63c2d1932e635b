#pragma once

// Every operation is a request object that describes itself as an HTTP request
// and a response object that takes the HTTP result apart.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "objstore/export.h"
#include "objstore/http.h"

namespace Json {
class Value;
}

namespace tarvo::obx::cppsdk {

class StringOutputStream;

class OBX_API VkcRequest {
 public:
  VkcRequest() = default;
  explicit VkcRequest(const std::string& bucket) : bucket_name(bucket) {}
  virtual ~VkcRequest() = default;
  virtual std::string get_uri() const { return "/"; }
  virtual std::string get_uri(bool /*bucket_in_host*/) const { return "/"; }
  // Sets method, parameters, headers and body; 0 or a result code.
  virtual int32_t build_command_specific(HttpRequest& /*request*/) { return 0; }
  virtual bool is_object_request() const { return false; }

  void set_request_header(const std::string& name, const std::string& value) {
    headers[name] = value;
  }
  // The request-specific part, the request id, the URI and the own headers;
  // 1007 for a header that could split the request (CR, LF or NUL).
  int32_t build_http_request(HttpRequest& request, bool bucket_in_host);

  std::map<std::string, std::string> headers;
  std::string request_id;
  std::string bucket_name;
};

struct OBX_API ServiceException {
  std::string code;
  std::string request_id;
  std::string message;
};

class OBX_API VkcResponse {
 public:
  VkcResponse() = default;
  virtual ~VkcResponse() = default;
  VkcResponse(const VkcResponse&) = delete;
  VkcResponse& operator=(const VkcResponse&) = delete;
  virtual void do_handle_chain(HttpResponse& /*response*/) {}

  void handle_response(HttpResponse& response);
  void set_error_by_json(int32_t status, const std::string& text);
  // Records an SDK-side failure: the error code with the current request id.
  void set_sdk_error(int32_t status, const std::string& code);

  progress_callback_t progress_callback = nullptr;
  void* progress_user_data = nullptr;
  std::string request_id;
  std::string debug_id;
  int32_t status = 0;
  std::unique_ptr<ServiceException> error;
  HttpResponse http_response;
};

class OBX_API JsonResponse : public VkcResponse {
 public:
  JsonResponse();
  ~JsonResponse() override;
  void do_handle_chain(HttpResponse& response) override;
  // Reads the parsed body; a non-zero result or a conversion error makes the
  // body invalid content.
  virtual int32_t deserialize(const Json::Value& root) = 0;

  std::string body;

 private:
  std::unique_ptr<StringOutputStream> _body_stream;
};

// True when the text holds no CR, LF or NUL.
bool header_text_safe(const std::string& text);

// The member `name` of a JSON object when it is an array or absent (null,
// which reads as no elements); any other kind throws Json::LogicError, so that
// `deserialize` reports the body as invalid content instead of an empty list.
const Json::Value& json_array_member(const Json::Value& object, const char* name);

}  // namespace tarvo::obx::cppsdk
