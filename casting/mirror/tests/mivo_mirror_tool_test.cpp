#include "casting/mirror/mivo_mirror_tool.h"

#include <gtest/gtest.h>

#include "casting/link/tests/link_fixture.h"
#include "casting/link/tests/loopback_peer.h"
#include "casting/link/tests/touch_packets.h"
#include "casting/mirror/output_switcher.h"
#include "casting/mirror/sound_encoder.h"
#include "casting/mirror/tests/pulse_server.h"
#include "casting/mirror/tests/stub_recorder.h"
#include "casting/mirror/x11_screen_recorder.h"
#include "casting/mirror/x11_window_source.h"
#include "casting/session/mivo_play_manager.h"
#include "platform/dnssd/local_registry.h"
#include "platform/input/testing/xvfb_server.h"

namespace casting {
namespace {

using V = defaults::Value;

struct Outcome {
  int calls = 0;
  bool ok = false;
  int64_t code = 0;
  std::string text;
  NXMivoMirrorTool::Completion block() {
    return [this](bool o, const std::optional<LinkError>& e) {
      ++calls;
      ok = o;
      code = e ? e->code : 0;
      text = e ? e->errorInfo : "";
      if (e) EXPECT_EQ(e->domain, "NSCocoaErrorDomain");
    };
  }
};

struct Calls : NXMivoMirrorToolDelegate {
  void riravaDoruPrepareCastReceivingDevice(const std::shared_ptr<NXServiceModel>&,
                                            bool support) override {
    lines.push_back(std::string("prepare ") + (support ? "1" : "0"));
  }
  void riravaDoruAddRemoteDeviceCastSuccessful(const std::shared_ptr<NXServiceModel>& m) override {
    lines.push_back("added " + *m->ipAddress);
  }
  void riravaDoruAddRemoteDeviceCastFailure(const std::shared_ptr<NXServiceModel>& m,
                                            const LinkError& e) override {
    lines.push_back("failed " + *m->ipAddress + " " + std::to_string(e.code));
  }
  void riravaDoruRemoveRemoteDeviceCastOrNormalDisconnectSuccessful(
      const std::shared_ptr<NXServiceModel>& m) override {
    lines.push_back("removed " + *m->ipAddress +
                    (listed ? " of " + std::to_string(listed()) : std::string()));
  }
  // When set, each removal notes the added list's size as it is told.
  std::function<size_t()> listed;
  void riravaDoruRemoteDeviceCastAbnormalDisconnect(const std::shared_ptr<NXServiceModel>& m,
                                                    const LinkError& e) override {
    lines.push_back("lost " + *m->ipAddress + " " + std::to_string(e.code) + " " + e.errorInfo);
  }
  std::vector<std::string> lines;
};

std::shared_ptr<NXServiceModel> receiver(std::string ip, int64_t raop, int64_t tolm = 0) {
  auto m = std::make_shared<NXServiceModel>();
  m->ipAddress = std::move(ip);
  m->raopPort = raop;
  m->tolmPort = tolm;
  m->codeNumber = "123456";
  return m;
}

class MivoMirrorToolTest : public casting::testing::LinkFixture {
 protected:
  void TearDown() override {
    NXMivoPlayManager::sharedManager().stop();
    queue_.drain();
  }
  std::unique_ptr<NXMivoMirrorTool> tool_ = std::make_unique<NXMivoMirrorTool>(
      [] { return std::make_unique<casting::testing::StubRecorder>(); }, &queue_);
  // A port where nothing listens: the link fails and the start waits on its timer.
  std::shared_ptr<NXServiceModel> deadBox() { return receiver("127.0.0.1", 1, 1); }
};

TEST_F(MivoMirrorToolTest, StartOutcomes) {
  // 4001: nothing answers within ten seconds of the virtual clock.
  Outcome timeout;
  tool_->startMirrorTvWith(deadBox(), timeout.block());
  EXPECT_TRUE(tool_->resultTimerArmed());
  queue_.advance(dispatch::Millis(9999));
  EXPECT_EQ(timeout.calls, 0);
  queue_.advance(dispatch::Millis(1));
  EXPECT_EQ(timeout.calls, 1);
  EXPECT_EQ(timeout.code, 4001);
  EXPECT_EQ(timeout.text, "投屏超时失败");

  // No receiver: the link is asked with an empty record, fails at once, and
  // the start ends on its timer.
  Outcome nobody;
  tool_->startMirrorTvWith(nullptr, nobody.block());
  ASSERT_TRUE(tool_->tolmConnection().deviceModel);
  EXPECT_EQ(tool_->tolmConnection().deviceModel->ipAddress.value_or(""), "");
  settle();
  EXPECT_FALSE(tool_->tolmConnection().isConnected());
  queue_.advance(dispatch::Millis(10000));
  EXPECT_EQ(nobody.calls, 1);
  EXPECT_EQ(nobody.code, 4001);

  // 4002, 4003, 4008 end a pending start once, and only a pending one.
  const std::tuple<std::function<void()>, int64_t, std::string> busy[] = {
      {[&] { tool_->responseCastingOccupy(true); }, 4002,
       "投屏失败，接收端正在投屏中,是否允许抢占1"},
      {[&] { tool_->responseCastingOccupy(false); }, 4003,
       "投屏失败，接收端正在投屏中,是否允许抢占0"},
      {[&] {
         tool_->innerNewTolmMirrorOnError(tool_->tolmMirror(), {"d", -2402, "453"});
       },
       4003, "投屏失败，接收端正在投屏中,是否允许抢占0"},
      {[&] { tool_->responseCastingNoAllowCast(); }, 4008, "投屏失败，不允许投屏到该设备"}};
  for (const auto& [act, code, text] : busy) {
    Outcome o;
    tool_->startMirrorTvWith(deadBox(), o.block());
    act();
    act();
    EXPECT_EQ(o.calls, 1) << code;
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.code, code);
    EXPECT_EQ(o.text, text);
    EXPECT_FALSE(tool_->hasPendingStart());
  }

