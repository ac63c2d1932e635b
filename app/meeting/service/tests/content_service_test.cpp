// The content service in a meeting of the scenario world: the user's own
// screen and knowledge shares, other members' shares from status notifies,
// the annotation handshake, the RTC content callback and the sharer leaving.
#include <QByteArray>

#include "app/l10n/s.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_content_service.h"

namespace {

using namespace meeting_testing;

class RecordingDelegate : public ZelkMeetingContentServiceDelegate {
 public:
  void contentScreenShareStateChanged(MultimediaStatusSelfAction a,
                                      std::optional<int64_t> uid) override {
    events.push_back("screen " + wireValue(a) + " " + (uid ? std::to_string(*uid) : "none"));
  }
  void contentLumShareStateChanged(MultimediaStatusSelfAction a,
                                   std::optional<int64_t> uid) override {
    events.push_back("lum " + wireValue(a) + " " + (uid ? std::to_string(*uid) : "none"));
  }
  void contentRezizodiviStateChanged(MultimediaStatusSelfAction a,
                                     std::optional<int64_t> uid) override {
    events.push_back("board " + wireValue(a) + " " + (uid ? std::to_string(*uid) : "none"));
  }
  void contentShareTypeStateChanged() override { events.push_back("type"); }
  void contentShareActionFailed(MultimediaStatusSelfAction a, int64_t code) override {
    events.push_back("failed " + wireValue(a) + " " + std::to_string(code));
  }
  std::vector<std::string> events;
};

std::string base64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}
std::string unbase64(const std::string& text) {
  return QByteArray::fromBase64(QByteArray::fromStdString(text)).toStdString();
}

class ContentServiceTest : public MeetingWorldTest {
 protected:
  ContentServiceTest() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    world.join(kMeetingCid, kBob);
    clock.runUntilIdle();
    conf = meetingRecord();
    run(service().joinConference(conf));
    clock.runUntilIdle();
    content().registerListener(delegate);
    // The extension manager lives as long as the process: hand it this
    // test's service.
    ZelkShareScreenExtensionManager::resetForTest();
    ZelkShareScreenExtensionManager::shared()->registerListener(
        ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentServiceProtocol>());
    sent.clear();
    host.clearSent();
    host.rtcCalls.clear();
  }
  ZelkMeetingContentService& content() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentServiceProtocol>();
  }
  void act(const std::string& action, ShareSelectorInfo info = {}) {
    run(content().sendShareAction(action, info));
    clock.runUntilIdle();
  }
  // A status notify as another member's client makes the service push it.
  void remote(int64_t uid, const std::string& action, std::optional<std::string> data = {}) {
    service::Heads heads = {{"self_action", action}};
    if (data) heads.emplace_back("share_data", *data);
    world.reportStatus(kMeetingCid, uid, heads);
    clock.runUntilIdle();
  }
  std::vector<const Sent*> statusRequests() const {
    std::vector<const Sent*> out;
    for (const auto& s : sent)
      if (s.key == "multimedia:status") out.push_back(&s);
    return out;
  }
  // The audio flags told to the host, each a plain host message without a type.
  std::vector<bool> audioShareFlags() const {
    std::vector<bool> out;
    for (const auto& m : host.sentMessages("set_audio_share")) {
      EXPECT_FALSE(m.msgType) << *m.msgType;
      out.push_back(Json::parse(*m.params).at("set_share_audio").get<bool>());
    }
    EXPECT_TRUE(hostCommands("set_audio_share").empty());
    return out;
  }
  MemberPtr sharer() const { return conf->shareData.shareMember; }
  // The status replies hand back `text` as their share text.
  void handBackShareData(const std::string& text) {
    tamper = [text](BaseResponse& r) {
      if (r.command.value_or("") == "status" && r.responseHead)
        r.responseHead->set("share_data", base64(text));
    };
  }
  // The knowledge document the share selector offers.
  static ShareSelectorInfo knowledgeDoc() {
    ShareSelectorInfo info;
    info.type = ShareInfoType::lumshare;
    info.docId = "d9";
    info.url = "https://kb/d9";
    info.token = "tk";
    return info;
  }
  // The vertical offsets the toasts asked the host for, in order.
  std::vector<int64_t> toastOffsets() const {
    std::vector<int64_t> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(*m.params).at("yOffset").get<int64_t>());
    return out;
  }
  // Boards the service opened on the plugin.
  int opened() const {
    return static_cast<int>(std::count_if(logs.begin(), logs.end(), [](const std::string& l) {
      return l.find("白板数据 准备好，开起白板") != std::string::npos;
    }));
  }

  // The screen-share start-up reports: "reason sharer".
  std::vector<std::string> shareTimeReports() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("event_log_upload")) {
      const Json params = Json::parse(*m.params);
      if (params.value("body_event", "") != "voip_stream_trace") continue;
      out.push_back(std::to_string(params["info"]["reason"].get<int64_t>()) + " " +
                    std::to_string(params["info"]["sharer_imid"].get<int64_t>()));
    }
    return out;
  }
  void shareFrameStarts() {
    auto view = std::make_shared<ZelkVideoRenderView>(CommSdkTextureWidget{}, 1,
                                                      ZelkVideoRenderType::share);
    service().teklVideoFrameStart(view);
    clock.runUntilIdle();
  }

  std::shared_ptr<Conference> conf;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ContentServiceTest, OwnScreenShareStartsPausesAndCancels) {
  ShareSelectorInfo info;
  info.type = ShareInfoType::screen;
  info.shareAudio = true;
  act("share_screen", info);
  auto requests = statusRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->head("self_action"), "share_screen");
  EXPECT_EQ(requests[0]->head("share_status"), "screen_share");
  EXPECT_EQ(requests[0]->head("ask_uid"), "10001");
  EXPECT_EQ(requests[0]->head("action"), "broadcast");
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::screen);
  EXPECT_EQ(conf->shareData.screenShareData->shareState, ZelkShareState::sharing);
  ASSERT_NE(sharer(), nullptr);
  EXPECT_EQ(sharer()->uid, kSelf);
  EXPECT_EQ(conf->forceMasterMember, nullptr) << "own screen is not pinned";

  act("pause_share");
  EXPECT_EQ(conf->shareData.screenShareData->shareState, ZelkShareState::pause);
  EXPECT_EQ(sharer()->shareMode, MediaMemberShareStatus::paused);
  EXPECT_FALSE(sharer()->sharing);

  act("cancel_share");
  requests = statusRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2]->head("share_status"), "<none>");
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::none);
  EXPECT_EQ(sharer(), nullptr);
  // Once from the action, once from the request.
  EXPECT_EQ(audioShareFlags(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(delegate->events.front(), "type");
  EXPECT_EQ(delegate->events[1], "screen share_screen 10001");
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(ContentServiceTest, TheEndOfTheConferenceEndsTheUsersOwnShare) {
  act("share_screen");
  standin.shareBarStatus(1, 1);
  clock.runUntilIdle();
  ASSERT_EQ(content().recordStatus, ZelkShareScreenRecordingStatus::inRecording);
  sent.clear();
  host.rtcCalls.clear();
  run(service().handleConferenceEndState(1, "test end"));
  clock.runUntilIdle();
  // The share is cancelled towards the others and in the RTC engine, and the
  // recording status starts again from nothing.
  const auto requests = statusRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->head("self_action"), "cancel_share");
  EXPECT_EQ(rtcCount("videoStopContent"), 1);
  EXPECT_EQ(content().recordStatus, ZelkShareScreenRecordingStatus::notRecording);
}

TEST_F(ContentServiceTest, ARefusedShareChangesNothingAndTellsTheListeners) {
  dropped.insert("multimedia:status");
  act("share_screen");
  clock.runUntilIdle();
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::none);
  EXPECT_EQ(delegate->events, std::vector<std::string>{"failed share_screen 0"});
}

