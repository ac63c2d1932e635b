/*
 * Runs a media server on the loopback address inside the test process: it performs the key
 * exchange with each client, records what arrives, and can answer, relay or bridge packets. An
 * accept thread starts one serve() thread per connection, which goes through the handshake and
 * then feeds data packets to onPacket(). mutex_ guards the lists and recorded state, changed_
 * wakes the wait functions, and a connection's writeMutex keeps messages from mixing on its
 * socket. Faults chosen in the options stop the exchange at set points. The optional bridge
 * listens on a second port and gives viewers a merged key frame.
 */
#include "qemedia/test_tools/media_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/base64/base64.h"
#include "qemedia/net/session_crypto.h"
#include "qemedia/proto/byte_order.h"
#include "qemedia/proto/proto_packet.h"

namespace qemedia::testing {
namespace {

using namespace qemedia::bytes;

namespace rsa = net::rsa;

Bytes message(uint32_t flags, const Bytes& payload) {
  return net::buildMessage(flags, payload.data(), payload.size());
}

// Wraps with PKCS#1 v1.5 in pieces that fit one block each.
Bytes wrapPieces(const rsa::Key& key, const Bytes& data, bool privateKey) {
  // PKCS#1 v1.5 padding takes at least 11 bytes of a block. A 1024-bit key leaves 117, so 200
  // bytes are split into 117 and 83 and come out as 256.
  const size_t piece = static_cast<size_t>(rsa::sizeBytes(key)) - 11;
  Bytes out;
  for (size_t at = 0; at < data.size(); at += piece) {
    const std::span<const uint8_t> part(data.data() + at, std::min(piece, data.size() - at));
    const Bytes block = privateKey ? rsa::privateEncrypt(key, part) : rsa::publicEncrypt(key, part);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

}  // namespace

struct TestServerKeys::Impl {
  std::vector<rsa::KeyPtr> keys;
};

// Makes eight key pairs and writes the public halves one per line, so that a line's position
// equals the index wrap() takes.
TestServerKeys::TestServerKeys() : impl_(std::make_shared<Impl>()) {
  std::string lines;
  for (int i = 0; i < 8; ++i) {
    impl_->keys.push_back(rsa::generate(1024));
    const Bytes der = rsa::publicDer(*impl_->keys.back());
    lines += velacord::base64::encode(std::string(der.begin(), der.end())) + "\n";
  }
  // The process id in the name keeps test processes that run side by side from overwriting each
  // other's keys.
  file_ = (std::filesystem::temp_directory_path() /
           ("qemedia_test_keys_" + std::to_string(getpid()) + ".txt"))
              .string();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // environment variable names it.
  std::ofstream(file_) << lines;
  setenv("QEMEDIA_SERVER_KEYS", file_.c_str(), 1);
}

TestServerKeys& TestServerKeys::shared() {
  // Created once on first use and never destroyed, so it stays usable while other static objects
  // are torn down.
  static TestServerKeys* keys = new TestServerKeys();
  return *keys;
}

Bytes TestServerKeys::wrap(int index, const Bytes& data) const {
  // at() throws for an index out of range; a negative one turns into a huge value and throws as
  // well.
  return wrapPieces(*impl_->keys.at(static_cast<size_t>(index)), data, true);
}

// Encrypts without splitting, so unlike with wrap() the piece must fit one padded block.
Bytes TestServerKeys::block(int index, const Bytes& piece) const {
  return rsa::privateEncrypt(*impl_->keys.at(static_cast<size_t>(index)), piece);
}

std::vector<Bytes> TestServerKeys::publicKeys() const {
  std::vector<Bytes> out;
  for (const auto& k : impl_->keys) out.push_back(rsa::publicDer(*k));
  return out;
}

// State of one client. writeMutex covers sending on fd; the server's mutex_ covers the received
// bytes, packets, key, flags and ids, which the serving thread writes while tests read them.
struct MediaServer::Connection {
  int fd = -1;
  std::thread thread;
  std::mutex writeMutex;
  Bytes received;
  std::vector<Bytes> packets;
  Bytes aesKey;
  bool handshaken = false;
  bool joined = false;
  uint32_t cid = 0;
  uint32_t member = 0;
};

int listenOnLoopback(int backlog, uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port stays 0, which lets the system pick a free one; getsockname() then reads the choice
  // back into the same structure.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

MediaServer::MediaServer(Options options) : options_(options) {
  // The key file and its variable must exist before a client connects, so this comes before
  // listening starts.
  TestServerKeys::shared();
  listenFd_ = listenOnLoopback(16, port_);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

// Stops the threads before closing the sockets they use. No join happens with mutex_ held, because
// the threads being joined take that lock themselves.
MediaServer::~MediaServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Wakes a connection parked by the deafAfterHandshake fault, which otherwise waits without
    // end.
    changed_.notify_all();
  }
  if (bridgeFd_ >= 0) {
    ::shutdown(bridgeFd_, SHUT_RDWR);
    ::close(bridgeFd_);
    bridgeThread_.join();
    std::vector<int> waiting;
    {
      std::lock_guard lock(mutex_);
      // With the bridge thread joined, neither this list nor viewerThreads_ can grow any more.
      waiting = bridgeConnections_;
    }
    // Shutting down ends the blocked reads. The descriptors are closed only after the joins, so
    // their numbers cannot be reused under a running thread.
    for (int fd : waiting) ::shutdown(fd, SHUT_RDWR);
    for (auto& t : viewerThreads_) t.join();
    for (int fd : waiting) ::close(fd);
  }
  ::shutdown(listenFd_, SHUT_RDWR);
  ::close(listenFd_);
  // Joined before the list is copied, so no connection can be added after the copy.
  acceptThread_.join();
  std::vector<std::shared_ptr<Connection>> all;
  {
    std::lock_guard lock(mutex_);
    all = connections_;
  }
  for (auto& c : all) ::shutdown(c->fd, SHUT_RDWR);
  for (auto& c : all) {
    if (c->thread.joinable()) c->thread.join();
    ::close(c->fd);
  }
}

// Packs address and port, both in network byte order, into one number. On a little-endian host
// port 8080 gives 0x0100007F0000901F.
uint64_t MediaServer::channelAddress() const {
  const uint64_t ip = htonl(INADDR_LOOPBACK);
  return ip << 32 | htons(port_);
}

void MediaServer::acceptLoop() {
  for (;;) {
    const int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) return;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_shared<Connection>();
    c->fd = fd;
    // Held until the thread is stored, so the new thread's first use of mutex_ waits until the
    // connection is listed.
    std::lock_guard lock(mutex_);
    // A client accepted during shutdown is turned away here, as the destructor may be waiting to
    // copy the list.
    if (stopping_) {
      ::close(fd);
      return;
    }
    connections_.push_back(c);
    c->thread = std::thread([this, c] { serve(c); });
    changed_.notify_all();
  }
}

// Indexes follow the order of acceptance. The shared pointer keeps the connection valid after the
// lock is released; an unknown index gives null.
std::shared_ptr<MediaServer::Connection> MediaServer::connection(size_t index) const {
  std::lock_guard lock(mutex_);
  return index < connections_.size() ? connections_[index] : nullptr;
}

// Plays the server's side of the handshake and then reads data messages until the client leaves. A
// failed read ends the thread but does not close the socket, which is left to the destructor.
void MediaServer::serve(std::shared_ptr<Connection> c) {
  auto readExact = [&](size_t n, Bytes& out) {
    out.resize(n);
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::recv(c->fd, out.data() + got, n - got, 0);
      if (r <= 0) return false;
      {
        // Bytes are recorded as they arrive, before a message is complete, so received() also
        // shows a partial one.
        std::lock_guard lock(mutex_);
        c->received.insert(c->received.end(), out.data() + got, out.data() + got + r);
        changed_.notify_all();
      }
      got += static_cast<size_t>(r);
    }
    return true;
  };
  auto readMessage = [&](Bytes& header, Bytes& payload) {
    if (!readExact(net::kTransportHeaderSize, header)) return false;
    // The word at offset 20 of the transport header gives the number of payload bytes that follow.
    return readExact(le32(header.data() + 20), payload);
  };
  Bytes header, payload;
  if (!readMessage(header, payload)) return;
  if (options_.fault == Fault::silence) {
    // Reads on without answering, so the client sees an open connection that stays quiet.
    while (readExact(1, payload)) {
    }
    return;
  }
  // Server hello: a fresh session key wrapped under the chosen built-in key.
  rsa::KeyPtr session = rsa::generate(1024);
  const Bytes sessionDer = rsa::publicDer(*session);
  const Bytes wrapped = TestServerKeys::shared().wrap(options_.keyIndex, sessionDer);
  // Byte 1 names the key index, bytes 2 to 5 hold the session key's size in bits and bytes 14 to
  // 17 the wrapped length; the wrapped key starts at 18.
  Bytes hello(18, 0);
  hello[0] = options_.fault == Fault::badHello ? 3 : 2;
  hello[1] = options_.keyIndex;
  putLe32(hello.data() + 2, 1024);
  putLe32(hello.data() + 14, static_cast<uint32_t>(wrapped.size()));
  hello.insert(hello.end(), wrapped.begin(), wrapped.end());
  // The filler comes after the wrapped key and is not counted in its length field, so a client has
  // to go by that field and not by the message's end.
  hello.resize(hello.size() + options_.handshakeTail, 0x77);
  {
    const Bytes m = message(net::kServerHello, hello);
    std::lock_guard lock(c->writeMutex);
    ::send(c->fd, m.data(), m.size(), MSG_NOSIGNAL);
  }
  // Client key: the plug-in's public key in two blocks under the session key.
  if (!readMessage(header, payload) || payload.size() < 12) return;
  const uint32_t n = le32(payload.data() + 8);
  Bytes pluginDer;
  // Blocks are bounded by the declared length and by the bytes really there. With n 256 they start
  // at 12 and 140, and the loop then ends.
  for (size_t at = 12; at + 128 <= 12 + size_t(n) && at + 128 <= payload.size(); at += 128) {
    // A block that fails to decrypt adds nothing, and the key check after the loop decides whether
    // to go on.
    const Bytes piece = rsa::privateDecrypt(*session, {payload.data() + at, 128}).value_or(Bytes());
    pluginDer.insert(pluginDer.end(), piece.begin(), piece.end());
  }
  rsa::KeyPtr plugin = rsa::fromPublicDer(pluginDer);
  if (!plugin) return;
  Bytes aesKey(options_.aesKeyBytes);
  RAND_bytes(aesKey.data(), static_cast<int>(aesKey.size()));
  // Encrypted with the plug-in's own public key, so its private key is needed to open it.
  const Bytes wrappedKey = wrapPieces(*plugin, aesKey, false);
  Bytes keyPayload(32, 0);
  // The wrapped length fills the last four of the 32 leading bytes; the key itself starts at 32.
  putLe32(keyPayload.data() + 28, static_cast<uint32_t>(wrappedKey.size()));
  keyPayload.insert(keyPayload.end(), wrappedKey.begin(), wrappedKey.end());
  keyPayload.resize(keyPayload.size() + options_.handshakeTail, 0x77);
  {
    std::lock_guard lock(mutex_);
    // Stored before the message goes out, so aesKey() already has it when the client reacts.
    c->aesKey = aesKey;
  }
  {
    const Bytes m = message(net::kServerKey, keyPayload);
    std::lock_guard lock(c->writeMutex);
    ::send(c->fd, m.data(), m.size(), MSG_NOSIGNAL);
  }
  {
    std::lock_guard lock(mutex_);
    // Set only after the key message was handed to the socket, so data sent after waitHandshake()
    // follows it on the wire.
    c->handshaken = true;
    changed_.notify_all();
  }
  if (options_.fault == Fault::closeAfterHandshake) {
    ::shutdown(c->fd, SHUT_RDWR);
    return;
  }
  if (options_.fault == Fault::deafAfterHandshake) {
    std::unique_lock lock(mutex_);
    // The socket stays open but is no longer read, so what the client sends piles up in the socket
    // buffers.
    changed_.wait(lock, [&] { return stopping_; });
    return;
  }
  while (readMessage(header, payload)) {
    // The low three bits of the flags word hold the message kind; other kinds are read and
    // skipped.
    if ((le32(header.data() + 8) & 7) != net::kData) continue;
    {
      std::lock_guard lock(mutex_);
      // The payload is stored as it came, with no decryption or decompression on this side.
      c->packets.push_back(payload);
      changed_.notify_all();
    }
    onPacket(c, payload);
  }
}

// Answers joins and heartbeats itself, feeds frames to the bridge if one runs, and relays the
// remaining packets when that option is on. Packets shorter than the 24-byte header are ignored.
void MediaServer::onPacket(const std::shared_ptr<Connection>& from, const Bytes& packet) {
  if (packet.size() < 24) return;
  const uint8_t type = packet[4];
  const uint32_t cid = be32(packet.data() + 8);
  const uint32_t member = be32(packet.data() + 12);
  auto reply = [&](uint8_t replyType, uint8_t code, uint32_t length) {
    Bytes r(24, 0);
    putBe32(r.data(), length);
    r[4] = replyType;
    r[5] = code;
    // High byte of the big-endian version field: 1 and 0 read as 256.
    r[6] = 1;
    putBe32(r.data() + 8, cid);
    putBe32(r.data() + 12, member);
    const Bytes m = net::buildMessage(net::kData, r.data(), r.size());
    std::lock_guard lock(from->writeMutex);
    ::send(from->fd, m.data(), m.size(), MSG_NOSIGNAL);
  };
  if (type == 3) {
    {
      std::lock_guard lock(mutex_);
      // Set before the answer is sent, so relaying already covers the client when it learns of its
      // acceptance. An answer other than 'B' leaves it out of the relay.
      from->joined = options_.joinAnswer == 'B';
      from->cid = cid;
      from->member = member;
    }
    reply(3, options_.joinAnswer, 0);
    return;
  }
  if (type == 4) {
    if (options_.answerHeartBeat) reply(4, 'D', 24);
    return;
  }
  if (type == 0 && bridgeFd_ >= 0) {
    std::lock_guard lock(mutex_);
    // One parser serves all connections, so it is used under mutex_. The cast must match the type
    // startRfbBridge() creates.
    auto* parser = static_cast<proto::ProtoPacket*>(assembler_.get());
    proto::ParsedPacket parsed;
    if (parser->parse(packet.data(), packet.size(), parsed) == 0 && parsed.frame.partsLeft() == 0) {
      // Copied because the parsed data may lie in the parser's own buffer.
      const Bytes frame(parsed.data, parsed.data + parsed.dataLength);
      const bool key = parsed.frame.keyFrame() == 1;
      // Only a key frame is delivered, and a viewer that got one leaves the list; for other frames
      // the loop does not run.
      for (auto it = viewers_.begin(); key && it != viewers_.end();) {
        ::send(*it, frame.data(), frame.size(), MSG_NOSIGNAL);
        it = viewers_.erase(it);
      }
    }
  }
  if (!options_.relay) return;
  std::vector<std::shared_ptr<Connection>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& c : connections_) {
      if (c == from || !c->joined || c->cid != cid) continue;
      // A directed packet goes to the member whose id is at offset 28; one too short to hold an id
      // goes to the whole conference.
      if (type == 1 && packet.size() >= 32 && c->member != be32(packet.data() + 28)) continue;
      targets.push_back(c);
    }
  }
  // Sending happens after mutex_ is released, so a slow receiver does not hold up the rest of the
  // server.
  for (const auto& c : targets) {
    const Bytes m = net::buildMessage(net::kData, packet.data(), packet.size());
    std::lock_guard lock(c->writeMutex);
    ::send(c->fd, m.data(), m.size(), MSG_NOSIGNAL);
  }
}