  // A second start drops the first completion without calling it; one timer remains.
  Outcome first, second;
  tool_->startMirrorTvWith(deadBox(), first.block());
  tool_->startMirrorTvWith(deadBox(), second.block());
  queue_.advance(dispatch::Millis(10000));
  EXPECT_EQ(first.calls, 0);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(second.code, 4001);
}

TEST_F(MivoMirrorToolTest, SuccessThenStartWhileMirroringAndStop) {
  std::vector<std::pair<bool, bool>> seen;
  tool_->addIsMirroringObserver([&](bool o, bool n) { seen.emplace_back(o, n); });
  Outcome started;
  tool_->startMirrorTvWith(deadBox(), started.block());
  // The refused link lands first, as it would long before a box answered; left
  // in flight it could end the mirroring this test checks at any drain.
  settle();
  tool_->innerNewTolmMirrorDidMirrorToDevice(tool_->tolmMirror(), nullptr);
  EXPECT_EQ(started.calls, 0);  // queued to the main queue
  queue_.drain();
  EXPECT_TRUE(tool_->isMirroring());
  EXPECT_EQ(started.calls, 1);
  EXPECT_TRUE(started.ok);
  EXPECT_FALSE(tool_->resultTimerArmed());

  std::optional<LinkError> err;
  tool_->addCastRemoteDevice(receiver("10.0.0.9", 7000), &err);
  EXPECT_FALSE(err);
  Outcome again;
  tool_->startMirrorTvWith(deadBox(), again.block());
  EXPECT_EQ(again.code, 4005);
  EXPECT_EQ(again.text, "打开投屏失败，因为投屏已经打开了");
  EXPECT_TRUE(tool_->isMirroring());
  EXPECT_EQ(tool_->allAddRemoteDeviceAry().size(), 1u);

  // A state-sync entry for the main box with status 0 tears it all down.
  tool_->officeRemoteDeviceCastStateSync(
      V(V::Array{V(V::Dict{{"ip", "127.0.0.1"}, {"status", 0}, {"extra", 0}, {"isNear", 1}})}));
  EXPECT_FALSE(tool_->isMirroring());
  EXPECT_TRUE(tool_->allAddRemoteDeviceAry().empty());
  EXPECT_FALSE(tool_->serviceModel());
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}));

  // Stop without a link outside system mirroring: ok.
  Outcome stop;
  tool_->stopMirrorCompleteBlock(stop.block());
  EXPECT_EQ(stop.calls, 1);
  EXPECT_TRUE(stop.ok);
}

