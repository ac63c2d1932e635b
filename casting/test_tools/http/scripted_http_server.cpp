/*
 * Answers HTTP or HTTPS requests from handlers registered by path. An accepted socket gets a
 * Connection, keyed by its address, that gathers plain text until a whole request is there; with
 * TLS the bytes first pass through OpenSSL by way of two memory buffers. The request is then
 * parsed, recorded and given to its handler, and the reply goes out under tag 1, whose write
 * callback closes the socket. useTls has to come before a client connects, because the TLS session
 * is set up on accept.
 */
#include "casting/test_tools/http/scripted_http_server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cctype>

namespace casting::testing {
namespace {

// Undoes form encoding: "a+b%21" becomes "a b!". A percent sign without two hex digits after it is
// kept as it stands, so std::stoi is only given valid digits.
std::string formDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Parses the text before the blank line. A missing piece becomes an empty string rather than an
// error: with no space in the request line, the whole line is the method and the path stays empty.
// For "GET /a?x=1&y HTTP/1.1" the path is "/a" and the query holds x as "1" and y as "".
ScriptedHttpRequest parseHead(const std::string& head) {
  ScriptedHttpRequest r;
  auto lineEnd = head.find("\r\n");
  std::string line = head.substr(0, lineEnd);
  auto sp1 = line.find(' ');
  auto sp2 = line.find(' ', sp1 + 1);
  r.method = line.substr(0, sp1);
  std::string target = sp1 == std::string::npos ? "" : line.substr(sp1 + 1, sp2 - sp1 - 1);
  auto q = target.find('?');
  r.path = target.substr(0, q);
  if (q != std::string::npos) {
    r.rawQuery = target.substr(q + 1);
    size_t start = 0;
    while (start <= r.rawQuery.size()) {
      auto amp = r.rawQuery.find('&', start);
      // Without a further '&', amp - start is a huge count and substr takes the rest.
      std::string pair = r.rawQuery.substr(start, amp - start);
      auto eq = pair.find('=');
      if (!pair.empty())
        r.query[formDecode(pair.substr(0, eq))] = eq == std::string::npos ? "" : formDecode(pair.substr(eq + 1));
      if (amp == std::string::npos) break;
      start = amp + 1;
    }
  }
  size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    auto end = head.find("\r\n", pos);
    std::string h = head.substr(pos, end - pos);
    auto colon = h.find(':');
    if (colon != std::string::npos) {
      std::string name = h.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = h.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      // A header that comes twice keeps its last value.
      r.headers[name] = value;
    }
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  return r;
}

}  // namespace

// One TLS session over memory buffers: the socket carries what OpenSSL writes.
struct ScriptedHttpServer::Tls {
  SSL* ssl = nullptr;
  BIO* in = nullptr;   // bytes from the client, owned by ssl
  BIO* out = nullptr;  // bytes for the client, owned by ssl
  ~Tls() { SSL_free(ssl); }
  std::string pending() {
    std::string bytes;
    char chunk[4096];
    int n;
    while ((n = BIO_read(out, chunk, sizeof chunk)) > 0) bytes.append(chunk, n);
    return bytes;
  }
};

ScriptedHttpServer::Connection::Connection() = default;
ScriptedHttpServer::Connection::Connection(Connection&&) noexcept = default;
ScriptedHttpServer::Connection::~Connection() = default;

ScriptedHttpServer::ScriptedHttpServer(dispatch::Queue& queue) : queue_(queue) {}

ScriptedHttpServer::~ScriptedHttpServer() {
  // Callbacks must stop here, since the sockets are destroyed only after this body.
  if (listener_) listener_->setDelegate(nullptr);
  for (auto& entry : connections_) entry.second.socket->setDelegate(nullptr);
}

bool ScriptedHttpServer::useTls(const std::string& certificateFile, const std::string& keyFile) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return false;
  // Held as void so that the header needs no OpenSSL types; the deleter puts the type back.
  tlsContext_ = std::shared_ptr<void>(ctx, [](void* c) { SSL_CTX_free(static_cast<SSL_CTX*>(c)); });
  return SSL_CTX_use_certificate_chain_file(ctx, certificateFile.c_str()) == 1 &&
         SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) == 1;
}

bool ScriptedHttpServer::listen(const std::string& host, uint16_t port) {
  listener_ = std::make_unique<net::TcpSocket>(static_cast<net::TcpSocketDelegate*>(this), queue_);
  return listener_->acceptOn(host, port);
}

uint16_t ScriptedHttpServer::port() const { return listener_ ? listener_->localPort() : 0; }

