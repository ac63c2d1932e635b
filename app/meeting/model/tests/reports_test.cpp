/*
 * Checks the usage reports of a meeting by calling the report functions and reading the messages
 * that reach the test host. The reports find their conference by two routes, the one stored in
 * deskReport and the one a lookup installed by the fixture returns, and the tests set or clear
 * either. sent() lets the virtual clock run dry before it collects the messages of one event. A
 * wrapped report holds its record as JSON text inside the data field, so tests parse it twice or
 * compare the exact text.
 */
#include <ctime>
#include <fstream>
#include <functional>
#include <map>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/model/report/zelk_beauty_ar_report.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/model/tests/config_test_support.h"

namespace {

using Json = nlohmann::ordered_json;
using Common = ZelkMeetingCommonReport;
using Board = RezizOdiviReport;

// The expected report records by case name, as the fixture lists them.
std::map<std::string, Json> expectedRecords() {
  // One JSON object per line. A missing file fails the check without stopping here, and the map
  // stays empty.
  std::ifstream in(std::string(VELACORD_TEST_DATA) + "/usage_reports.jsonl");
  EXPECT_TRUE(in);
  std::map<std::string, Json> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    Json record = Json::parse(line);
    // Copied out before the key is erased: the name labels the line and is not part of the record
    // a report sends.
    const std::string name = record.at("case");
    record.erase("case");
    // emplace keeps the first entry of a repeated name, so without this check a second line would
    // be dropped unseen.
    EXPECT_TRUE(out.emplace(name, std::move(record)).second) << "twice: " << name;
  }
  return out;
}

// The local time of `ms` as the noise-reduction report writes it, by the C
// library rather than by the code under test.
std::string localTime(int64_t ms) {
  // Whole seconds only. localtime_r applies the zone of the machine the test runs on, so the
  // expected text follows that zone.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// The search goes on after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at every position and
// the loop would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Owns one conference with cid 5566 and offers it as the service's current one. The constructor
// leaves deskReport alone, so a test that needs a conference there has to set it.
class ReportsTest : public ConfigTest {
 protected:
  ReportsTest() {
    conference = std::make_shared<Conference>();
    conference->cid = 5566;
    service = conference;
    // The lookup reads the member at each call, so a test changes what the reports see by
    // assigning service. It holds this, so the destructor has to remove it.
    ZelkBaseReport::setConferenceServiceLookup([this] { return service; });
  }
  ~ReportsTest() override {
    ZelkBaseReport::setConferenceServiceLookup(nullptr);
    // deskReport outlives the test object; a conference left in it would show up in the next test.
    ZelkBaseReport::deskReport().conference.reset();
  }
  // The parameters of every host message of `event`, oldest first.
  std::vector<std::string> sent(const std::string& event) {
    // Reports may sit behind scheduled work, so the clock runs until nothing is left; reading the
    // host first could miss them. The messages stay with the host, so tests call clearSent between
    // cases to see one case's reports alone.
    clock.runUntilIdle();
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages(event)) out.push_back(*m.params);
    return out;
  }
  // Puts the member into the map by uid as well as into the joined list, under a name such as m42.
  // It does not make it the current member or the host; tests do that themselves.
  MemberPtr joined(int64_t uid) {
    auto m = ConferenceMember::create(uid, std::nullopt, "m" + std::to_string(uid));
    conference->allMembersMap.put(uid, m);
    conference->joinedMembers.push_back(m);
    return m;
  }
  std::shared_ptr<Conference> conference;
  // The conference service's current conference.
  std::shared_ptr<Conference> service;
};