TEST_F(MivoMirrorToolTest, WindowListAndUnknownWindow) {
  tool_->mainScreenSize = [] { return MVSize{1920, 1080}; };
  tool_->windowSource = [] {
    NXWindowInfo shared{"Editor", 10, 12.4, 30.6, 800, 600, 77, 0, 1, V("raw")};
    NXWindowInfo hidden{"Secret", 11, 0, 0, 10, 10, 78, 0, 0, {}};
    NXWindowInfo anonymous{std::nullopt, 4242, 0, 0, 5, 5, 79, 3, 2, {}};
    return std::vector<NXWindowInfo>{shared, hidden, anonymous};
  };
  const auto& list = tool_->searchCanMirAllAppWindowInfo();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].find("windowAppName")->text(), "主屏");
  EXPECT_EQ(list[0].find("windowSize")->text(), "1920*1080");
  EXPECT_EQ(list[1].find("windowOriginPoint")->text(), "12,31");
  EXPECT_EQ(list[1].find("windowSize")->text(), "800*600");
  EXPECT_EQ(list[1].find("windowID")->intValue(), 77);
  EXPECT_EQ(list[1].find("windowOrder")->intValue(), 1);
  EXPECT_EQ(*list[1].find("originalData"), V("raw"));
  EXPECT_EQ(list[2].find("windowAppName")->text(), "((unknown)) (4242)");
  EXPECT_EQ(list[2].find("windowOrder")->intValue(), 2);

  tool_->setMirScreenId(77);
  EXPECT_EQ(tool_->tolmMirror().mirrorScreenId(), 77);  // the sender captures that window
  Outcome ok;
  tool_->startMirrorTvWith(deadBox(), ok.block());
  EXPECT_EQ(ok.calls, 0);
  EXPECT_TRUE(tool_->hasPendingStart());
  tool_->setMirScreenId(78);  // not shared: not in the list
  Outcome missing;
  tool_->startMirrorTvWith(deadBox(), missing.block());
  EXPECT_EQ(missing.code, 4007);
  EXPECT_EQ(missing.text, "打开投屏失败，选择的投屏窗口ID不存在");
  EXPECT_FALSE(tool_->hasPendingStart());  // the earlier start is gone all the same
  queue_.advance(dispatch::Millis(10000));
  EXPECT_EQ(ok.calls, 0);

  tool_->windowSource = nullptr;
  tool_->mainScreenSize = nullptr;
  ASSERT_EQ(tool_->searchCanMirAllAppWindowInfo().size(), 1u);
  EXPECT_EQ(tool_->appWindowList()[0].find("windowSize")->text(), "0*0");
}

V airplayTxt() { return V(V::Dict{{"deviceid", "3f:cd:bf:12:35:80"}, {"model", "Box1,1"}}); }

// The tool as the shared one is made: the display's recorder and windows.
// The sender reports the mirror from its encoding thread; the start ends on
// the main queue, and a stop by the user ends it all.
TEST_F(MivoMirrorToolTest, ADisplayMirroredToTheBoxStartsAndStops) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const std::string display = xvfb.display();
  NXMivoMirrorTool tool([display] { return std::make_unique<NXScreenRecorderX11>(display); },
                        &queue_);
  useX11Windows(tool, std::make_shared<X11WindowServer>(display));
  std::vector<std::pair<bool, bool>> seen;
  tool.addIsMirroringObserver([&](bool o, bool n) { seen.emplace_back(o, n); });
  Outcome started;
  tool.startMirrorTvWith(receiver("127.0.0.1", box_.port(), box_.port()), started.block());
  ASSERT_TRUE(
      pump([&] { return tool.tolmMirror().tolmCastConnection().tolmVideoSocket().isConnect(); }));
  settle();
  queue_.advance(dispatch::Millis(200));  // the capture starts
  ASSERT_TRUE(pump([&] { return started.calls > 0; }));
  EXPECT_TRUE(started.ok);
  EXPECT_EQ(started.code, 0);
  EXPECT_TRUE(tool.isMirroring());
  EXPECT_FALSE(tool.resultTimerArmed());
  EXPECT_EQ(box_.count("/tolm-connect"), 1u);
  bool keyFrame = false;
  for (const auto& f : box_.media().videoFrames()) keyFrame = keyFrame || f.keyFrame;
  EXPECT_TRUE(keyFrame || pump([&] {
                for (const auto& f : box_.media().videoFrames())
                  if (f.keyFrame) return true;
                return false;
              }));
  queue_.advance(dispatch::Millis(10000));  // the spent result timer ends nothing
  EXPECT_EQ(started.calls, 1);

  Outcome stopped;
  tool.stopMirrorCompleteBlock(stopped.block());
  EXPECT_EQ(stopped.calls, 1);
  EXPECT_TRUE(stopped.ok);
  EXPECT_FALSE(tool.isMirroring());
  EXPECT_FALSE(tool.serviceModel());
  EXPECT_FALSE(tool.tolmMirror().screenRecorder().isRecording());
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}));
  settle();
}

