#include "objstore/client.h"

#include <algorithm>
#include <vector>

#include "objstore/http.h"
#include "objstore/log_util.h"
#include "objstore/ret_code.h"
#include "objstore/settings.h"
#include "objstore/stream.h"
#include "objstore/time_util.h"
#include "objstore/vkc_request.h"

namespace tarvo::obx::cppsdk {

namespace {

// Prepares a reused response for the next attempt of the same request.
void rewind_for_retry(VkcResponse& response) {
  if (response.http_response.output_stream != nullptr)
    response.http_response.output_stream->seek(0);
  response.http_response.clear_attempt();
}

void set_execute_failure(VkcResponse& response, int32_t result) {
  response.set_sdk_error(RET_CLIENT_ERROR, "HttpExecuteFailure");
  OBX_LOG(LOG_WARN) << "http execute error: (" << result << ")" << stringfy_ret_code(result);
}

bool retryable(int32_t status) { return status >= 500 && status != 501; }

}  // namespace

bool bucket_name_valid(const std::string& name) {
  // It goes into the host name or the path as it is: nothing in it may end the host, start a
  // port, user, query or fragment, or climb out of the path.
  if (name == "." || name == "..") return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_';
    if (!plain) return false;
  }
  return true;
}

bool key_names_object(const std::string& key) {
  return key.find_first_not_of('/') != std::string::npos;
}

ClientOptions::ClientOptions() : endpoint("https://" + default_endpoint_host()) {}

VkcRequestContext::~VkcRequestContext() {
  if (own) {
    delete request;
    delete response;
  }
}

VkcRequestContext::VkcRequestContext(VkcRequestContext&& other) noexcept
    : request(other.request), response(other.response), own(other.own) {
  other.request = nullptr;
  other.response = nullptr;
  other.own = false;
}

VkcRequestContext& VkcRequestContext::operator=(VkcRequestContext&& other) noexcept {
  if (this != &other) {
    if (own) {
      delete request;
      delete response;
    }
    request = other.request;
    response = other.response;
    own = other.own;
    other.request = nullptr;
    other.response = nullptr;
    other.own = false;
  }
  return *this;
}

ClientImpl::ClientImpl(const Credential& credential, const ClientOptions& options)
    : _options(options),
      _signer(std::make_unique<DefaultSigner>(credential, options.sign_expire_seconds)),
      _credential_usable(header_text_safe(credential.access_key_id) &&
                         header_text_safe(credential.security_token)) {
  if (_options.user_agent.empty()) _options.user_agent = sdk_package_string();
}

ClientImpl::~ClientImpl() = default;

int32_t ClientImpl::build_http_request(VkcRequest& request, HttpRequest& http_request) {
  // The bucket becomes part of the host or the path: a name that would move
  // the request elsewhere is refused.
  if (!request.bucket_name.empty() && !bucket_name_valid(request.bucket_name)) {
    OBX_LOG(LOG_ERROR) << "illegal bucket name";
    return RET_ILLEGAL_ARGUMENT;
  }
  if (!header_text_safe(_options.user_agent) || !_credential_usable) return RET_ILLEGAL_ARGUMENT;
  bool bucket_in_host = http_request.set_endpoint(_options.endpoint, _options, request.bucket_name);
  if (!header_text_safe(http_request.host)) return RET_ILLEGAL_ARGUMENT;
  http_request.timeout_seconds = _options.timeout_seconds;
  http_request.append_header("Host", http_request.host);
  http_request.append_header("User-Agent", _options.user_agent);
  int32_t result = request.build_http_request(http_request, bucket_in_host);
  if (result != 0) return result;
  http_request.append_header("x-vkc-date", TimeUtil::now_utctime());
  _signer->sign(http_request);
  return RET_OK;
}

void ClientImpl::build_http_response(VkcResponse& response, HttpResponse& http_response) {
  if (response.progress_callback == nullptr) return;
  http_response.progress_callback = response.progress_callback;
  http_response.progress_user_data = response.progress_user_data;
  http_response.bytes_received = 0;
  http_response.content_length = 0;
}

int32_t ClientImpl::send_request(VkcRequest& request, VkcResponse* response) {
  {
    HttpRequest check;
    int32_t result = build_http_request(request, check);
    if (result != 0) {
      OBX_LOG(LOG_ERROR) << "build http request failed, ret:" << result;
      return result;
    }
  }
  int attempts = _options.max_retries > 0 ? _options.max_retries + 1 : 1;
  while (true) {
    HttpRequest http_request;
    int32_t result = build_http_request(request, http_request);
    if (result != 0) {
      OBX_LOG(LOG_ERROR) << "build http request failed, ret:" << result;
      return result;
    }
    build_http_response(*response, response->http_response);
    result = HttpClient::execute(http_request, response->http_response);
    if (result != 0) {
      set_execute_failure(*response, result);
    } else {
      response->handle_response(response->http_response);
    }
    if (!response->error) return RET_OK;
    int32_t status = response->status;
    if (attempts < 2 || !retryable(status)) return status;
    if (http_request.input_stream != nullptr) http_request.input_stream->seek(0);
    rewind_for_retry(*response);
    --attempts;
    OBX_LOG(LOG_WARN) << "send_request do retry. last ret status:" << status
                      << " retry count:" << attempts;
  }
}

