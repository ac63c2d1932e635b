// Caption results and tag events on the smart-record data of the current
// conference, and which notifications they raise.
#include <cstdint>
#include <functional>

#include "app/meeting/channels/meeting_event_notifies.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_records.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"

namespace {

using namespace meeting_testing;

struct Recorder : ZelkMeetingSmartRecordServiceDelegate {
  std::vector<std::string> calls;
  std::function<void()> during;
  void onSmartRecordAiRecordListChanged() override { calls.push_back("ai"); }
  void onSmartRecordManualTagChanged() override {
    calls.push_back("tag");
    if (during) during();
  }
  void onSmartRecordListChanged() override { calls.push_back("list"); }
  void onCaptionsChangeForDesktop(int64_t id) override { calls.push_back("caption " + std::to_string(id)); }
  void onSmartRecordApplyStopRecording() override {
    calls.push_back("stop");
    if (stopped) stopped();
  }
  std::function<void()> stopped;
};

AsrResult result(int64_t id, const std::string& text, const std::string& flag, bool final,
                 int64_t start = 0, const std::string& speaker = "10002") {
  AsrResult r;
  r.textId = id;
  r.startTime = start;
  r.userName = speaker;
  r.endFlag = final ? "FIN_TEXT" : "";
  r.content.push_back({text, flag});
  return r;
}

class SmartRecordTest : public MeetingWorldTest {
 protected:
  SmartRecordTest() {
    conference = meetingRecord();
    conference->joinedMembers.push_back(ConferenceMember::create(kAlice, std::nullopt, "Alice"));
    conference->allMembersMap.put(kAlice, conference->joinedMembers.back());
    service().currentConf = conference;
    smart = ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordServiceProtocol>();
    smart->registerListener(recorder);
  }
  // A "tag" media event as the signalling brings it.
  MultimediaEventNotify tagEvent(int64_t from, const std::string& ops) {
    BaseResponse r;
    HeadMap heads;
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"uid", std::to_string(from)}, {"cid", std::to_string(kMeetingCid)},
             {"event_type", "tag"}, {"ctime", "555"}})
      heads.set(k, v);
    r.responseHead = heads;
    r.superCommand = "multimedia";
    r.command = "media_event_notify";
    r.commandBody = "<event_list>" + ops + "</event_list>";
    r.type = "N";
    return MultimediaEventNotify(r);
  }
  std::shared_ptr<Conference> conference;
  std::shared_ptr<ZelkMeetingSmartRecordService> smart;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SmartRecordTest, ALineBecomesFinalWithTheLaterStartAndIsFiledOnce) {
  clock.advance(1000);
  smart->teklSDKAsrResultMsg(kMeetingCid, result(7, "hel", "0003", false, 100));
  smart->teklSDKAsrResultMsg(kMeetingCid, result(7, "hello", "0003", true, 900));
  smart->teklSDKAsrResultMsg(kMeetingCid + 1, result(8, "other meeting", "0001", true));
  auto& record = conference->smartRecord;
  ASSERT_EQ(record.asrRecordsMap.size(), 1u);
  const auto& line = record.asrRecordsMap.at(7);
  EXPECT_EQ(line->endFlag, true);
  EXPECT_EQ(line->startTime, 900);
  EXPECT_EQ(line->asrText, "hello");
  EXPECT_EQ(line->member->uid, kAlice);
  EXPECT_EQ(record.aiTag4Records.size(), 1u);
  EXPECT_EQ(record.aiTag3Records.size(), 1u);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"ai", "ai", "list", "caption 7", "list",
                                                       "caption 7"}));
}

// A line of a speaker the meeting does not hold yet still names its speaker:
// the member is made from the known user and joins the meeting's members.
TEST_F(SmartRecordTest, ALineOfASpeakerNotYetAMemberNamesTheKnownUser) {
  ASSERT_EQ(conference->getMemberById(kBob), nullptr);
  smart->processNewAsrResult(result(31, "hi all", "", false, 0, std::to_string(kBob)));
  const auto& line = conference->smartRecord.asrRecordsMap.at(31);
  ASSERT_NE(line->member, nullptr);
  EXPECT_EQ(line->member->uid, kBob);
  EXPECT_EQ(line->member->displayName, "Bob");
  EXPECT_EQ(conference->getMemberById(kBob), line->member);
  // A member the meeting holds is the one the line names.
  smart->processNewAsrResult(result(32, "yes", "", false));
  EXPECT_EQ(conference->smartRecord.asrRecordsMap.at(32)->member,
            conference->getMemberById(kAlice));
}

