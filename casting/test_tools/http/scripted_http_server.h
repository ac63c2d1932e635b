#pragma once
// A scripted HTTP/1.1 server for the casting tests: it listens on a chosen
// address (so a box can stand at 127.0.0.x), answers each request from the
// handler of its path (404 for others) and records what it was asked. One
// request per connection; every callback runs on the given queue. With a
// certificate it speaks HTTPS.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"

namespace casting::testing {

struct ScriptedHttpRequest {
  std::string method;
  std::string path;
  std::string rawQuery;
  std::map<std::string, std::string> query;  // decoded; "+" reads as a blank
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct ScriptedHttpReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  // Closes the connection without an answer.
  bool drop = false;
  // Keeps the connection open and never answers.
  bool hold = false;
  // Further header lines, sent as given ("Location", ...).
  std::vector<std::pair<std::string, std::string>> headers;
};

class ScriptedHttpServer : private net::TcpSocketDelegate {
 public:
  using Handler = std::function<ScriptedHttpReply(const ScriptedHttpRequest&)>;

  explicit ScriptedHttpServer(dispatch::Queue& queue);
  ~ScriptedHttpServer() override;

  // Before listen: serve HTTPS with this certificate chain and key (PEM
  // files). False when they cannot be loaded.
  bool useTls(const std::string& certificateFile, const std::string& keyFile);
  bool listen(const std::string& host = "127.0.0.1", uint16_t port = 0);
  uint16_t port() const;
  void route(const std::string& path, Handler handler) { routes_[path] = std::move(handler); }
  const std::vector<ScriptedHttpRequest>& requests() const { return requests_; }

 private:
  void socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> accepted) override;
  void socketDidRead(net::TcpSocket& s, net::Bytes data, long) override;
  void socketDidWrite(net::TcpSocket& s, long) override;
  void socketDidDisconnect(net::TcpSocket& s, std::error_code) override;
  void received(net::TcpSocket& s, std::string& buffer);
  void send(net::TcpSocket& s, const std::string& out);

  struct Tls;
  struct Connection {
    std::unique_ptr<net::TcpSocket> socket;
    std::string buffer;
    std::unique_ptr<Tls> tls;
    Connection();
    Connection(Connection&&) noexcept;
    ~Connection();
  };

  dispatch::Queue& queue_;
  std::unique_ptr<net::TcpSocket> listener_;
  std::map<net::TcpSocket*, Connection> connections_;
  std::shared_ptr<void> tlsContext_;  // the SSL_CTX when serving HTTPS
  std::map<std::string, Handler> routes_;
  std::vector<ScriptedHttpRequest> requests_;
};

}  // namespace casting::testing
