#pragma once
// The web side of a scripted box, next to its link (ScriptedBox): the HTTPS
// report site where a sender reports itself, the guest-mode agent, the
// usage-record site on port 50102, and the events the box sends to the
// sender's event server, from the box's own address. Everything it is asked
// is recorded; it runs on the queue it is given.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casting/test_tools/http/scripted_http_server.h"
#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"

namespace casting::box {

struct BoxServiceSettings {
  std::string host = "127.0.0.1";
  std::string mac = "AA:BB:CC:00:11:22";
  // PEM files of the report site's certificate (it must name `host`) and
  // key; no report site without them.
  std::string reportCertificate;
  std::string reportKey;
  uint16_t agentPort = 0;  // 0: no agent
  bool recordSite = false; // the usage-record site on port 50102
};

class BoxServices : private net::TcpSocketDelegate {
 public:
  static constexpr uint16_t kRecordPort = 50102;
  static constexpr const char* kReportPath = "/castapi/tv/app/reportclientinfo";

  BoxServices(dispatch::Queue& queue, BoxServiceSettings settings);
  ~BoxServices() override;

  // False when a site could not be opened.
  bool start();
  uint16_t reportPort() const { return report_.port(); }

  // The event port the latest client report named; none before one came.
  std::optional<uint16_t> reportedEventPort() const { return reportedEventPort_; }
  // Where the box sends its events: the event port the sender gave it on the
  // link; none until it is set.
  void setEventPort(uint16_t port) { eventPort_ = port; }
  std::optional<uint16_t> eventPort() const { return eventPort_; }
  const std::vector<testing::ScriptedHttpRequest>& reports() const { return report_.requests(); }
  const std::vector<testing::ScriptedHttpRequest>& agentRequests() const { return agent_.requests(); }
  const std::vector<testing::ScriptedHttpRequest>& records() const { return record_.requests(); }

  // One event text to the sender's event server (at `clientHost`, on the
  // event port set); false before one is set.
  bool sendEvent(const std::string& text, const std::string& clientHost = "127.0.0.1");
  bool sendOccupy() { return sendEvent("POST /tolm-event HTTP/1.1\r\n\r\n{\"event\":\"preempt_stopped\"}"); }
  bool sendUserStop() { return sendEvent("GET /userstop HTTP/1.1\r\n\r\n"); }
  // Events written and the connection closed again.
  size_t eventsDelivered() const { return delivered_; }

 private:
  void socketDidConnect(net::TcpSocket& s, const std::string&, uint16_t) override;
  void socketDidWrite(net::TcpSocket& s, long) override;

  dispatch::Queue& queue_;
  BoxServiceSettings settings_;
  testing::ScriptedHttpServer report_;
  testing::ScriptedHttpServer agent_;
  testing::ScriptedHttpServer record_;
  std::optional<uint16_t> reportedEventPort_;
  std::optional<uint16_t> eventPort_;
  struct Event {
    std::unique_ptr<net::TcpSocket> socket;
    std::string text;
  };
  std::vector<Event> events_;
  size_t delivered_ = 0;
};

}  // namespace casting::box
