/*
 * Carries HTTP requests over libcurl, either one at a time in the calling thread or many at once
 * through a multi handle. Both ways share prepare_curl, which turns a request into handle options
 * and points libcurl's callbacks at the request and response objects. Those objects must therefore
 * outlive the transfer. Incoming header lines set the status and headers first, and these decide
 * whether body bytes go to the output stream, to the error text or are refused. When a transfer
 * ends, finish_range has the last word on a ranged read before success is reported.
 */
#include "objstore/http.h"

#include <curl/curl.h>
#include <errno.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "objstore/client.h"
#include "objstore/log_util.h"
#include "objstore/ret_code.h"
#include "objstore/settings.h"
#include "objstore/stream.h"
#include "objstore/string_util.h"
#include "objstore/time_util.h"
#include "platform/curltrust/curl_trust.h"

namespace tarvo::obx::cppsdk {

namespace {

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix) {
  // The size test must come first: for a shorter text the subtraction would wrap around and
  // compare would throw.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads a whole decimal number; false when anything else is in the text.
bool parse_int64(const std::string& text, int64_t* out) {
  if (text.empty()) return false;
  // Skips one leading sign. The digit loop then refuses "12a" and also leading blanks, which
  // strtoll alone would accept.
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  // strtoll reports overflow only through errno and does not clear it on success, so an old value
  // has to be wiped first. On failure the caller's number stays untouched.
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text.c_str(), &end, 10);
  if (errno != 0) return false;
  *out = v;
  return true;
}

// One libcurl global set-up per process; a failure is reported to every
// transfer instead of ending the host process.
class CurlGlobal {
 public:
  static CurlGlobal& instance() {
    static CurlGlobal global;
    return global;
  }
  bool ready() const { return _code == CURLE_OK; }
  // Gives each thread its own share handle, so it needs no libcurl lock callbacks. A failed
  // creation is remembered through tried and not repeated; the thread then gets null and its
  // transfers run without sharing.
  CURLSH* share_for_this_thread() {
    thread_local CURLSH* share = nullptr;
    thread_local bool tried = false;
    if (tried) return share;
    tried = true;
    share = curl_share_init();
    if (share == nullptr) {
      OBX_LOG(LOG_ERROR) << "curl init share failed!";
      return nullptr;
    }
    // HttpClient::execute makes a new easy handle for each call, so looked-up addresses and TLS
    // sessions have to live in the share to be used again by the next one.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // The list is common to all threads, unlike the share itself, and so needs the mutex.
    std::lock_guard<std::mutex> lock(_mutex);
    _shares.push_back(share);
    return share;
  }

 private:
  CurlGlobal() {
    _code = curl_global_init(CURL_GLOBAL_ALL);
    if (_code != CURLE_OK) {
      OBX_LOGF(LOG_FATAL, "curl_global_init failed with flags: %d, code: %d", int(CURL_GLOBAL_ALL),
               int(_code));
    }
  }
  // The thread-local pointers free nothing when a thread ends, so the shares are released here.
  // They must go before the global clean-up, which runs only if the set-up succeeded.
  ~CurlGlobal() {
    std::lock_guard<std::mutex> lock(_mutex);
    for (CURLSH* share : _shares) curl_share_cleanup(share);
    if (ready()) curl_global_cleanup();
  }

