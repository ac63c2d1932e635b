// The subtitle view model in both engines: live captions applied to the
// one-line and history lists, history pages (no caption held twice), marks, names, the window resizes of the subtitle window's own
// engine, and a conference switch.
#include "app/meeting/ai/conf_subtitle/conf_subtitle_view_model.h"

#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/ai/conf_subtitle/tests/subtitle_lines.h"
#include "app/meeting/model/data/zelk_smart_record_desk_json.h"
#include "app/shell/app_runtime.h"

namespace {

using namespace main_window_testing;
using Style = ConfSubtitleStyle;

std::vector<int64_t> ids(const std::vector<SmartRecordMessagePtr>& list) {
  std::vector<int64_t> out;
  for (const auto& m : list) out.push_back(m && m->textId ? *m->textId : -1);
  return out;
}

class ConfSubtitleViewModelTest : public MainWindowStatesTest {
 protected:
  ~ConfSubtitleViewModelTest() override {
    if (model) model->dispose();
    model.reset();
    ConfSubtitleViewModel::setWindowProbeForTest(std::nullopt);
    AppRuntime::instance().lastRoutePath = "Unknown";
  }
  ZelkMeetingSmartRecordService& smart() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
  }
  // The model as the overlay of the main engine makes it.
  void mainModel() {
    conference = current(ConfClientStatus::onGoing);
    model = ConfSubtitleViewModel::create();
    clock.runUntilIdle();
    watch();
  }
  // The model of the subtitle window's own engine.
  void windowModel() {
    AppRuntime::instance().lastRoutePath = "ConfSubtitleMainPage";
    model = ConfSubtitleViewModel::create();
    clock.runUntilIdle();
    watch();
  }
  void watch() {
    model->addListener([this] { ++notified; });
    model->onLoadFinished = [this] { ++finished; };
    model->onSubtitleChanged = [this] { ++changed; };
    model->onNameChanged = [this] { ++renamed; };
  }
  // A caption of the main engine's conference, told to the listeners;
  // `text` none removes it.
  void caption(int64_t textId, std::optional<std::string> text, bool final = false) {
    auto& map = conference->smartRecord.asrRecordsMap;
    if (!text) {
      map.erase(textId);
    } else {
      auto m = std::make_shared<ZelkSmartRecordMessage>();
      m->textId = textId;
      m->speakerUid = kAlice;
      m->member = conference->getMemberById(kAlice);
      m->asrText = *text;
      m->endFlag = final;
      m->recordOpened = true;
      map[textId] = m;
    }
    smart().notifyCaptionsChangeForDesktop(textId);
  }
  // A call of the main engine into the subtitle window.
  void fromMain(const std::string& method, const Json& args) { callFromWindow(-1, method, args); }
  Json line(int64_t textId, const std::string& text, int64_t uid = kAlice) {
    return subtitle_testing::deskLine(textId, uid, text);
  }
  // What the window engine sent its parent: "method {args}".
  std::vector<std::string> toParent() const {
    std::vector<std::string> out;
    for (const auto& call : windowCalls) {
      if (call.method != "invoke_parent_window_method") continue;
      const Json args = fromEncodable(call.arguments);
      out.push_back(args["method"].get<std::string>() + " " + args["args"].dump());
    }
    return out;
  }

  std::shared_ptr<Conference> conference;
  std::shared_ptr<ConfSubtitleViewModel> model;
  int notified = 0, finished = 0, changed = 0, renamed = 0;
};

struct CaptionStep {
  int64_t textId;
  std::optional<std::string> text;  // none: the caption is gone
  bool final = false;
};

struct CaptionCase {
  const char* name;
  std::optional<Style> styleFirst;
  std::vector<CaptionStep> steps;
  std::vector<int64_t> realTime;
  std::vector<int64_t> records;
  Style style;
};

