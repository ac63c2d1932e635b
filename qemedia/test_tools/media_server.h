#pragma once
// A media server for the tests, on loopback: the server side of the transport
// handshake under test keys standing in for the eight built-in keys, data
// messages to the plug-in in plain, AES-encrypted or zlib-compressed form, the
// join answer, and the conference relay (frames to the other members,
// directed commands to their target, broadcasts to everybody else, heartbeat
// answers). Faults: silence after the connect, a bad hello, a close.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qemedia/net/transport_message.h"

namespace qemedia::testing {

using Bytes = std::vector<uint8_t>;

// A TCP socket listening on 127.0.0.1 at a port of the system's choice
// (written to `port`); -1 on failure.
int listenOnLoopback(int backlog, uint16_t& port);

// Eight 1024-bit test keys, written as the QEMEDIA_SERVER_KEYS file and set in the environment.
class TestServerKeys {
 public:
  static TestServerKeys& shared();
  const std::string& file() const { return file_; }
  // PKCS#1 v1.5 private "encryption" under key `index`, block by block (117 bytes a block).
  Bytes wrap(int index, const Bytes& data) const;
  // One such block for `piece`, an empty one too.
  Bytes block(int index, const Bytes& piece) const;
  std::vector<Bytes> publicKeys() const;

 private:
  TestServerKeys();
  struct Impl;
  std::shared_ptr<Impl> impl_;
  std::string file_;
};

class MediaServer {
 public:
  enum class Fault {
    none,
    silence,   // accepts the TCP connect, never answers
    badHello,  // server hello with payload byte 0 = 3
    closeAfterHandshake,
    deafAfterHandshake,  // completes the handshake, then reads nothing more
  };
  enum class Encoding { plain, aes, zlib, aesZlib };

  struct Options {
    Fault fault = Fault::none;
    uint8_t keyIndex = 3;
    size_t aesKeyBytes = 16;
    size_t handshakeTail = 0;  // unused bytes after the key material of the hello and key
    uint8_t joinAnswer = 'B';
    bool relay = true;  // pass packets between members
    bool answerHeartBeat = true;
  };

  explicit MediaServer(Options options);
  MediaServer() : MediaServer(Options{}) {}
  ~MediaServer();

  uint16_t port() const { return port_; }
  // The 64-bit address the channel takes: IPv4 127.0.0.1 in bits 32-63, the port in 0-15.
  uint64_t channelAddress() const;

  // Connections in accept order.
  size_t connections() const;
  bool waitConnections(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool waitHandshake(size_t connection,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Share packets received from a connection after the handshake, in order.
  std::vector<Bytes> packets(size_t connection) const;
  bool waitPackets(size_t connection, size_t n,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Raw bytes received on a connection (handshake included), and how many reads made them.
  Bytes received(size_t connection) const;
  // Sends one share packet to a connection.
  void sendPacket(size_t connection, const Bytes& packet, Encoding encoding = Encoding::plain,
                  uint32_t extraFlags = 0);
  // Sends bytes as they are.
  void sendRaw(size_t connection, const Bytes& bytes);
  void closeConnection(size_t connection);
  // The AES key given to a connection.
  Bytes aesKey(size_t connection) const;
  // The RFB 3.8 bridge: a loopback port where each VNC connection gets the
  // handshake (no security, the sharer's size and pixel format) and then the
  // next key frame a sharer sends, as its first update. 0 until started.
  uint16_t startRfbBridge(uint16_t width, uint16_t height);
  // Until that many VNC connections have had their handshake.
  bool waitRfbViewers(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // Builds a data message as the server would send it.
  Bytes dataMessage(size_t connection, const Bytes& packet, Encoding encoding,
                    uint32_t extraFlags = 0) const;

 private:
  struct Connection;
  void acceptLoop();
  void serve(std::shared_ptr<Connection> c);
  void onPacket(const std::shared_ptr<Connection>& from, const Bytes& packet);
  std::shared_ptr<Connection> connection(size_t index) const;

  void bridgeLoop();

  int bridgeFd_ = -1;
  uint16_t bridgeWidth_ = 0, bridgeHeight_ = 0;
  std::thread bridgeThread_;
  std::vector<int> viewers_;  // VNC connections waiting for a key frame
  std::vector<int> bridgeConnections_;
  std::vector<std::thread> viewerThreads_;
  std::shared_ptr<void> assembler_;
  Options options_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<Connection>> connections_;
  bool stopping_ = false;
};

}  // namespace qemedia::testing
