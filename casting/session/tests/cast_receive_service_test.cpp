#include "casting/session/cast_receive_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dispatch/queue.h"

namespace casting {
namespace {

using Event = NXCastReceiveService::Event;
using Kind = Event::Kind;

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(CastReceiveServiceTest, RecognisesEachChunkByItsMarks) {
  struct Case {
    std::string text;
    Event event;
  };
  const std::vector<Case> cases = {
      {"POST /tolm-event HTTP/1.1\r\n\r\n{\"event\":\"preempt_stopped\"}", {Kind::Occupy}},
      {"POST /tolm-event HTTP/1.1\r\n\r\n{\"event\":\"force_stopped\"}", {Kind::UserStop}},
      // Take-over wins when both stand in one message.
      {"POST /tolm-event\r\n\r\nforce_stopped preempt_stopped", {Kind::Occupy}},
      {"POST /tolm-event HTTP/1.1\r\n\r\n{\"event\":\"paused\"}", {}},
      {"GET /userstop HTTP/1.1\r\n\r\n", {Kind::UserStop}},
      {"GET/userstop HTTP/1.1\r\n\r\n", {}},
      // A tolm-event that says neither is not read further as a user stop.
      {"POST /tolm-event /userstop\r\n\r\n", {}},
      {"GET /timedelay HTTP/1.1\r\ntime: 0123\r\n", {Kind::Delay, 123}},
      {"GET /timedelay HTTP/1.1\r\ntime:X42", {Kind::Delay, 42}},
      {"GET /timedelay HTTP/1.1\r\ntime: 98765", {Kind::Delay, 9876}},
      {"GET /timedelay HTTP/1.1\r\ntime: -12", {Kind::Delay, -12}},
      {"GET /timedelay HTTP/1.1\r\ntime: ab", {Kind::Delay, 0}},
      {"GET /timedelay HTTP/1.1\r\ntime:", {Kind::Delay, 0}},
      // The character skipped and the four read are counted in UTF-16 units.
      {"GET /timedelay HTTP/1.1\r\ntime:\u00e942", {Kind::Delay, 42}},
      {"GET /timedelay HTTP/1.1\r\ntime:\u20ac0042", {Kind::Delay, 42}},
      {"GET /timedelay HTTP/1.1\r\ntime: 1\u20ac23", {Kind::Delay, 1}},
      {"GET /timedelay HTTP/1.1\r\ntime:\U0001F600 42", {Kind::Delay, 0}},
      {"GET /timedelay HTTP/1.1\r\n\r\n", {}},
      {"time: 5 without a path", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NXCastReceiveService::recognise(bytes(c.text)), c.event) << c.text;
  }
  // Bytes that are not UTF-8 say nothing, whatever they contain.
  auto broken = bytes("GET /userstop HTTP/1.1\r\n");
  broken.push_back(0xff);
  EXPECT_EQ(NXCastReceiveService::recognise(broken), Event{});
}

struct Recorder : NXCastReceiveServiceDelegate {
  void castReceiveServiceReceivedOccupy() override { events.push_back("occupy"); }
  void castReceiveServiceReceivedUserStop() override { events.push_back("userstop"); }
  void respondReceivNetwork(int64_t delay) override {
    events.push_back("delay " + std::to_string(delay));
  }
  std::vector<std::string> events;
};

// A box's end of the connection: a plain blocking socket from 127.0.0.1.
class BoxConnection {
 public:
  explicit BoxConnection(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~BoxConnection() { close(); }
  bool connected() const { return connected_; }
  void send(const std::string& text) {
    ASSERT_EQ(::write(fd_, text.data(), text.size()), ssize_t(text.size()));
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // True once the service has closed its end.
  bool closedByPeer() {
    timeval wait{2, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char c;
    return ::read(fd_, &c, 1) == 0;
  }

 private:
  int fd_;
  bool connected_ = false;
};

class CastReceiveServiceLiveTest : public ::testing::Test {
 protected:
  dispatch::Queue queue_{"main"};
  dispatch::ScopedMainQueue main_{queue_};
  Recorder recorder_;
};

TEST_F(CastReceiveServiceLiveTest, TheCurrentBoxReportsEventAfterEventOnOneConnection) {
  NXCastReceiveService service(&recorder_);
  ASSERT_NE(service.onPort(), 0);
  service.setCurrentBoxAddress("127.0.0.1");
  BoxConnection box(service.onPort());
  ASSERT_TRUE(box.connected());
  box.send(
      "POST /tolm-event HTTP/1.1\r\nContent-Length: 28\r\n\r\n{\"event\":\"preempt_stopped\"}");
  ASSERT_TRUE(queue_.runUntil([&] { return recorder_.events.size() == 1; }));
  box.send("GET /timedelay HTTP/1.1\r\ntime: 0040\r\n\r\n");
  ASSERT_TRUE(queue_.runUntil([&] { return recorder_.events.size() == 2; }));
  box.send("GET /userstop HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(queue_.runUntil([&] { return recorder_.events.size() == 3; }));
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"occupy", "delay 40", "userstop"}));
  EXPECT_EQ(service.connectionCount(), 1u);

  // A closed connection leaves the list.
  box.close();
  ASSERT_TRUE(queue_.runUntil([&] { return service.connectionCount() == 0; }));
}

TEST_F(CastReceiveServiceLiveTest, OnlyTheCurrentBoxMayConnect) {
  NXCastReceiveService service(&recorder_);
  ASSERT_NE(service.onPort(), 0);
  // No box yet: nobody is admitted.
  {
    BoxConnection stranger(service.onPort());
    ASSERT_TRUE(stranger.connected());
    stranger.send("GET /userstop HTTP/1.1\r\n\r\n");
    queue_.runUntil([] { return false; }, dispatch::Millis(200));
    EXPECT_TRUE(stranger.closedByPeer());
  }
  service.setCurrentBoxAddress("127.0.0.2");
  BoxConnection other(service.onPort());
  other.send("GET /userstop HTTP/1.1\r\n\r\n");
  queue_.runUntil([] { return false; }, dispatch::Millis(200));
  EXPECT_TRUE(other.closedByPeer());
  EXPECT_TRUE(recorder_.events.empty());
  EXPECT_EQ(service.connectionCount(), 0u);

  // Changing the box closes the old box's connections.
  service.setCurrentBoxAddress("127.0.0.1");
  BoxConnection box(service.onPort());
  ASSERT_TRUE(queue_.runUntil([&] { return service.connectionCount() == 1; }));
  service.setCurrentBoxAddress("127.0.0.3");
  EXPECT_EQ(service.connectionCount(), 0u);
  queue_.runUntil([] { return false; }, dispatch::Millis(100));
  EXPECT_TRUE(box.closedByPeer());
}

TEST_F(CastReceiveServiceLiveTest, EveryConnectionOfTheBoxIsServed) {
  NXCastReceiveService service(&recorder_);
  service.setCurrentBoxAddress("127.0.0.1");
  std::vector<std::unique_ptr<BoxConnection>> boxes;
  for (size_t i = 0; i < 12; ++i) {
    boxes.push_back(std::make_unique<BoxConnection>(service.onPort()));
    ASSERT_TRUE(queue_.runUntil([&] { return service.connectionCount() == i + 1; }));
  }
  boxes.back()->send("GET /userstop HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(queue_.runUntil([&] { return recorder_.events.size() == 1; }));
  EXPECT_FALSE(boxes.back()->closedByPeer());
  // A closed connection leaves the list.
  boxes.front()->close();
  ASSERT_TRUE(queue_.runUntil([&] { return service.connectionCount() == 11; }));
}

TEST_F(CastReceiveServiceLiveTest, FailedListeningAnnouncesPortZero) {
  // An address this machine does not have: every attempt fails to bind.
  NXCastReceiveService service(&recorder_, "192.0.2.1");
  EXPECT_EQ(service.onPort(), 0);
}

}  // namespace
}  // namespace casting
