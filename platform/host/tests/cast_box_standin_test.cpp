// The dev host's receiver box with the real sender link on loopback.
#include "platform/host/cast_box_standin.h"

#include <gtest/gtest.h>

#include "casting/link/tolm_connection.h"
#include "casting/session/cast_network_tool.h"
#include "casting/session/receiver_records.h"
#include "casting/session/tests/session_fixture.h"
#include "casting/session/usage_reporter.h"

namespace devhost {
namespace {

// Records what the link tells its delegate, so that a test can poll for it while it runs the
// queue.
struct LinkEvents : casting::MVInnerNewTolmConnectionDelegate {
  void innerNewTolmConnectionOnError(casting::MVInnerNewTolmConnection&,
                                     const casting::LinkError& e) override {
    errors.push_back(e.code);
  }
  void innerNewTolmConnectionDidConnectToDevice(
      casting::MVInnerNewTolmConnection&,
      const std::shared_ptr<casting::MVInnerTolmDeviceModel>&) override {
    ++connected;
  }
  void innerNewTolmConnectionDisConnectToDevice(
      casting::MVInnerNewTolmConnection&,
      const std::shared_ptr<casting::MVInnerTolmDeviceModel>&) override {
    ++disconnected;
  }
  std::vector<int64_t> errors;
  int connected = 0, disconnected = 0;
};

// The settings and the reporter's sender are shared by the whole process. SetUp() points "report"
// at loopback and lets the sender drop what it gets; TearDown() undoes both for the tests that
// follow.
class CastBoxStandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    casting::CastServiceSettings settings;
    settings.defaults["report"] = "http://127.0.0.1:9";
    casting::NXCastNetworkTool::setSettings(settings);
    casting::REVorUreva::shareInstance().setSender([](const std::string&) {});
  }
  void TearDown() override {
    casting::REVorUreva::shareInstance().setSender(nullptr);
    casting::NXCastNetworkTool::setSettings({});
  }

  // Describes the box as a sender would know it. Host and port are read from the running box,
  // since the port is not known before it listens.
  std::shared_ptr<casting::MVInnerTolmDeviceModel> device(const CastBoxStandin& box) {
    auto d = std::make_shared<casting::MVInnerTolmDeviceModel>();
    d->ipAddress = box.host();
    d->devicemac = "AA:BB:CC:DD:EE:01";
    d->cname = "Dev host box";
    d->apkModel = std::make_shared<casting::MVInnerTolmServiceModel>();
    d->apkModel->tolmport = box.port();
    d->apkModel->vv = "2";
    return d;
  }
  size_t count(CastBoxStandin& box, const std::string& path) {
    size_t n = 0;
    // The comparison counts as 0 or 1.
    for (const auto& m : box.messages()) n += m.path == path;
    return n;
  }

  casting::testing::DefaultsDirectory defaults_;
  // main_ refers to queue_, so it is declared after it and destroyed before it.
  dispatch::Queue queue_{"main"};
  dispatch::ScopedMainQueue main_{queue_};
};

TEST_F(CastBoxStandinTest, ASenderLinksPairsAndDisconnectsCleanly) {
  CastBoxStandin box({"127.0.0.2", ""});
  EXPECT_EQ(box.host(), "127.0.0.2");
  ASSERT_NE(box.port(), 0);
  // The link keeps a pointer to events, so events is declared first and outlives it.
  LinkEvents events;
  casting::MVInnerNewTolmConnection link(nullptr, &events);
  link.connectWithInnerTolmDeviceModel(device(box));
  // An error ends the wait too, so a failed link shows up at once with its code and not as a
  // timeout.
  ASSERT_TRUE(queue_.runUntil([&] { return events.connected == 1 || !events.errors.empty(); }));
  EXPECT_TRUE(events.errors.empty()) << events.errors.front();
  EXPECT_EQ(count(box, "/tolm-connect"), 1u);
  EXPECT_EQ(count(box, "/tolm-setup"), 2u);
  link.disConnect();
  // disConnect() does not wait for the box: the queue has to run until the message is in and the
  // delegate has been told.
  ASSERT_TRUE(queue_.runUntil([&] { return count(box, "/tolm-disconnect") == 1; }));
  EXPECT_TRUE(queue_.runUntil([&] { return events.disconnected == 1; }));
  EXPECT_FALSE(link.isConnected());
}

TEST_F(CastBoxStandinTest, TheBoxListensOnLoopbackOnlyAndOnItsOwnPort) {
  // Both an address outside loopback and a host name are refused by the constructor, even
  // "localhost".
  EXPECT_THROW(CastBoxStandin({"192.0.2.1", ""}), std::runtime_error);
  EXPECT_THROW(CastBoxStandin({"localhost", ""}), std::runtime_error);
  // Both boxes are alive on one address at the same time, so their ports have to differ.
  CastBoxStandin a({"127.0.0.3", ""}), b({"127.0.0.3", ""});
  EXPECT_NE(a.port(), b.port());
}

}  // namespace
}  // namespace devhost