TEST_F(ContentServiceTest, ARemoteStartWhileTheUserSharesTakesOver) {
  act("share_screen");
  delegate->events.clear();
  const int64_t before = clock.now();
  remote(kAlice, "share_screen");
  ASSERT_NE(sharer(), nullptr);
  EXPECT_EQ(sharer()->uid, kAlice);
  EXPECT_EQ(sharer()->localForceMasterType, ZelkMeetingForceMasterType::shareScreen);
  EXPECT_EQ(conf->forceMasterMember, sharer());
  EXPECT_EQ(conf->currentMember()->shareType, ZelkMeetingShareType::none);
  EXPECT_EQ(conf->videoLayoutMode, ZelkVideoDisplayMode::speaker);
  // The user's share is cancelled before Alice's is shown.
  auto at = [&](const std::string& e) {
    return std::find(delegate->events.begin(), delegate->events.end(), e) -
           delegate->events.begin();
  };
  const auto shown = at("screen share_screen 10002");
  ASSERT_LT(shown, static_cast<long>(delegate->events.size()));
  EXPECT_LT(std::min(at("screen cancel_share 10001"), at("screen cancel_share none")), shown);
  EXPECT_EQ(toasts(), std::vector<std::string>{S().conf_share_kicked_by_other()});
  // The plain toast, placed by the host's own default (-1), not at the top edge.
  EXPECT_EQ(toastOffsets(), std::vector<int64_t>{-1});
  EXPECT_GE(clock.now() - before, ZelkMeetingContentService::kKickedToastDelayMs);
}

// Pause and continue act on the running share, whichever member the notify
// names; only the cancel must come from the sharer.
TEST_F(ContentServiceTest, RemotePauseAndContinueActOnTheRunningShare) {
  remote(kAlice, "pause_share");  // no share running: nothing
  EXPECT_EQ(conf->shareData.screenShareData->shareState, ZelkShareState::none);
  remote(kAlice, "share_screen");
  remote(kBob, "pause_share");
  EXPECT_EQ(conf->shareData.screenShareData->shareState, ZelkShareState::pause);
  EXPECT_EQ(sharer()->uid, kAlice);
  EXPECT_EQ(sharer()->shareMode, MediaMemberShareStatus::paused);
  remote(kBob, "continue_share");
  EXPECT_EQ(conf->shareData.screenShareData->shareState, ZelkShareState::sharing);
  EXPECT_EQ(sharer()->shareMode, MediaMemberShareStatus::sharing);
  remote(kAlice, "pause_share");
  EXPECT_EQ(conf->shareData.screenShareData->shareState, ZelkShareState::pause);
  remote(kAlice, "continue_share");
  EXPECT_EQ(conf->shareData.screenShareData->shareState, ZelkShareState::sharing);
  EXPECT_EQ(sharer()->uid, kAlice);
  EXPECT_EQ(conf->forceMasterMember, sharer());
  remote(kBob, "cancel_share");  // not the sharer
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::screen);
  remote(kAlice, "cancel_share");
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::none);
  EXPECT_EQ(conf->forceMasterMember, nullptr);
}

TEST_F(ContentServiceTest, NotifiesApplyInArrivalOrder) {
  // Both arrive before the first member fetch can complete.
  world.reportStatus(kMeetingCid, kAlice, {{"self_action", "share_screen"}});
  world.reportStatus(kMeetingCid, kAlice, {{"self_action", "cancel_share"}});
  clock.runUntilIdle();
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::none);
  EXPECT_EQ(sharer(), nullptr);
}

TEST_F(ContentServiceTest, AnAnnotationAskIsGrantedOnceByTheSharer) {
  act("share_screen");
  sent.clear();
  remote(kAlice, "ask_annotation");
  auto requests = statusRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->head("self_action"), "start_rezizodivi");
  EXPECT_EQ(requests[0]->head("share_status"), "rezizodivi_share");
  const auto line = unbase64(requests[0]->head("share_data"));
  EXPECT_EQ(line.rfind(std::to_string(kMeetingCid) + "@10001@", 0), 0u) << line;
  EXPECT_NE(line.find("|annotation|10001|"), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - 6), "|1,0,1") << line;
  EXPECT_EQ(conf->shareData.rezizOdiviData->type, ZelkRezizOdiviType::annotate);
  EXPECT_FALSE(conf->shareData.rezizOdiviData->sharerEnable);
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::screen) << "the screen stays";
  sent.clear();
  remote(kAlice, "ask_annotation");
  EXPECT_TRUE(statusRequests().empty());
}

