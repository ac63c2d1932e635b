#include "casting/test_tools/http/scripted_http_server.h"

#include <cctype>

namespace casting::testing {
namespace {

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
      r.headers[name] = value;
    }
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  return r;
}

}  // namespace

ScriptedHttpServer::ScriptedHttpServer(dispatch::Queue& queue) : queue_(queue) {}

ScriptedHttpServer::~ScriptedHttpServer() {
  if (listener_) listener_->setDelegate(nullptr);
  for (auto& [s, c] : connections_) c.first->setDelegate(nullptr);
}

bool ScriptedHttpServer::listen(const std::string& host, uint16_t port) {
  listener_ = std::make_unique<net::TcpSocket>(static_cast<net::TcpSocketDelegate*>(this), queue_);
  return listener_->acceptOn(host, port);
}

uint16_t ScriptedHttpServer::port() const { return listener_ ? listener_->localPort() : 0; }

void ScriptedHttpServer::socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> accepted) {
  net::TcpSocket* s = accepted.get();
  s->setDelegate(this);
  connections_[s] = {std::move(accepted), std::string()};
  s->readData(net::TcpSocket::kNoTimeout, 0);
}

void ScriptedHttpServer::socketDidRead(net::TcpSocket& s, net::Bytes data, long) {
  auto it = connections_.find(&s);
  if (it == connections_.end()) return;
  std::string& buffer = it->second.second;
  buffer.append(data.begin(), data.end());
  auto headEnd = buffer.find("\r\n\r\n");
  if (headEnd == std::string::npos) return s.readData(net::TcpSocket::kNoTimeout, 0);
  ScriptedHttpRequest request = parseHead(buffer.substr(0, headEnd));
  size_t length = 0;
  if (auto h = request.headers.find("content-length"); h != request.headers.end())
    length = std::strtoul(h->second.c_str(), nullptr, 10);
  if (buffer.size() < headEnd + 4 + length) return s.readData(net::TcpSocket::kNoTimeout, 0);
  request.body = buffer.substr(headEnd + 4, length);
  requests_.push_back(request);
  ScriptedHttpReply reply;
  if (auto r = routes_.find(request.path); r != routes_.end())
    reply = r->second(request);
  else
    reply = {404, "", "text/plain"};
  if (reply.drop) return s.disconnect();
  if (reply.hold) return;
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\nContent-Type: " +
                    reply.contentType + "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                    "\r\nConnection: close\r\n\r\n" + reply.body;
  s.writeData(net::Bytes(out.begin(), out.end()), net::TcpSocket::kNoTimeout, 1);
}

void ScriptedHttpServer::socketDidWrite(net::TcpSocket& s, long) { s.disconnect(); }

void ScriptedHttpServer::socketDidDisconnect(net::TcpSocket& s, std::error_code) {
  auto it = connections_.find(&s);
  if (it == connections_.end()) return;
  // Released on a later turn: this runs inside the socket's own callback.
  auto keep = std::make_shared<std::unique_ptr<net::TcpSocket>>(std::move(it->second.first));
  connections_.erase(it);
  queue_.async([keep] {});
}

}  // namespace casting::testing