TEST_F(MivoMirrorToolTest, SystemMirroringOverTheLinkPublishesAndEnds4048) {
  tool_->isSystemMirroring = true;
  auto box = receiver("127.0.0.1", box_.port(), box_.port());
  box->name = "Room 7";
  box->mivoPlayPort = 7100;
  box->mivoPlayTxt = airplayTxt();
  box->mivoRaopTxt = V(V::Dict{{"cn", "0,1"}});
  Outcome o;
  tool_->startMirrorTvWith(box, o.block());
  ASSERT_TRUE(pump([&] { return o.calls > 0; }));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.code, 4048);
  EXPECT_EQ(o.text, "dns发布成功,等待系统投屏");
  EXPECT_FALSE(tool_->resultTimerArmed());
  EXPECT_TRUE(tool_->tolmConnection().isConnected());  // the link stays up
  EXPECT_EQ(dnssd::LocalRegistry::shared().browse("_airplay._tcp").size(), 1u);

  // A bad address fails the publication: 4047.
  box->ipAddress = "127.0.0.300";
  Outcome bad;
  tool_->startMirrorTvWith(box, bad.block());
  tool_->publishServices();
  ASSERT_TRUE(pump([&] { return bad.calls > 0; }));
  EXPECT_EQ(bad.code, 4047);
  EXPECT_EQ(bad.text, "dns发布失败");
}

TEST_F(MivoMirrorToolTest, StopOutcomes) {
  // Link up, nothing answered yet (the publication has no records to make):
  // the pending start ends with 4001 and the stop with 4006.
  tool_->isSystemMirroring = true;
  auto box = receiver("127.0.0.1", box_.port(), box_.port());
  Outcome start, stop;
  tool_->startMirrorTvWith(box, start.block());
  ASSERT_TRUE(pump([&] { return tool_->tolmConnection().isConnected(); }));
  tool_->stopMirrorCompleteBlock(stop.block());
  EXPECT_EQ(start.code, 4001);
  EXPECT_EQ(stop.code, 4006);
  EXPECT_EQ(stop.text, "关闭投屏失败，因为投屏已经处于关闭状态");
  EXPECT_FALSE(tool_->serviceModel());
  EXPECT_TRUE(pump([&] { return !tool_->tolmConnection().isConnected(); }));

  // Through the receiver: no receiver, or link port 0, gives 4049.
  Outcome none;
  tool_->stopMirrorOrderFromReciverCompleteBlock(none.block());
  EXPECT_EQ(none.code, 4049);
  EXPECT_EQ(none.text, "缺少设备信息，需先通过投屏码请求");
  Outcome direct;
  tool_->stopMirrorOrderFromReciver(direct.block());
  EXPECT_EQ(direct.text, "关闭投屏失败，缺少设备信息，需先通过投屏码请求");

  // A box that cannot be reached: torn down at once, 4050 when the request fails.
  Outcome pending, viaBox;
  tool_->startMirrorTvWith(receiver("127.0.0.1", 1, 1), pending.block());
  settle();  // the refused link is torn down; the receiver stays for the stop
  tool_->mirrorSuccessful();
  queue_.drain();
  ASSERT_TRUE(tool_->isMirroring());
  tool_->stopMirrorCompleteBlock(viaBox.block());
  EXPECT_FALSE(tool_->isMirroring());
  EXPECT_FALSE(tool_->serviceModel());
  ASSERT_TRUE(pump([&] { return viaBox.calls > 0; }));
  EXPECT_EQ(viaBox.code, 4050);
  EXPECT_EQ(viaBox.text, "关闭投屏失败，请求错误");
}