size_t MediaServer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

bool MediaServer::waitConnections(size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // True once at least n connections have been accepted, including ones that have closed since;
  // false when the time runs out.
  return changed_.wait_for(lock, timeout, [&] { return connections_.size() >= n; });
}

bool MediaServer::waitHandshake(size_t index, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return index < connections_.size() && connections_[index]->handshaken;
  });
}

std::vector<Bytes> MediaServer::packets(size_t index) const {
  // The result is a copy made under the lock, so it does not change as more packets arrive.
  std::lock_guard lock(mutex_);
  return index < connections_.size() ? connections_[index]->packets : std::vector<Bytes>{};
}

bool MediaServer::waitPackets(size_t index, size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return index < connections_.size() && connections_[index]->packets.size() >= n;
  });
}

Bytes MediaServer::received(size_t index) const {
  std::lock_guard lock(mutex_);
  return index < connections_.size() ? connections_[index]->received : Bytes{};
}

Bytes MediaServer::aesKey(size_t index) const {
  std::lock_guard lock(mutex_);
  return index < connections_.size() ? connections_[index]->aesKey : Bytes{};
}

// Compresses first and encrypts second, so a receiver has to undo them in reverse order. The flags
// record which steps were applied.
Bytes MediaServer::dataMessage(size_t index, const Bytes& packet, Encoding encoding,
                               uint32_t extraFlags) const {
  Bytes body = packet;
  uint32_t flags = net::kData | extraFlags;
  if (encoding == Encoding::zlib || encoding == Encoding::aesZlib) {
    // compressBound() gives the worst case; compress2() then replaces size with the length really
    // used.
    uLongf size = compressBound(packet.size());
    body.resize(size);
    compress2(body.data(), &size, packet.data(), packet.size(), 6);
    body.resize(size);
    flags |= net::kFlagCompressed;
  }
  // Taken before the padding, so the receiver can tell the data from the zeros added after it.
  const uint32_t packed = static_cast<uint32_t>(body.size());
  if (encoding == Encoding::aes || encoding == Encoding::aesZlib) {
    const Bytes key = aesKey(index);
    // Rounds up to whole 16-byte blocks: 50 bytes become 64, while 48 stay 48.
    body.resize((body.size() + 15) / 16 * 16, 0);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const EVP_CIPHER* cipher = key.size() == 32   ? EVP_aes_256_ecb()
                               : key.size() == 24 ? EVP_aes_192_ecb()
                                                  : EVP_aes_128_ecb();
    EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), nullptr);
    // The body already consists of whole blocks; with padding left on, the cipher would expect a
    // final step that adds another.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int written = 0;
    EVP_EncryptUpdate(ctx, body.data(), &written, body.data(), static_cast<int>(body.size()));
    EVP_CIPHER_CTX_free(ctx);
    flags |= net::kFlagEncrypted;
  }
  Bytes out(net::kTransportHeaderSize + body.size());
  net::TransportHeader h;
  h.flags = flags;
  // The three lengths differ for a packet of 100 bytes that compresses to 50 and is encrypted:
  // full 100, packed 50, wire 64.
  h.fullLength = static_cast<uint32_t>(packet.size());
  h.packedLength = packed;
  h.wireLength = static_cast<uint32_t>(body.size());
  h.write(out.data());
  std::memcpy(out.data() + net::kTransportHeaderSize, body.data(), body.size());
  return out;
}

