/*
 * A small HTTP/1.x server on Qt sockets that takes one request per connection and then closes it.
 * Bytes gather in a buffer per socket until head and body are complete; the request is then
 * recorded and handed, as a shared exchange, to the handler of its exact path, to the fallback, or
 * to a 404. The handler answers either with respond, or with begin, any number of writePiece calls
 * and end. All of it is driven by the Qt event loop, so the server needs one running.
 */
#include "platform/service/loopback_http_server.h"

#include <QHostAddress>
#include <algorithm>
#include <cctype>
#include <cstdio>

namespace service {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Data for a closed or vanished connection is dropped silently, so a handler may go on writing
// after the client has left. The flush sends what it can at once, which lets streamed pieces go
// out separately.
void write(QTcpSocket* socket, const std::string& data) {
  if (socket && socket->state() == QAbstractSocket::ConnectedState) {
    socket->write(data.data(), static_cast<qint64>(data.size()));
    socket->flush();
  }
}

// Leaves the head open: the caller must add its length or chunking header and the blank line.
std::string headLines(int status, const HttpExchange::Headers& headers) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  out += "Connection: close\r\n";
  return out;
}

// Splits a request head; false when it is not HTTP/1.x.
bool parseHead(const std::string& head, HttpRequestRecord& out, size_t& contentLength) {
  size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  // The target lies between the first and the last space: in "GET /a?x=1 HTTP/1.1" these are at 3
  // and 10, giving "/a?x=1", then path "/a" and query "x=1".
  size_t s1 = requestLine.find(' ');
  size_t s2 = requestLine.rfind(' ');
  if (s1 == std::string::npos || s2 == s1) return false;
  out.method = requestLine.substr(0, s1);
  out.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
  if (requestLine.compare(s2 + 1, 7, "HTTP/1.") != 0) return false;
  std::string pathAndQuery = out.target;
  // A target in absolute form loses its scheme and host, so that routes match on the path alone;
  // without a slash after the host it becomes "/".
  if (size_t scheme = pathAndQuery.find("://"); scheme != std::string::npos) {
    size_t slash = pathAndQuery.find('/', scheme + 3);
    pathAndQuery = slash == std::string::npos ? "/" : pathAndQuery.substr(slash);
  }
  size_t q = pathAndQuery.find('?');
  out.path = pathAndQuery.substr(0, q);
  out.query = q == std::string::npos ? "" : pathAndQuery.substr(q + 1);
  contentLength = 0;
  size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(pos, end - pos);
    pos = end + 2;
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    std::string name = trim(line.substr(0, colon));
    std::string value = trim(line.substr(colon + 1));
    if (lower(name) == "content-length") {
      // At most 12 digits keep stoull within range; a sign, a blank or an empty value makes the
      // whole request bad.
      if (value.empty() || value.size() > 12 ||
          !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
      contentLength = std::stoull(value);
    }
    out.headers.emplace_back(std::move(name), std::move(value));
  }
  return true;
}

}  // namespace

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 418: return "I'm a teapot";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
  }
}

std::string percentDecode(const std::string& text) {
  std::string out;
  // A "%" without two hex digits after it stays as it is: "%41" gives "A", while "a%2" comes back
  // unchanged. The result is raw bytes, not checked as UTF-8.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::string> HttpRequestRecord::header(const std::string& name) const {
  const std::string want = lower(name);
  // Names are compared without regard to case, and the first of several equal headers wins.
  for (const auto& [n, v] : headers)
    if (lower(n) == want) return v;
  return std::nullopt;
}

std::optional<std::string> HttpRequestRecord::queryValue(const std::string& name) const {
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t amp = query.find('&', pos);
    if (amp == std::string::npos) amp = query.size();
    const std::string pair = query.substr(pos, amp - pos);
    size_t eq = pair.find('=');
    // Decoding follows the split, so an encoded "&" or "=" can't divide a pair. For "a=1&b&a=2",
    // "a" gives "1", "b" gives an empty text and "c" gives none.
    if (percentDecode(pair.substr(0, eq)) == name)
      return eq == std::string::npos ? "" : percentDecode(pair.substr(eq + 1));
    pos = amp + 1;
  }
  return std::nullopt;
}

HttpExchange::HttpExchange(QTcpSocket* socket, HttpRequestRecord request)
    : socket_(socket), request_(std::move(request)) {}