TEST_F(ContentServiceTest, AKnowledgeShareOfAnotherMemberIsShownPausedAndCancelled) {
  const auto text = base64("tok|doc-1|https://kb.example/doc-1");
  remote(kAlice, "start_lum_share", text);
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::lumShare);
  EXPECT_EQ(conf->shareData.lumShareData->docId, "doc-1");
  EXPECT_EQ(sharer()->localForceMasterType, ZelkMeetingForceMasterType::lumShare);
  remote(kBob, "pause_lum_share");
  EXPECT_EQ(conf->shareData.lumShareData->shareState, ZelkShareState::none);
  remote(kAlice, "pause_lum_share");
  EXPECT_EQ(conf->shareData.lumShareData->shareState, ZelkShareState::pause);
  // Bob takes over: Alice's share is cancelled first.
  delegate->events.clear();
  remote(kBob, "start_lum_share", base64("t2|doc-2|u2"));
  ASSERT_GE(delegate->events.size(), 2u);
  EXPECT_EQ(delegate->events[0], "lum cancel_lum_share none");
  EXPECT_EQ(sharer()->uid, kBob);
  EXPECT_EQ(conf->getMemberById(kAlice)->localForceMasterType, ZelkMeetingForceMasterType::none);
  // An undecodable text fails its notify before anything changes: Bob's share
  // stays, the engine's report gets the error, and the notifies behind it
  // are still handled.
  uncaught.clear();
  remote(kAlice, "start_lum_share", "%%%");
  EXPECT_EQ(sharer()->uid, kBob);
  EXPECT_EQ(uncaught.size(), 1u);
  remote(kBob, "update_lum_share", "%%%");
  EXPECT_EQ(uncaught.size(), 2u);
  EXPECT_EQ(conf->shareData.lumShareData->docId, "doc-2");
  remote(kBob, "pause_lum_share");
  EXPECT_EQ(conf->shareData.lumShareData->shareState, ZelkShareState::pause);
}

TEST_F(ContentServiceTest, KnowledgePauseAndContinueFollowTheSharerByUidAlone) {
  remote(kAlice, "share_screen");
  delegate->events.clear();
  struct Step {
    int64_t from;
    const char* action;
    ZelkShareState state;
    MediaMemberShareStatus mode;
    std::vector<std::string> events;
  };
  const std::vector<Step> steps = {
      {kBob, "pause_lum_share", ZelkShareState::none, MediaMemberShareStatus::sharing, {}},
      {kAlice,
       "pause_lum_share",
       ZelkShareState::pause,
       MediaMemberShareStatus::paused,
       {"lum pause_lum_share 10002"}},
      {kAlice,
       "continue_lum_share",
       ZelkShareState::sharing,
       MediaMemberShareStatus::sharing,
       {"lum continue_lum_share 10002"}},
  };
  for (const auto& st : steps) {
    delegate->events.clear();
    remote(st.from, st.action);
    EXPECT_EQ(conf->shareData.lumShareData->shareState, st.state) << st.action;
    ASSERT_NE(sharer(), nullptr);
    EXPECT_EQ(sharer()->shareMode, st.mode) << st.action;
    EXPECT_TRUE(sharer()->sharing) << st.action;
    EXPECT_EQ(delegate->events, st.events) << st.action;
  }
}

TEST_F(ContentServiceTest, OwnKnowledgeShareTakesTheTextTheServiceHandsBack) {
  ShareSelectorInfo info;
  info.type = ShareInfoType::lumshare;
  info.docId = "d9";
  info.url = "https://kb/d9";
  info.token = "tk";
  act("start_lum_share", info);
  auto requests = statusRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(unbase64(requests[0]->head("share_data")), "tk|d9|https://kb/d9");
  EXPECT_EQ(requests[0]->head("share_status"), "<none>");
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::lumShare);
  EXPECT_EQ(conf->shareData.lumShareData->url, "https://kb/d9");
  EXPECT_EQ(sharer()->uid, kSelf);
  EXPECT_EQ(conf->forceMasterMember, sharer());
  EXPECT_EQ(audioShareFlags(), std::vector<bool>{false});
  act("cancel_lum_share", info);
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::none);
}

// The cancel of the user's own knowledge share names the document the
// selector holds, as every other knowledge action does; a selector without a
// document sends nothing and the share goes on.
TEST_F(ContentServiceTest, CancellingOwnKnowledgeShareNamesTheSelectorsDocument) {
  handBackShareData("tk|d9|https://kb/d9|page=2");
  act("start_lum_share", knowledgeDoc());
  tamper = nullptr;
  ASSERT_EQ(conf->shareData.shareType, ZelkMeetingShareType::lumShare);
  ASSERT_EQ(unbase64(conf->shareData.lumShareData->whiteBase64), "tk|d9|https://kb/d9|page=2");
  sent.clear();
  logs.clear();

  act("cancel_lum_share");
  EXPECT_TRUE(statusRequests().empty());
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::lumShare);
  EXPECT_TRUE(logged("cancel_lum_share without share data"));

  // The selector as the main window keeps it after the start: the
  // document's three fields, without a token of its own.
  ShareSelectorInfo held;
  held.type = ShareInfoType::lumshare;
  held.docId = conf->shareData.lumShareData->docId;
  held.url = conf->shareData.lumShareData->url;
  act("cancel_lum_share", held);
  const auto requests = statusRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->head("self_action"), "cancel_lum_share");
  EXPECT_EQ(requests[0]->head("share_status"), "<none>");
  EXPECT_EQ(unbase64(requests[0]->head("share_data")), "tk|d9|https://kb/d9");
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::none);
  EXPECT_EQ(sharer(), nullptr);
}

