#include "casting/session/http_client.h"

#include <strings.h>

#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "platform/net/tcp_socket.h"

namespace casting {

LinkError urlTransportError(const std::string& text) {
  int64_t code = -1004;
  if (text == "timed out")
    code = -1001;
  else if (text == "invalid address")
    code = -1000;
  else if (text == "connection closed" || text == "invalid response")
    code = -1005;
  else if (text == kUntrustedServerError)
    code = -1202;
  return {"NSURLErrorDomain", code, text};
}

std::optional<HttpUrl> HttpUrl::parse(const std::string& url) {
  const std::string scheme = "http://";
  if (url.rfind(scheme, 0) != 0) return std::nullopt;
  std::string rest = url.substr(scheme.size());
  auto slash = rest.find_first_of("/?");
  std::string authority = rest.substr(0, slash);
  HttpUrl out;
  out.target = slash == std::string::npos ? "/" : rest.substr(slash);
  if (out.target[0] == '?') out.target = "/" + out.target;
  auto colon = authority.rfind(':');
  if (colon != std::string::npos && authority.find(']') == std::string::npos) {
    std::string port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    int p = std::stoi(port);
    if (p <= 0 || p > 65535) return std::nullopt;
    out.port = static_cast<uint16_t>(p);
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return std::nullopt;
  // Nothing that could end the request line or add a head line.
  for (char c : authority + out.target)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return std::nullopt;
  out.host = authority;
  return out;
}

namespace {

class Exchange : public net::TcpSocketDelegate, public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(dispatch::Queue& q, HttpClient::Completion done) : queue_(q), done_(std::move(done)) {}

  void start(const HttpUrl& url, std::vector<uint8_t> request, dispatch::Millis timeout) {
    self_ = shared_from_this();
    request_ = std::move(request);
    socket_ = std::make_unique<net::TcpSocket>(this, queue_);
    if (!socket_->connect(url.host, url.port, timeout, true))
      return finish(std::nullopt, "connect failed");
    timer_ = queue_.after(timeout, [this] { finish(std::nullopt, "timed out"); });
  }

 private:
  void socketDidConnect(net::TcpSocket& s, const std::string&, uint16_t) override {
    s.writeData(request_, net::TcpSocket::kNoTimeout, 1);
    s.readData(net::TcpSocket::kNoTimeout, 2);
  }
  void socketDidRead(net::TcpSocket& s, net::Bytes data, long) override {
    buffer_.insert(buffer_.end(), data.begin(), data.end());
    auto cut = MVNSDataFactory::cutHttpPackage(buffer_.data(), buffer_.size());
    if (cut.status == PackageCut::kInvalid) return finish(std::nullopt, "invalid response");
    auto head = MVNSDataFactory::findHeadEnd(buffer_.data(), buffer_.size());
    bool hasLength =
        head && std::string(buffer_.begin(), buffer_.begin() + static_cast<long>(*head))
                        .find("Content-Length:") != std::string::npos;
    if (cut.status == PackageCut::kComplete && hasLength) return finish(response(cut.length), "");
    s.readData(net::TcpSocket::kNoTimeout, 2);
  }
  void socketDidDisconnect(net::TcpSocket&, std::error_code ec) override {
    if (MVNSDataFactory::findHeadEnd(buffer_.data(), buffer_.size()))
      return finish(response(buffer_.size()), "");
    finish(std::nullopt, ec ? ec.message() : "connection closed");
  }

  std::optional<HttpResponse> response(size_t length) {
    auto end = MVNSDataFactory::findHeadEnd(buffer_.data(), buffer_.size());
    if (!end) return std::nullopt;
    std::string head(buffer_.begin(), buffer_.begin() + static_cast<long>(*end));
    HttpResponse r;
    if (head.size() > 12 && head.rfind("HTTP/1.", 0) == 0) r.status = std::atoi(head.c_str() + 9);
    r.body.assign(buffer_.begin() + static_cast<long>(*end + 4),
                  buffer_.begin() + static_cast<long>(length));
    return r;
  }

  void finish(std::optional<HttpResponse> r, std::string error) {
    if (!done_) return;
    auto done = std::move(done_);
    done_ = nullptr;
    if (timer_) queue_.cancel(timer_);
    if (socket_) socket_->setDelegate(nullptr);
    done(std::move(r), std::move(error));
    // Released on a later turn: this may run inside the socket's callback.
    queue_.async([keep = std::move(self_)] {});
  }

  dispatch::Queue& queue_;
  HttpClient::Completion done_;
  std::unique_ptr<net::TcpSocket> socket_;
  std::vector<uint8_t> request_, buffer_;
  dispatch::TimerId timer_ = 0;
  std::shared_ptr<Exchange> self_;
};

}  // namespace

void HttpClient::send(const std::string& method, const std::string& url,
                      const std::vector<std::pair<std::string, std::string>>& headers,
                      std::vector<uint8_t> body, dispatch::Millis timeout, Completion completion,
                      dispatch::Queue* queue) {
  dispatch::Queue& q = queue ? *queue : dispatch::mainQueue();
  auto parsed = HttpUrl::parse(url);
  if (!parsed) {
    q.async([completion] { completion(std::nullopt, "invalid address"); });
    return;
  }
  std::string head = method + " " + parsed->target + " HTTP/1.1\r\nHost: " + parsed->host + "\r\n";
  bool connection = false;
  for (auto& [k, v] : headers) {
    head += k + ": " + v + "\r\n";
    connection = connection || strcasecmp(k.c_str(), "connection") == 0;
  }
  head += formatText("Content-Length: %zu\r\n", body.size());
  head += connection ? "\r\n" : "Connection: close\r\n\r\n";
  std::vector<uint8_t> request(head.begin(), head.end());
  request.insert(request.end(), body.begin(), body.end());
  auto exchange = std::make_shared<Exchange>(q, std::move(completion));
  // A report may be sent from any thread; its socket belongs to the queue.
  if (q.isCurrent()) return exchange->start(*parsed, std::move(request), timeout);
  q.async([exchange, url = *parsed, request = std::move(request), timeout]() mutable {
    exchange->start(url, std::move(request), timeout);
  });
}

MVMutableURLRequest MVMutableURLRequest::requestWithURL(const std::string& url, double timeOut,
                                                        const std::string&,
                                                        std::vector<uint8_t> bodyData) {
  MVMutableURLRequest r;
  r.url = url;
  r.timeout = dispatch::Millis(static_cast<int64_t>(timeOut * 1000));
  r.method = "POST";
  r.headers = {{"accept", "*/*"},
               {"connection", "Keep-Alive"},
               {"user-agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1;SV1)"}};
  r.body = std::move(bodyData);
  return r;
}

void HttpClient::send(const MVMutableURLRequest& request, Completion completion,
                      dispatch::Queue* queue) {
  send(request.method, request.url, request.headers, request.body, request.timeout,
       std::move(completion), queue);
}

}  // namespace casting
