#pragma once
// A virtual-clock main queue, a defaults directory of the test's own and a
// scripted box on loopback, for the link's scenarios.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "casting/link/tolm_base_socket.h"
#include "casting/session/cast_network_tool.h"
#include "casting/session/receiver_records.h"
#include "casting/session/tests/session_fixture.h"
#include "casting/session/usage_reporter.h"
#include "casting/test_tools/box/scripted_box.h"
#include "platform/dispatch/queue.h"

namespace casting::testing {

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(box_.start()); }

  // Runs the queue until `done` holds (real socket traffic, virtual timers).
  bool pump(const std::function<bool()>& done) {
    return queue_.runUntil(done, dispatch::Millis(5000));
  }
  // Lets whatever is in flight arrive.
  void settle() {
    queue_.runUntil([] { return false; }, dispatch::Millis(50));
  }

  std::shared_ptr<MVInnerTolmDeviceModel> device() {
    auto d = std::make_shared<MVInnerTolmDeviceModel>();
    d->ipAddress = "127.0.0.1";
    d->devicemac = "AA:BB:CC:DD:EE:FF";
    d->cname = "Room 1";
    d->apkModel = std::make_shared<MVInnerTolmServiceModel>();
    d->apkModel->tolmport = box_.port();
    d->apkModel->vv = "2";
    return d;
  }

  DefaultsDirectory defaults_;
  dispatch::VirtualClock clock_;
  dispatch::Queue queue_{"main", &clock_};
  dispatch::ScopedMainQueue main_{queue_};
  box::ScriptedBox box_{queue_};
};

// The same, with the link's usage reports caught here instead of sent.
class ReportingLinkFixture : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    CastServiceSettings settings;
    settings.defaults["report"] = "http://127.0.0.1:9";
    NXCastNetworkTool::setSettings(settings);
    // The process's login report, which a link connection's start sends
    // from a background queue, is not the link's: it is left out before
    // anything of the test's is touched.
    REVorUreva::shareInstance().setSender([this](const std::string& url) {
      if (url.find("/logins?") != std::string::npos) return;
      reports_.push_back(url);
    });
  }
  void TearDown() override {
    REVorUreva::shareInstance().setSender(nullptr);
    NXCastNetworkTool::setSettings({});
  }
  std::vector<std::string> reports_;
};

// Records what a base socket tells its owner.
struct SocketEvents : MVTolmBaseSocketConnectionDelegate {
  void tolmBaseSocketConnectSucceedToHost(MVTolmBaseSocket&, const std::string&,
                                          uint16_t) override {
    ++connects;
    if (pairOnConnect) socket->tolmSetup();
  }
  void tolmBaseSocketDisconnect(MVTolmBaseSocket&) override { ++disconnects; }
  void tolmBaseSocketOnError(MVTolmBaseSocket&, const LinkError& e) override {
    errors.push_back(e);
  }
  void tolmBaseSocketVerifySecondReply(MVTolmBaseSocket&) override { ++paired; }
  MVTolmBaseSocket* socket = nullptr;
  bool pairOnConnect = true;
  int connects = 0, disconnects = 0, paired = 0;
  std::vector<LinkError> errors;
};

}  // namespace casting::testing
