#pragma once
// A plain HTTP/1.1 server on 127.0.0.1 for the embedded backend and the tests:
// each route answers at once, later, in streamed pieces (chunked), or not at
// all (the connection is closed). One request per connection.
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTcpServer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace service {

struct HttpRequestRecord {
  std::string method;
  std::string target;  // as sent: a path, or an absolute URL when asked as a proxy
  std::string path;
  std::string query;  // without "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (case-insensitive), if any.
  std::optional<std::string> header(const std::string& name) const;
  // Percent-decoded query value.
  std::optional<std::string> queryValue(const std::string& name) const;
};

// One request waiting for its answer. Safe to keep after the client left:
// writes then go nowhere.
class HttpExchange {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;
  HttpExchange(QTcpSocket* socket, HttpRequestRecord request);

  const HttpRequestRecord& request() const { return request_; }
  void respond(int status, const std::string& body, Headers headers = {});
  void respondJson(int status, const std::string& json) {
    respond(status, json, {{"Content-Type", "application/json"}});
  }
  // A chunked answer: start, any number of pieces, end.
  void begin(int status, Headers headers = {});
  void writePiece(const std::string& piece);
  void end();
  // Drops the connection without (the rest of) an answer.
  void abort();
  bool connected() const;

 private:
  QPointer<QTcpSocket> socket_;
  HttpRequestRecord request_;
};

class LoopbackHttpServer : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(std::shared_ptr<HttpExchange> exchange)>;
  static constexpr size_t kMaxHeadBytes = 64 * 1024;
  static constexpr size_t kMaxBodyBytes = 32 * 1024 * 1024;

  explicit LoopbackHttpServer(QObject* parent = nullptr);
  ~LoopbackHttpServer() override;

  // Listens on 127.0.0.1 on a free port; false when that fails.
  bool listen();
  uint16_t port() const;
  // "http://127.0.0.1:PORT"
  std::string baseUrl() const;

  // Exact path match; unknown paths get 404.
  void route(const std::string& path, Handler handler);
  // Answers every path (a proxy, a catch-all).
  void fallback(Handler handler) { fallback_ = std::move(handler); }

  const std::vector<HttpRequestRecord>& requests() const { return requests_; }
  void clearRequests() { requests_.clear(); }

 private:
  void onConnection();
  void onData(QTcpSocket* socket);

  QTcpServer server_;
  std::map<std::string, Handler> routes_;
  Handler fallback_;
  std::vector<HttpRequestRecord> requests_;
  std::map<QTcpSocket*, std::string> buffers_;
};

// The reason phrase of a status code ("OK", "Not Found", ...).
const char* reasonPhrase(int status);
// Percent-decoding of a query component ("+" as a blank).
std::string percentDecode(const std::string& text);

}  // namespace service
