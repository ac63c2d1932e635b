/*
 * Builds the HTTP form of a request and turns the HTTP answer back into response fields or an
 * error. On the way out, build_http_request lets the concrete request fill in its part first, then
 * adds the request id, the URI and the caller's headers. On the way back, handle_response sends a
 * status below 400 to do_handle_chain and any other to set_error_by_json. JsonResponse collects
 * the body in a string through its output stream, then parses it and hands the root to
 * deserialize. Failures on this path end up in `status` and `error`.
 */
#include "objstore/vkc_request.h"

#include <json/json.h>
#include <uuid/uuid.h>

#include <new>

#include "objstore/log_util.h"
#include "objstore/ret_code.h"
#include "objstore/stream.h"
#include "objstore/string_util.h"

namespace tarvo::obx::cppsdk {

namespace {

// False for text that is not JSON. The reader throws instead of failing for
// some input (nesting past its depth limit): that is a parse failure too.
bool parse_json(Json::CharReader& reader, const std::string& text, Json::Value* root) {
  std::string errors;
  // Only JSON exceptions become a parse failure; std::bad_alloc passes through, so that
  // handle_response can report it as lack of memory.
  try {
    return reader.parse(text.data(), text.data() + text.size(), root, &errors);
  } catch (const Json::Exception&) {
    return false;
  }
}

}  // namespace

bool header_text_safe(const std::string& text) {
  // The length 3 is needed: built from the literal alone, the string would stop at the NUL and NUL
  // would go unchecked.
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

const Json::Value& json_array_member(const Json::Value& object, const char* name) {
  const Json::Value& member = object[name];
  if (!member.isNull() && !member.isArray())
    throw Json::LogicError(std::string("member ") + name + " is not an array");
  return member;
}

int32_t VkcRequest::build_http_request(HttpRequest& request, bool bucket_in_host) {
  int32_t result = build_command_specific(request);
  if (result != 0) return result;
  // An id set by the caller is kept. A generated one is stored in the member, so building the same
  // request again sends the same id.
  if (request_id.empty()) {
    uuid_t id;
    uuid_generate(id);
    // 32 hexadecimal digits, 4 hyphens and the closing NUL.
    char text[37];
    uuid_unparse_lower(id, text);
    request_id = text;
  }
  if (!header_text_safe(request_id)) return RET_ILLEGAL_ARGUMENT;
  request.append_header("x-vkc-request-id", request_id);
  request.uri = get_uri(bucket_in_host);
  for (const auto& [name, value] : headers) {
    // A colon would end the name early: name "a:b" with value "c" would be read as header "a" with
    // value "b: c".
    if (name.empty() || !header_text_safe(name) || !header_text_safe(value) ||
        name.find(':') != std::string::npos) {
      OBX_LOG(LOG_ERROR) << "refused request header '" << StringUtil::url_encode(name, true) << "'";
      return RET_ILLEGAL_ARGUMENT;
    }
    request.append_header(name, value);
  }
  return 0;
}

void VkcResponse::handle_response(HttpResponse& response) {
  error.reset();
  status = 0;
  // An answer held whole whose reading memory cannot afford (a JSON document of many values, a
  // long text copied out of it) fails the call as one too large to hold does.
  try {
    // Read before the branch, because set_sdk_error copies request_id into the error.
    request_id = response.header("x-vkc-request-id");
    debug_id = response.header("x-vkc-debug-id");
    if (response.status_code < 400) {
      do_handle_chain(response);
    } else {
      set_error_by_json(response.status_code, response.error_body);
    }
  } catch (const std::bad_alloc&) {
    OBX_LOG(LOG_ERROR) << "out of memory reading the answer of status " << response.status_code;
    set_sdk_error(RET_CLIENT_ERROR, "HttpExecuteFailure");
  }
}

void VkcResponse::set_sdk_error(int32_t next_status, const std::string& code) {
  if (!error) error = std::make_unique<ServiceException>();
  error->code = code;
  // An error object may be reused here after set_error_by_json has filled part of it, so the old
  // message must not stay beside the new code.
  error->message.clear();
  error->request_id = request_id;
  status = next_status;
}

void VkcResponse::set_error_by_json(int32_t next_status, const std::string& text) {
  // The HTTP status stands, for example 404, unless the body turns out to be unreadable; then
  // set_sdk_error replaces it with RET_SERVICE_ERROR.
  status = next_status;
  if (!error) error = std::make_unique<ServiceException>();
  if (text.empty()) {
    error->code = "UnknownError";
    return;
  }
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  if (!parse_json(*reader, text, &root)) {
    OBX_LOG(LOG_ERROR) << "malformed json: '" << LogHead{text} << "'";
    set_sdk_error(RET_SERVICE_ERROR, "MalformedJson");
    return;
  }
  try {
    // Looking up a name in an array would throw, so a root such as [] reads as three nulls. Null
    // converts to an empty string and a number to its text, while an object or array throws and
    // ends as MalformedJson.
    const Json::Value& code = root.isObject() ? root["code"] : Json::Value::nullSingleton();
    const Json::Value& message = root.isObject() ? root["message"] : Json::Value::nullSingleton();
    const Json::Value& id = root.isObject() ? root["requestId"] : Json::Value::nullSingleton();
    error->code = code.asString();
    error->message = message.asString();
    error->request_id = id.asString();
  } catch (const Json::Exception&) {
    OBX_LOG(LOG_ERROR) << "invalid response json content: " << LogHead{text};
    set_sdk_error(RET_SERVICE_ERROR, "MalformedJson");
  }
}

JsonResponse::JsonResponse() : _body_stream(std::make_unique<StringOutputStream>(&body)) {
  http_response.output_stream = _body_stream.get();
}

// Defined here because the header only forward-declares StringOutputStream, and unique_ptr needs
// the complete type to delete it.
JsonResponse::~JsonResponse() = default;

void JsonResponse::do_handle_chain(HttpResponse&) {
  OBX_LOG(LOG_DEBUG) << "response body: " << LogHead{body};
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  if (body.empty() || !parse_json(*reader, body, &root)) {
    OBX_LOG(LOG_ERROR) << "parse response fail";
    set_sdk_error(RET_SERVICE_ERROR, "MalformedJson");
    return;
  }
  int32_t result = 0;
  try {
    // The particular non-zero result is not passed on: each one, like a conversion exception,
    // becomes RET_SERVICE_ERROR with "InvalidContent".
    result = deserialize(root);
  } catch (const Json::Exception&) {
    result = RET_SERVICE_ERROR;
  }
  // A body whose reading failed is reported, not taken as a partial success.
  if (result != 0) {
    OBX_LOG(LOG_ERROR) << "invalid response json content: " << LogHead{body};
    set_sdk_error(RET_SERVICE_ERROR, "InvalidContent");
  }
}

}  // namespace tarvo::obx::cppsdk
