#include "casting/session/office_ip_cast.h"

#include <gtest/gtest.h>

#include "casting/session/tests/session_core_fixture.h"

namespace casting {
namespace {

using std::chrono_literals::operator""ms;
using V = defaults::Value;
using casting::testing::bytes;

struct Reports : MVOfficeIPCastDelegate {
  void officeIPCastLogOutput(const std::string& line, unsigned level) override {
    logs.emplace_back(line, level);
  }
  void officeIPCastSuccessful(const std::string& ip) override { lines.push_back("ok " + ip); }
  void officeIPCastFailure(const std::string& ip, const LinkError& e) override {
    lines.push_back("fail " + ip + " " + std::to_string(e.code));
  }
  void officeIPCastDisconnect(const std::string& ip, const std::optional<LinkError>& e) override {
    lines.push_back("end " + ip + " " + (e ? std::to_string(e->code) : "none"));
  }
  bool logged(const std::string& text) const {
    for (const auto& [line, level] : logs)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, unsigned>> logs;
};

class OfficeIPCastTest : public casting::testing::SessionCoreFixture {
 protected:
  void SetUp() override {
    SessionCoreFixture::SetUp();
    entry_.delegate = &reports_;
    // Every box of these tests listens where the quiet box does.
    quietBox();
    entry_.setMainPort(listener_.localPort());
  }
  void TearDown() override {
    queue_.advance(2000ms);  // lets the take-over window close
    SessionCoreFixture::TearDown();
  }
  MVOfficeIPCast entry_{core_};
  Reports reports_;
};

TEST_F(OfficeIPCastTest, AMainBoxAndTwoExtraBoxesReportOncePerAddress) {
  entry_.startCastWithIPArray(std::vector<std::string>{"127.0.0.1", "10.0.0.2", "10.0.0.3"});
  // The extra boxes are added before the main start completes.
  EXPECT_EQ(entry_.allAddIPArray(),
            (std::vector<std::string>{"127.0.0.1", "10.0.0.2", "10.0.0.3"}));
  EXPECT_TRUE(entry_.allCastingIPArray().empty());  // the main box only while casting
  EXPECT_TRUE(reports_.lines.empty());
  confirm();
  tool_.remoteDeviceCastUpdateState(2, 200, "10.0.0.2");
  tool_.remoteDeviceCastUpdateState(2, 200, "10.0.0.3");
  EXPECT_EQ(reports_.lines,
            (std::vector<std::string>{"ok 127.0.0.1", "ok 10.0.0.2", "ok 10.0.0.3"}));
  EXPECT_TRUE(entry_.isCasting());
  EXPECT_EQ(entry_.allCastingIPArray(),
            (std::vector<std::string>{"127.0.0.1", "10.0.0.2", "10.0.0.3"}));
  const auto model = core_.serviceModel();
  EXPECT_EQ(model->name, "默认会议室");
  EXPECT_EQ(model->tolmPort, listener_.localPort());
  EXPECT_EQ(model->raopPort, listener_.localPort());
  EXPECT_EQ(model->mivoPlayPort, listener_.localPort());

  // Removing one, and a failure for one that is not there; the other stays.
  entry_.removeCastWithIPArray({"10.0.0.3", "10.0.0.9"});
  // Over the link the box confirms the removal.
  tool_.remoteDeviceCastUpdateState(1, 110, "10.0.0.3");
  EXPECT_EQ(std::vector<std::string>(reports_.lines.begin() + 3, reports_.lines.end()),
            (std::vector<std::string>{"fail 10.0.0.9 4110", "end 10.0.0.3 none"}));
  entry_.addCastWithIPArray({"127.0.0.1"});  // the main box cannot be added
  EXPECT_EQ(reports_.lines.back(), "fail 127.0.0.1 4107");

  reports_.lines.clear();
  entry_.stopAllCast();
  queue_.drain();
  // The main address, though the core clears its record right after.
  EXPECT_EQ(reports_.lines.front(), "end 127.0.0.1 none");
  EXPECT_FALSE(core_.serviceModel());
}

TEST_F(OfficeIPCastTest, TheBoxsOwnEventsEndTheCast) {
  entry_.startCastWithIPArray(std::vector<std::string>{"127.0.0.1"});
  confirm();
  reports_.lines.clear();
  const auto occupy = bytes("POST /tolm-event HTTP/1.1\r\n\r\n{\"event\":\"preempt_stopped\"}");
  core_.receiveService().parseOnePacket(occupy);
  queue_.advance(1500ms);
  core_.receiveService().parseOnePacket(occupy);
  core_.receiveService().parseOnePacket(bytes("GET /userstop HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(reports_.lines, (std::vector<std::string>{"end 127.0.0.1 4704", "end 127.0.0.1 4703"}));
  // The stream dropping by itself.
  tool_.disconnect();
  queue_.drain();
  EXPECT_EQ(reports_.lines.back(), "end 127.0.0.1 4705");
  EXPECT_FALSE(entry_.isCasting());
}

// In system mirroring the core's isCasting reports are the start and end
// reports: each one, also one that repeats the value. A session that cannot
// be brought back ends with isCasting set false again, though it is false.
TEST_F(OfficeIPCastTest, SystemMirroringReportsEveryChangeOfTheCoresCasting) {
  // The entry reads the core's mode alone; the mirror path stays direct, so
  // that its stops send nothing to a box.
  core_.enableSystemCast = true;
  auto box = entry_.getServiceModelWithIp("127.0.0.1", "Room");
  box->tolmPort = box->raopPort = 1;  // nothing listens: every start fails on its timer
  core_.startGlimmerWithServiceModel(box, nullptr);
  queue_.advance(NXMivoMirrorTool::kResultTimeout);
  EXPECT_FALSE(entry_.isCasting());
  EXPECT_TRUE(reports_.lines.empty());
  EXPECT_TRUE(core_.autoReconnect());
  for (int attempt = 0; attempt < 2; ++attempt) {
    queue_.advance(NXMivoMirrorTool::kResultTimeout);
    queue_.advance(VUVezidoCast::kReconnectRetry);
  }
  EXPECT_EQ(core_.reconnectCount(), 0);
  EXPECT_EQ(reports_.lines,
            (std::vector<std::string>{"end 127.0.0.1 none", "end 127.0.0.1 4705"}));
}

TEST_F(OfficeIPCastTest, EmptyOrAbsentListsStartNothing) {
  entry_.startCastWithIPArray(std::nullopt);
  entry_.startCastWithIPArray(std::vector<std::string>{});
  EXPECT_TRUE(reports_.logged("ipArray 为空"));
  for (const auto& [line, level] : reports_.logs)
    if (line.find("ipArray 为空") != std::string::npos) EXPECT_EQ(level, 4u);
  EXPECT_FALSE(core_.serviceModel());
  EXPECT_TRUE(reports_.lines.empty());
}

TEST_F(OfficeIPCastTest, SettersKeepTheirRangesAndTheDefaults) {
  auto& store = defaults::UserDefaults::standard();
  entry_.setMainPort(65535);
  EXPECT_EQ(entry_.mainPort(), 65535u);
  entry_.setMainPort(65536);
  EXPECT_EQ(entry_.mainPort(), 65535u);
  entry_.setForwardType(5);
  EXPECT_EQ(entry_.forwardType(), 0);
  entry_.setRecFps(0);
  EXPECT_EQ(entry_.recFps(), 30u);
  EXPECT_FALSE(store.object(MVOfficeIPCast::kCastModelKey));
  entry_.setRecFps(25);
  entry_.setOutStream(0);
  entry_.setOutStream(2);
  const auto model = store.object(MVOfficeIPCast::kCastModelKey);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->find("castModel")->intValue(), 2);
  EXPECT_EQ(model->find("frame")->intValue(), 25);
  EXPECT_EQ(model->find("stream")->intValue(), 2);
  entry_.setIsHardEncoder(true);
  EXPECT_TRUE(store.boolean(MVOfficeIPCast::kIsHardEncoderKey));
  entry_.setCastWindowId(77);
  EXPECT_EQ(entry_.castWindowId(), 77);
  EXPECT_EQ(tool_.mirScreenId(), 77);

  // A new process starts without the stored capture settings, on the
  // default port, rate and stream.
  entry_.delegate = nullptr;
  MVOfficeIPCast fresh(core_);
  EXPECT_FALSE(store.object(MVOfficeIPCast::kCastModelKey));
  EXPECT_FALSE(store.object(MVOfficeIPCast::kIsHardEncoderKey));
  EXPECT_EQ(fresh.mainPort(), 52245u);
  EXPECT_EQ(fresh.recFps(), 30u);
  EXPECT_EQ(fresh.outStream(), 3u);
  EXPECT_EQ(fresh.forwardType(), 0);
  EXPECT_EQ(fresh.castWindowId(), 0);
  EXPECT_FALSE(fresh.isHardEncoder());
  EXPECT_FALSE(fresh.isCasting());
  const auto box = fresh.getServiceModelWithIp("10.0.0.7", "Room 3");
  EXPECT_EQ(box->name, "Room 3");
  EXPECT_EQ(box->tolmPort, 52245);
  EXPECT_EQ(box->raopPort, 52245);
  EXPECT_EQ(box->mivoPlayPort, 52245);
}

TEST(OfficeIPCastProbeTest, ProbeResultsAndAnswers) {
  struct Case {
    int64_t result, code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {-1, 4700, "连接电视超时失败,确保与TV端在同一网络"},
      {0, 4700, "连接电视失败,确保与TV端在同一网络"},
      {1, 4701, "获取电视端信息失败"},
      {2, 4701, "连接成功，无返回信息异常断开"},
      {3, 4701, "连接成功，返回信息不完整"},
      {4, 4000, "获取电视端信息繁忙"},
      {5, 4701, "获取电视端信息失败"},
  };
  for (const auto& c : cases) {
    const LinkError e = MVOfficeIPCast::probeError(c.result);
    EXPECT_EQ(e.code, c.code) << c.result;
    EXPECT_EQ(e.errorInfo, c.text) << c.result;
    EXPECT_EQ(e.domain, "NSCocoaErrorDomain");
  }

  // A dictionary is success; without one every result fails, result 1 (the
  // box's "HTTP/1.1 200 OK" with no body) included.
  EXPECT_FALSE(MVOfficeIPCast::probeOutcome(true, 1));
  for (const auto& c : cases) {
    const auto error = MVOfficeIPCast::probeOutcome(false, c.result);
    ASSERT_TRUE(error) << c.result;
    EXPECT_EQ(error->code, c.code) << c.result;
    EXPECT_EQ(error->errorInfo, c.text) << c.result;
  }

  NXServiceModel model;
  model.raopPort = 7000;
  model.mivoPlayPort = 7100;
  MVOfficeIPCast::fillServiceModelWithProbeInfo(model, V(V::Dict{{"feature", "0x5A7FFFF7,0x1E"},
                                                                 {"ft", ""},
                                                                 {"pk", "abcd"},
                                                                 {"mac", "AA:BB"},
                                                                 {"eventPort", 0},
                                                                 {"airplayPort", 7200}}));
  EXPECT_EQ(model.mivoPlayTxt.find("features")->text(), "0x5A7FFFF7,0x1E");
  EXPECT_EQ(model.mivoPlayTxt.find("pk")->text(), "abcd");
  EXPECT_EQ(model.mivoRaopTxt.find("pk")->text(), "abcd");
  EXPECT_EQ(model.mivoPlayTxt.find("deviceid")->text(), "AA:BB");
  EXPECT_EQ(model.mivoRaopTxt.find("ft")->text(), NXServiceModel().mivoRaopTxt.find("ft")->text());
  EXPECT_EQ(model.raopPort, 7000);  // 0 is no port
  EXPECT_EQ(model.mivoPlayPort, 7200);
}

TEST_F(OfficeIPCastTest, NoProbeWhileCasting) {
  entry_.startCastWithIPArray(std::vector<std::string>{"127.0.0.1"});
  confirm();
  casting::testing::Outcome probe;
  entry_.getTVDeviceInfoWithServiceModel(entry_.getServiceModelWithIp("10.0.0.4", "Room"),
                                         probe.block());
  EXPECT_EQ(probe.calls, 1);
  EXPECT_EQ(probe.code, 4005);
}

}  // namespace
}  // namespace casting