TEST_F(ReportsTest, WrappedAndUnwrappedFormsMatchTheFixtures) {
  ZelkMeetingCommonReport::reportMicControlInfo(1, 0);  // no conference in the engine yet
  ZelkBaseReport::deskReport().conference = conference;
  ZelkMeetingCommonReport::reportMeetingHangup(1);
  ZelkScreenShotReport::screenShotReport(5566, ScreenShotSource::shortcut);
  // The argument 0 sends nothing: the seven calls of this part give six reports, and the hover
  // fixture, last in the list, belongs to the call with 88.
  ZelkScreenShotReport::screenShotBtnHoverReport(0);
  Board::reportRezizodiviPen(rezizodiviSource(false), 0x800000FF, 1);
  ZelkBaseReport::deskReport().conference.reset();
  Common::reportGalleryClick();
  ZelkScreenShotReport::screenShotBtnHoverReport(88);
  ZelkBaseReport::deskReport().conference = conference;
  const auto reports = sent("local_report");
  ASSERT_EQ(reports.size(), 6u);
  const char* fixtures[] = {"report_mic_control.json", "report_hangup.json",
                            "report_screen_shot.json", "report_rezizodivi_pen.json",
                            "report_gallery.json",     "report_screen_shot_hover.json"};
  for (size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i], fixture(fixtures[i])) << i;

  conference->bookingInfo.invitationId = "inv-1";
  conference->setClientStatus(ConfClientStatus::waitingMasterJoin);
  MultimediaCheckInfo notify;
  notify.action = MultimediaCheckAction::ready;
  notify.uid = 9;
  ZelkWaitingRoomReport::signIn(*conference, 0);
  ZelkWaitingRoomReport::checkNotify(conference.get(), notify);
  // The waiting room reports go out under an event of their own and would not be found among the
  // local_report messages.
  const auto others = sent("local_report_others");
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(others[0], fixture("report_waiting_room_sign_in.json"));
  EXPECT_EQ(others[1], fixture("report_waiting_room_check.json"));
}