void MediaServer::sendPacket(size_t index, const Bytes& packet, Encoding encoding,
                             uint32_t extraFlags) {
  sendRaw(index, dataMessage(index, packet, encoding, extraFlags));
}

void MediaServer::sendRaw(size_t index, const Bytes& bytes) {
  if (bytes.empty()) return;
  auto c = connection(index);
  if (!c) return;
  // Held over the whole loop, because send() may take only part of the bytes and a reply from the
  // serving thread must not land between two parts.
  std::lock_guard lock(c->writeMutex);
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(c->fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// Returns the port for viewers, or 0 if listening failed. Call it at most once per server:
// assigning over a running bridgeThread_ would end the program.
uint16_t MediaServer::startRfbBridge(uint16_t width, uint16_t height) {
  bridgeWidth_ = width;
  bridgeHeight_ = height;
  // The parser and the size are in place before the bridge thread starts, since the viewer threads
  // read the size without a lock.
  assembler_ = std::make_shared<proto::ProtoPacket>();
  uint16_t port = 0;
  bridgeFd_ = listenOnLoopback(4, port);
  if (bridgeFd_ < 0) return 0;
  bridgeThread_ = std::thread([this] { bridgeLoop(); });
  return port;
}

bool MediaServer::waitRfbViewers(size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Counts viewers still waiting for a key frame, as onPacket() removes those it has served.
  return changed_.wait_for(lock, timeout, [&] { return viewers_.size() >= n; });
}

void MediaServer::bridgeLoop() {
  for (;;) {
    const int fd = ::accept(bridgeFd_, nullptr, nullptr);
    if (fd < 0) return;
    std::lock_guard lock(mutex_);
    // Recorded under the lock so that the destructor can shut the viewer down and close it.
    bridgeConnections_.push_back(fd);
    viewerThreads_.emplace_back([this, fd] {
      auto readExact = [fd](uint8_t* out, size_t n) {
        size_t got = 0;
        while (got < n) {
          const ssize_t r = ::recv(fd, out + got, n - got, 0);
          if (r <= 0) return false;
          got += size_t(r);
        }
        return true;
      };
      auto write = [fd](const Bytes& b) { ::send(fd, b.data(), b.size(), MSG_NOSIGNAL); };
      uint8_t buf[64];
      // RFB has the server speak first: its version line is 12 bytes long, and so is the client's
      // reply.
      write(Bytes{'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'});
      if (!readExact(buf, 12)) return;
      write(Bytes{1, 1});  // one security type: none
      if (!readExact(buf, 1)) return;
      write(Bytes{0, 0, 0, 0});        // security result: fine
      if (!readExact(buf, 1)) return;  // ClientInit
      const std::string name = "qemedia";
      // Two bytes each for width and height, 16 for the pixel format and 4 for the name's length
      // make 24; the name follows. A width of 1280 is written as 5, 0.
      Bytes init(24);
      init[0] = uint8_t(bridgeWidth_ >> 8), init[1] = uint8_t(bridgeWidth_);
      init[2] = uint8_t(bridgeHeight_ >> 8), init[3] = uint8_t(bridgeHeight_);
      // The sharer's format: 32 bits, depth 24, little-endian, true colour, 255s, shifts 16/8/0.
      const uint8_t format[16] = {32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0};
      std::memcpy(init.data() + 4, format, 16);
      putBe32(init.data() + 20, uint32_t(name.size()));
      init.insert(init.end(), name.begin(), name.end());
      write(init);
      {
        std::lock_guard inner(mutex_);
        // Listed only after the opening exchange is written, so a frame cannot reach the viewer
        // ahead of it.
        viewers_.push_back(fd);
        changed_.notify_all();
      }
      // What the client sends (format, encodings, update requests) is read and not acted on.
      while (::recv(fd, buf, sizeof buf, 0) > 0) {
      }
    });
  }
}

void MediaServer::closeConnection(size_t index) {
  // Shuts down without closing: the serving thread's read ends, and the descriptor stays reserved
  // until the destructor closes it.
  if (auto c = connection(index)) ::shutdown(c->fd, SHUT_RDWR);
}

}  // namespace qemedia::testing