// A share text handed back that does not read (bytes that are not UTF-8)
// fails the action: the error reaches the caller and the share state stays.
TEST_F(ContentServiceTest, AShareTextHandedBackThatDoesNotReadFailsTheAction) {
  handBackShareData("\xff|x|y");
  EXPECT_THROW(act("start_lum_share", knowledgeDoc()), std::exception);
  clock.runUntilIdle();
  ShareSelectorInfo board;
  board.type = ShareInfoType::rezizodivi;
  EXPECT_THROW(act("start_rezizodivi", board), std::exception);
  clock.runUntilIdle();
  tamper = nullptr;
  EXPECT_EQ(statusRequests().size(), 2u);
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::none);
  EXPECT_FALSE(sharer());
  EXPECT_TRUE(delegate->events.empty()) << delegate->events.front();
}

TEST_F(ContentServiceTest, AShareActionTellsTheHostWhileItsRequestIsOut) {
  // No reply comes: what the action does before the reply shows at once.
  dropped.insert("multimedia:status");
  auto web = ConferenceMember::create(20001, std::nullopt, "Web");
  web->setStatus(ConfMemberStatus::inCall);
  web->plat = "webim";
  web->version = "9.1";
  conf->joinedMembers = {conf->currentMember(), web};
  struct Case {
    std::string action;
    ShareSelectorInfo info;
    std::vector<bool> flags;
    std::vector<std::string> toasts;
  };
  ShareSelectorInfo screen;
  screen.type = ShareInfoType::screen;
  screen.shareAudio = true;
  ShareSelectorInfo board;
  board.type = ShareInfoType::rezizodivi;
  ShareSelectorInfo lum;
  lum.type = ShareInfoType::lumshare;
  lum.docId = "d9";
  lum.url = "https://kb/d9";
  lum.token = "tk";
  const std::vector<Case> cases = {
      {"share_screen", screen, {true}, {}},
      {"start_rezizodivi", board, {false}, {}},
      {"start_lum_share", lum, {false}, {S().conf_lumshare_not_support_web()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    host.clearSent();
    auto task = content().sendShareAction(c.action, c.info);
    clock.flush();
    EXPECT_EQ(audioShareFlags(), c.flags);
    EXPECT_EQ(toasts(), c.toasts);
    // The request asked for its number before the host heard of the audio.
    const auto messages = host.sentMessages();
    auto at = [&](const std::string& event) {
      return std::find_if(messages.begin(), messages.end(),
                          [&](const Front2NAMessage& m) { return m.event == event; }) -
             messages.begin();
    };
    EXPECT_LT(at("event_get_command_seq"), at("set_audio_share"));
    run(std::move(task));
    clock.runUntilIdle();
  }
}

TEST_F(ContentServiceTest, CompatibilityCheckShowsTheFirstToastThatApplies) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::optional<std::string>>> members;  // plat, version
    std::string toast;
  };
  const std::vector<Case> cases = {
      {"web and old", {{"webim", "9.1"}, {"mac", "8.7"}}, S().conf_lumshare_not_support_somebody()},
      {"web only", {{"webim", "9.1"}}, S().conf_lumshare_not_support_web()},
      {"one-part version 8", {{"mac", "8"}}, S().conf_lumshare_not_support_old_version()},
      {"one-part version 9 is old", {{"mac", "9"}}, S().conf_lumshare_not_support_old_version()},
      {"a three-part version is not old",
       {{"mac", "2024.12.1"}},
       S().conf_lumshare_not_support_tarvoer()},
      {"outside the company", {{"mac", "8.8"}}, S().conf_lumshare_not_support_tarvoer()},
      {"all fine", {}, ""},
  };
  for (const auto& c : cases) {
    conf->joinedMembers = {conf->currentMember()};
    int64_t uid = 20000;
    for (const auto& [plat, version] : c.members) {
      auto m = ConferenceMember::create(++uid, std::nullopt, "X");
      m->setStatus(ConfMemberStatus::inCall);
      m->plat = plat;
      m->version = version;
      conf->joinedMembers.push_back(m);
    }
    host.clearSent();
    content().checkLumShareCompatibility();
    clock.runUntilIdle();
    EXPECT_EQ(toasts(),
              c.toast.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.toast})
        << c.name;
    EXPECT_EQ(toastOffsets(), c.toast.empty() ? std::vector<int64_t>{} : std::vector<int64_t>{-1})
        << c.name;
  }
}

std::string boardText(const std::string& id, const char* kind, int64_t sponsor,
                      const char* perms = "1,0,1") {
  return base64(id + "|" + kind + "|" + std::to_string(sponsor) + "|1767225600000|" + perms);
}
std::string engineBoard(const std::string& id, int64_t sponsor, int code = 0) {
  return Json{{"rezizodiviId", id},
              {"error_code", code},
              {"error_desc", "board failed"},
              {"sponsorUserName", std::to_string(sponsor)}}
      .dump();
}

TEST_F(ContentServiceTest, ABoardOpensOnceBothSourcesHoldItsIdInEitherOrder) {
  const std::string id = "770001@10002@1767225600000";
  world.reportStatus(
      kMeetingCid, kAlice,
      {{"self_action", "start_rezizodivi"}, {"share_data", boardText(id, "rezizodivi", kAlice)}});
  clock.advance(100);
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::rezizOdivi);
  EXPECT_EQ(sharer()->uid, kAlice);
  EXPECT_EQ(opened(), 0) << "the engine has not announced it";
  content().teklSDKRezizodiviStartEvent(kMeetingCid, engineBoard(id, kAlice));
  clock.runUntilIdle();
  EXPECT_EQ(opened(), 1);
  EXPECT_EQ(reports(), std::vector<std::string>{R"(20003.13.2 {"id":"770001","source":"0"})"});
  // Every arrival opens every board that both sources hold, this one again.
  content().teklSDKRezizodiviStartEvent(kMeetingCid, engineBoard(id, kAlice, -4));
  clock.runUntilIdle();
  EXPECT_EQ(opened(), 2);
  EXPECT_EQ(rtcCount("querySdkState"), 0) << "the engine answered in time";

  // The other order: the engine first, then the signalling. Bob's board
  // ends Alice's, which leaves both caches.
  const std::string second = "770001@10003@1767225609999";
  content().teklSDKRezizodiviStartEvent(kMeetingCid, engineBoard(second, kBob));
  clock.runUntilIdle();
  EXPECT_EQ(opened(), 3) << "only the first board is known to both";
  remote(kBob, "start_rezizodivi", boardText(second, "rezizodivi", kBob));
  EXPECT_EQ(opened(), 4);
  EXPECT_EQ(conf->shareData.signalledRezizodivis.count(id), 0u);
  EXPECT_EQ(sharer()->uid, kBob);
  EXPECT_EQ(conf->shareData.rezizOdiviData->rezizOdiviId, second);
}