bool HttpExchange::connected() const {
  return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void HttpExchange::respond(int status, const std::string& body, Headers headers) {
  std::string out = headLines(status, headers);
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  write(socket_, out);
  // Qt closes the connection only after the pending bytes are written, so the answer is not cut
  // short.
  if (socket_) socket_->disconnectFromHost();
}

// Starts an answer of unknown length; end() must follow, as its zero-size chunk tells the client
// that the answer is complete.
void HttpExchange::begin(int status, Headers headers) {
  write(socket_, headLines(status, headers) + "Transfer-Encoding: chunked\r\n\r\n");
}

void HttpExchange::writePiece(const std::string& piece) {
  if (piece.empty()) return;  // an empty chunk would end the answer
  char size[32];
  // Chunk sizes are in hex: a piece of 26 bytes is preceded by "1a".
  std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
  write(socket_, size + piece + "\r\n");
}

void HttpExchange::end() {
  write(socket_, "0\r\n\r\n");
  if (socket_) socket_->disconnectFromHost();
}

// Unlike end(), drops unsent data and closes at once, so the client sees a broken answer.
void HttpExchange::abort() {
  if (socket_) socket_->abort();
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

// Port 0 lets the system pick a free port; port() and baseUrl() tell it once this has succeeded.
bool LoopbackHttpServer::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

uint16_t LoopbackHttpServer::port() const { return server_.serverPort(); }

std::string LoopbackHttpServer::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port());
}

// An empty handler removes the path, and a second handler for a path replaces the first.
void LoopbackHttpServer::route(const std::string& path, Handler handler) {
  if (handler)
    routes_[path] = std::move(handler);
  else
    routes_.erase(path);
}

void LoopbackHttpServer::onConnection() {
  // One signal may stand for several waiting connections, so the queue is emptied.
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    socket->setParent(this);
    // Creates the empty buffer. Its presence marks a socket whose request is still awaited, which
    // onData relies on.
    buffers_[socket];
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      buffers_.erase(socket);
      // The socket is still emitting its signal here, so it must be deleted later and not
      // directly.
      socket->deleteLater();
    });
  }
}

void LoopbackHttpServer::onData(QTcpSocket* socket) {
  auto it = buffers_.find(socket);
  if (it == buffers_.end()) {
    socket->readAll();  // the request was already taken; ignore the rest
    return;
  }
  const QByteArray data = socket->readAll();
  it->second.append(data.constData(), static_cast<size_t>(data.size()));
  // Answering may close the socket at once, which drops its buffer: every
  // path below takes the buffer out before it answers.
  const size_t headEnd = it->second.find("\r\n\r\n");
  auto reject = [&](int status, const char* text) {
    buffers_.erase(it);
    HttpExchange(socket, {}).respond(status, text);
  };
  if (headEnd == std::string::npos) {
    if (it->second.size() > kMaxHeadBytes) reject(413, "request head too large");
    return;
  }
  HttpRequestRecord request;
  size_t contentLength = 0;
  // The head is parsed anew whenever data arrives, until the body is complete.
  if (headEnd > kMaxHeadBytes || !parseHead(it->second.substr(0, headEnd), request, contentLength)) {
    reject(400, "bad request");
    return;
  }
  if (contentLength > kMaxBodyBytes) {
    reject(413, "request body too large");
    return;
  }
  // The 4 is the blank line's "\r\n\r\n": with headEnd at 100 and a length of 10, the buffer needs
  // 114 bytes.
  if (it->second.size() - headEnd - 4 < contentLength) return;  // the rest of the body is to come
  request.body = it->second.substr(headEnd + 4, contentLength);
  buffers_.erase(it);
  // Recorded before routing, so requests that end in a 404 are listed too, while rejected ones are
  // not.
  requests_.push_back(request);
  // Shared ownership lets a handler keep the exchange and answer after it has returned.
  auto exchange = std::make_shared<HttpExchange>(socket, request);
  if (auto route = routes_.find(request.path); route != routes_.end()) {
    // The handler is copied because it may call route() for its own path, which would otherwise
    // destroy the function while it runs.
    Handler handler = route->second;
    handler(exchange);
  } else if (fallback_) {
    Handler handler = fallback_;
    handler(exchange);
  } else {
    exchange->respond(404, "no such path " + request.path);
  }
}

}  // namespace service