TEST_F(ConfSubtitleViewModelTest, CaptionChangesApplyToBothLists) {
  const std::vector<CaptionCase> cases = {
      {"the first caption switches to single", {}, {{5, "hi"}}, {5}, {5}, Style::single},
      {"partial then final keep one entry",
       {},
       {{5, "he"}, {5, "hello", true}},
       {5},
       {5},
       Style::single},
      {"a new, higher id is appended", {}, {{5, "a"}, {6, "b"}}, {5, 6}, {5, 6}, Style::single},
      {"a lower id not held is appended",
       {},
       {{5, "a"}, {7, "b"}, {6, "c"}},
       {5, 7, 6},
       {5, 7, 6},
       Style::single},
      {"a gone caption leaves both lists",
       {},
       {{5, "a"}, {6, "b"}, {5, {}}},
       {6},
       {6},
       Style::single},
      {"a removal alone still leaves noSpeak", {}, {{9, {}}}, {}, {}, Style::single},
      {"multiple keeps its style", Style::multiple, {{5, "a"}}, {5}, {5}, Style::multiple},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mainModel();
    if (c.styleFirst) model->setSubtitleStyle(*c.styleFirst);
    for (const auto& step : c.steps) caption(step.textId, step.text, step.final);
    EXPECT_EQ(ids(model->realTimeList()), c.realTime);
    EXPECT_EQ(ids(model->recordList()), c.records);
    EXPECT_EQ(model->subtitleStyle(), c.style);
    EXPECT_EQ(changed, static_cast<int>(c.steps.size()));
    if (c.name == std::string("partial then final keep one entry")) {
      EXPECT_EQ(model->realTimeList()[0]->asrText, "hello");
      EXPECT_TRUE(model->realTimeList()[0]->endFlag);
    }
    model->dispose();
    changed = 0;
  }
}

TEST_F(ConfSubtitleViewModelTest, NoSpeakEmptiesTheLiveListAndALongOneIsCut) {
  mainModel();
  for (int64_t id = 1; id <= 101; ++id) caption(id, "t");
  EXPECT_EQ(model->realTimeList().size(), 101u);
  // 101 held: the next change first keeps the 6 newest.
  caption(102, "t");
  EXPECT_EQ(ids(model->realTimeList()), (std::vector<int64_t>{96, 97, 98, 99, 100, 101, 102}));
  EXPECT_EQ(model->recordList().size(), 102u);
  // Back in noSpeak, the next caption starts a fresh live list; in single it does not.
  model->setSubtitleStyle(Style::noSpeak);
  caption(103, "t");
  EXPECT_EQ(ids(model->realTimeList()), (std::vector<int64_t>{103}));
  caption(104, "t");
  EXPECT_EQ(ids(model->realTimeList()), (std::vector<int64_t>{103, 104}));
  // expandSubtitle toggles single and multiple, never leaves noSpeak.
  model->expandSubtitle();
  EXPECT_EQ(model->subtitleStyle(), Style::multiple);
  model->resetData();
  EXPECT_EQ(model->subtitleStyle(), Style::noSpeak);
  EXPECT_TRUE(model->realTimeList().empty());
  model->expandSubtitle();
  EXPECT_EQ(model->subtitleStyle(), Style::noSpeak);
}

TEST_F(ConfSubtitleViewModelTest, HistoryPagesGoInFrontAndNoCaptionTwice) {
  windowModel();
  EXPECT_EQ(toParent(), (std::vector<std::string>{R"(subtitle_load {"textId":0})"}));
  // Before the first page came nothing is held, so a pull asks nothing more.
  model->loadMoreSubtitleList();
  clock.runUntilIdle();
  EXPECT_EQ(toParent().size(), 1u);
  finished = 0;
  // Live captions came first; the page goes in front, sorted, without the
  // caption already held.
  fromMain("subtitle_realtime",
           {{"textId", 41}, {"subtitle", line(41, "live")}, {"displayName", "Al"}});
  fromMain("subtitle_load",
           {{"success", true},
            {"subtitles", Json::array({line(40, "b"), line(38, "a"), line(41, "dup"), nullptr})},
            {"tagIds", Json::array({38})},
            {"nameMap", {{"10002", "Alice"}}}});
  EXPECT_EQ(ids(model->recordList()), (std::vector<int64_t>{38, 40, 41}));
  EXPECT_EQ(model->recordList()[2]->asrText, "live");
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(model->isSelfTagged(38));
  EXPECT_FALSE(model->isSelfTagged(std::nullopt));
  EXPECT_EQ(model->getMemberName(kAlice), "Alice");
  EXPECT_EQ(model->getMemberName(std::nullopt), "Unknown User");
  EXPECT_EQ(model->getMemberName(4242), "Unknown User");
  // The next pull asks for the page before the oldest held, and so does a
  // second pull while the first is on its way.
  windowCalls.clear();
  model->loadMoreSubtitleList();
  model->loadMoreSubtitleList();
  clock.runUntilIdle();
  EXPECT_EQ(toParent(), (std::vector<std::string>{R"(subtitle_load {"textId":38})",
                                                  R"(subtitle_load {"textId":38})"}));
  // A refusal ends the loading and changes nothing.
  fromMain("subtitle_load", {{"success", false}});
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(model->recordList().size(), 3u);
  // So does a page with a line that does not read, whose error the engine's
  // report gets.
  uncaught.clear();
  fromMain("subtitle_load",
           {{"success", true}, {"subtitles", Json::array({line(37, "c"), Json{{"textId", "x"}}})}});
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(model->recordList().size(), 3u);
  EXPECT_EQ(uncaught.size(), 1u);
  // Lists, names and marks of another kind fail the page the same way,
  // before anything of it is taken.
  uncaught.clear();
  const Json broken[] = {
      {{"success", true}, {"subtitles", line(37, "c")}},
      {{"success", true}, {"subtitles", Json::array({line(37, "c")})}, {"nameMap", {{"x", "A"}}}},
      {{"success", true}, {"subtitles", Json::array({line(37, "c")})}, {"nameMap", {{"7", 5}}}},
      {{"success", true}, {"subtitles", Json::array({line(37, "c")})}, {"tagIds", {"37"}}},
  };
  for (const Json& page : broken) fromMain("subtitle_load", page);
  EXPECT_EQ(finished, 3 + static_cast<int>(std::size(broken)));
  EXPECT_EQ(model->recordList().size(), 3u);
  EXPECT_TRUE(model->isSelfTagged(38));
  EXPECT_EQ(uncaught.size(), std::size(broken));
}