int32_t ClientImpl::send_request(int32_t count, VkcRequestContext* contexts, int32_t max_parallel) {
  if (count <= 0) return RET_OK;
  std::vector<std::unique_ptr<HttpRequest>> http_requests(static_cast<size_t>(count));
  std::vector<HttpRequestContext> transfers(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    http_requests[size_t(i)] = std::make_unique<HttpRequest>();
    HttpRequestContext& t = transfers[size_t(i)];
    t.request = http_requests[size_t(i)].get();
    t.response = &contexts[i].response->http_response;
    t.user_context = &contexts[i];
    t.retries_left = _options.max_retries;
  }
  if (max_parallel < 1) max_parallel = _options.max_parallel >= 1 ? _options.max_parallel : 10;
  HttpReactor reactor;
  auto start = [&](int32_t i) -> int32_t {
    VkcRequestContext& context = contexts[i];
    int32_t result = build_http_request(*context.request, *transfers[size_t(i)].request);
    if (result != 0) {
      OBX_LOG(LOG_ERROR) << "build http request failed: " << result;
      return result;
    }
    build_http_response(*context.response, context.response->http_response);
    return reactor.execute(&transfers[size_t(i)]);
  };
  int32_t next = 0;
  for (; next < std::min(count, max_parallel); ++next) {
    int32_t result = start(next);
    if (result != 0) return result;
  }
  int32_t finished = 0;
  while (finished < count) {
    HttpRequestContext* done = reactor.perform();
    if (done == nullptr) {
      reactor.wait();
      continue;
    }
    VkcResponse& response = *done->user_context->response;
    if (done->code != 0) {
      set_execute_failure(response, RET_CLIENT_ERROR);
    } else {
      response.handle_response(response.http_response);
    }
    int32_t status = response.status;
    int32_t index = int32_t(done - transfers.data());
    if (!response.error || !retryable(status) || done->retries_left < 1) {
      ++finished;
      if (next < count) {
        int32_t result = start(next++);
        if (result != 0) return result;
      }
      continue;
    }
    --done->retries_left;
    done->request->reset();
    rewind_for_retry(response);
    OBX_LOG(LOG_WARN) << "send_request do retry. last ret status:" << status
                      << " retry count:" << done->retries_left;
    int32_t result = start(index);
    if (result != 0) return result;
  }
  return RET_OK;
}

std::string ClientImpl::generate_url(VkcRequest& request, int32_t expire_seconds) {
  HttpRequest http_request;
  int32_t result = RET_OK;
  if (!request.bucket_name.empty() && !bucket_name_valid(request.bucket_name)) {
    result = RET_ILLEGAL_ARGUMENT;
  } else {
    bool bucket_in_host =
        http_request.set_endpoint(_options.endpoint, _options, request.bucket_name);
    http_request.append_header("Host", http_request.host);
    result = request.build_http_request(http_request, bucket_in_host);
  }
  if (result != 0) {
    OBX_LOG(LOG_ERROR) << "generate url failed due to build http request failed, ret:" << result;
    return std::string();
  }
  _signer->presign(http_request, expire_seconds);
  return http_request.generate_url();
}

Client::Client(const std::string& access_key_id, const std::string& secret_access_key)
    : Client(Credential{access_key_id, secret_access_key, ""}, ClientOptions()) {}

Client::Client(const std::string& access_key_id, const std::string& secret_access_key,
               const ClientOptions& options)
    : Client(Credential{access_key_id, secret_access_key, ""}, options) {}

Client::Client(const Credential& credential, const ClientOptions& options)
    : _impl(new ClientImpl(credential, options)) {}

Client::~Client() { delete _impl; }

int32_t Client::send_request(VkcRequest& request, VkcResponse* response) {
  return _impl->send_request(request, response);
}

int32_t Client::send_request(int32_t count, VkcRequestContext* contexts, int32_t max_parallel) {
  return _impl->send_request(count, contexts, max_parallel);
}

const ClientOptions& Client::options() const { return _impl->options(); }

const PartCallback Client::nothing = [](int64_t, uint64_t) {};

}  // namespace tarvo::obx::cppsdk
