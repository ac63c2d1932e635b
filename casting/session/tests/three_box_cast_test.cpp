// A cast to a main box and two extra boxes, end to end on loopback: the real
// orchestrator links to the scripted main box, which reports the whole cast
// and the extra boxes over its passthrough channel; the box learns the event
// port from the link's stream set-up and sends its own events.
#include <gtest/gtest.h>

#include "casting/session/curl_transfer.h"
#include "casting/session/office_ip_cast.h"
#include "casting/session/tests/session_core_fixture.h"
#include "casting/session/web_interface.h"
#include "casting/test_tools/box/box_services.h"
#include "livenet/test_tools/test_certificates.h"
#include "platform/defaults/user_defaults.h"

namespace casting::testing {
namespace {

using std::chrono_literals::operator""ms;

struct Reports : MVOfficeIPCastDelegate {
  void officeIPCastSuccessful(const std::string& ip) override { lines.push_back("ok " + ip); }
  void officeIPCastFailure(const std::string& ip, const LinkError& e) override {
    lines.push_back("fail " + ip + " " + std::to_string(e.code));
  }
  void officeIPCastDisconnect(const std::string& ip, const std::optional<LinkError>& e) override {
    lines.push_back("end " + ip + " " + (e ? std::to_string(e->code) : "none"));
  }
  std::vector<std::string> lines;
};

// One passthrough message of the box: its manifest, then its body.
std::string passthrough(int type, const std::string& body) {
  return "L[[[[[{\"manifestType\":" + std::to_string(type) + ",\"handler\":2}]]]]]LL[[[[[" + body + "]]]]]L";
}

class ThreeBoxCastTest : public SessionCoreFixture {
 protected:
  void SetUp() override {
    SessionCoreFixture::SetUp();
    entry_.delegate = &reports_;
    entry_.setMainPort(box_.port());
    NXWebInterface::setSessionCore(&core_);
    defaults::UserDefaults::standard().set(kCastTrustedCAFileKey, certs_.root);
    ASSERT_TRUE(services_.start());
  }
  void TearDown() override {
    queue_.advance(2000ms);  // lets the take-over window close
    defaults::UserDefaults::standard().remove(kCastTrustedCAFileKey);
    NXWebInterface::setSessionCore(nullptr);
    SessionCoreFixture::TearDown();
  }
  bool waitForLines(size_t n) {
    return pump([&] { return reports_.lines.size() >= n; });
  }

  livenet_test::TestCertificates certs_;
  box::BoxServices services_{queue_, {"127.0.0.1", "AA:BB:CC:00:11:22", certs_.localhost_cert, certs_.localhost_key}};
  MVOfficeIPCast entry_{core_};
  Reports reports_;
};

TEST_F(ThreeBoxCastTest, AMainBoxAndTwoExtraBoxesCastAndEndOnTheBoxsEvents) {
  entry_.startCastWithIPArray(std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.3"});
  // Up to the stream's set-up, after which the box confirms.
  auto setUps = [&] {
    size_t n = 0;
    for (const auto& m : box_.messages()) n += m.method == "SETUP";
    return n;
  };
  ASSERT_TRUE(pump([&] { return box_.eventConnection() && setUps() == 2; }));
  settle();
  EXPECT_TRUE(reports_.lines.empty());

  // The box confirms the stream, then that it passes it on to the two others.
  ASSERT_TRUE(box_.pushPassthrough(
      passthrough(9, R"({"data":[{"ip":"127.0.0.1","status":1,"extra":0,"isNear":1}]})")));
  ASSERT_TRUE(waitForLines(1));
  ASSERT_TRUE(box_.pushPassthrough(passthrough(9, R"({"data":[)"
                                                  R"({"ip":"127.0.0.2","status":1,"extra":200,"isNear":0},)"
                                                  R"({"ip":"127.0.0.3","status":1,"extra":200,"isNear":0}]})")));
  ASSERT_TRUE(waitForLines(3));
  settle();
  EXPECT_EQ(reports_.lines, (std::vector<std::string>{"ok 127.0.0.1", "ok 127.0.0.2", "ok 127.0.0.3"}));
  EXPECT_TRUE(entry_.isCasting());
  EXPECT_EQ(entry_.allCastingIPArray(), (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.3"}));

  // The box has the event server's port from the link's stream set-up; the
  // client report names a fixed one.
  std::optional<int64_t> setUpPort;
  for (const auto& m : box_.messages())
    if (m.method == "SETUP" && !setUpPort)
      if (auto body = defaults::parsePropertyList(m.body))
        if (const auto* port = body->find("event-port")) setUpPort = port->intValue();
  ASSERT_EQ(setUpPort, core_.receiveService().onPort());
  services_.setEventPort(static_cast<uint16_t>(*setUpPort));
  core_.serviceModel()->remotePort = services_.reportPort();
  int64_t reported = 0;
  NXWebInterface::reportClientInfoCompleteBlock([&](int64_t r, auto) { reported = r; });
  ASSERT_TRUE(pump([&] { return reported != 0; }));
  EXPECT_EQ(reported, 200);
  EXPECT_EQ(services_.reportedEventPort(), 53990);

  // Taken over twice within two seconds: one report. Then stopped on the box.
  reports_.lines.clear();
  ASSERT_TRUE(services_.sendOccupy());
  ASSERT_TRUE(waitForLines(1));
  ASSERT_TRUE(services_.sendOccupy());
  ASSERT_TRUE(pump([&] { return services_.eventsDelivered() == 2; }));
  settle();
  queue_.advance(1500ms);
  ASSERT_TRUE(services_.sendUserStop());
  ASSERT_TRUE(waitForLines(2));
  settle();
  EXPECT_EQ(reports_.lines, (std::vector<std::string>{"end 127.0.0.1 4704", "end 127.0.0.1 4703"}));

  // Removing one extra box: the box confirms, the other stays.
  reports_.lines.clear();
  entry_.removeCastWithIPArray({"127.0.0.3"});
  ASSERT_TRUE(box_.pushPassthrough(
      passthrough(9, R"({"data":[{"ip":"127.0.0.3","status":0,"extra":110,"isNear":0}]})")));
  ASSERT_TRUE(waitForLines(1));
  EXPECT_EQ(reports_.lines, std::vector<std::string>{"end 127.0.0.3 none"});
  EXPECT_EQ(entry_.allCastingIPArray(), (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));

  reports_.lines.clear();
  entry_.stopAllCast();
  ASSERT_TRUE(waitForLines(1));
  EXPECT_EQ(reports_.lines.front(), "end 127.0.0.1 none");
  EXPECT_TRUE(pump([&] { return box_.count("/tolm-disconnect") > 0; }));
  EXPECT_FALSE(entry_.isCasting());
  EXPECT_FALSE(core_.serviceModel());
  settle();
}

}  // namespace
}  // namespace casting::testing