// A request the parent window refuses is no silent loss: the loading ends and
// the refusal reaches the engine's report of uncaught errors.
TEST_F(ConfSubtitleViewModelTest, ARefusedParentCallEndsTheLoadingAndIsReported) {
  host.answerMethods(kMultiWindowChannel, [this](const channels::MethodCall& call) {
    windowCalls.push_back(call);
    if (call.method == "invoke_parent_window_method")
      return engine::testing::ScriptedHost::MethodReply::failure("no_parent", "gone");
    return engine::testing::ScriptedHost::MethodReply::success();
  });
  uncaught.clear();
  AppRuntime::instance().lastRoutePath = "ConfSubtitleMainPage";
  model = ConfSubtitleViewModel::create();
  watch();
  clock.runUntilIdle();
  EXPECT_EQ(finished, 1);
  ASSERT_EQ(uncaught.size(), 1u);
  model->tagSubtitle(4, true);
  clock.runUntilIdle();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(uncaught.size(), 2u);
}

TEST_F(ConfSubtitleViewModelTest, NothingToLoadEndsTheLoadingAtOnce) {
  windowModel();
  fromMain("subtitle_load", {{"success", true}, {"subtitles", Json::array()}});
  EXPECT_EQ(finished, 1);
  windowCalls.clear();
  // Empty history.
  model->loadMoreSubtitleList();
  EXPECT_EQ(finished, 2);
  // The meeting's first caption is held.
  fromMain("subtitle_load", {{"success", true}, {"subtitles", Json::array({line(1, "first")})}});
  model->loadMoreSubtitleList();
  clock.runUntilIdle();
  EXPECT_EQ(finished, 4);
  EXPECT_TRUE(toParent().empty());
}