// Annotations stay side by side: the boards are walked in the order they
// were announced, so the newer one, though its id sorts first, is the
// conference's board afterwards.
TEST_F(ContentServiceTest, BoardsAreWalkedInTheOrderTheyWereAnnounced) {
  remote(kAlice, "share_screen");
  const std::string older = "770001@10002@2", newer = "770001@10002@1";
  remote(kAlice, "start_rezizodivi", boardText(older, "annotation", kAlice));
  remote(kAlice, "start_rezizodivi", boardText(newer, "annotation", kAlice));
  content().teklSDKRezizodiviStartEvent(kMeetingCid, engineBoard(older, kAlice));
  clock.runUntilIdle();
  EXPECT_EQ(opened(), 1);
  EXPECT_EQ(conf->shareData.rezizOdiviData->rezizOdiviId, older);
  content().teklSDKRezizodiviStartEvent(kMeetingCid, engineBoard(newer, kAlice));
  clock.runUntilIdle();
  EXPECT_EQ(opened(), 3) << "both boards open on the second arrival";
  EXPECT_EQ(conf->shareData.rezizOdiviData->rezizOdiviId, newer);
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::screen);
}

TEST_F(ContentServiceTest, AnUnannouncedBoardIsQueriedOnceAfterFiveSeconds) {
  const std::string id = "770001@10002@1767225600000";
  world.reportStatus(
      kMeetingCid, kAlice,
      {{"self_action", "start_rezizodivi"}, {"share_data", boardText(id, "rezizodivi", kAlice)}});
  clock.advance(100);
  const int64_t start = clock.now();
  clock.advance(ZelkMeetingContentService::kBoardQueryDelayMs - 200);
  EXPECT_EQ(rtcCount("querySdkState"), 0);
  clock.runUntilIdle();
  EXPECT_EQ(rtcCount("querySdkState"), 1);
  EXPECT_GE(clock.now() - start, ZelkMeetingContentService::kBoardQueryDelayMs - 100);
  // The engine's answer opens it.
  content().teklSDKQueryState(ZelkTeklQueryType::rezizodivi, true, engineBoard(id, kAlice));
  clock.runUntilIdle();
  EXPECT_EQ(opened(), 1);
}

TEST_F(ContentServiceTest, MalformedBoardsStartEmptyAndAnnotationsKeepTheScreenShare) {
  remote(kAlice, "share_screen");
  // A text of fewer than five fields is an empty board of no kind: the start
  // goes on, but as no rezizodivi it replaces nothing shown.
  remote(kAlice, "start_rezizodivi", base64("no board here"));
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::screen);
  EXPECT_EQ(sharer()->uid, kAlice);
  EXPECT_EQ(conf->getMemberById(kAlice)->shareType, ZelkMeetingShareType::rezizOdivi);
  EXPECT_EQ(conf->shareData.signalledRezizodivis.count(""), 1u);
  EXPECT_EQ(conf->getMemberById(kAlice)->localForceMasterType,
            ZelkMeetingForceMasterType::shareScreen);
  // An annotation over Alice's screen keeps her share and her pin.
  remote(kAlice, "start_rezizodivi", boardText("770001@10002@1", "annotation", kAlice));
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::screen);
  EXPECT_EQ(sharer()->uid, kAlice);
  EXPECT_EQ(conf->forceMasterMember, sharer());
  EXPECT_EQ(conf->shareData.signalledRezizodivis.size(), 2u);
  // A start or an update whose text does not decode fails its notify; the
  // boards and who shares stay as they were.
  uncaught.clear();
  delegate->events.clear();
  remote(kBob, "start_rezizodivi", "%%%");
  EXPECT_EQ(uncaught.size(), 1u);
  EXPECT_EQ(conf->getMemberById(kBob)->shareType, ZelkMeetingShareType::none);
  EXPECT_EQ(sharer()->uid, kAlice);
  EXPECT_EQ(conf->shareData.signalledRezizodivis.size(), 2u);
  EXPECT_TRUE(delegate->events.empty());
  uncaught.clear();
  remote(kAlice, "update_rezizodivi", "%%%");
  EXPECT_EQ(uncaught.size(), 1u);
  EXPECT_EQ(conf->shareData.signalledRezizodivis.size(), 2u);
  host.clearSent();
  // What the engine reports of a board must read; otherwise nothing is stored
  // and the failure goes back to whoever called.
  EXPECT_ANY_THROW(content().teklSDKRezizodiviStartEvent(kMeetingCid, "{not json"));
  EXPECT_ANY_THROW(content().teklSDKRezizodiviStopEvent(
      kMeetingCid, R"({"rezizodiviId":"770001@10002@1","error_code":0,"error_desc":"",)"
                   R"("sponsorUserName":"alice"})"));
  EXPECT_TRUE(conf->shareData.rtcRezizodivis.empty());
  content().teklSDKRezizodiviStartEvent(kMeetingCid, engineBoard("770001@10002@1", kAlice));
  clock.runUntilIdle();
  EXPECT_EQ(reports(), std::vector<std::string>{R"(20003.13.15 {"id":"770001","source":"1"})"});
}

TEST_F(ContentServiceTest, CancelCleansTheCachesByTheTextItCarries) {
  const std::string a = "770001@10002@1", b = "770001@10002@2";
  content().teklSDKRezizodiviStartEvent(kMeetingCid, engineBoard(a, kAlice));
  remote(kAlice, "start_rezizodivi", boardText(a, "rezizodivi", kAlice));
  auto& share = conf->shareData;
  ASSERT_EQ(share.signalledRezizodivis.size(), 1u);
  // The text of another board removes only that id.
  remote(kAlice, "cancel_rezizodivi", boardText(b, "rezizodivi", kAlice));
  EXPECT_EQ(share.signalledRezizodivis.count(a), 1u);
  EXPECT_EQ(share.rtcRezizodivis.count(a), 1u);
  EXPECT_EQ(share.shareType, ZelkMeetingShareType::none);
  EXPECT_EQ(sharer(), nullptr);
  remote(kAlice, "start_rezizodivi", boardText(a, "rezizodivi", kAlice));
  remote(kAlice, "cancel_rezizodivi", "");
  EXPECT_TRUE(share.signalledRezizodivis.empty());
  EXPECT_TRUE(share.rtcRezizodivis.empty());
}

