#pragma once
// A signalling server for tests, on 127.0.0.1 and its own thread, TLS or plain: it accepts
// WebSocket connections, records every message in order (and the opening request's user agent and
// target), sends scripted texts, closes a connection (close handshake 1000) or resets it
// (TCP reset), stops listening and listens again on its port. As the relay service's server
// does, it sends each connection a keepalive envelope ({"cid","logid"}) every 3 s of the base
// library's clock (a test's virtual clock moves it) and answers and counts pings; the answers
// to its keepalives are counted, not recorded. Silence is turning the keepalives off.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace livenet_test {

class SignalServer {
 public:
  // TLS with the given certificate and key files (PEM), plain TCP without.
  explicit SignalServer(const std::string& cert_file = "", const std::string& key_file = "");
  ~SignalServer();
  SignalServer(const SignalServer&) = delete;
  SignalServer& operator=(const SignalServer&) = delete;

  uint16_t port() const;
  // To the newest connection.
  void send(const std::string& text);
  void close();
  void reset();
  // Stops listening and drops every connection; restart listens on the same port.
  void stop();
  void restart();

  // Answers to one received text, each to a connection by its number (1 for the first
  // accepted). Runs on the server thread.
  using Responder =
      std::function<std::vector<std::pair<int, std::string>>(int connection, const std::string&)>;
  void set_responder(Responder responder);
  // For connections accepted from now on; zero sends none.
  void set_keepalive_interval(std::chrono::milliseconds interval);
  static constexpr std::chrono::milliseconds kKeepaliveInterval{3000};

  std::vector<std::string> received() const;
  std::string user_agent() const;
  std::string target() const;
  int accepted() const;
  // Keepalives sent back unchanged, as a client answers them.
  int keepalive_answers() const;
  // Pings received (each is answered).
  int pings() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace livenet_test
