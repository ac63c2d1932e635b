#pragma once

// One HTTP exchange with the object-storage service on libcurl: the request and
// response records every other part fills or reads, the one-shot transfer, and
// the multi-transfer reactor of batch sends.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>

#include "objstore/export.h"

struct curl_slist;
typedef void CURL;
typedef void CURLM;

namespace tarvo::obx::cppsdk {

class ClientOptions;
class InputStream;
class OutputStream;
struct VkcRequestContext;

typedef void (*progress_callback_t)(int64_t increment, int64_t transferred, int64_t total,
                                    void* user_data);

enum HttpMethod : int32_t {
  HTTP_METHOD_UNSET = 0,
  HTTP_PUT = 1,
  HTTP_GET = 2,
  HTTP_POST = 3,
  HTTP_HEAD = 4,
  HTTP_DELETE = 5,
};

// "PUT", "GET", "POST", "HEAD", "DELETE", or "UNKNOWN".
OBX_API const char* http_method_text(int32_t method);

class OBX_API HttpRequest {
 public:
  HttpRequest() = default;
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  void append_header(const std::string& line);
  // An empty value is sent as "name;", which makes libcurl send it empty.
  void append_header(const std::string& name, const std::string& value);
  void append_header(const std::string& name, int64_t number);
  void add_parameter(const std::string& name, const std::string& value) {
    parameters[name] = value;
  }
  void add_parameter(const std::string& name, int64_t number);
  // Sets protocol and host; true when the bucket is addressed through the host.
  bool set_endpoint(const std::string& endpoint, const ClientOptions& options,
                    const std::string& bucket_name);
  std::string generate_url() const;
  std::string to_string() const;
  // Rewinds and detaches the body, drops headers, parameters and address.
  void reset();

  curl_slist* header_list() const { return _headers; }
  void finish_header_list();

  progress_callback_t progress_callback = nullptr;
  void* progress_user_data = nullptr;
  int64_t bytes_sent = 0;
  int64_t body_size = 0;
  InputStream* input_stream = nullptr;
  std::string protocol;
  std::string host;
  std::string uri;
  std::map<std::string, std::string> parameters;
  int32_t method = HTTP_METHOD_UNSET;
  int32_t timeout_seconds = 30;

 private:
  curl_slist* _headers = nullptr;
};

class OBX_API HttpResponse {
 public:
  int32_t write_header(const std::string& line);
  int64_t write_body(const char* data, int64_t length);
  int32_t parse_status_line(const std::string& line);
  int32_t parse_header_line(const std::string& line, std::string* name, std::string* value);
  const std::string& header(const std::string& name) const;
  // Clears what one attempt received, before a retry.
  void clear_attempt();
  // A ranged read: the answer must be 206 with a Content-Range that starts at
  // `first` (or ends the object, for a suffix range), and no more body than the
  // range holds reaches the output stream. -1 for an open end.
  void expect_range(int64_t first, int64_t last);
  bool range_refused() const { return _range_refused; }
  // After a transfer libcurl completed: false (and the range refused) when a
  // ranged read was answered below 400 without 206 and every byte of its
  // range, an answer with no body included.
  bool finish_range();

  progress_callback_t progress_callback = nullptr;
  void* progress_user_data = nullptr;
  int64_t bytes_received = 0;
  int64_t content_length = 0;
  OutputStream* output_stream = nullptr;
  std::string error_body;
  std::string http_version;
  int32_t status_code = 0;
  std::string reason_phrase;
  std::map<std::string, std::string> headers;
  bool status_line_seen = false;

 private:
  bool check_range();

  int64_t _range_first = -1;
  int64_t _range_last = -1;
  bool _range_expected = false;
  bool _range_checked = false;
  bool _range_refused = false;
  int64_t _range_room = -1;
};

struct HttpRequestContext {
  HttpRequest* request = nullptr;
  HttpResponse* response = nullptr;
  int32_t code = 0;
  int32_t retries_left = 0;
  int64_t start_ms = 0;
  VkcRequestContext* user_context = nullptr;
};

class OBX_API HttpClient {
 public:
  // 0, 1001 (the transfer failed in libcurl) or 1003 (no handle).
  static int32_t execute(HttpRequest& request, HttpResponse& response);
  static CURL* prepare_curl(HttpRequest& request, HttpResponse& response);
  static void prepare_curl(CURL* handle, HttpRequest& request, HttpResponse& response);
};

// Runs many transfers at once on one libcurl multi handle, on one thread.
class OBX_API HttpReactor {
 public:
  HttpReactor();
  ~HttpReactor();
  HttpReactor(const HttpReactor&) = delete;
  HttpReactor& operator=(const HttpReactor&) = delete;

  // 0, 1003, or the multi handle's error code.
  int32_t execute(HttpRequestContext* context);
  // A finished transfer, or null when none has finished yet.
  HttpRequestContext* perform();
  // Waits until a transfer can make progress, at most the multi handle's
  // time-out (1000 ms when it sets none).
  void wait();
  size_t running() const { return _running; }

 private:
  CURLM* _multi;
  std::unordered_map<CURL*, HttpRequestContext*> _handles;
  std::deque<CURL*> _idle;
  size_t _running = 0;
};

// The calling thread's connection-sharing handle (DNS and TLS sessions), or null.
void* thread_local_share();

}  // namespace tarvo::obx::cppsdk