// A speaker uid text that reads as no integer fails the caption, which adds
// nothing.
TEST_F(SmartRecordTest, ACaptionWhoseSpeakerIsNoUidFails) {
  for (const char* speaker : {"x", "12a", "1.5"}) {
    SCOPED_TRACE(speaker);
    EXPECT_THROW(
        smart->teklSDKAsrResultMsg(kMeetingCid, result(9, "hello", "0001", true, 0, speaker)),
        MeetingTypeError);
    EXPECT_EQ(conference->smartRecord.asrRecordsMap.count(9), 0u);
  }
}

TEST_F(SmartRecordTest, AnEmptyTextWithdrawsTheLineButStillFilesIt) {
  smart->processNewAsrResult(result(3, "hi", "", false));
  smart->processNewAsrResult(result(3, "", "0002", false));
  EXPECT_TRUE(conference->smartRecord.asrRecordsMap.empty());
  EXPECT_EQ(conference->smartRecord.aiTag3Records.size(), 1u);
  // No line without a text or a speaker (a speaker that is no uid fails: see below).
  smart->processNewAsrResult(result(4, "", "0001", false));
  smart->processNewAsrResult(result(5, "x", "0001", false, 0, ""));
  AsrResult none;
  none.textId = 9;
  smart->processNewAsrResult(none);
  EXPECT_TRUE(conference->smartRecord.asrRecordsMap.empty());
}

TEST_F(SmartRecordTest, ListsAreReplacedNotChanged) {
  smart->processNewAsrResult(result(1, "a", "0001", true));
  const auto kept = conference->smartRecord.aiTag4Records;
  smart->processNewAsrResult(result(2, "b", "0001", true));
  EXPECT_EQ(kept.size(), 1u);
  EXPECT_EQ(conference->smartRecord.aiTag4Records.size(), 2u);
}

TEST_F(SmartRecordTest, TagEventsMarkLinesAndNotifyOnce) {
  smart->processNewAsrResult(result(11, "line", "", true));
  recorder->calls.clear();
  const std::string thumbs = R"(<event text_id="11" tag="1" count="1" action="1" start_timestamp="5" text="line"/>)";
  smart->onMediaEventNotify(tagEvent(kSelf, thumbs + thumbs));
  const auto& line = conference->smartRecord.asrRecordsMap.at(11);
  ASSERT_TRUE(line->likeMembers);
  EXPECT_EQ(line->likeMembers->size(), 1u);  // the same member twice: once
  EXPECT_EQ((*line->likeMembers)[0].timestamp, 555);
  EXPECT_EQ(line->selfThumbsupTag, true);
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"tag"});

  // A manual mark creates its line in the mark list; count 0 removes it even on "add".
  const std::string mark = R"(<event text_id="12" tag="2" count="1" action="1" start_timestamp="8" text="m"><user uid="10002" name="Alice" account="a"/></event>)";
  smart->onMediaEventNotify(tagEvent(kAlice, mark));
  ASSERT_EQ(conference->smartRecord.manualMarkRecords.size(), 1u);
  const auto marked = conference->smartRecord.manualMarkRecords[0];
  EXPECT_EQ(marked->member->uid, kAlice);
  // The line names its speaker through the member alone.
  EXPECT_EQ(marked->speakerUid, std::nullopt);
  // Another member's mark leaves the own flag unset.
  EXPECT_EQ(marked->selfMarkTag, std::nullopt);
  EXPECT_EQ(marked->flagMembers->size(), 1u);
  smart->onMediaEventNotify(tagEvent(kAlice, R"(<event text_id="12" tag="2" count="0" action="1"/>)"));
  EXPECT_TRUE(conference->smartRecord.manualMarkRecords.empty());
  // A mark whose event names no speaker makes a line without one; without a
  // recording begin time the line has none either.
  smart->onMediaEventNotify(tagEvent(
      kAlice,
      R"(<event text_id="13" tag="2" count="1" action="1" start_timestamp="9" text="n"/>)"));
  ASSERT_EQ(conference->smartRecord.manualMarkRecords.size(), 1u);
  const auto unnamed = conference->smartRecord.manualMarkRecords[0];
  EXPECT_EQ(unnamed->textId, 13);
  EXPECT_EQ(unnamed->startTime, 9);
  EXPECT_EQ(unnamed->speakerUid, std::nullopt);
  EXPECT_EQ(unnamed->member, nullptr);
  EXPECT_EQ(unnamed->confBeginTime, std::nullopt);
  EXPECT_EQ(unnamed->endTime, std::nullopt);
  EXPECT_EQ(unnamed->endFlag, true);
  EXPECT_EQ(unnamed->recordOpened, true);
  smart->onMediaEventNotify(
      tagEvent(kAlice, R"(<event text_id="13" tag="2" count="0" action="0"/>)"));

  // Lines nobody holds, and no manual marks: nothing to tell.
  recorder->calls.clear();
  smart->onMediaEventNotify(tagEvent(kAlice, R"(<event text_id="99" tag="1" count="1" action="1"/>)"));
  EXPECT_TRUE(recorder->calls.empty());

  // Removing the user's own thumbs-up clears its flag.
  smart->onMediaEventNotify(tagEvent(kSelf, R"(<event text_id="11" tag="1" count="0" action="0"/>)"));
  EXPECT_EQ(line->selfThumbsupTag, false);
  EXPECT_TRUE(line->likeMembers->empty());
}