void ScriptedHttpServer::socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> accepted) {
  net::TcpSocket* s = accepted.get();
  s->setDelegate(this);
  // The key is the socket's heap address, which stays the same when ownership moves into the
  // Connection, so later callbacks can find the entry from their socket reference.
  Connection& c = connections_[s];
  c.socket = std::move(accepted);
  if (tlsContext_) {
    c.tls = std::make_unique<Tls>();
    c.tls->ssl = SSL_new(static_cast<SSL_CTX*>(tlsContext_.get()));
    c.tls->in = BIO_new(BIO_s_mem());
    c.tls->out = BIO_new(BIO_s_mem());
    SSL_set_bio(c.tls->ssl, c.tls->in, c.tls->out);
    // Puts the session in the server role, so that the SSL_read calls in socketDidRead carry out
    // the handshake as well.
    SSL_set_accept_state(c.tls->ssl);
  }
  s->readData(net::TcpSocket::kNoTimeout, 0);
}

void ScriptedHttpServer::socketDidRead(net::TcpSocket& s, net::Bytes data, long) {
  auto it = connections_.find(&s);
  if (it == connections_.end()) return;
  Connection& c = it->second;
  if (!c.tls) {
    c.buffer.append(data.begin(), data.end());
    return received(s, c.buffer);
  }
  BIO_write(c.tls->in, data.data(), static_cast<int>(data.size()));
  char plain[4096];
  int n;
  while ((n = SSL_read(c.tls->ssl, plain, sizeof plain)) > 0) c.buffer.append(plain, n);
  // Asked before any other OpenSSL call, because SSL_get_error judges the last result together
  // with the thread's error queue.
  const int error = SSL_get_error(c.tls->ssl, n);
  // Handshake records, or the alert of a failed handshake.
  if (std::string records = c.tls->pending(); !records.empty())
    s.writeData(net::Bytes(records.begin(), records.end()), net::TcpSocket::kNoTimeout, 0);
  // Wanting more input is the normal end of the read loop. Other results, such as a failed
  // handshake, end the connection, and the queue is cleared so that stale errors do not spoil the
  // next session on this thread.
  if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
    ERR_clear_error();
    return s.disconnect();
  }
  // Called even when nothing was decrypted, as during the handshake, because received is what asks
  // for the next bytes.
  received(s, c.buffer);
}

// Looks at all the plain text so far after each read, so a request split over several reads is
// handled when its last byte is there. After that no more bytes are asked for.
void ScriptedHttpServer::received(net::TcpSocket& s, std::string& buffer) {
  auto headEnd = buffer.find("\r\n\r\n");
  if (headEnd == std::string::npos) return s.readData(net::TcpSocket::kNoTimeout, 0);
  ScriptedHttpRequest request = parseHead(buffer.substr(0, headEnd));
  size_t length = 0;
  if (auto h = request.headers.find("content-length"); h != request.headers.end())
    length = std::strtoul(h->second.c_str(), nullptr, 10);
  // The 4 is the length of the blank line's two line ends: a head of 50 bytes with a
  // Content-Length of 10 needs 64 bytes in the buffer.
  if (buffer.size() < headEnd + 4 + length) return s.readData(net::TcpSocket::kNoTimeout, 0);
  request.body = buffer.substr(headEnd + 4, length);
  requests_.push_back(request);
  ScriptedHttpReply reply;
  if (auto r = routes_.find(request.path); r != routes_.end())
    reply = r->second(request);
  else
    reply = {404, "", "text/plain"};
  if (reply.drop) return s.disconnect();
  // Neither a write nor a further read is started, and the Connection stays in the map.
  if (reply.hold) return;
  std::string extra;
  for (const auto& [name, value] : reply.headers) extra += "\r\n" + name + ": " + value;
  send(s, "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\nContent-Type: " + reply.contentType + extra +
              "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
              reply.body);
}

void ScriptedHttpServer::send(net::TcpSocket& s, const std::string& out) {
  std::string wire = out;
  if (auto it = connections_.find(&s); it != connections_.end() && it->second.tls) {
    Tls& tls = *it->second.tls;
    SSL_write(tls.ssl, out.data(), static_cast<int>(out.size()));
    // Queues the closing alert right behind the reply, so pending returns both and the client sees
    // a proper end of the TLS stream.
    SSL_shutdown(tls.ssl);
    wire = tls.pending();
  }
  // Tag 1: the reply, after which the connection closes.
  s.writeData(net::Bytes(wire.begin(), wire.end()), net::TcpSocket::kNoTimeout, 1);
}

void ScriptedHttpServer::socketDidWrite(net::TcpSocket& s, long tag) {
  // Handshake records are written with tag 0 and so leave the connection open.
  if (tag == 1) s.disconnect();
}

void ScriptedHttpServer::socketDidDisconnect(net::TcpSocket& s, std::error_code) {
  auto it = connections_.find(&s);
  if (it == connections_.end()) return;
  // Released on a later turn: this runs inside the socket's own callback.
  auto keep = std::make_shared<Connection>(std::move(it->second));
  connections_.erase(it);
  // Once this method returns, the lambda holds the socket and the TLS session. A shared pointer is
  // used because a Connection can be moved but not copied.
  queue_.async([keep] {});
}

}  // namespace casting::testing