// The media engine's board events, as its plugin channel delivers them.
TEST_F(ContentServiceTest, TheEnginesBoardEventsFillOrEmptyTheCaches) {
  const int64_t callIndex = ZelkTeklSdkWrapper::instance().callindexWithCid(kMeetingCid);
  const channels::MethodChannel engineSide(&toApp, devhost::kRtcEngineChannel);
  // The board record in full, as the engine writes it.
  const auto boardEvent = [&](bool isStart, const std::string& record) {
    Json info = Json::parse(record);
    for (const char* key : {"localUserName", "confUserId"}) info[key] = std::to_string(kSelf);
    info["roomId"] = info["confId"] = std::to_string(kMeetingCid);
    info["devType"] = "1";
    engineSide.invokeMethod("onRezizodiviEventCb", channels::EncodableMap{{"callIndex", callIndex},
                                                                          {"isStart", isStart},
                                                                          {"ccInfo", info.dump()}});
    clock.runUntilIdle();
  };
  auto& share = conf->shareData;
  const std::string stale = "770001@10003@1", shown = "770001@10002@2";
  // An error shows the engine's description and keeps nothing.
  boardEvent(true, engineBoard(stale, kBob, -2));
  EXPECT_EQ(toasts(), std::vector<std::string>{"board failed"});
  EXPECT_TRUE(share.rtcRezizodivis.empty());
  // A board the engine announced whose signalling never came, beside the
  // one Alice shows.
  boardEvent(true, engineBoard(stale, kBob));
  remote(kAlice, "start_rezizodivi", boardText(shown, "rezizodivi", kAlice));
  boardEvent(true, engineBoard(shown, kAlice));
  ASSERT_EQ(opened(), 1);
  ASSERT_EQ(share.rtcRezizodivis.size(), 2u);
  // No board plugin serves this meeting: the open itself fails.
  uncaught.clear();
  boardEvent(false, engineBoard(shown, kAlice, -1));
  EXPECT_EQ(toasts().size(), 2u);
  EXPECT_EQ(sharer()->uid, kAlice) << "a failed stop ends nothing";
  delegate->events.clear();
  // The engine ended Alice's board: it closes, and neither cache keeps
  // anything, so a late signalling of the stale board opens nothing yet.
  boardEvent(false, engineBoard(shown, kAlice));
  EXPECT_EQ(share.shareType, ZelkMeetingShareType::none);
  EXPECT_EQ(sharer(), nullptr);
  EXPECT_NE(std::find(delegate->events.begin(), delegate->events.end(),
                      "board cancel_rezizodivi 10002"),
            delegate->events.end());
  EXPECT_TRUE(share.signalledRezizodivis.empty());
  EXPECT_TRUE(share.rtcRezizodivis.empty());
  remote(kBob, "start_rezizodivi", boardText(stale, "rezizodivi", kBob));
  EXPECT_EQ(opened(), 1);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(ContentServiceTest, BoardOnScreenWithoutTheSponsorHasNoSharer) {
  const std::string id = "770001@10002@1";
  remote(kAlice, "start_rezizodivi", boardText(id, "rezizodivi", 55555));
  ASSERT_NE(sharer(), nullptr);
  content().wbSDKStartSuccess();
  EXPECT_EQ(sharer(), nullptr) << "no member has the sponsor's uid";
  EXPECT_EQ(conf->forceMasterMember, nullptr);
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::rezizOdivi);
  EXPECT_EQ(conf->shareData.rezizOdiviData->state, ZelkRezizOdiviState::normal);
}

TEST_F(ContentServiceTest, AskingForAnnotationOfAWebSharerSendsNothing) {
  remote(kAlice, "share_screen");
  sharer()->plat = "webim";
  sent.clear();
  run(content().sendShareAction("ask_annotation", {}));
  clock.runUntilIdle();
  EXPECT_TRUE(statusRequests().empty());
  EXPECT_EQ(toasts(), std::vector<std::string>{S().conf_annotation_request_low_version()});
  sharer()->plat = "mac";
  run(content().sendShareAction("ask_annotation", {}));
  clock.runUntilIdle();
  ASSERT_EQ(statusRequests().size(), 1u);
  EXPECT_EQ(statusRequests()[0]->head("action"), "sync");
  EXPECT_TRUE(conf->shareData.annotationAsked);
}

TEST(CompareVersionTest, AgainstTheKnowledgeShareVersionThePartCountDecidesFirst) {
  // Two parts compare as numbers; any other count gives the count minus 2.
  const std::vector<std::pair<std::optional<std::string>, int>> cases = {
      {"8.8", 0}, {"8.7", -1},  {"8.10", 1},  {"10.0", 1},    {"9", -1},   {"8", -1},
      {"", -1},   {"8.8.0", 1}, {"8.7.9", 1}, {"1.2.3.4", 2}, {"x.y", -1}, {std::nullopt, -1},
  };
  for (const auto& [version, expected] : cases)
    EXPECT_EQ(compareVersion(version), expected) << version.value_or("<none>");
}

TEST(CompareVersionTest, AnyBaseComparesByParts) {
  const std::vector<std::tuple<std::string, std::string, int>> cases = {
      {"8.10", "8.9", 1}, {"8.9", "8.10", -1}, {"9.2.1", "9", 1}, {"8.95", "9", -1},
      {"8.95", "8.9", 1}, {"", "9", -1},       {"9", "9.0", 0},
  };
  for (const auto& [version, base, expected] : cases)
    EXPECT_EQ(compareVersion(version, base), expected) << version << " vs " << base;
}