TEST_F(MivoMirrorToolTest, AStopWhileTheLinkConnectsEndsIt) {
  // Stopped before the link's socket has connected: the link that comes up
  // afterwards is let go, and no stream is set up with the box.
  auto box = receiver("127.0.0.1", box_.port(), box_.port());
  Outcome start, stop;
  tool_->startMirrorTvWith(box, start.block());
  tool_->stopMirrorCompleteBlock(stop.block());
  EXPECT_EQ(stop.calls, 1);
  EXPECT_TRUE(stop.ok);
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-connect") == 1; }));
  settle();
  queue_.advance(dispatch::Millis(300));
  settle();
  EXPECT_FALSE(tool_->isMirroring());
  EXPECT_EQ(box_.count("/tolm-player-info"), 0u);
  EXPECT_TRUE(pump([&] { return !tool_->tolmConnection().isConnected(); }));
  queue_.advance(dispatch::Millis(10000));  // the start's completion survives the stop
  EXPECT_EQ(start.calls, 1);
  EXPECT_EQ(start.code, 4001);
}

TEST_F(MivoMirrorToolTest, AddAndRemoveRequests) {
  Calls calls;
  tool_->delegate = &calls;
  Outcome start;
  // The main receiver on loopback, where nothing answers: the start only waits.
  tool_->startMirrorTvWith(receiver("127.0.0.19", 7000), start.block());
  struct Case {
    std::shared_ptr<NXServiceModel> m;
    int64_t code;
  };
  const Case adds[] = {{nullptr, 4105},
                       {receiver("", 7000), 4106},
                       {receiver("10.0.0.2", 0), 4106},
                       {receiver("127.0.0.19", 7000), 4107},  // the main receiver
                       {receiver("10.0.0.2", 7000), 0},
                       {receiver("10.0.0.2", 7000), 4107},
                       {receiver("10.0.0.2", 7001), 0}};
  for (const auto& c : adds) {
    std::optional<LinkError> err;
    tool_->addCastRemoteDevice(c.m, &err);
    EXPECT_EQ(err ? err->code : 0, c.code) << (c.m && c.m->ipAddress ? *c.m->ipAddress : "null");
  }
  tool_->addCastRemoteDevice(nullptr, nullptr);  // no place for the error: nothing written
  EXPECT_EQ(tool_->allAddRemoteDeviceAry().size(), 2u);

  std::optional<LinkError> err;
  tool_->removeCastRemoteDevice(receiver("10.0.0.2", 0), &err);  // port 0 passes, no match
  EXPECT_EQ(err->code, 4110);
  EXPECT_EQ(err->errorInfo, "移除远端设备失败，因为不在投屏中");
  err.reset();
  tool_->removeCastRemoteDevice(receiver("10.0.0.2", 7001), &err);
  EXPECT_FALSE(err);
  EXPECT_EQ(calls.lines, std::vector<std::string>{"removed 10.0.0.2"});
  EXPECT_EQ(tool_->allAddRemoteDeviceAry().size(), 1u);

  tool_->addCastRemoteDevice(receiver("10.0.0.3", 7000), nullptr);
  calls.listed = [&] { return tool_->allAddRemoteDeviceAry().size(); };
  tool_->removeAllCastRemoteDevice();
  calls.listed = nullptr;
  // Told in list order, while the list still holds both; emptied after.
  EXPECT_EQ(calls.lines, (std::vector<std::string>{"removed 10.0.0.2", "removed 10.0.0.2 of 2",
                                                   "removed 10.0.0.3 of 2"}));
  EXPECT_TRUE(tool_->allAddRemoteDeviceAry().empty());

  // Removing the main receiver ends the whole mirroring without an error.
  tool_->removeCastRemoteDevice(receiver("127.0.0.19", 7000), &err);
  EXPECT_FALSE(err);
  EXPECT_FALSE(tool_->isMirroring());
}