TEST_F(ReportsTest, EventIdsAndParameterKeys) {
  ZelkBaseReport::deskReport().conference = conference;
  struct Case {
    std::function<void()> send;
    // A list because one call may send two reports, as the zoom rows do, or none, as the network
    // statistic does while no counter is set.
    std::vector<std::pair<std::string, std::string>> reports;  // event id, parameters
  };
  const std::string id = R"({"id":"5566"})";
  const Case cases[] = {
      {[] { ZelkScreenScaleReport::reportScreenZoomIn(); }, {{"20003.4.1", id}, {"20003.4.6", id}}},
      {[] { ZelkScreenScaleReport::reportScreenTouchZoomOut(); },
       {{"20003.4.5", id}, {"20003.4.6", id}}},
      {[] { MeetingTimerReport::reportNewShowPanel("1"); },
       {{"20003.9.55", R"({"cid":"5566","source":"1"})"}}},
      {[] { MeetingTimerReport::reportNewSetTimer(); }, {{"20003.9.56", R"({"cid":"5566"})"}}},
      {[] { MeetingTimerReport::reportStartTimer(); },
       {{"20004.2.4", R"({"cid":"5566","source":"1","event_id":""})"}}},
      {[] { RezizOdiviReport::reportRezizodiviPen(rezizodiviSource(true), 0xFF10A0FF, 2); },
       {{"20003.13.4", R"({"id":"5566","source":"0","color":"#FF10A0FF","width":"2"})"}}},
      {[] { ZelkMeetingIMReport::reportChatPopOpenOrClose(false); }, {{"20003.7.7", id}}},
      {[] { ZelkMeetingCommonReport::reportAdminLeave(); },
       {{"20003.9.18", R"({"id":"5566","rodezi":"0"})"}}},
      {[] { ZelkMeetingCommonReport::reportShareMeetingInfo(); },
       {{"20003.9.78", R"({"eventid":"5566"})"}}},
      {[] { ZelkMeetingCommonReport::reportScreenShareInfo(1); },
       {{"20003.9.3", R"({"id":"5566","type":"0","rodezi":"0","state":"1"})"}}},
      {[] { ZelkMeetingCommonReport::reportNetworkStatusStatistic(); }, {}},
      {[] {
         // No device is given: its id and name are written as null, and the type still gets a
         // text.
         ZelkAudioDeviceReport::report(5566, nullptr, ZelkAudioDeviceReportSource::endMeeting);
       },
       {{"20003.3.7",
         R"({"cid":"5566","source":"3","type":"1","device_id":null,"device_name":null,)"
         R"("device_type":"ZelkAudioSessionPort.none"})"}}},
  };
  for (const Case& c : cases) {
    host.clearSent();
    c.send();
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& text : sent("local_report")) {
      // The data field is itself JSON text, so the record is reached by a second parse. Its
      // rep_params is an object, and dumping it keeps the key order under test.
      const Json record = Json::parse(Json::parse(text).at("data").get<std::string>());
      got.emplace_back(record.at("rep_id"), record.at("rep_params").dump());
    }
    EXPECT_EQ(got, c.reports);
  }
  // The call that sent nothing in the table now sends one report, with the counters that were not
  // set written as 0.
  conference->traceReport.mediaNetwork["bad"] = 2;
  host.clearSent();
  ZelkMeetingCommonReport::reportNetworkStatusStatistic();
  const auto stat = sent("local_report");
  ASSERT_EQ(stat.size(), 1u);
  // The quotes carry a backslash because the record is text within the outer JSON.
  EXPECT_NE(stat[0].find(R"(\"good\":\"0\",\"medium\":\"0\",\"bad\":\"2\",\"disconnect\":\"0\")"),
            std::string::npos)
      << stat[0];
}

TEST_F(ReportsTest, WeakStatusPicksTheMemberAndTheType) {
  User me;
  me.imid = 42;
  directory.current_ = me;
  auto self = joined(42);
  conference->assignCurrentMember(self);
  auto other = joined(43);
  struct Case {
    NoticeType notice;
    std::optional<int64_t> status;
    int members;
    // An empty type is still a sent report, as the row with status 19 shows, so a missing report
    // needs a mark of its own.
    std::string type;  // "-" for no report
    std::string imid;
  };
  // The type follows from the notice and, for the own network, from the number of members. With
  // two members the own weak network is 1 and the other's is 2, naming the other by imid 43. With
  // three the own becomes 3, and the other's stays 2 but its imid is written as 0. A device error
  // depends on the status: 18 gives 11, 19 gives an empty type.
  const Case cases[] = {
      {NoticeType::weakNetworkSelf, std::nullopt, 2, "1", "42"},
      {NoticeType::wekNetworkOther, std::nullopt, 2, "2", "43"},
      {NoticeType::weakNetworkSelf, std::nullopt, 3, "3", "42"},
      {NoticeType::wekNetworkOther, std::nullopt, 3, "2", "0"},
      {NoticeType::audioDeviceError, 18, 3, "11", "42"},
      {NoticeType::audioDeviceError, 19, 3, "", "42"},
      {NoticeType::unknown, std::nullopt, 3, "-", ""},
      {NoticeType::background, std::nullopt, 3, "-", ""},
  };
  for (const Case& c : cases) {
    // Members are only added, so the rows with two members have to come before those with three.
    if (c.members == 3 && conference->joinedMembers.size() == 2) joined(44);
    host.clearSent();
    ZelkMeetingCommonReport::reportWeakStatus(conference, c.notice, c.status);
    const auto reports = sent("local_report");
    const auto uploads = sent("event_log_upload");
    if (c.type == "-") {
      EXPECT_TRUE(reports.empty());
      EXPECT_TRUE(uploads.empty());
      continue;
    }
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(uploads.size(), 1u);
    const Json params =
        Json::parse(Json::parse(reports[0]).at("data").get<std::string>()).at("rep_params");
    EXPECT_EQ(params.at("type"), c.type);
    EXPECT_EQ(params.at("personImid"), c.imid);
    EXPECT_EQ(Json::parse(uploads[0]).at("body_event"), "conf_weak_network_toast");
    // The log upload has to carry the same parameters as the report.
    EXPECT_EQ(Json::parse(uploads[0]).at("info"), params);
  }
}

TEST_F(ReportsTest, RealUseIsReportedOncePerConferenceEvenWhenCallsOverlap) {
  PreferenceHost prefs;
  User me;
  me.imid = 42;
  directory.current_ = me;
  auto self = joined(42);
  self->camState = DeviceState::open;
  conference->assignCurrentMember(self);
  conference->setClientStatus(ConfClientStatus::onGoing);
  prefs.store().set("voip_ar_beauty_switch:42",
                    channels::StandardMessageCodec().encode(Value(true)));
  prefs.store().set("ar_virtual_bg_selected_item:42",
                    channels::StandardMessageCodec().encode(Value("VIRTUAL_BG_NONE")));
  // Two state changes in a row: both calls wait for the same preference reads.
  engine::detach(ZelkBeautyARReport::reportRealUse(conference));
  engine::detach(ZelkBeautyARReport::reportRealUse(conference));
  // The calls are still waiting when the next one starts, so a flag checked only before the reads
  // would let each of them report.
  engine::detach(ZelkBeautyARReport::reportRealUse(conference));
  auto reports = sent("local_report");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("20006.2.4"), std::string::npos);
  EXPECT_TRUE(conference->arUseReported);
  EXPECT_FALSE(conference->arRealUseReported);  // "VIRTUAL_BG_NONE" leaves it open

  host.clearSent();
  // Beauty use is already marked as reported, so only the background is left to send. With a
  // liveId the report carries id 0 and source 2.
  prefs.store().set("ar_virtual_bg_selected_item:42",
                    channels::StandardMessageCodec().encode(Value("beach")));
  conference->liveId = "live-1";
  engine::detach(ZelkBeautyARReport::reportRealUse(conference));
  engine::detach(ZelkBeautyARReport::reportRealUse(conference));
  reports = sent("local_report");
  ASSERT_EQ(reports.size(), 1u);
  const Json params =
      Json::parse(Json::parse(reports[0]).at("data").get<std::string>()).at("rep_params");
  EXPECT_EQ(params, (Json{{"id", "0"}, {"source", "2"}}));

  // Not reported while the own camera is off.
  auto fresh = std::make_shared<Conference>();
  fresh->cid = 1;
  fresh->setClientStatus(ConfClientStatus::onGoing);
  auto cam = ConferenceMember::create(42, std::nullopt, "me");
  cam->camState = DeviceState::closeBySelf;
  fresh->assignCurrentMember(cam);
  host.clearSent();
  engine::detach(ZelkBeautyARReport::reportRealUse(fresh));
  EXPECT_TRUE(sent("local_report").empty());
}

TEST_F(ReportsTest, AiMinutesAndSmartRecordReportsCarryTheCidAndTheirKindsAsText) {
  struct Case {
    std::function<void()> send;
    std::string event, params;  // params with the cid written as CID
  };
  const Case cases[] = {
      {[] { ZelkAIGCReport::aigcOpenReport(); }, "12001.2.22", R"({"id":"CID","resource":"2"})"},
      {[] { ZelkAIGCReport::aigcExistContentReport(); }, "12001.2.23",
       R"({"id":"CID","resource":"2"})"},
      {[] { ZelkAIGCReport::aigcPannelShowReport(); }, "12001.2.24",
       R"({"id":"CID","resource":"2"})"},
      {[] { ZelkAIGCReport::aigcDetailShowReport(); }, "12001.2.25",
       R"({"id":"CID","resource":"2"})"},
      {[] { ZelkAIGCReport::aigcEntryClickReport("3"); }, "12001.2.26",
       R"({"id":"CID","resource":"2","type":"3"})"},
      {[] { ZelkAIGCReport::aigcPannelClickReport(3); }, "20010.1.1", R"({"id":"CID","type":"3"})"},
      {[] { SmartRecordReport::smartRecordSwitchReport(2); }, "20001.1.1",
       R"({"id":"CID","type":"2"})"},
      {[] { SmartRecordReport::smartRecordClickDesktopReport(1); }, "20002.1.1",
       R"({"id":"CID","type":"1"})"},
      {[] { SmartRecordReport::captionsClickDesktopReport(3, 2); }, "20002.1.2",
       R"({"id":"CID","source":"3","type":"2"})"},
      {[] { SmartRecordReport::reportAutoStartRecord(); }, "20003.9.45", R"({"id":"CID"})"},
  };
  // The reports have to go out without a conference too, with 0 in place of the cid.
  for (const bool withConference : {true, false}) {
    if (withConference) {
      ZelkBaseReport::deskReport().conference = conference;
    } else {
      ZelkBaseReport::deskReport().conference.reset();
    }
    for (const Case& c : cases) {
      host.clearSent();
      c.send();
      const auto reports = sent("local_report");
      ASSERT_EQ(reports.size(), 1u) << c.event;
      const Json record = Json::parse(Json::parse(reports[0]).at("data").get<std::string>());
      std::string params = c.params;
      // The mark sits inside quotes, so the cid stays text in both forms. Every params text must
      // contain it, since replace throws when find returns npos.
      params.replace(params.find("CID"), 3, withConference ? "5566" : "0");
      EXPECT_EQ(record.at("rep_id"), c.event);
      EXPECT_EQ(record.at("rep_type"), "click") << c.event;
      EXPECT_EQ(record.at("rep_params").dump(), params) << c.event;
    }
  }
}

TEST_F(ReportsTest, EveryReportSendsItsRecordInTheWrappedForm) {
  // A co-host who is not the host, for the co-host report.
  auto self = joined(42);
  // The set-up serves several rows at once: member 42 is a co-host while 43 is the host, three
  // members have joined, and two counters are above zero so that the network statistic is sent at
  // all.
  self->isCohost = true;
  self->mediaStatus = "weak";
  conference->assignCurrentMember(self);
  conference->hostMember = joined(43);
  joined(44);
  conference->meetingSource = MeetingSource::interview;
  conference->traceReport.mediaNetwork["good"] = 3;
  conference->traceReport.mediaNetwork["bad"] = 1;
  clock.advance(3723500);

  // Each name is the key of its expected record in the fixture, so a new row needs a line there
  // with the same name. The calls run twice, once with deskReport's conference and once without.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"mic control", [] { Common::reportMicControlInfo(6, 1); }},
      {"camera control", [] { Common::reportCameraControlInfo(2, 0); }},
      {"interview camera off", [] { Common::reportCameraStateInInterviewConf(true, 77); }},
      {"interview camera on", [] { Common::reportCameraStateInInterviewConf(false, 77); }},
      {"mic menu", [] { Common::reportMicMenuClick(2); }},
      {"camera menu", [] { Common::reportCameraMenuClick(1); }},
      {"noise reduction", [] { Common::reportNoiseReduction("777", 4); }},
      {"noise reduction without a conference", [] { Common::reportNoiseReduction("", 1); }},
      {"noise reduction guide", [] { Common::reportNoiseReductionGuideClick(777); }},
      {"mute speak", [] { Common::reportMuteSpeak(); }},
      {"howling suppression", [] { Common::reportHowlingSupessing("20003.9.53", 777, 3); }},
      {"open member page", [] { Common::reportOpenMemberPage(); }},
      {"member panel selected", [] { Common::reportMemberPanel(true); }},
      {"member panel left", [] { Common::reportMemberPanel(false); }},
      {"member menu", [] { Common::reportMemberMenuClick(3); }},
      {"conference operation", [] { Common::reportConfOperationInfo(6); }},
      {"members panel section", [] { Common::reportMembersPanelOpInfo(1, true); }},
      {"member operation", [] { Common::reportMemberOperationInfo(5, 2); }},
      {"hover member", [] { Common::reportHoverMember(4); }},
      {"click meeting room", [] { Common::reportClickMeetingRoom(); }},
      {"batch call", [] { Common::reportBatchCall(); }},
      {"set co-host", [] { Common::reportSetOrCancelCoAdmin(true); }},
      {"cancel co-host", [] { Common::reportSetOrCancelCoAdmin(false); }},
      {"co-host acts", [] { Common::reportCoAdminOp(13); }},
      {"rename cancelled", [] { Common::reportSetMeetingName(false); }},
      {"name card", [] { Common::reportShowNameCard(77, 3); }},
      {"gallery", [] { Common::reportGalleryClick(); }},
      {"speaker", [] { Common::reportSpeakerClick(); }},
      {"double click", [] { Common::reportDoubleClickWindow(1); }},
      {"more menu", [] { Common::reportMoreMenuClickInfo(4); }},
      {"view meeting info", [] { Common::reportViewMeetingInfo(); }},
      {"share meeting info", [] { Common::reportShareMeetingInfo(); }},
      {"copy and share", [] { Common::reportCopyAndShareConfInfo(1, 2); }},
      {"feedback of an audio meeting", [] { Common::reportFeedback(MediaType::audio); }},
      {"feedback of a video meeting", [] { Common::reportFeedback(MediaType::video); }},
      {"prepare setting", [] { Common::reportPrepareSetting(123); }},
      {"leave", [] { Common::reportMeetingHangup(0); }},
      {"host leaves", [] { Common::reportAdminLeave(); }},
      {"meeting remind", [] { Common::reportMeetingRemind("ev-9"); }},
      {"network statistic", [] { Common::reportNetworkStatusStatistic(); }},
      {"weak status, own udp error",
       [this] { Common::reportWeakStatus(conference, NoticeType::udpError); }},
      {"ai note", [] { Common::reportAINote(3); }},
      {"join midway to note", [] { Common::reportJoinMidWayToNote(2); }},
      {"join midway notify", [] { Common::reportJoinMidWayNotify(); }},
      {"ai report guide", [] { Common::reportAIReportGuide(); }},
      {"side bar open", [] { Common::reportSideBarOpen(1); }},
      {"side bar close", [] { Common::reportSideBarClose(0); }},
      {"meeting summary", [] { Common::reportMeetingSummary(2); }},
      {"interview page opened", [] { Common::reportOpenInterviewPage(true); }},
      {"code assessment closed", [] { Common::reportOpenCodeAssetmentPage(false); }},
      {"screen share button", [] { Common::reportScreenShareInfo(2, 1); }},
      {"share sound off", [] { Common::reportScreenShareAudio(2); }},
      {"small window mic", [] { Common::reportShareSmallMicInfo(); }},
      {"board mouse", [] { Board::reportRezizodiviMouse(rezizodiviSource(false)); }},
      {"board select", [] { Board::reportRezizodiviToolSelect(rezizodiviSource(true)); }},
      {"board pen", [] { Board::reportRezizodiviPen("0", 0xFF10A0FF, 2); }},
      {"board highlighter", [] { Board::reportRezizodiviHighlighter("1", 0x0A0B0C0D, 3); }},
      {"board eraser", [] { Board::reportRezizodiviEraser("0"); }},
      {"board shape", [] { Board::reportRezizodiviGraph("0", 2, 1, 3); }},
      {"board text", [] { Board::reportRezizodiviText("1", 4); }},
      {"board clear others", [] { Board::reportRezizodiviClear("0", 2); }},
      {"board save", [] { Board::reportRezizodiviSave("0"); }},
      {"board permission on", [] { Board::reportRezizodiviPermission("0", 3, true); }},
      {"board permission off", [] { Board::reportRezizodiviPermission("1", 0, false); }},
      {"board exit", [] { Board::reportRezizodiviExit("1"); }},
      {"board undo", [] { Board::reportRezizodiviUndo("0"); }},
      {"board redo", [] { Board::reportRezizodiviRedo("0"); }},
      {"board icon", [] { Board::reportRezizodiviIconClick("1"); }},
  };
  const auto records = expectedRecords();
  // Equal counts, together with the look-up of each name below, also catch a fixture line that no
  // row uses.
  ASSERT_EQ(records.size(), std::size(cases));
  // Once with the engine's conference, once without: every report cid is
  // then "0", the values the callers pass stay.
  for (const bool withConference : {true, false}) {
    // Only deskReport changes. The service keeps its conference in both rounds, and the co-host
    // and network statistic rows depend on it, as they send nothing without one.
    ZelkBaseReport::deskReport().conference = withConference ? conference : nullptr;
    for (const auto& [name, send] : cases) {
      SCOPED_TRACE(std::string(name) + (withConference ? "" : ", no conference"));
      auto it = records.find(name);
      ASSERT_NE(it, records.end());
      std::string data = it->second.dump();
      // Taken from the virtual clock, so the expected time equals the report's as long as nothing
      // moves the clock in between.
      replaceAll(data, "<local time>", localTime(engine::now()));
      // The weak-status banner carries its own conference's id.
      const bool reportCid = std::string(name).rfind("weak status", 0) != 0;
      // The quotes are part of the search, so only a whole value 5566 is exchanged and not digits
      // within a longer one.
      if (!withConference && reportCid) replaceAll(data, "\"5566\"", "\"0\"");
      host.clearSent();
      send();
      const auto reports = sent("local_report");
      ASSERT_EQ(reports.size(), 1u);
      // The record goes in as a string, so dump escapes it again as in the wrapped form;
      // ordered_json keeps cmd before data.
      EXPECT_EQ(reports[0], Json({{"cmd", "local_report"}, {"data", data}}).dump());
    }
  }
}

