#pragma once
// The session core's test bench.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "casting/link/tests/link_fixture.h"
#include "casting/mirror/tests/stub_recorder.h"
#include "casting/session/mivo_play_manager.h"
#include "casting/session/vuvezido_cast.h"
#include "platform/input/testing/xvfb_server.h"
#include "platform/power/display_sleep.h"

namespace casting::testing {

struct FakeInhibitor : power::DisplaySleepInhibitor {
  uint32_t createAssertion(const std::string& name) override {
    names.push_back(name);
    held.insert(next);
    return next++;
  }
  bool releaseAssertion(uint32_t id) override { return held.erase(id) == 1; }
  std::set<uint32_t> held;
  std::vector<std::string> names;
  uint32_t next = 1;
};

struct Outcome {
  int calls = 0;
  bool ok = false;
  int64_t code = 0;
  VUVezidoCast::Completion block() {
    return [this](bool o, const std::optional<LinkError>& e) {
      ++calls;
      ok = o;
      code = e ? e->code : 0;
    };
  }
};

// An environment variable set (or, with nothing, removed) for a scope, then
// put back as it was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

inline std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// One Xvfb for the whole test process, named in $DISPLAY once, at the first
// ask: changing the environment while the kit's threads read it (the clock's
// time zone, the display) is a race, so it is set once and left set.
inline const std::string& sharedTestDisplay() {
  static input::testing::XvfbServer xvfb;
  static const bool named = [] {
    if (!xvfb.display().empty()) setenv("DISPLAY", xvfb.display().c_str(), 1);
    return true;
  }();
  (void)named;
  return xvfb.display();
}

// A session core on an orchestrator of the test's own, a display of its own
// (a direct cast starts only where the screen may be recorded), a fake
// display-sleep inhibitor, and boxes that refuse the link or take it and stay
// silent.
class SessionCoreFixture : public casting::testing::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    ASSERT_FALSE(sharedTestDisplay().empty()) << "Xvfb did not start";
    previous_ = power::setDisplaySleepInhibitor(&inhibitor_);
  }
  void TearDown() override {
    power::setDisplaySleepInhibitor(previous_);
    NXMivoPlayManager::sharedManager().stop();
    queue_.drain();
  }
  std::shared_ptr<NXServiceModel> deadBox() {
    auto m = std::make_shared<NXServiceModel>();
    m->ipAddress = "127.0.0.1";
    m->raopPort = 1;
    m->tolmPort = 1;
    return m;
  }
  // A box that takes the link and never answers: nothing fails on its own.
  std::shared_ptr<NXServiceModel> quietBox() {
    if (!listener_.isConnected() && listener_.localPort() == 0)
      EXPECT_TRUE(listener_.acceptOn("127.0.0.1", 0));
    auto m = deadBox();
    m->raopPort = m->tolmPort = listener_.localPort();
    return m;
  }
  struct Holder : net::TcpSocketDelegate {
    void socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> s) override {
      held.push_back(std::move(s));
    }
    std::vector<std::unique_ptr<net::TcpSocket>> held;
  };
  // The box confirms the stream.
  // The link is up first, as a box confirms only over it.
  void confirm() {
    if (!tool_.tolmConnection().isConnected())
      EXPECT_TRUE(pump([&] { return tool_.tolmConnection().isConnected(); }));
    tool_.innerNewTolmMirrorDidMirrorToDevice(tool_.tolmMirror(), nullptr);
    queue_.drain();
  }

  FakeInhibitor inhibitor_;
  power::DisplaySleepInhibitor* previous_ = nullptr;
  NXMivoMirrorTool tool_{[] { return std::make_unique<casting::testing::StubRecorder>(); },
                         &queue_};
  VUVezidoCast core_{tool_};
  Holder holder_;
  net::TcpSocket listener_{&holder_, queue_};
};

}  // namespace casting::testing