  CURLcode _code;
  std::mutex _mutex;
  std::vector<CURLSH*> _shares;
};

// Feeds the request body to libcurl. Returning 0 marks the end of the body, so a stream error has
// to return the abort code instead, or a truncated upload would look complete.
size_t read_stream(char* buffer, size_t size, size_t count, void* data) {
  auto* request = static_cast<HttpRequest*>(data);
  if (request == nullptr || request->input_stream == nullptr) return 0;
  int64_t n = request->input_stream->read(buffer, int64_t(size * count));
  if (n < 0) return CURL_READFUNC_ABORT;
  request->bytes_sent += n;
  if (request->progress_callback != nullptr) {
    request->progress_callback(n, request->bytes_sent, request->body_size,
                               request->progress_user_data);
  }
  return size_t(n);
}

// libcurl compares the returned count with what it offered, and a smaller one fails the transfer
// with a write error. A negative result from the stream becomes 0 for that reason, since as a
// size_t it would be a huge number.
size_t write_stream(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<HttpResponse*>(user);
  int64_t n = response->write_body(data, int64_t(size * count));
  if (n < 0) n = 0;
  response->bytes_received += n;
  if (response->progress_callback != nullptr) {
    response->progress_callback(n, response->bytes_received, response->content_length,
                                response->progress_user_data);
  }
  return size_t(n);
}

size_t recv_header_line(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<HttpResponse*>(user);
  size_t n = size * count;
  try {
    // Drops the two line-end bytes that close a header line. The blank line after the headers
    // becomes an empty string, which write_header accepts without effect.
    std::string line = n >= 2 ? std::string(data, n - 2) : std::string();
    // Any count other than n makes libcurl abort, which is how a malformed status or header line
    // fails the call.
    return response->write_header(line) == 0 ? n : 0;
  } catch (const std::bad_alloc&) {
    // As for the body: no exception crosses libcurl, and the transfer fails.
    return 0;
  }
}

// Masks the values of the headers that carry credentials.
std::string mask_secrets(const std::string& text) {
  std::string out;
  std::vector<std::string> lines;
  StringUtil::split(text, lines, "\n");
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string lower = StringUtil::lower(lines[i]);
    // The comparison uses a lower-cased copy because header names ignore case, while the output
    // keeps the original spelling: "Authorization: abc" becomes "Authorization: ******".
    if (starts_with(lower, "authorization:") || starts_with(lower, "x-vkc-security-token:")) {
      out += lines[i].substr(0, lines[i].find(':') + 1) + " ******";
      if (!lines[i].empty() && lines[i].back() == '\r') out += '\r';
    } else {
      out += lines[i];
    }
    if (i + 1 < lines.size()) out += '\n';
  }
  return out;
}

// Logs libcurl's messages and headers. Sent headers arrive as one block of many lines, which is
// why the masking works line by line.
int curl_debug(CURL* handle, curl_infotype type, char* data, size_t size, void*) {
  std::string text;
  const char* label = nullptr;
  switch (type) {
    case CURLINFO_TEXT:
      label = "== Info";
      text.assign(data, size);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      break;
    case CURLINFO_HEADER_IN:
      label = "<= Recv header";
      if (size >= 2) text.assign(data, size - 2);
      break;
    case CURLINFO_HEADER_OUT:
      label = "=> Send header";
      if (size >= 2) text.assign(data, size - 2);
      break;
    // The remaining types are body and TLS data, which stay out of the log.
    default:
      return 0;
  }
  OBX_LOG(LOG_DEBUG) << "curl:" << handle << " " << label << ", " << mask_secrets(text);
  return 0;
}

}  // namespace

const char* http_method_text(int32_t method) {
  switch (method) {
    case HTTP_PUT:
      return "PUT";
    case HTTP_GET:
      return "GET";
    case HTTP_POST:
      return "POST";
    case HTTP_HEAD:
      return "HEAD";
    case HTTP_DELETE:
      return "DELETE";
    default:
      return "UNKNOWN";
  }
}

// libcurl does not copy the header list, so a request must not be destroyed while its transfer is
// running.
HttpRequest::~HttpRequest() { curl_slist_free_all(_headers); }

void HttpRequest::append_header(const std::string& line) {
  // A failed append returns null and leaves the old list valid; assigning it directly would lose
  // and leak that list.
  curl_slist* next = curl_slist_append(_headers, line.c_str());
  if (next != nullptr) _headers = next;
}

void HttpRequest::append_header(const std::string& name, const std::string& value) {
  // libcurl reads "name:" as an order to remove a header. The form "name;" is its way to send one
  // with an empty value.
  append_header(value.empty() ? name + ";" : name + ":" + value);
}

void HttpRequest::append_header(const std::string& name, int64_t number) {
  append_header(name + ":" + std::to_string(number));
}

void HttpRequest::add_parameter(const std::string& name, int64_t number) {
  parameters[name] = std::to_string(number);
}

// Keeps libcurl from adding "Expect: 100-continue" to larger uploads, which would wait for an
// interim answer before sending the body.
void HttpRequest::finish_header_list() { append_header("Expect:"); }

