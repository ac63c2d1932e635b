/*
 * Opens up to three scripted sites on the box's host and sends one-shot event texts from that same
 * address. start() opens the configured sites, and the report handler also picks up the sender's
 * event port. sendEvent() opens a new socket per text and keeps both in events_; connecting writes
 * the text, and the finished write closes the connection and counts it.
 */
#include "casting/test_tools/box/box_services.h"

namespace casting::box {

using testing::ScriptedHttpReply;
using testing::ScriptedHttpRequest;

BoxServices::BoxServices(dispatch::Queue& queue, BoxServiceSettings settings)
    : queue_(queue), settings_(std::move(settings)), report_(queue), agent_(queue), record_(queue) {}

BoxServices::~BoxServices() {
  // Detach the sockets first, so none can call back into an object being destroyed.
  for (auto& e : events_) e.socket->setDelegate(nullptr);
}

bool BoxServices::start() {
  report_.route(kReportPath, [this](const ScriptedHttpRequest& r) {
    // A query with eventPort=7100 stores 7100; a report without the key keeps the earlier value.
    if (auto p = r.query.find("eventPort"); p != r.query.end())
      reportedEventPort_ = static_cast<uint16_t>(std::strtoul(p->second.c_str(), nullptr, 10));
    return ScriptedHttpReply{200, "{\"mac\":\"" + settings_.mac + "\"}"};
  });
  // An empty certificate skips this site without failing start(); otherwise TLS must be in place
  // before listening begins.
  if (!settings_.reportCertificate.empty() &&
      (!report_.useTls(settings_.reportCertificate, settings_.reportKey) || !report_.listen(settings_.host, 0)))
    return false;
  if (settings_.agentPort) {
    agent_.route("/conference/pushSettings",
                 [](const ScriptedHttpRequest&) { return ScriptedHttpReply{200, R"({"status":200})"}; });
    if (!agent_.listen(settings_.host, settings_.agentPort)) return false;
  }
  if (settings_.recordSite) {
    for (const char* path : {"/kornel/tracking", "/kornel/screen-record"})
      record_.route(path, [](const ScriptedHttpRequest&) { return ScriptedHttpReply{200, R"({"status":200})"}; });
    if (!record_.listen(settings_.host, kRecordPort)) return false;
  }
  return true;
}

bool BoxServices::sendEvent(const std::string& text, const std::string& clientHost) {
  if (!eventPort_) return false;
  auto socket = std::make_unique<net::TcpSocket>(static_cast<net::TcpSocketDelegate*>(this), queue_);
  // The sender's event server admits only the box it casts to.
  if (!socket->setLocalAddress(settings_.host) || !socket->connect(clientHost, *eventPort_, dispatch::Millis(5000)))
    return false;
  // socketDidConnect() finds the text here by its socket.
  events_.push_back({std::move(socket), text});
  return true;
}

void BoxServices::socketDidConnect(net::TcpSocket& s, const std::string&, uint16_t) {
  for (auto& e : events_)
    if (e.socket.get() == &s) s.writeData(net::Bytes(e.text.begin(), e.text.end()), net::TcpSocket::kNoTimeout, 0);
}

void BoxServices::socketDidWrite(net::TcpSocket& s, long) {
  ++delivered_;
  s.disconnect();
}

}  // namespace casting::box
