#pragma once
// A scripted receiver box on loopback: it listens on a port of its own,
// pairs with either method, keeps the sealed channel, answers the control
// session (/tolm-connect, /tolm-feedback, /tolm-disconnect) and both
// passthrough channels, and records every message it receives. Tests script
// its answers: a status for a path, silence on a path, a tampered frame.
// It runs on the queue it is given, like the sender's sockets.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casting/link/link_settings.h"
#include "casting/test_tools/box/box_mirror_receiver.h"
#include "casting/test_tools/box/box_pairing.h"
#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"

namespace casting::box {

struct BoxSettings {
  std::string host = "127.0.0.1";
  // Shared with the sender through its link settings.
  uint8_t mediaKeyMask = LinkSettings::builtIn().mediaKeyMask;
  std::string pairingPassword = LinkSettings::builtIn().defaultPairingPassword;
  std::string screenCode;
  // The screen the box reports in its player information.
  int64_t screenWidth = 1920;
  int64_t screenHeight = 1080;
  // Like a real box, confirm each video stream once it is set up: a
  // passthrough status for the box's own address on the event connection.
  bool confirmStreams = false;
  // Answer the sender's device probe ("GET /stream") with the box's own
  // information, as a real box does.
  bool answerProbe = false;
  // Like a main box, take the boxes the sender adds to its cast and report
  // each one's state on the event connection: cast (200) when added,
  // removed (110) when taken out. The added boxes are not reached.
  bool reportAddedBoxes = false;
};

// One message the box received: a request of the sender, or the sender's
// reply to a request of the box (method "REPLY", path the status code).
struct BoxMessage {
  int connection = 0;
  std::string method;
  std::string path;
  std::string head;
  Bytes body;
  bool sealed = false;
};

class ScriptedBox : public net::TcpSocketDelegate {
 public:
  explicit ScriptedBox(dispatch::Queue& queue, BoxSettings settings = {});
  ~ScriptedBox() override;

  bool start();
  void stop();
  uint16_t port() const;
  const BoxSettings& settings() const { return settings_; }

  // Script.
  void answerStatus(const std::string& path, int status, const std::string& reason);
  void stayQuietOn(const std::string& path, bool quiet = true);
  void setReplyBody(const std::string& path, const std::string& contentType, Bytes body);
  void setPairingFaults(PairingFaults faults) { faults_ = faults; }
  // Flips one ciphertext byte of the next sealed message the box sends.
  void tamperNextFrame() { tamperNext_ = true; }
  // Sends the next two replies in one write (to test cutting).
  void coalesceReplies(bool on) { coalesce_ = on; }

  // Box-initiated traffic on the connection that asked for events with
  // "POST /passth-reverse": a "POST /tolm-streaming" request carrying one
  // passthrough message text in its property-list body.
  bool pushPassthrough(const std::string& messageText);
  // Any request on the event connection (path and body as given).
  bool pushRequest(const std::string& requestLine, const std::string& contentType, Bytes body);
  // A play event ("POST /tolm-event" with state and reason) on the media
  // player's event connection, the one that asked with "POST /tolm-reverse".
  bool pushPlayEvent(const std::string& state, const std::string& reason = {});
  void closeConnection(int connection);
  // A late answer (no body) on a connection whose request the box stayed quiet on.
  void replyOn(int connection, int status, const std::string& reason);

  // The mirror streams that SETUP opened (their frames and packets).
  BoxMirrorReceiver& media() { return *media_; }

  // Observation.
  const std::vector<BoxMessage>& messages() const { return messages_; }
  size_t count(const std::string& path) const;
  std::vector<BoxMessage> messagesTo(const std::string& path) const;
  size_t openConnections() const;
  std::optional<int> eventConnection() const;
  bool pairedConnection(int connection) const;

 private:
  struct Connection;
  void socketDidAccept(net::TcpSocket& listener, std::unique_ptr<net::TcpSocket> accepted) override;
  void socketDidRead(net::TcpSocket& socket, net::Bytes data, long tag) override;
  void socketDidDisconnect(net::TcpSocket& socket, std::error_code error) override;
  Connection* find(net::TcpSocket& socket);
  void handle(Connection& c, BoxMessage message);
  void reply(Connection& c, int status, const std::string& reason, const std::string& contentType,
             const Bytes& body);
  void send(Connection& c, const std::string& head, const Bytes& body);
  void sendRequest(Connection& c, const std::string& requestLine, const std::string& contentType,
                   const Bytes& body);
  void flush(Connection& c);
  void handleMedia(Connection& c, const BoxMessage& m);
  void confirmIfOwed();
  // The sender's list of added boxes, when `message` carries one.
  void reportAddedBoxes(const BoxMessage& message);

  dispatch::Queue& queue_;
  BoxSettings settings_;
  std::unique_ptr<net::TcpSocket> listener_;
  std::vector<std::unique_ptr<Connection>> connections_;
  int nextId_ = 1;
  std::map<std::string, std::pair<int, std::string>> statuses_;
  std::map<std::string, bool> quiet_;
  std::map<std::string, std::pair<std::string, Bytes>> bodies_;
  PairingFaults faults_;
  bool tamperNext_ = false;
  bool confirmOwed_ = false;
  bool coalesce_ = false;
  std::vector<BoxMessage> messages_;
  std::unique_ptr<BoxMirrorReceiver> media_;
};

}  // namespace casting::box