bool HttpRequest::set_endpoint(const std::string& endpoint, const ClientOptions& options,
                               const std::string& bucket_name) {
  size_t scheme = endpoint.find("://");
  if (scheme != std::string::npos) {
    protocol = endpoint.substr(0, scheme);
    host = endpoint.substr(scheme + 3);
  } else {
    // Credentials travel in every request: without a scheme, use TLS.
    protocol = "https";
    host = endpoint;
  }
  size_t slash = host.find('/');
  if (slash != std::string::npos) host.resize(slash);
  // An endpoint declared to hold the bucket is taken as it stands, ahead of the checks on the
  // domain.
  if (options.endpoint_has_bucket) return true;
  if (!options.allow_bucket_in_host || bucket_name.empty()) return false;
  const std::string& domain = official_domain_end();
  if (starts_with(host, bucket_name) && ends_with(host, domain)) return true;
  if (ends_with(host, domain)) {
    host = bucket_name + "." + host;
    return true;
  }
  return false;
}

std::string HttpRequest::generate_url() const {
  std::string url = protocol + "://" + host + StringUtil::url_encode(uri, false);
  if (!parameters.empty()) {
    url += "?";
    bool first = true;
    for (const auto& [name, value] : parameters) {
      if (!first) url += "&";
      first = false;
      url += name;
      // An empty value leaves the bare name, as in "?acl", with no equals sign. Values are encoded
      // here but names are added as they are.
      if (!value.empty()) url += "=" + StringUtil::url_encode(value, true);
    }
  }
  return url;
}

std::string HttpRequest::to_string() const {
  return std::string(http_method_text(method)) + " " + generate_url();
}

void HttpRequest::reset() {
  // Rewinds the body before letting go of the stream, so that whoever holds it can send it again
  // from the start.
  if (input_stream != nullptr) input_stream->seek(0);
  input_stream = nullptr;
  curl_slist_free_all(_headers);
  // The destructor frees this list too, so a pointer left here would be freed twice.
  _headers = nullptr;
  parameters.clear();
  protocol.clear();
  host.clear();
  uri.clear();
}

// Takes one header line without its line end. A non-zero result aborts the transfer through
// recv_header_line.
int32_t HttpResponse::write_header(const std::string& line) {
  if (line.empty()) return 0;
  // Every "HTTP/" line starts a response of its own: interim answers such as
  // 100 Continue or a proxy's CONNECT reply come before the real one.
  if (starts_with(line, "HTTP/") || !status_line_seen) {
    status_line_seen = true;
    // Headers of an interim answer must not leak into the final one: after "HTTP/1.1 100 Continue"
    // a "HTTP/1.1 200 OK" line starts again with an empty map.
    headers.clear();
    content_length = 0;
    return parse_status_line(line);
  }
  std::string name;
  std::string value;
  if (parse_header_line(line, &name, &value) != 0) return RET_SERVICE_ERROR;
  // The name is already in lower case here. The length lets the stream make room ahead of the body
  // and serves as the total for progress reports.
  if (name == "content-length" && output_stream != nullptr) {
    int64_t length = 0;
    if (parse_int64(value, &length)) {
      if (output_stream->reserve(length) != 0) {
        OBX_LOGF(LOG_ERROR, "%s", stringfy_ret_code(RET_CLIENT_ERROR));
        return 0;
      }
      content_length = length;
    }
  }
  // A repeated header keeps its last value.
  headers[name] = value;
  return 0;
}

// Decides, once per attempt, whether the answer covers what expect_range asked for, and sets how
// many body bytes may follow. An answer other than 206, or one without a readable Content-Range,
// is refused, since its bytes could belong to another part of the object.
bool HttpResponse::check_range() {
  _range_checked = true;
  std::string range = header("content-range");
  int64_t first = -1;
  int64_t last = -1;
  bool ok = status_code == 206 && starts_with(range, "bytes ");
  if (ok) {
    // Cuts out the text between the unit and the slash. In "bytes 0-99/1000" the slash is at 10,
    // so 10 - 6 = 4 characters give "0-99".
    std::string span = range.substr(
        6, range.find('/') == std::string::npos ? std::string::npos : range.find('/') - 6);
    size_t dash = span.find('-');
    ok = dash != std::string::npos && parse_int64(span.substr(0, dash), &first) &&
         parse_int64(span.substr(dash + 1), &last) && first >= 0 && last >= first;
  }
  // The start must match exactly, but the end may come earlier, as when the object is shorter than
  // the request: for 100 to 199, "bytes 100-149/150" passes and leaves room for 50 bytes.
  if (ok && _range_first >= 0)
    ok = first == _range_first && (_range_last < 0 || last <= _range_last);
  // With no start given, the last value is a byte count from the end of the object: a request for
  // the final 100 bytes accepts 900-999, which is exactly 100.
  if (ok && _range_first < 0 && _range_last >= 0) ok = last - first + 1 <= _range_last;
  if (!ok) {
    _range_refused = true;
    OBX_LOG(LOG_WARN) << "ranged read answered with status " << status_code
                      << " and content range '" << range << "'";
    return false;
  }
  _range_room = last - first + 1;
  return true;
}