TEST_F(ContentServiceTest, ARemovedOrLeavingSharerEndsTheShare) {
  remote(kAlice, "share_screen");
  ASSERT_NE(sharer(), nullptr);
  pushNotify("manage_notify",
             {{"cid", std::to_string(kMeetingCid)},
              {"action", "remove_member"},
              {"uid", std::to_string(kSelf)}},
             "<manage_notify><member_set><member imid=\"10003\"/></member_set></manage_notify>");
  EXPECT_NE(sharer(), nullptr) << "another member removed";
  pushNotify("manage_notify",
             {{"cid", std::to_string(kMeetingCid)},
              {"action", "remove_member"},
              {"uid", std::to_string(kSelf)}},
             "<manage_notify><member_set><member imid=\"10002\"/></member_set></manage_notify>");
  EXPECT_EQ(sharer(), nullptr);
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::none);

  remote(kBob, "share_screen");
  ASSERT_NE(sharer(), nullptr);
  world.leave(kMeetingCid, kBob);
  clock.runUntilIdle();
  EXPECT_EQ(sharer(), nullptr);
}

TEST_F(ContentServiceTest, ContentCallbackStartsTheContentAndShares) {
  standin.contentPicked(1, 1, 4);  // no permission
  standin.contentPicked(1, 0, 2);  // another operation
  clock.runUntilIdle();
  EXPECT_EQ(rtcCount("videoStartContent"), 0);
  EXPECT_TRUE(logged("屏幕共享取消 未获得权限"));
  standin.contentPicked(1);
  clock.runUntilIdle();
  EXPECT_EQ(rtcCount("videoStartContent"), 1);
  EXPECT_TRUE(standin.contentRunning(1));
  EXPECT_EQ(content().recordStatus, ZelkShareScreenRecordingStatus::inRecording);
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::screen);
  ASSERT_EQ(statusRequests().size(), 1u);
  EXPECT_EQ(statusRequests()[0]->head("self_action"), "share_screen");

  // A failing engine start sends no share.
  act("cancel_share");
  sent.clear();
  standin.setStartContentResult(-3);
  standin.contentPicked(1);
  clock.runUntilIdle();
  EXPECT_EQ(rtcCount("videoStartContent"), 2);
  EXPECT_TRUE(statusRequests().empty());
  EXPECT_TRUE(logged("videoStartContent failed"));
}

TEST_F(ContentServiceTest, TheHostsShareBarDrivesTheOwnShare) {
  const std::vector<std::tuple<int64_t, std::string, ZelkShareState>> steps = {
      {1, "share_screen", ZelkShareState::sharing},
      {2, "pause_share", ZelkShareState::pause},
      {3, "continue_share", ZelkShareState::sharing},
      {0, "cancel_share", ZelkShareState::none},  // the share type tells
  };
  for (const auto& [status, action, state] : steps) {
    sent.clear();
    standin.shareBarStatus(1, status);
    clock.runUntilIdle();
    EXPECT_EQ(content().recordStatus, static_cast<ZelkShareScreenRecordingStatus>(status));
    const auto requests = statusRequests();
    ASSERT_EQ(requests.size(), 1u) << action;
    EXPECT_EQ(requests[0]->head("self_action"), action);
    if (status == 0)
      EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::none);
    else
      EXPECT_EQ(conf->shareData.screenShareData->shareState, state) << action;
  }
  // Not recording while nobody shares: nothing to cancel.
  sent.clear();
  standin.shareBarStatus(1, 0);
  clock.runUntilIdle();
  EXPECT_TRUE(statusRequests().empty());
  EXPECT_TRUE(logged("notRecording return"));
  // A status the bar does not name reads as not recording.
  auto& extension = *ZelkShareScreenExtensionManager::shared();
  extension.toFrontCommand("share_screen_extension",
                           EncodableValue(channels::EncodableMap{{"record_status", int64_t{1}}}));
  clock.runUntilIdle();
  extension.toFrontCommand("share_screen_extension", EncodableValue(channels::EncodableMap{}));
  clock.runUntilIdle();
  EXPECT_EQ(extension.recordStatus, ZelkShareScreenRecordingStatus::notRecording);
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::none);
}

TEST_F(ContentServiceTest, AShareStartUpIsReportedOnceByItsFirstFrameOrItsEnd) {
  // The engine's layouts go unanswered, so no frame comes but those the test gives.
  host.rtcOverrides["videoSetLayout"] = EncodableValue(int64_t{0});
  // Only what is due runs, so the 10 s time-out stays pending.
  auto status = [&](int64_t uid, const std::string& action) {
    world.reportStatus(kMeetingCid, uid, {{"self_action", action}});
    clock.advance(100);
  };
  // The first frame within 10 s: one normal report, none at the end.
  status(kAlice, "share_screen");
  ASSERT_EQ(conf->shareData.shareType, ZelkMeetingShareType::screen);
  clock.advance(3000);
  shareFrameStarts();
  shareFrameStarts();
  EXPECT_EQ(shareTimeReports(), std::vector<std::string>{"0 10002"});
  status(kAlice, "cancel_share");
  clock.advance(20000);
  EXPECT_EQ(shareTimeReports().size(), 1u);

  // No frame within 10 s: the time-out report.
  host.clearSent();
  status(kAlice, "share_screen");
  clock.advance(10000);
  EXPECT_EQ(shareTimeReports(), std::vector<std::string>{"3 10002"});
  shareFrameStarts();  // too late: already reported
  status(kAlice, "cancel_share");
  EXPECT_EQ(shareTimeReports().size(), 1u) << "the end of a reported start-up is not reported";

  // Ended before any frame: the end is reported and no time-out follows it.
  host.clearSent();
  status(kBob, "share_screen");
  clock.advance(2000);
  status(kBob, "cancel_share");
  clock.advance(20000);
  EXPECT_EQ(shareTimeReports(), std::vector<std::string>{"1 0"});
}