TEST_F(MivoMirrorToolTest, BoxReportsAboutAddedReceivers) {
  struct Case {
    int64_t reason;
    bool wasReceiving;
    std::string line;  // empty: no delegate call
  };
  const Case cases[] = {
      {101, false, "failed 10.0.0.5 4108"},
      {102, false, "failed 10.0.0.5 4109"},
      {110, true, "removed 10.0.0.5"},
      {111, true, "lost 10.0.0.5 4112 远端设备断开，从远端主动断开"},
      {112, true, "lost 10.0.0.5 4111 远端设备断开，被其它设备抢占"},
      {112, false, ""},
      {113, true, "lost 10.0.0.5 4113 远端设备断开，从服务器后台控制断开"},
      {113, false, ""},
      {114, true, "lost 10.0.0.5 4110 移除远端设备失败，因为不在接受端远端设备列表中"},
      {114, false, ""},
      {103, false, "lost 10.0.0.5 4114 远端设备断开，未知断开"},
      {109, true, "lost 10.0.0.5 4114 远端设备断开，未知断开"},
      {199, false, "lost 10.0.0.5 4114 远端设备断开，未知断开"},
  };
  for (const auto& c : cases) {
    Calls calls;
    tool_->delegate = &calls;
    auto r = receiver("10.0.0.5", 7000);
    tool_->addCastRemoteDevice(r, nullptr);
    std::vector<std::string> expected;
    if (c.wasReceiving) {
      tool_->remoteDeviceCastUpdateState(2, 200, "10.0.0.5");
      tool_->remoteDeviceCastUpdateState(2, 200, "10.0.0.5");  // once only
      expected.push_back("added 10.0.0.5");
      EXPECT_EQ(tool_->allCastingRemoteDeviceAry().size(), 1u);
    } else {
      tool_->remoteDeviceCastUpdateState(2, 150, "10.0.0.5");  // receiving needs 200
      EXPECT_TRUE(tool_->allCastingRemoteDeviceAry().empty());
    }
    tool_->remoteDeviceCastUpdateState(1, c.reason, "10.0.0.9");  // unknown: ignored
    tool_->remoteDeviceCastUpdateState(1, c.reason, "10.0.0.5");
    if (!c.line.empty()) expected.push_back(c.line);
    EXPECT_EQ(calls.lines, expected) << c.reason;
    EXPECT_EQ(r->deviceState, 1);
    EXPECT_EQ(r->stateReason, c.reason);
    EXPECT_TRUE(tool_->allAddRemoteDeviceAry().empty());
    EXPECT_TRUE(tool_->allCastingRemoteDeviceAry().empty());
  }

  // The same through the box's state-sync entries.
  Calls calls;
  tool_->delegate = &calls;
  tool_->addCastRemoteDevice(receiver("10.0.0.6", 7000), nullptr);
  tool_->officeRemoteDeviceCastStateSync(
      V(V::Array{V(V::Dict{{"ip", "10.0.0.6"}, {"status", 1}, {"extra", 200}, {"isNear", 0}}),
                 V("junk"), V(V::Dict{{"ip", 5}, {"status", 0}, {"extra", 101}, {"isNear", 0}}),
                 V(V::Dict{{"ip", "10.0.0.6"}, {"status", 0}, {"extra", 110}, {"isNear", 0}})}));
  EXPECT_EQ(calls.lines, (std::vector<std::string>{"added 10.0.0.6", "removed 10.0.0.6"}));

  // Integer keys written as text or truth values are read by their integer value.
  calls.lines.clear();
  tool_->addCastRemoteDevice(receiver("10.0.0.7", 7000), nullptr);
  tool_->officeRemoteDeviceCastStateSync(V(V::Array{
      V(V::Dict{{"ip", "10.0.0.7"}, {"status", true}, {"extra", "200"}, {"isNear", "0"}}),
      V(V::Dict{{"ip", "10.0.0.7"}, {"status", "0"}, {"extra", "110"}, {"isNear", false}})}));
  EXPECT_EQ(calls.lines, (std::vector<std::string>{"added 10.0.0.7", "removed 10.0.0.7"}));
}