int64_t HttpResponse::write_body(const char* data, int64_t length) {
  // No exception may cross libcurl: a body that memory cannot hold is taken as nothing, which
  // aborts the transfer, and the call fails.
  try {
    // Bodies from status 400 up are collected as error text, so a failure message does not end up
    // in the caller's output.
    if (status_code < 400) {
      if (_range_expected && status_code >= 200) {
        if (!_range_checked && !check_range()) return 0;
        // A piece larger than the remaining room is refused whole, with none of it written, and
        // the flag makes later pieces fail as well.
        if (_range_refused || length > _range_room) {
          _range_refused = true;
          return 0;
        }
        _range_room -= length;
      }
      // Without a stream the body is discarded but counted as taken, so the transfer can finish.
      if (output_stream == nullptr) return length;
      return output_stream->write(data, length);
    }
    error_body.append(data, size_t(length));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return length;
}

// Needs version, code and reason, as in "HTTP/1.1 404 Not Found". The fields are assigned once all
// checks pass, so a bad line leaves the earlier values in place.
int32_t HttpResponse::parse_status_line(const std::string& line) {
  std::vector<std::string> pieces;
  StringUtil::split(line, pieces, " ", 3);
  int64_t code = 0;
  // A negative code would read as a success below 400; one past 32 bits would not fit.
  if (pieces.size() == 3 && parse_int64(StringUtil::trim(pieces[1]), &code) && code >= 0 &&
      code <= INT32_MAX) {
    http_version = StringUtil::trim(pieces[0]);
    status_code = int32_t(code);
    reason_phrase = StringUtil::trim(pieces[2]);
    return 0;
  }
  OBX_LOG(LOG_ERROR) << "status_line format error, status_line: '" << line << "'";
  return RET_SERVICE_ERROR;
}

int32_t HttpResponse::parse_header_line(const std::string& line, std::string* name,
                                        std::string* value) {
  std::vector<std::string> pieces;
  // The limit of two pieces matters because a value may contain colons itself, as a time or a URL
  // does.
  StringUtil::split(line, pieces, ":", 2);
  if (pieces.size() != 2) {
    OBX_LOG(LOG_ERROR) << "parse_header_line error, header_line: '" << line << "'";
    return RET_SERVICE_ERROR;
  }
  *name = StringUtil::lower(StringUtil::trim(pieces[0]));
  *value = StringUtil::trim(pieces[1]);
  return 0;
}

const std::string& HttpResponse::header(const std::string& name) const {
  // The function returns a reference, so a missing header needs an object that outlives the call.
  // Callers cannot tell it from a header with an empty value.
  static const std::string empty;
  auto it = headers.find(name);
  return it == headers.end() ? empty : it->second;
}

// Forgets one attempt's answer so the object can receive another. The range set by expect_range
// stays, so a retry is held to the same bytes.
void HttpResponse::clear_attempt() {
  error_body.clear();
  error_body.shrink_to_fit();
  http_version.clear();
  status_code = 0;
  reason_phrase.clear();
  headers.clear();
  status_line_seen = false;
  bytes_received = 0;
  _range_checked = false;
  _range_refused = false;
  _range_room = -1;
}

// Catches what write_body cannot see. An answer without a body never reaches the check there, and
// one that stops early raises no refusal: 60 bytes of an expected 100 leave a room of 40 and fail
// here.
bool HttpResponse::finish_range() {
  if (!_range_expected || status_code >= 400 || _range_refused) return !_range_refused;
  if (!_range_checked && !check_range()) return false;
  if (_range_room != 0) {
    _range_refused = true;
    OBX_LOG(LOG_WARN) << "ranged read ended " << _range_room << " bytes short of its range";
    return false;
  }
  return true;
}

// A negative bound is open: (0, 99) means 100 bytes, (500, -1) everything from 500 on, and (-1,
// 100) the last 100 bytes. With both negative the checks are off.
void HttpResponse::expect_range(int64_t first, int64_t last) {
  _range_expected = first >= 0 || last >= 0;
  _range_first = first;
  _range_last = last;
}

void* thread_local_share() { return CurlGlobal::instance().share_for_this_thread(); }

CURL* HttpClient::prepare_curl(HttpRequest& request, HttpResponse& response) {
  if (!CurlGlobal::instance().ready()) return nullptr;
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return nullptr;
  prepare_curl(handle, request, response);
  return handle;
}

void HttpClient::prepare_curl(CURL* handle, HttpRequest& request, HttpResponse& response) {
  std::string url = request.generate_url();
  // libcurl copies string options, so the local URL may go out of scope. The request and response
  // are stored as plain pointers.
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
  // Timeouts must not use signals, which are unsuited to a host process with several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_stream);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, recv_header_line);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response);
  // For libcurl a value of 0 means no time limit.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, long(request.timeout_seconds));
  CURLSH* share = static_cast<CURLSH*>(thread_local_share());
  if (share != nullptr) curl_easy_setopt(handle, CURLOPT_SHARE, share);
  curl_easy_setopt(handle, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
  // Only the service's own protocols; a redirect is never followed.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curltrust::addTrustAnchors(handle, ca_bundle());
  if (LogUtil::enabled(LOG_DEBUG)) {
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, curl_debug);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
  }
  // Set before the method switch because uploads announce this size, and read_stream passes it on
  // as the progress total.
  request.body_size = request.input_stream != nullptr ? request.input_stream->get_size() : 0;
  switch (request.method) {
    case HTTP_PUT:
      curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(handle, CURLOPT_READFUNCTION, read_stream);
      curl_easy_setopt(handle, CURLOPT_READDATA, &request);
      curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.body_size));
      break;
    case HTTP_POST:
      curl_easy_setopt(handle, CURLOPT_POST, 1L);
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body_size));
      // A null field pointer makes libcurl fetch the POST body through the read callback.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, nullptr);
      curl_easy_setopt(handle, CURLOPT_READFUNCTION, read_stream);
      curl_easy_setopt(handle, CURLOPT_READDATA, &request);
      break;
    case HTTP_HEAD:
      // A HEAD answer may state a length but brings no body; with this option libcurl does not
      // wait for one.
      curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
      break;
    case HTTP_DELETE:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
    default:
      break;
  }
  // Must precede the next line: for an empty list this append creates the first node, and the
  // pointer read earlier would still be null.
  request.finish_header_list();
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, request.header_list());
}