// The oldest line held decides the next pull: a text id that is there and is
// not 1 asks for the page before it, 0 included; none asks nothing.
TEST_F(ConfSubtitleViewModelTest, ThePullAsksBeforeTheOldestTextIdWhenItHasOne) {
  struct Case {
    std::optional<int64_t> oldest;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {std::nullopt, {}},
      {0, {R"(subtitle_load {"textId":0})"}},
      {1, {}},
      {7, {R"(subtitle_load {"textId":7})"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oldest ? std::to_string(*c.oldest) : "none");
    if (model) model->dispose();
    windowModel();
    Json oldest = line(0, "oldest");
    oldest["textId"] = c.oldest ? Json(*c.oldest) : Json(nullptr);
    // An absent text id sorts as 0, before the others.
    fromMain("subtitle_load",
             {{"success", true}, {"subtitles", Json::array({line(9, "later"), oldest})}});
    ASSERT_EQ(model->recordList().size(), 2u);
    EXPECT_EQ(model->recordList()[0]->textId, c.oldest);
    windowCalls.clear();
    finished = 0;
    model->loadMoreSubtitleList();
    clock.runUntilIdle();
    EXPECT_EQ(toParent(), c.asked);
    EXPECT_EQ(finished, c.asked.empty() ? 1 : 0);
  }
}

TEST_F(ConfSubtitleViewModelTest, TheWindowEngineHearsMarksRenamesAndSendsItsRequests) {
  windowModel();
  windowCalls.clear();
  model->setSubtitleStyle(Style::multiple);
  notified = 0;
  fromMain("subtitle_tag", Json::array({3, 4}));
  EXPECT_EQ(model->tagIds(), (std::set<int64_t>{3, 4}));
  EXPECT_EQ(notified, 1);
  fromMain("member_rename", {{"uid", 7}, {"displayName", "New Name"}});
  EXPECT_EQ(model->getMemberName(7), "New Name");
  EXPECT_EQ(renamed, 1);
  EXPECT_TRUE(logged("会中改名1：New Name"));
  // Unknown methods are ignored; arguments that do not read, a caption
  // included, fail their message, which the engine's report gets, and
  // change nothing.
  uncaught.clear();
  fromMain("subtitle_scroll", Json::object());
  EXPECT_TRUE(uncaught.empty());
  fromMain("member_rename", {{"uid", "7"}, {"displayName", "X"}});
  fromMain("member_rename", {{"uid", 7}});
  fromMain("subtitle_realtime", {{"subtitle", line(2, "x")}});
  fromMain("subtitle_realtime", {{"textId", 2}, {"subtitle", {{"textId", "2"}}}});
  fromMain("subtitle_realtime", {{"textId", 2}, {"subtitle", line(2, "x")}, {"displayName", 5}});
  fromMain("subtitle_tag", Json::array({3, "x"}));
  fromMain("subtitle_tag", Json::object());
  // A line of a member brings the name to keep for them.
  fromMain("subtitle_realtime", {{"textId", 2}, {"subtitle", line(2, "x")}});
  EXPECT_EQ(uncaught.size(), 8u);
  EXPECT_TRUE(model->recordList().empty());
  EXPECT_EQ(model->tagIds(), (std::set<int64_t>{3, 4}));
  EXPECT_EQ(model->getMemberName(7), "New Name");
  EXPECT_EQ(renamed, 1);
  // One without a member needs none.
  Json nobody = line(2, "x");
  nobody["member"] = nullptr;
  fromMain("subtitle_realtime", {{"textId", 2}, {"subtitle", nobody}});
  EXPECT_EQ(ids(model->recordList()), std::vector<int64_t>{2});
  EXPECT_EQ(uncaught.size(), 8u);
  model->tagSubtitle(5, true);
  model->tagSubtitle(std::nullopt, true);
  model->closeDesktopSubtitle();
  clock.runUntilIdle();
  EXPECT_EQ(toParent(), (std::vector<std::string>{R"(subtitle_tag {"textId":5,"isTag":true})",
                                                  "close_desktopWindow null"}));
  // After dispose the window's calls reach nobody.
  model->dispose();
  EXPECT_EQ(MultiWindowManager::multiWndEventMap().count(-1), 0u);
}

TEST_F(ConfSubtitleViewModelTest, TheSubtitleWindowGrowsUpwardsAndIgnoresItsOwnResizeExit) {
  QRectF frame(700, 1000, 510, 30);
  QPointF mouse(900, 1010);
  ConfSubtitleViewModel::setWindowProbeForTest(
      ConfSubtitleViewModel::WindowProbe{[&]() -> QCoro::Task<QRectF> { co_return frame; },
                                         [&]() -> QCoro::Task<QPointF> { co_return mouse; }});
  windowModel();
  auto frames = [this] {
    std::vector<std::string> out;
    for (const auto& a : windowTraffic())
      if (a.rfind("-1 setFrame", 0) == 0) out.push_back(a.substr(12));
    windowCalls.clear();
    return out;
  };
  frames();
  model->setSubtitleStyle(Style::single);
  engine::detach(model->_changeWinFrameWhenChangeStyle());
  clock.runUntilIdle();
  // noSpeak → single: same bottom and centre (955 is 700 + 510 / 2).
  EXPECT_EQ(frames(),
            (std::vector<std::string>{
                R"({"left":700.0,"top":1000.0,"width":510.0,"height":30.0,"absolute":true})"}));
  engine::detach(model->mouseEnterForWin());
  clock.runUntilIdle();
  EXPECT_TRUE(model->showHover());
  EXPECT_EQ(frames(),
            (std::vector<std::string>{
                R"({"left":700.0,"top":970.0,"width":510.0,"height":60.0,"absolute":true})"}));
  // The exit the resize itself caused: the pointer is still well inside.
  frame = QRectF(700, 970, 510, 60);
  engine::detach(model->mouseExitForWin());
  clock.runUntilIdle();
  EXPECT_TRUE(model->showHover());
  EXPECT_TRUE(frames().empty());
  // A real exit, 1 inside the edge.
  mouse = QPointF(701, 1010);
  engine::detach(model->mouseExitForWin());
  clock.runUntilIdle();
  EXPECT_FALSE(model->showHover());
  EXPECT_EQ(frames(),
            (std::vector<std::string>{
                R"({"left":700.0,"top":1000.0,"width":510.0,"height":30.0,"absolute":true})"}));
  // An enter from outside the frame changes nothing.
  frame = QRectF(700, 1000, 510, 30);
  mouse = QPointF(10, 10);
  engine::detach(model->mouseEnterForWin());
  clock.runUntilIdle();
  EXPECT_FALSE(model->showHover());
}

TEST_F(ConfSubtitleViewModelTest, MainEngineMarksNamesAndAConferenceSwitch) {
  mainModel();
  EXPECT_EQ(model->lastCid(), conference->cid);
  EXPECT_TRUE(logged("拉取字幕数据, cid:" + std::to_string(conference->cid)));
  caption(5, "a");
  model->setSubtitleStyle(Style::multiple);
  auto marked = conference->smartRecord.asrRecordsMap[5];
  marked->selfMarkTag = true;
  // Marks on lines without a text id, or not the user's own, name nothing.
  auto idless = std::make_shared<ZelkSmartRecordMessage>();
  idless->selfMarkTag = true;
  auto others = std::make_shared<ZelkSmartRecordMessage>();
  others->textId = 6;
  conference->smartRecord.manualMarkRecords = {marked, idless, others, marked};
  notified = 0;
  smart().notifySmartRecordManualTagChanged();
  EXPECT_EQ(model->tagIds(), (std::set<int64_t>{5}));
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(model->getMemberName(kAlice), "Alice");
  EXPECT_EQ(model->getMemberName(99), "Unknown User");
  // A rename in the running meeting is stored, logged and told; one of a
  // member the meeting does not hold stores nothing but is still told.
  renamed = 0;
  auto alice = conference->getMemberById(kAlice);
  alice->customName = "Al";
  service().notifyConferenceMemberChanged(*conference, alice, std::nullopt, std::string("Al"));
  EXPECT_EQ(model->getMemberName(kAlice), alice->_getShowName());
  EXPECT_TRUE(logged("会中改名2：" + alice->_getShowName()));
  auto stranger = ConferenceMember::create(98, std::nullopt, "Stranger");
  service().notifyConferenceMemberChanged(*conference, stranger, std::nullopt, std::string("S"));
  EXPECT_EQ(model->getMemberName(98), "Unknown User");
  EXPECT_EQ(renamed, 2);
  // A history page in the main engine takes its records from the captions.
  caption(3, "older");
  smart().notifySmartRecordListChangedForDesktop(
      Json{{"data",
            {{"result",
              Json::array({{{"text_id", "3"}}, {{"text_id", "2"}}, {{"text_id", "z"}}})}}}},
      true);
  EXPECT_EQ(ids(model->recordList()), (std::vector<int64_t>{5, 3}));
  // (3 was already held live, so the page added nothing.)
  // The same conference reloading changes nothing; another one empties all.
  finished = 0;
  service().notifyConfGetMembersComplete();
  EXPECT_EQ(model->recordList().size(), 2u);
  const auto oldCid = conference->cid;
  conference->cid += 1;
  service().notifyConfGetMembersComplete();
  EXPECT_TRUE(logged("清除字幕脏数据, lastCid:" + std::to_string(oldCid) +
                     ", curCid:" + std::to_string(conference->cid) + ", hasCode:"));
  EXPECT_TRUE(model->recordList().empty());
  EXPECT_TRUE(model->tagIds().empty());
  EXPECT_EQ(finished, 1);
}

}  // namespace