TEST_F(ContentServiceTest, AnAskedAnnotationDrawsUntilAddingIsForbidden) {
  remote(kAlice, "share_screen");
  run(content()._askAnnotation());
  ASSERT_TRUE(conf->shareData.annotationAsked);
  const std::string id = "770001@10002@1767225600000";
  remote(kAlice, "start_rezizodivi", boardText(id, "annotation", kAlice));
  content().teklSDKRezizodiviStartEvent(kMeetingCid, engineBoard(id, kAlice));
  clock.runUntilIdle();
  ASSERT_EQ(opened(), 1);
  auto& wrapper = ZelkRezizOdiviWrapper::instance();
  struct Unload {
    ~Unload() { ZelkRezizOdiviWrapper::instance().contentLoaded = false; }
  } unload;
  wrapper.contentLoaded = true;  // the plugin's board is on screen
  content().wbSDKStartSuccess();
  EXPECT_EQ(conf->shareData.rezizOdiviData->state, ZelkRezizOdiviState::drawing);
  EXPECT_TRUE(wrapper.render.allowDrawing());
  EXPECT_EQ(sharer()->uid, kAlice) << "the screen share stays";

  // The sharer stops allowing additions: back to viewing, no update told.
  delegate->events.clear();
  remote(kAlice, "update_rezizodivi", boardText(id, "annotation", kAlice, "0,0,1"));
  EXPECT_EQ(conf->shareData.rezizOdiviData->state, ZelkRezizOdiviState::normal);
  EXPECT_FALSE(wrapper.render.allowDrawing());
  EXPECT_EQ(
      std::count(delegate->events.begin(), delegate->events.end(), "board update_rezizodivi 10002"),
      0);
  // The same change while viewing is told as an update.
  remote(kAlice, "update_rezizodivi", boardText(id, "annotation", kAlice, "0,1,1"));
  EXPECT_EQ(
      std::count(delegate->events.begin(), delegate->events.end(), "board update_rezizodivi 10002"),
      1);
}

}  // namespace

namespace {

TEST_F(ContentServiceTest, OnlyTheUsersOwnBoardIsStopped) {
  auto& share = conf->shareData;
  share.shareType = ZelkMeetingShareType::rezizOdivi;
  share.rezizOdiviData->type = ZelkRezizOdiviType::rezizOdivi;
  share.rezizOdiviData->rezizOdiviId = "770001@10001@1";
  share.rezizOdiviData->sponsorId = std::to_string(kSelf);
  // Another member's board: only logged.
  share.shareMember = conf->getMemberById(kAlice);
  ASSERT_NE(share.shareMember, nullptr);
  content().stopRezizodivi();
  clock.runUntilIdle();
  EXPECT_TRUE(statusRequests().empty());
  EXPECT_TRUE(host.rtcCalls.empty());
  EXPECT_TRUE(logged("stopRezizodivi is neglect, as shareMember is not self"));

  share.shareMember = conf->currentMember();
  content().stopRezizodivi();
  clock.runUntilIdle();
  const auto requests = statusRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->head("self_action"), "cancel_rezizodivi");
  EXPECT_EQ(unbase64(requests[0]->head("share_data")).rfind("770001@10001@1|", 0), 0u);
  ASSERT_EQ(host.rtcCalls.size(), 1u);
  EXPECT_EQ(host.rtcCalls[0].rfind("stopRezizodivi", 0), 0u) << host.rtcCalls[0];
  EXPECT_NE(host.rtcCalls[0].find("770001@10001@1"), std::string::npos) << host.rtcCalls[0];
}

TEST_F(ContentServiceTest, StoppingAllSharesNamesTheOwnBoardOrSendsNothing) {
  auto& share = conf->shareData;
  share.shareType = ZelkMeetingShareType::rezizOdivi;
  share.shareMember = conf->currentMember();
  // A board whose share text is unknown: nothing to cancel on the service.
  content().stopAllShare();
  clock.runUntilIdle();
  EXPECT_TRUE(statusRequests().empty());
  ASSERT_FALSE(delegate->events.empty());
  EXPECT_EQ(delegate->events.back().rfind("board cancel_rezizodivi", 0), 0u)
      << delegate->events.back();

  share.rezizOdiviData->type = ZelkRezizOdiviType::rezizOdivi;
  share.rezizOdiviData->rezizOdiviId = "770001@10001@1";
  share.rezizOdiviData->sponsorId = std::to_string(kSelf);
  content().stopAllShare();
  clock.runUntilIdle();
  const auto requests = statusRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->head("self_action"), "cancel_rezizodivi");
  EXPECT_EQ(unbase64(requests[0]->head("share_data")).rfind("770001@10001@1|rezizodivi|", 0), 0u);
}

}  // namespace

namespace {

// A member refresh shows the share of the list it got: the user's own screen
// share of before a join is ended, nobody sharing stops what is shown, an
// unchanged share is left alone.
TEST_F(ContentServiceTest, AMemberRefreshRestoresTheShareOfItsList) {
  MemberPtr self = conf->getMemberById(kSelf);
  self->shareType = ZelkMeetingShareType::screen;
  conf->shareData.shareType = ZelkMeetingShareType::screen;
  content().restoreShareState(self, true, std::nullopt, ZelkMeetingShareType::none, std::nullopt);
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::none);
  EXPECT_EQ(conf->shareData.screenShareData->shareState, ZelkShareState::end);
  clock.runUntilIdle();
  auto requests = statusRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->head("self_action"), "cancel_share");
  self->shareType = ZelkMeetingShareType::none;

  remote(kBob, "share_screen");
  ASSERT_NE(sharer(), nullptr);
  MemberPtr bob = sharer();
  delegate->events.clear();
  content().restoreShareState(bob, false, bob->shareData, conf->shareData.shareType, kBob);
  EXPECT_TRUE(delegate->events.empty()) << "unchanged";
  EXPECT_EQ(sharer(), bob);

  // The service's list names Bob's share: it is left as it is.
  run(service().refreshMembersOfConference(conf, false));
  clock.runUntilIdle();
  EXPECT_EQ(sharer(), bob);
  // The service's list names nobody sharing: the shown share stops.
  world.forgetShare(kMeetingCid, kBob);
  run(service().refreshMembersOfConference(conf, false));
  clock.runUntilIdle();
  EXPECT_EQ(sharer(), nullptr);
  EXPECT_EQ(conf->shareData.shareType, ZelkMeetingShareType::none);
}

}  // namespace