// Runs one transfer and blocks until it ends. RET_OK means that an answer arrived whole, not that
// the service agreed: a 404 also returns it, and the caller has to look at status_code.
int32_t HttpClient::execute(HttpRequest& request, HttpResponse& response) {
  int64_t start = TimeUtil::now_ms();
  CURL* handle = prepare_curl(request, response);
  if (handle == nullptr) return RET_INIT_CURL_FAIL;
  CURLcode code = curl_easy_perform(handle);
  // Saved at once, since the clean-up and the clock may change errno before it is logged.
  int saved_errno = errno;
  curl_easy_cleanup(handle);
  int64_t cost = TimeUtil::now_ms() - start;
  // What a write refusal would have given, had the answer brought any body.
  if (code == CURLE_OK && !response.finish_range()) code = CURLE_WRITE_ERROR;
  if (code == CURLE_OK) {
    OBX_LOG(LOG_INFO) << "curl:" << handle << " request finished, " << request.to_string()
                      << " status:" << response.status_code << " cost:" << cost << "ms";
    return RET_OK;
  }
  OBX_LOG(LOG_WARN) << "curl:" << handle << " request failed, returns:(" << int(code) << ")"
                    << curl_easy_strerror(code) << " " << request.to_string() << " cost:" << cost
                    << " errno:" << saved_errno;
  return RET_CLIENT_ERROR;
}

HttpReactor::HttpReactor() : _multi(CurlGlobal::instance().ready() ? curl_multi_init() : nullptr) {}

// A handle with a context is still attached to the multi handle and must be detached before it is
// freed. A null context marks an idle one.
HttpReactor::~HttpReactor() {
  for (auto& [handle, context] : _handles) {
    if (context != nullptr && _multi != nullptr) curl_multi_remove_handle(_multi, handle);
    curl_easy_cleanup(handle);
  }
  if (_multi != nullptr) curl_multi_cleanup(_multi);
}

