#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/model/report/zelk_beauty_ar_report.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/model/tests/config_test_support.h"

namespace {

using Json = nlohmann::ordered_json;

class ReportsTest : public ConfigTest {
 protected:
  ReportsTest() {
    conference = std::make_shared<Conference>();
    conference->cid = 5566;
    ZelkBaseReport::setConferenceServiceLookup([this] { return conference; });
  }
  ~ReportsTest() override {
    ZelkBaseReport::setConferenceServiceLookup(nullptr);
    ZelkBaseReport::deskReport().conference.reset();
  }
  // The parameters of every host message of `event`, oldest first.
  std::vector<std::string> sent(const std::string& event) {
    clock.runUntilIdle();
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages(event)) out.push_back(*m.params);
    return out;
  }
  MemberPtr joined(int64_t uid) {
    auto m = ConferenceMember::create(uid, std::nullopt, "m" + std::to_string(uid));
    conference->allMembersMap.put(uid, m);
    conference->joinedMembers.push_back(m);
    return m;
  }
  std::shared_ptr<Conference> conference;
};

TEST_F(ReportsTest, WrappedAndUnwrappedFormsMatchTheFixtures) {
  ZelkMeetingCommonReport::reportMicControlInfo(1, 0);  // no conference in the engine yet
  ZelkBaseReport::deskReport().conference = conference;
  ZelkMeetingCommonReport::reportMeetingHangup(1);
  ZelkScreenShotReport::screenShotReport(5566, ScreenShotSource::shortcut);
  ZelkScreenShotReport::screenShotBtnHoverReport(0);
  const auto reports = sent("local_report");
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], fixture("report_mic_control.json"));
  EXPECT_EQ(reports[1], fixture("report_hangup.json"));
  EXPECT_EQ(reports[2], fixture("report_screen_shot.json"));

  conference->bookingInfo.invitationId = "inv-1";
  conference->setClientStatus(ConfClientStatus::waitingMasterJoin);
  MultimediaCheckNotify notify;
  notify.action = MultimediaCheckAction::ready;
  notify.uid = 9;
  ZelkWaitingRoomReport::signIn(*conference, 0);
  ZelkWaitingRoomReport::checkNotify(conference.get(), notify);
  const auto others = sent("local_report_others");
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(others[0], fixture("report_waiting_room_sign_in.json"));
  EXPECT_EQ(others[1], fixture("report_waiting_room_check.json"));
}

TEST_F(ReportsTest, EventIdsAndParameterKeys) {
  ZelkBaseReport::deskReport().conference = conference;
  struct Case {
    std::function<void()> send;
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
      const Json record = Json::parse(Json::parse(text).at("data").get<std::string>());
      got.emplace_back(record.at("rep_id"), record.at("rep_params").dump());
    }
    EXPECT_EQ(got, c.reports);
  }
  conference->traceReport.mediaNetwork["bad"] = 2;
  host.clearSent();
  ZelkMeetingCommonReport::reportNetworkStatusStatistic();
  const auto stat = sent("local_report");
  ASSERT_EQ(stat.size(), 1u);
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
    std::string type;  // "-" for no report
    std::string imid;
  };
  const Case cases[] = {
      {NoticeType::weakNetworkSelf, std::nullopt, 2, "1", "42"},
      {NoticeType::wekNetworkOther, std::nullopt, 2, "2", "43"},
      {NoticeType::weakNetworkSelf, std::nullopt, 3, "3", "42"},
      {NoticeType::wekNetworkOther, std::nullopt, 3, "2", "0"},
      {NoticeType::audioDeviceError, 18, 3, "11", "42"},
      {NoticeType::audioDeviceError, 19, 3, "", "42"},
      {NoticeType::none, std::nullopt, 3, "-", ""},
  };
  for (const Case& c : cases) {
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
  engine::detach(ZelkBeautyARReport::reportRealUse(conference));
  auto reports = sent("local_report");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("20006.2.4"), std::string::npos);
  EXPECT_TRUE(conference->arUseReported);
  EXPECT_FALSE(conference->arRealUseReported);  // "VIRTUAL_BG_NONE" leaves it open

  host.clearSent();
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

}  // namespace
