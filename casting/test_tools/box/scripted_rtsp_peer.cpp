/*
 * Plays the server end of an RTSP or HTTP/1.1 conversation for tests. Accepting a client makes its
 * socket the peer and asks for the first bytes; each read is then cut into whole requests, and
 * each of those is recorded, handed to the script and answered on the same socket.
 */
#include "casting/test_tools/box/scripted_rtsp_peer.h"

#include "casting/session/message_reassembly.h"

namespace casting::box {

ScriptedRtspPeer::ScriptedRtspPeer(dispatch::Queue& queue) : server_(this, queue) {}

ScriptedRtspPeer::~ScriptedRtspPeer() {
  // The sockets are members and outlive this body, so both must stop calling back into an object
  // that is going away.
  if (peer_) peer_->setDelegate(nullptr);
  server_.setDelegate(nullptr);
}

// Port 0 lets the system pick a free port, which port() then reports.
bool ScriptedRtspPeer::start() { return server_.acceptOn("127.0.0.1", 0); }
uint16_t ScriptedRtspPeer::port() const { return server_.localPort(); }

void ScriptedRtspPeer::write(const std::string& bytes) {
  if (peer_)
    peer_->writeData(net::Bytes(bytes.begin(), bytes.end()), net::TcpSocket::kNoTimeout, 0);
}

void ScriptedRtspPeer::disconnect() {
  if (peer_) peer_->disconnect();
}

std::string ScriptedRtspPeer::ok(const std::string& extraHead, const std::string& body) {
  return "RTSP/1.0 200 OK\r\n" + extraHead + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::vector<std::string> ScriptedRtspPeer::firstLines() const {
  std::vector<std::string> out;
  for (const auto& r : requests) out.push_back(r.substr(0, r.find("\r\n")));
  return out;
}

void ScriptedRtspPeer::socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> accepted) {
  peer_ = std::move(accepted);
  peer_->setDelegate(this);
  peer_->readData(net::TcpSocket::kNoTimeout, 0);
}

void ScriptedRtspPeer::socketDidRead(net::TcpSocket& s, net::Bytes data, long) {
  s.readData(net::TcpSocket::kNoTimeout, 0);
  const auto messages =
      MessageReassembly::cut(buffer_, data,
                             {"GET ", "POST ", "OPTIONS ", "ANNOUNCE ", "SETUP ", "RECORD ",
                              "SET_PARAMETER ", "FLUSH ", "TEARDOWN "});
  for (const auto& m : messages) {
    // Recorded before the script runs, so a script that counts the requests finds the current one
    // included.
    requests.emplace_back(m.begin(), m.end());
    const std::string answer = script ? script(requests.back()) : ok();
    if (!answer.empty()) write(answer);
  }
}

void ScriptedRtspPeer::socketDidDisconnect(net::TcpSocket&, std::error_code) {}

}  // namespace casting::box
