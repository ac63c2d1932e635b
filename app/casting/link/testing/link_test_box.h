#pragma once
// A receiver box's control-link end for tests and the dev host: it listens
// on a loopback port, reads the app's frames with the configured key and
// IV, and sends frames of its own.
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/casting/link/link_frame.h"

class LinkTestBox {
 public:
  using Json = nlohmann::ordered_json;
  LinkTestBox(std::string key, std::string iv);
  ~LinkTestBox();

  // Listens on 127.0.0.1 at a free port; false when that failed.
  bool listen();
  // Listens on `host` (an IPv4 address) at `port`, 0 for a free one.
  bool listen(const std::string& host, uint16_t port);
  uint16_t port() const;
  // Connections taken so far, and whether one is open now.
  int accepted() const { return accepted_; }
  bool connected() const { return client_ != nullptr; }

  // The inner messages read so far, in order; frames that could not be read
  // are counted instead.
  const std::vector<Json>& received() const { return received_; }
  std::vector<std::string> actions() const;
  int refused() const { return refused_; }

  // Sends an inner message; its "timestamp" is the frame's unless given.
  void send(Json inner, std::optional<int64_t> frameTimestamp = std::nullopt);
  // The frame `send` would write, without writing it.
  std::string frameOf(const Json& inner, std::optional<int64_t> frameTimestamp = std::nullopt) const;
  void sendRaw(const std::string& bytes);
  // Ends the connection from the box's side.
  void closeClient();
  // Takes no more connections.
  void stopListening() { server_.close(); }
  // Stops reading the open connection, so that the app's frames pile up
  // unacknowledged once the buffers are full.
  void pauseReading();
  // Gives the connections taken from now on a kernel receive buffer of about
  // `bytes`, so that a paused box's window shuts after a few frames instead
  // of after as many as the system's default buffer holds. False when the
  // system refused it or the box does not listen.
  bool limitReceiveBuffer(int bytes);
  // Called for every message read, after it is recorded.
  std::function<void(const Json&)> onMessage;

 private:
  std::string key_;
  std::string iv_;
  QTcpServer server_;
  QTcpSocket* client_ = nullptr;
  cast_link::LineSplitter lines_;
  std::vector<Json> received_;
  int accepted_ = 0;
  int refused_ = 0;
};
