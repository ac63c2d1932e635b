#include "app/meeting/model/report/voip_trace_report.h"

#include <regex>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/tests/config_test_support.h"

namespace {

class TraceReportTest : public ConfigTest {
 protected:
  TraceReportTest() {
    ZelkTeklSdkWrapper::instance().versionSource = []() -> QCoro::Task<std::optional<std::string>> {
      co_return std::string("3.2.1");
    };
    host.answerHostEvent("event_feedback_system_info", Value(R"({"os":"linux"})"));
  }
  ~TraceReportTest() override { ZelkTeklSdkWrapper::instance().versionSource = nullptr; }
  std::vector<std::string> uploads() {
    clock.runUntilIdle();
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("event_log_upload")) out.push_back(*m.params);
    return out;
  }
};

TEST_F(TraceReportTest, TheUploadedBodyHasItsKeysInOrder) {
  VoipTraceReport trace;
  trace.cid = 5566;
  trace.isCaller = 1;
  trace.joinTime = 1000;
  trace.startTime = 900;
  trace.joinType = 2;
  trace.joinRcode = 200;
  trace.cancelAddCount = 1;
  trace.setDcrInfo(3, 7, "bye");
  trace.setMeetingSource(MeetingSource::order);
  trace.interruptType = ConferenceInterruptType::system;
  trace.microphoneName = "Mic";
  trace.mediaNetwork["delay"].push_back(80);
  trace.mediaNetwork["send_lost_rate"].push_back("0.01");
  trace.mediaNetwork["recv_lost_rate"].push_back(nullptr);
  engine::detach(trace.report());
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], fixture("trace_report_upload.json"));
  EXPECT_EQ(trace.body.find("createRcode"), trace.body.end());
}

TEST_F(TraceReportTest, NoTraceWithoutAJoinOrCreateResponse) {
  VoipTraceReport trace;
  engine::detach(trace.report());
  EXPECT_TRUE(uploads().empty());
  trace.createRcode = 281;
  engine::detach(trace.report());
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(trace.body.at("createRcode"), "281");
  EXPECT_EQ(trace.body.find("joinRcode"), trace.body.end());
}

TEST_F(TraceReportTest, LoggersRecordChangesOnly) {
  struct Case {
    std::vector<DeviceState> states;
    size_t entries;
  };
  const Case cases[] = {
      {{DeviceState::closeBySelf, DeviceState::closeBySelf}, 1},
      {{DeviceState::closeBySelf, DeviceState::open, DeviceState::closeBySelf}, 3}};
  for (const Case& c : cases) {
    VoipTraceReport trace;
    for (DeviceState s : c.states) trace.logMicType(s);
    EXPECT_EQ(trace.micStates.size(), c.entries);
  }
  VoipTraceReport trace;
  trace.logMicType(DeviceState::closeBySelf);
  EXPECT_TRUE(std::regex_match(trace.micStates[0],
                               std::regex(R"(\[2, \d+, \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\])")))
      << trace.micStates[0];

  const AudioDeviceInfo a = AudioDeviceInfo::fromPortType(ZelkAudioSessionPort::headphones);
  AudioDeviceInfo sameId = AudioDeviceInfo::fromPortType(ZelkAudioSessionPort::headphones);
  sameId.deviceName = "renamed";
  trace.logInputDeviceType(a);
  trace.logInputDeviceType(sameId);
  EXPECT_EQ(trace.inputDevices.size(), 1u);
  trace.logInputDeviceType(std::nullopt);
  EXPECT_EQ(trace.inputDevices.size(), 1u);
  trace.logInputDeviceType(a);
  EXPECT_EQ(trace.inputDevices.size(), 2u);
  EXPECT_TRUE(trace.inputDevices[0].rfind("[4, ZelkAudioSessionPort.headphones, ", 0) == 0)
      << trace.inputDevices[0];
}

}  // namespace
