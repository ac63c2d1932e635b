// The live-captions switch of the smart-record service: when the RTC
// engine's ASR subscription changes, when only the display does, the click
// report, the encrypted meeting's refusal and the recording's own captions.
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"

namespace {

using namespace meeting_testing;

// Checks how switching live captions changes three things that can move apart: whether captions
// are shown, the flags saying who needs them, and the RTC engine's subscription. The tests set the
// smart-record data of the current conference directly, switch through the service, and then read
// back that data, the engine calls, the listener's count and the messages sent to the host. The
// recording's own captions are tested by calling its state-change method without going through the
// switch.
constexpr int kRecording = ZelkSmartRecord::kCaptionsForRecording;
constexpr int kByRequest = ZelkSmartRecord::kCaptionsByRequest;

struct Recorder : ZelkMeetingSmartRecordServiceDelegate {
  int captionsChanged = 0;
  void onSmartRecordAsrCaptionsChanged() override { ++captionsChanged; }
};

class SmartRecordCaptionsTest : public MeetingWorldTest {
 protected:
  SmartRecordCaptionsTest() {
    host.answerHostEvent("local_report", Value());
    conference = meetingRecord();
    service().currentConf = conference;
    smart = ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
    smart->registerListener(recorder);
    clock.runUntilIdle();
    // The clock runs idle first, so that calls left over from the setup are made before the
    // records are cleared and can't be taken for a test's own.
    host.rtcCalls.clear();
    host.clearSent();
    logs.clear();
  }
  void switchCaptions(bool on, std::optional<int64_t> from) {
    // The switch is started without waiting for its result; running the clock until idle is what
    // finishes it before the caller checks anything.
    engine::detach(smart->updateASRCaptionsStatus(on, from));
    clock.runUntilIdle();
  }
  std::vector<std::string> asrCalls() const {
    std::vector<std::string> out;
    for (const auto& call : host.rtcCalls)
      if (call.rfind("asrSubscribe", 0) == 0) out.push_back(call);
    return out;
  }
  // The captions reports and toasts, in the order the host got them.
  std::vector<std::string> reportsAndToasts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages()) {
      if (m.event == "show_native_toast") {
        out.push_back("toast " + Json::parse(*m.params).at("message").get<std::string>());
      } else if (m.event == "local_report") {
        Json params = Json::parse(m.params.value_or("{}"));
        // A report may come wrapped, with its fields as JSON text inside "data", and is then
        // parsed a second time. Other report ids are left out, so unrelated reports can't disturb
        // the expected order.
        if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
        if (params.value("rep_id", "") == "20002.1.2")
          out.push_back("report " + params["rep_params"].dump());
      }
    }
    return out;
  }

  std::shared_ptr<Conference> conference;
  std::shared_ptr<ZelkMeetingSmartRecordService> smart;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// In these rows the engine is called just when the flags go from none to some or back to none.
// Turning off while recording clears kByRequest, but kRecording remains, so the subscription stays
// and only the display changes.
TEST_F(SmartRecordCaptionsTest, TheSwitchSubscribesOnlyWhenNoRecordingKeepsTheCaptions) {
  struct Case {
    const char* name;
    bool shown;
    int flags;
    bool recording;
    bool on;
    std::optional<bool> subscribes;  // the RTC call's enable, none for no call
    bool shownAfter;
    int flagsAfter;
    int notified;
  } cases[] = {
      {"on by request", false, 0, false, true, true, true, kByRequest, 1},
      {"off by request", true, kByRequest, false, false, false, false, 0, 1},
      {"same state", true, kByRequest, false, true, std::nullopt, true, kByRequest, 0},
      // The recording needs the subscription: only the display goes off.
      {"off while recording", true, kRecording | kByRequest, true, false, std::nullopt, false,
       kRecording, 1},
      {"on again while recording", false, kRecording, true, true, std::nullopt, true, kRecording,
       1},
      // The user's subscription holds without a recording.
      {"on while subscribed", false, kByRequest, false, true, std::nullopt, true,
       kByRequest | kRecording, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& record = conference->smartRecord;
    // Each row overwrites all three fields, so no row depends on the result of the one before it.
    record.showCaptions = c.shown;
    record.captionFlags = c.flags;
    record.isRecording = c.recording;
    recorder->captionsChanged = 0;
    host.rtcCalls.clear();
    switchCaptions(c.on, std::nullopt);
    const auto calls = asrCalls();
    if (c.subscribes) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_NE(calls[0].find(std::string("\"enableAsrSubscribe\":") +
                              (*c.subscribes ? "true" : "false")),
                std::string::npos)
          << calls[0];
    } else {
      EXPECT_TRUE(calls.empty());
    }
    EXPECT_EQ(record.showCaptions, c.shownAfter);
    EXPECT_EQ(record.captionFlags, c.flagsAfter);
    EXPECT_EQ(recorder->captionsChanged, c.notified);
    // Follows the kByRequest bit alone: captions turned on again during a recording are shown, yet
    // this stays false because the flags hold only kRecording.
    EXPECT_EQ(smart->ASROpendByManual(), (c.flagsAfter & kByRequest) != 0);
  }
}