TEST_F(MivoMirrorToolTest, ConnectBodyAndReceiverEntries) {
  const std::pair<V, bool> bodies[] = {{V(V::Dict{{"sm", "1,2;8,1;9,3"}}), true},
                                       {V(V::Dict{{"sm", "8,"}}), true},
                                       {V(V::Dict{{"sm", "1,2;18;9,3"}}), false},
                                       {V(V::Dict{{"sm", 8}}), false},
                                       {V::dict(), false},
                                       {V("sm 8,"), false}};
  for (const auto& [body, yes] : bodies)
    EXPECT_EQ(NXMivoMirrorTool::supportsAddedReceivers(body), yes) << body.text();

  auto noCode = receiver("10.0.0.7", 7000);
  noCode->codeNumber.reset();
  V entries = NXMivoMirrorTool::getPassthServiceInfoAryWithServiceModelAry(
      {receiver("10.0.0.8", 7002), noCode});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(
      (*entries.array())[0],
      V(V::Dict{
          {"ip", "10.0.0.8"}, {"port", "7002"}, {"pinCode", "123456"}, {"name", "智能会议室"}}));
  EXPECT_EQ((*entries.array())[1], V(V::Dict{{"ip", "10.0.0.7"}, {"port", "7000"}}));

  // A refused reverse-control port opens nothing.
  for (const V& body : {V(V::Dict{{"tcpChannelPort", 0}, {"status", 0}}),
                        V(V::Dict{{"tcpChannelPort", 6000}, {"status", 1}}), V("x")}) {
    tool_->eventReverseControl("127.0.0.1", body);
    EXPECT_FALSE(tool_->reverseCtrlSocket().isConnect());
  }
  // An answer without "status" reads it as 0: the channel opens, at the low
  // 16 bits of a port above 65535.
  casting::testing::LoopbackPeer box(queue_);
  ASSERT_TRUE(box.server.acceptOn("127.0.0.1", 0));
  tool_->eventReverseControl(
      "127.0.0.1",
      V(V::Dict{{"tcpChannelPort", static_cast<int64_t>(box.server.localPort()) + 65536}}));
  EXPECT_TRUE(pump([&] { return box.peer && tool_->reverseCtrlSocket().isConnect(); }));
  // A touch from the box lands on the main screen at its fraction of it.
  input::RecordingInputSink sink;
  NXEventSimulator::reset();
  NXEventSimulator::setSink(&sink);
  tool_->mainScreenSize = [] { return MVSize{1000, 500}; };
  box.peer->writeData(casting::testing::eventPacket(0.5f, 0.25f, 0), net::TcpSocket::kNoTimeout, 0);
  EXPECT_TRUE(pump([&] { return sink.events.size() == 2; }));
  EXPECT_EQ(sink.described(), (std::vector<std::string>{"left-down 500,125", "left-up 500,125"}));
  NXEventSimulator::setSink(nullptr);
}

// The shared tool is the app's: the computer's sound outputs (the default
// PulseAudio server here) are what the sender switches and the sound follows.
TEST(SharedMivoMirrorToolTest, ReadsTheComputersSoundOutputs) {
  testing::PulseServer pulse;
  ASSERT_TRUE(pulse.backend);
  setenv("PULSE_SERVER", pulse.server().c_str(), 1);
  NXMivoMirrorTool::sharedMivoMirrorTool();
  unsetenv("PULSE_SERVER");
  ASSERT_NE(AOCOutputSwitcher::backend(), nullptr);
  EXPECT_EQ(AOCOutputSwitcher::outputDeviceNames(), std::vector<std::string>{"Speakers"});
  EXPECT_EQ(AOCOutputSwitcher::currentlySelectedOutputDeviceName(), "Speakers");
  ASSERT_EQ(
      std::system(("pactl --server=" + pulse.server() + " set-sink-volume speakers 40%").c_str()),
      0);
  NXScreenRecorderSound::updateSystemVolume_mv(AOCOutputSwitcher::backend());
  EXPECT_NEAR(NXScreenRecorderSound::systemVolume(), 0.4, 0.01);
  AOCOutputSwitcher::setBackend(nullptr);
}

}  // namespace
}  // namespace casting