TEST_F(ReportsTest, CoHostActionsAreCountedOnlyForCoHostsWhoAreNotTheHost) {
  struct Case {
    const char* name;
    bool conference;
    bool member;
    bool cohost;
    bool host;
    bool sent;
  };
  // Only the first row sends: being the host outweighs the co-host mark, and a missing member or
  // conference ends in silence, not in an error.
  const Case cases[] = {
      {"co-host", true, true, true, false, true},
      {"host who is also co-host", true, true, true, true, false},
      {"host", true, true, false, true, false},
      {"ordinary member", true, true, false, false, false},
      {"not a member", true, false, false, false, false},
      {"no conference", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new conference for each row, so that no member or host of the row before is left. The
    // lookup returns service, so the new one has to be put there as well.
    conference = std::make_shared<Conference>();
    conference->cid = 5566;
    service = c.conference ? conference : nullptr;
    // Uid 7 keeps the joined list filled in each row, so the row without the own member tests its
    // absence and not an empty list.
    joined(7);
    if (c.member) {
      auto self = joined(42);
      self->isCohost = c.cohost;
      if (c.host) conference->hostMember = self;
    }
    host.clearSent();
    Common::reportCoAdminOp(7);
    EXPECT_EQ(sent("local_report").size(), c.sent ? 1u : 0u);
  }
}

TEST_F(ReportsTest, NetworkStatisticNeedsAConferenceAndACount) {
  ZelkBaseReport::deskReport().conference = conference;
  struct Case {
    const char* name;
    bool conference;
    Json counters;
    std::optional<std::string> params;
  };
  // Zero counters and missing ones are alike. One count above zero is enough, and the report then
  // lists all four, the missing ones as 0.
  const Case cases[] = {
      {"no conference", false, Json{{"good", 1}}, std::nullopt},
      {"all zero", true, Json{{"good", 0}, {"medium", 0}, {"bad", 0}, {"disconnect", 0}},
       std::nullopt},
      {"counters missing", true, Json::object(), std::nullopt},
      {"one disconnect", true, Json{{"disconnect", 1}},
       R"({"id":"5566","good":"0","medium":"0","bad":"0","disconnect":"1"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // deskReport keeps its conference throughout, so the first row shows that the statistic needs
    // the service's one: good is 1 and still nothing is sent.
    service = c.conference ? conference : nullptr;
    conference->traceReport.mediaNetwork = c.counters;
    host.clearSent();
    Common::reportNetworkStatusStatistic();
    const auto reports = sent("local_report");
    ASSERT_EQ(reports.size(), c.params ? 1u : 0u);
    if (!c.params) continue;
    const Json record = Json::parse(Json::parse(reports[0]).at("data").get<std::string>());
    EXPECT_EQ(record.at("rep_type"), "show");
    EXPECT_EQ(record.at("rep_params").dump(), *c.params);
  }
}

TEST_F(ReportsTest, UnreadableArPreferencesAreLoggedAndReportNothing) {
  PreferenceHost prefs;
  auto self = joined(42);
  self->camState = DeviceState::open;
  conference->assignCurrentMember(self);
  conference->setClientStatus(ConfClientStatus::onGoing);
  // Stored with the wrong kinds: neither reads as its setting.
  prefs.store().set("voip_ar_beauty_switch:42",
                    channels::StandardMessageCodec().encode(Value("yes")));
  prefs.store().set("ar_virtual_bg_selected_item:42",
                    channels::StandardMessageCodec().encode(Value(int64_t{3})));
  engine::detach(ZelkBeautyARReport::reportRealUse(conference));
  EXPECT_TRUE(sent("local_report").empty());
  // The failed reads must end inside the detached call and not surface as an uncaught error.
  EXPECT_TRUE(uncaughtNow().empty());
  // The flags stay clear after a failed read, which lets the later call on the same conference
  // still report.
  EXPECT_FALSE(conference->arUseReported);
  EXPECT_FALSE(conference->arRealUseReported);
  const auto lines = logLines();
  const auto logged = [&](const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(logged("[ZelkBeautyARReport]--reportRealUse useBeauty "), 1);
  // The shorter prefix also matches the useBeauty line, so 2 means that line and one more.
  EXPECT_EQ(logged("[ZelkBeautyARReport]--reportRealUse "), 2);

  // Once readable, both are reported with the service conference's id.
  prefs.store().set("voip_ar_beauty_switch:42",
                    channels::StandardMessageCodec().encode(Value(true)));
  prefs.store().set("ar_virtual_bg_selected_item:42",
                    channels::StandardMessageCodec().encode(Value("beach")));
  host.clearSent();
  engine::detach(ZelkBeautyARReport::reportRealUse(conference));
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& text : sent("local_report")) {
    const Json record = Json::parse(Json::parse(text).at("data").get<std::string>());
    EXPECT_EQ(record.at("rep_type"), "show");
    got.emplace_back(record.at("rep_id"), record.at("rep_params").dump());
  }
  // Beauty comes before the background, each once. This conference has no liveId, and both carry
  // its cid and source 1.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"20006.2.4", R"({"id":"5566","source":"1"})"},
                     {"20006.3.7", R"({"id":"5566","source":"1"})"}}));
}

}  // namespace