TEST_F(SmartRecordCaptionsTest, ASwitchWithItsSourceReportsTheClick) {
  // The source goes into the report as text, and the type tells the direction: "1" for on, "2" for
  // off.
  switchCaptions(true, 4);
  switchCaptions(false, 2);
  // Without a source nothing is reported.
  switchCaptions(true, std::nullopt);
  const std::string cid = ZelkBaseReport::getReportCid();
  EXPECT_EQ(reportsAndToasts(), (std::vector<std::string>{
                                    R"(report {"id":")" + cid + R"(","source":"4","type":"1"})",
                                    R"(report {"id":")" + cid + R"(","source":"2","type":"2"})"}));
}

TEST_F(SmartRecordCaptionsTest, AnEncryptedMeetingRefusesAfterTheReport) {
  // The refusal comes after the click report, so the report is expected first and the toast
  // second, with no engine call at all.
  conference->encrypt = true;
  switchCaptions(true, 1);
  EXPECT_EQ(
      reportsAndToasts(),
      (std::vector<std::string>{
          R"(report {"id":")" + ZelkBaseReport::getReportCid() + R"(","source":"1","type":"1"})",
          "toast The current meeting is an enhanced encryption meeting, does not support "
          "caption for the time being"}));
  EXPECT_FALSE(conference->smartRecord.showCaptions);
  EXPECT_TRUE(asrCalls().empty());
}

TEST_F(SmartRecordCaptionsTest, AFailedSubscriptionLeavesTheCaptionsAndLogs) {
  // The engine answers -1 to every subscription call from here on, so the switch-off further down
  // fails as well.
  host.rtcOverrides["asrSubscribe"] = Value(int64_t{-1});
  switchCaptions(true, std::nullopt);
  EXPECT_EQ(asrCalls().size(), 1u);
  EXPECT_FALSE(conference->smartRecord.showCaptions);
  EXPECT_EQ(conference->smartRecord.captionFlags, 0);
  EXPECT_EQ(recorder->captionsChanged, 0);
  EXPECT_TRUE(logged("ASR SDK 开启失败"));

  // The captions are set as on by hand, since the failed switch never got there. A failed
  // switch-off must leave both the display and the flag, or they would no longer match the
  // engine's subscription.
  conference->smartRecord.showCaptions = true;
  conference->smartRecord.captionFlags = kByRequest;
  switchCaptions(false, std::nullopt);
  EXPECT_TRUE(conference->smartRecord.showCaptions);
  EXPECT_EQ(conference->smartRecord.captionFlags, kByRequest);
  EXPECT_TRUE(logged("ASR SDK 关闭失败"));
}

TEST_F(SmartRecordCaptionsTest, WithoutAConferenceNothingHappens) {
  service().currentConf = nullptr;
  // A source is passed on purpose: with a conference it would produce a report, so the empty list
  // shows that the switch stops before reporting.
  switchCaptions(true, 3);
  EXPECT_TRUE(asrCalls().empty());
  EXPECT_TRUE(reportsAndToasts().empty());
  EXPECT_FALSE(smart->ASROpendByManual());
}

TEST_F(SmartRecordCaptionsTest, TheRecordingBringsAndTakesItsCaptions) {
  auto& record = conference->smartRecord;
  record.isRecording = true;
  // The method reads isRecording to choose the direction, so the field has to be set before each
  // call.
  smart->_recordingStateChangeForAsr();
  EXPECT_TRUE(record.showCaptions);
  EXPECT_EQ(record.captionFlags, kRecording);
  record.isRecording = false;
  smart->_recordingStateChangeForAsr();
  EXPECT_FALSE(record.showCaptions);
  EXPECT_EQ(record.captionFlags, 0);
  // The user's own subscription keeps them when the recording ends.
  record.isRecording = true;
  // Replaces all flags, leaving the user's request alone. The recording that starts and ends next
  // may take away only its own flag, so kByRequest remains and the captions stay shown.
  record.captionFlags = kByRequest;
  smart->_recordingStateChangeForAsr();
  record.isRecording = false;
  smart->_recordingStateChangeForAsr();
  EXPECT_TRUE(record.showCaptions);
  EXPECT_EQ(record.captionFlags, kByRequest);
  // Listeners hear of it through the status change, not here.
  EXPECT_EQ(recorder->captionsChanged, 0);
}

}  // namespace