TEST_F(SmartRecordTest, ATagOfAnotherMemberArrivesFromTheService) {
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf});
  smart->processNewAsrResult(result(21, "said", "", true));
  recorder->calls.clear();
  world.tagCaption(kMeetingCid, kAlice, 21, 1, 1, 1);
  clock.runUntilIdle();
  const auto& line = conference->smartRecord.asrRecordsMap.at(21);
  ASSERT_TRUE(line->likeMembers);
  EXPECT_EQ((*line->likeMembers)[0].uid, kAlice);
  EXPECT_EQ(line->selfThumbsupTag, std::nullopt);
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"tag"});
}

TEST_F(SmartRecordTest, NotificationsWalkASnapshotOfLiveListeners) {
  auto late = std::make_shared<Recorder>();
  recorder->during = [&] { smart->registerListener(late); };
  smart->notifySmartRecordManualTagChanged();
  EXPECT_TRUE(late->calls.empty());  // registered during the walk: not called in it
  recorder->during = nullptr;
  smart->notifySmartRecordManualTagChanged();
  EXPECT_EQ(late->calls, std::vector<std::string>{"tag"});
  {
    auto gone = std::make_shared<Recorder>();
    smart->registerListener(gone);
  }
  // Every entry of the list is logged before it is called, the gone one too.
  const std::string entryLine =
      "w [ZelkMeetingSmartRecordServiceNotify] [VideoConf][smartRecord]"
      "notifySmartRecordApplyStopRecording std::weak_ptr<ZelkMeetingSmartRecordServiceDelegate> ";
  auto entryLines = [&] {
    std::vector<std::string> out;
    for (const auto& line : logs)
      if (line.rfind(entryLine, 0) == 0) out.push_back(line.substr(entryLine.size()));
    return out;
  };
  std::vector<size_t> linesWhenCalled;
  recorder->stopped = [&] { linesWhenCalled.push_back(entryLines().size()); };
  late->stopped = recorder->stopped;
  smart->notifySmartRecordApplyStopRecording();
  EXPECT_EQ(recorder->calls.back(), "stop");
  EXPECT_EQ(linesWhenCalled, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(entryLines(),
            (std::vector<std::string>{
                std::to_string(reinterpret_cast<std::uintptr_t>(recorder.get())),
                std::to_string(reinterpret_cast<std::uintptr_t>(late.get())), "0"}));
  smart->unregisterListener(late.get());
  smart->notifySmartRecordManualTagChanged();
  EXPECT_EQ(late->calls.size(), 2u);  // tag, stop
}

}  // namespace