// Starts a transfer without waiting for it. The reactor stores the bare context pointer, so the
// context with its request and response must live until perform returns it.
int32_t HttpReactor::execute(HttpRequestContext* context) {
  context->start_ms = TimeUtil::now_ms();
  if (_multi == nullptr) {
    OBX_LOG(LOG_ERROR) << "init curl failed";
    return RET_INIT_CURL_FAIL;
  }
  CURL* handle = nullptr;
  if (!_idle.empty()) {
    handle = _idle.front();
    _idle.pop_front();
  } else {
    handle = curl_easy_init();
    if (handle == nullptr) {
      OBX_LOG(LOG_ERROR) << "init curl failed";
      return RET_INIT_CURL_FAIL;
    }
  }
  HttpClient::prepare_curl(handle, *context->request, *context->response);
  _handles[handle] = context;
  CURLMcode added = curl_multi_add_handle(_multi, handle);
  if (added != CURLM_OK) {
    // The null entry keeps the handle known as idle, so the destructor frees it without trying to
    // detach it.
    _handles[handle] = nullptr;
    _idle.push_back(handle);
    OBX_LOG(LOG_ERROR) << "multi curl add handle failed, ret:(" << int(added) << ")"
                       << curl_multi_strerror(added);
    return int32_t(added);
  }
  ++_running;
  return RET_OK;
}

// Advances all transfers and returns at most one finished context, so callers repeat it to collect
// several. A failed transfer is returned too, with the reason in its code; null means that there
// was nothing to hand back.
HttpRequestContext* HttpReactor::perform() {
  if (_multi == nullptr) return nullptr;
  int still_running = 0;
  while (curl_multi_perform(_multi, &still_running) == CURLM_CALL_MULTI_PERFORM) {
  }
  int queued = 0;
  CURLMsg* message = curl_multi_info_read(_multi, &queued);
  if (message == nullptr) return nullptr;
  if (message->msg != CURLMSG_DONE) {
    OBX_LOG(LOG_ERROR) << "unexpected curl msg type: " << int(message->msg);
    return nullptr;
  }
  // These values are copied out because removing the handle makes the message invalid.
  CURL* handle = message->easy_handle;
  CURLcode code = message->data.result;
  int saved_errno = errno;
  auto known = _handles.find(handle);
  if (code == CURLE_OK && known != _handles.end() && known->second != nullptr &&
      !known->second->response->finish_range()) {
    code = CURLE_WRITE_ERROR;
  }
  if (code != CURLE_OK) {
    OBX_LOG(LOG_WARN) << "curl " << handle << " failed, code: (" << int(code) << ")"
                      << curl_easy_strerror(code);
  }
  curl_multi_remove_handle(_multi, handle);
  auto it = _handles.find(handle);
  if (it == _handles.end() || it->second == nullptr) {
    OBX_LOG(LOG_ERROR) << "unexpected curl handle finished: " << handle;
    if (it != _handles.end()) _handles.erase(it);
    curl_easy_cleanup(handle);
    return nullptr;
  }
  HttpRequestContext* context = it->second;
  // Wipes the options, including the pointers to this request and response, but keeps the handle's
  // own caches. The next execute then sets it up from a blank state.
  curl_easy_reset(handle);
  _idle.push_back(handle);
  // The map entry stays with a null context, which marks the handle as idle while it waits in the
  // queue.
  it->second = nullptr;
  --_running;
  context->code = int32_t(code);
  if (code == CURLE_OK) {
    OBX_LOG(LOG_INFO) << "curl:" << handle << " request finished, " << context->request->to_string()
                      << " status:" << context->response->status_code
                      << " cost:" << (TimeUtil::now_ms() - context->start_ms) << "ms"
                      << " errno:" << saved_errno;
  }
  return context;
}

void HttpReactor::wait() {
  if (_multi == nullptr) return;
  long timeout = -1;
  curl_multi_timeout(_multi, &timeout);
  // A negative value means that libcurl has no timer pending. The wait is then limited to one
  // second rather than left open, and activity on a connection ends it sooner.
  if (timeout < 0) timeout = 1000;
  int ready = 0;
  // Polls every descriptor libcurl uses, however large its number.
  CURLMcode code = curl_multi_poll(_multi, nullptr, 0, int(timeout), &ready);
  if (code != CURLM_OK) {
    OBX_LOG(LOG_WARN) << "curl multi poll failed: " << int(code);
  }
}

}  // namespace tarvo::obx::cppsdk
