// The separate AI-minutes window opened straight from the command line
// (--page ConfAigcWindow): the host stands in for the main meeting engine
// that would have opened it and answers its "window_ready" with the
// minutes of a running meeting, in the window's language.
#include "platform/host/aigc_scenarios.h"

#include <nlohmann/json.hpp>

#include <QTimer>
#include <cstdio>
#include <memory>

#include "platform/host/called_reply_events.h"
#include "platform/host/held_windows.h"
#include "platform/host/host_api_service.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/float_page_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/scenario_values.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;
constexpr char kPage[] = "ConfAigcWindow";
// In milliseconds: entry() adds minute * 60000 to it and caption() adds textId * 4000.
constexpr int64_t kBegin = 1766916000000;
// The colleagues of the world's weekly meeting who speak in its minutes.
constexpr int64_t kLead = 10002, kSecond = 10003;

// `uid`'s name in the window's language; the uid's digits for nobody the world knows.
std::string personIn(const service::ScenarioWorld* world, int64_t uid, bool en) {
  return personName(world, uid, en ? "en" : "zh");
}

// Builds one item of the minutes. `minute` counts from the meeting's begin, so minute 3 gives a
// sortTime of kBegin + 180000. Fields that only some types carry come in through `extra`.
Json entry(const char* type, const char* seg, int minute, const std::string& content,
           bool latest = false, Json extra = Json::object()) {
  Json map{{"type", type},   {"segId", seg},        {"content", content},
           {"sortTime", kBegin + minute * 60000},   {"isLatest", latest},
           {"deleted", false}};
  // Merged after the common fields, so a key in `extra` that repeats one of them replaces its
  // value.
  for (auto& [key, value] : extra.items()) map[key] = value;
  return map;
}

}  // namespace

// The items stand in rising order of minute and only the last one is marked latest. The segment
// ids matter outside this list: addWindow waits for the view ConfTopicDiscussion.s4 and hovers
// over ConfTopicDiscussion.s1, so both topics must keep their ids.
Json aigcMinutes(const service::ScenarioWorld* world, bool en) {
  auto t = [en](const char* english, const char* chinese) { return std::string(en ? english : chinese); };
  const std::string second = personIn(world, kSecond, en);
  // A topic's summary is an object with its own type and deleted mark, whereas the screenshot item
  // below carries its summary as a plain string.
  Json summary{{"type", "summary"}, {"content", t("Spend stays flat", "投入保持不变")},
               {"deleted", false}};
  return Json::array({
      entry("topic", "s1", 3, t("Q3 budget review", "第三季度预算评审"), false,
            Json{{"summary", summary}}),
      entry("point", "s1", 5, t("Cut travel costs by 10%", "差旅费用削减10%"), false,
            Json{{"uid", kLead}, {"uname", personIn(world, kLead, en)}, {"is_boss", true}}),
      entry("todo", "s1", 7, t("Send the revised plan by Friday", "周五前发出修订计划")),
      entry("flag", "s2", 12, t("Launch date", "发布日期")),
      entry("qa", "s2", 14, t("Who signs the vendor contract?", "供应商合同由谁签署？"), false,
            Json{{"question", t("Who signs the vendor contract?", "供应商合同由谁签署？")},
                 {"answerer",
                  en ? second + ", after legal review" : "法务审核后由" + second + "签署"}}),
      entry("screenShot", "s3", 20, t("Roadmap slide", "路线图"), false,
            Json{{"summary", t("Three milestones", "三个里程碑")}}),
      entry("upvote", "s3", 21, t("Ship the beta in May", "五月发布测试版")),
      entry("topic", "s4", 26, t("Launch timeline and owners", "发布时间表与负责人"), true),
  });
}

namespace {

// What the pointer opens over the bar: nothing, a chip's detail pop-up or the
// More list. Both pop-ups are float pages in the float panel's window.
enum class BarPopup { none, detail, more };

// After the sync, once the bar has laid out its row and its sweep has passed.
constexpr int kRowSettledMs = 1500;
// How often, and how many times, the panel is asked for its pop-up.
constexpr int kPopupPollMs = 200;
// 50 waits of 200 ms give the pop-up at least ten seconds before the script gives up; the time the
// panel takes to answer comes on top.
constexpr int kPopupPolls = 50;

// Opens a pop-up as the pointer does, by entering `view` of the bar, and
// makes the pop-up's window the one whose picture is written: the bar and
// the panel are held until the panel shows `popupView`; then the panel is
// released, and the bar closed once the panel has written its picture.
class BarPopupScript : public std::enable_shared_from_this<BarPopupScript> {
 public:
  BarPopupScript(DevHost& host, EngineId bar, std::string view, std::string popupView)
      : host_(host), input_(host), bar_(bar), view_(std::move(view)), popupView_(std::move(popupView)) {}

  // The object must already be owned by a shared_ptr, or shared_from_this() throws. The lambdas
  // made here hold the references that keep the script alive once the caller's own pointer is
  // gone. Both signals are connected before the hover is sent, so a panel that the hover brings up
  // is not missed.
  void start() {
    input_.send(bar_, "hold");
    auto self = shared_from_this();
    opened_ = QObject::connect(&host_, &DevHost::engineConnected, &host_,
                               [self](qint64 engine) { self->connected(engine); });
    // Ends the script when the panel or the bar goes. If it was the panel, the bar is closed as
    // well. stop() runs first, so closing the bar does not come back into this handler.
    gone_ = QObject::connect(&host_, &DevHost::engineGone, &host_, [self](qint64 engine) {
      if (engine != self->panel_ && engine != self->bar_) return;
      self->stop();
      if (engine == self->panel_ && self->host_.engine(self->bar_))
        self->host_.closeEngine(self->bar_, QStringLiteral("the pop-up's picture is written"));
    });
    QTimer::singleShot(kRowSettledMs, &host_, [self] {
      const std::string command = "hover " + self->view_;
      self->input_.send(self->bar_, command, [self, command](bool done) {
        if (!done) return self->fail(("the bar did not take \"" + command + "\"").c_str());
        self->poll(kPopupPolls);
      });
    });
  }

 private:
  // Takes the first engine that shows the panel page and ignores later ones, because panel_ is
  // then set. The panel is held as soon as it connects, before it can write a picture without the
  // pop-up in it.
  void connected(EngineId engine) {
    const EngineLink* link = host_.engine(engine);
    if (panel_ || !link || link->info().page != FloatPageService::kPanelPage) return;
    panel_ = engine;
    input_.send(engine, "hold");
  }
  // Makes one try after a wait. The next wait is set up only once this try has its answer, so no
  // two questions to the panel overlap. Started with 50, the try that finds `left` at 1 is the
  // fiftieth and last.
  void poll(int left) {
    auto self = shared_from_this();
    QTimer::singleShot(kPopupPollMs, &host_, [self, left] {
      auto again = [self, left] {
        if (left <= 1) return self->fail("the float panel showed no pop-up");
        self->poll(left - 1);
      };
      // A panel that has not connected yet uses up a try just like one that does not show the
      // pop-up.
      if (!self->panel_ || !self->host_.engine(self->panel_)) return again();
      self->input_.send(self->panel_, "shown " + self->popupView_, [self, again](bool shown) {
        if (!shown) return again();
        // Polling ends here. The remaining step, closing the bar, runs from the engineGone handler
        // once the panel has gone.
        self->input_.send(self->panel_, "release");
      });
    });
  }
  // The bar's own picture is written instead, and the failure named.
  void fail(const char* what) {
    reportStateNeverCame(std::string("the AI-minutes pop-up: ") + what);
    // Must come before the panel is closed: with the engineGone handler still connected, losing
    // the panel would close the bar too, and the bar's picture would be lost.
    stop();
    if (panel_ && host_.engine(panel_)) host_.closeEngine(panel_, QStringLiteral("scenario failed"));
    // The bar has been held since start(); without this it would keep waiting.
    input_.send(bar_, "release");
  }
  // Breaking the connections also drops the references to the script that their lambdas own.
  // Disconnecting a connection that is already broken only returns false, so a second call does no
  // harm.
  void stop() {
    QObject::disconnect(opened_);
    QObject::disconnect(gone_);
  }

  DevHost& host_;
  WindowInput input_;
  EngineId bar_;
  // 0 until the float panel's engine has connected; the checks above read it as "no panel yet".
  EngineId panel_ = 0;
  std::string view_, popupView_;
  QMetaObject::Connection opened_, gone_;
};

// Registers one scenario of the bar at the given width. `popup` decides both whether a
// BarPopupScript runs and which view has to show: the newest topic for the plain bar, otherwise
// the pop-up's own view. `what` is added straight after the width, so it brings its own
// punctuation.
void addWindow(HostScenarios& scenarios, const char* name, int width,
               BarPopup popup = BarPopup::none, const char* what = "") {
  scenarios.add(
      {name,
       "AI-minutes window (--page ConfAigcWindow) with a meeting's minutes, " +
           std::to_string(width) + " wide" + what,
       [width, popup](ScenarioContext& c) {
         MultiWindowService* windows = c.multiWindows;
         if (!windows) return;
         DevHost* host = &c.host;
         const service::ScenarioWorld* world = c.world;
         // Shared through a pointer, because the handler outlives this function and has to find
         // the flag set when it is called again. A repeated "window_ready" gets the minutes once
         // more but starts no second script.
         auto synced = std::make_shared<bool>(false);
         // Set before playSideWindow opens the window, so the first "window_ready" already finds
         // its answer. It captures the pointers it needs and not `c`, since it runs after this
         // function has returned.
         windows->setParentStandIn([windows, host, world, popup, synced](
                                       EngineId caller, const std::string& method,
                                       const channels::EncodableValue&) {
           if (method != "window_ready") return;
           EngineLink* link = host->engine(caller);
           // Chinese is the fallback: it is used for every language but "en", and also when the
           // caller's engine can no longer be found.
           const bool en = link && link->info().lang == "en";
           // The script starts ahead of the sync below, so the bar is told to hold before it gets
           // any minutes, and the settling time runs practically from the sync.
           if (popup != BarPopup::none && !*synced) {
             // The first topic, with its summary, or the More list.
             std::make_shared<BarPopupScript>(
                 *host, caller,
                 popup == BarPopup::detail ? "ConfTopicDiscussion.s1" : "ConfTopicMore",
                 popup == BarPopup::detail ? "ConfAigcPopupView" : "ConfAigcPopupMoreView")
                 ->start();
           }
           *synced = true;
           // conf_begin_time is the same base that entry() counts from, which puts the budget
           // topic three minutes into the meeting and the launch topic 26 minutes.
           windows->callFromParent(
               caller, "sync_message",
               encodableOf(Json{{"conf_begin_time", kBegin}, {"list", aigcMinutes(world, en)}}));
         });
         // The cast is needed because braces do not allow a variable int to be narrowed to double.
         playSideWindow(c, kPage, WindowFrame{100, 900, static_cast<double>(width), 40});
       },
       popup == BarPopup::none     ? ScenarioState{{"ConfTopicDiscussion.s4"}, "the minutes' newest topic"}
       : popup == BarPopup::detail ? ScenarioState{{"ConfAigcPopupView"}, "the topic's detail pop-up"}
                                   : ScenarioState{{"ConfAigcPopupMoreView"}, "the More list"}});
}

// ---- the subtitle window (--page ConfSubtitleMainPage) --------------------------------

constexpr char kSubtitlePage[] = "ConfSubtitleMainPage";
// Where the main engine puts it: centred 10 above the visible screen's bottom.
constexpr WindowFrame kSubtitleFrame{850, 1040, 220, 30};
// Each step well inside the picture's own settling time.
constexpr int kStepMs = 150;

// How far the scenario goes, each value including the steps before it: noSpeaker stops after the
// empty page, oneLine adds a live caption, and history then hovers over the window and opens the
// list.
enum class SubtitleShown { noSpeaker, oneLine, history };

// Builds one caption. `textId` also sets the start time at four seconds per id, so id 11 starts at
// kBegin + 44000 and a higher id is a later caption. `final` false marks a sentence still being
// spoken, in both textFlag and endFlag.
Json caption(int64_t textId, int64_t uid, const std::string& name, const std::string& text,
             bool final = true) {
  return Json{{"startTime", kBegin + textId * 4000}, {"endTime", nullptr},
              {"confBeginTime", kBegin},           {"speakerUid", uid},
              {"textFlag", final ? "FIN_TEXT" : "MID_TEXT"},
              {"textId", textId},                  {"asrText", text},
              {"refinedText", nullptr},            {"endFlag", final},
              {"thumbsupTagsCount", nullptr},      {"manualMarkTagsCount", nullptr},
              {"selfThumbsupTag", false},          {"selfMarkTag", false},
              {"recordOpened", true},              {"likeMembers", nullptr},
              {"flagMembers", nullptr},
              {"member", {{"uid", uid}, {"display_name", name}}}};
}

}  // namespace

// The ids run from 11 to 15 without a gap. The live caption of addSubtitleWindow continues with
// 16, and its tagIds names 13, the line on cutting by ten percent, so a change of ids here has to
// be carried over there.
Json subtitleHistory(const service::ScenarioWorld* world, bool en) {
  auto t = [en](const char* english, const char* chinese) { return std::string(en ? english : chinese); };
  const std::string lead = personIn(world, kLead, en), second = personIn(world, kSecond, en);
  return Json::array({
      caption(11, kLead, lead, t("Let's start with the budget for the third quarter.", "我们先从第三季度的预算开始。")),
      caption(12, kSecond, second, t("Travel costs went up by twelve percent.", "差旅费用上涨了百分之十二。")),
      caption(13, kLead, lead, t("Then we cut them by ten percent next quarter.", "那下个季度我们削减百分之十。")),
      caption(14, kSecond, second, t("I will send the revised plan by Friday.", "我周五前发出修订后的计划。")),
      caption(15, kLead, lead, t("Good, and the vendor contract needs legal review.", "好的，供应商合同还需要法务审核。")),
  });
}

namespace {

// `what` serves twice, as the end of the scenario's description and as the name of the state that
// has to show.
void addSubtitleWindow(HostScenarios& scenarios, const char* name, SubtitleShown shown,
                       const char* what) {
  scenarios.add(
      {name, std::string("subtitle window (--page ConfSubtitleMainPage): ") + what,
       [shown](ScenarioContext& c) {
         MultiWindowService* windows = c.multiWindows;
         if (!windows) return;
         DevHost* host = &c.host;
         const service::ScenarioWorld* world = c.world;
         WindowEvents* events = &c.windows;
         windows->setParentStandIn([=](EngineId caller, const std::string& method,
                                       const channels::EncodableValue&) {
           if (method != "subtitle_load") return;
           EngineLink* link = host->engine(caller);
           const bool en = link && link->info().lang == "en";
           const Json page =
               shown == SubtitleShown::noSpeaker ? Json::array() : subtitleHistory(world, en);
           // Starts as an object, so that a page without captions sends an empty map and not null.
           // Keys are the uids as text; a speaker with several captions just overwrites the same
           // entry, so the five captions leave two names, under "10002" and "10003".
           Json names = Json::object();
           for (const Json& line : page)
             names[std::to_string(line["speakerUid"].get<int64_t>())] = line["member"]["display_name"];
           windows->callFromParent(caller, "subtitle_load",
                                   encodableOf(Json{{"success", true},
                                                    {"subtitles", page},
                                                    {"tagIds", Json::array({13})},
                                                    {"nameMap", names}}));
           if (shown == SubtitleShown::noSpeaker) return;
           // Everything is captured by value, since the timers fire after this handler has
           // returned. With `windows` as their context object, Qt drops a pending step if the
           // service is destroyed first.
           QTimer::singleShot(kStepMs, windows, [=] {
             const std::string speaker = personIn(world, kSecond, en);
             // Passed as not final, which makes it a MID_TEXT caption. Its id has to match the
             // textId sent beside it below.
             const Json live = caption(16, kSecond, speaker,
                                       en ? "Agreed, I will ask legal today and share the notes"
                                          : "同意，我今天就找法务，并分享会议记录",
                                       false);
             windows->callFromParent(caller, "subtitle_realtime",
                                     encodableOf(Json{{"textId", 16}, {"subtitle", live},
                                                      {"displayName", speaker}}));
             if (shown != SubtitleShown::history) return;
             // The pointer over the window shows the title row; its button opens the history.
             QTimer::singleShot(kStepMs, windows, [=] {
               // Looked up only now, as the window may have closed during the waits. The pointer
               // goes to the middle of the frame: for a window still at 850, 1040 and 220 by 30
               // that is 960, 1055.
               const HostWindow* window = windows->window(caller);
               if (window)
                 events->setMouseLocation(window->frame.left + window->frame.width / 2,
                                          window->frame.top + window->frame.height / 2);
               // Shared, because the answer to the hover and the tap after it come when this
               // lambda is long over; their copies keep the input alive until then.
               auto input = std::make_shared<WindowInput>(*host);
               // The tap follows whether or not the hover was taken, after one more step that
               // gives the title row time to appear.
               input->send(caller, "hover ConfSubtitleBox", [=](bool) {
                 QTimer::singleShot(kStepMs, windows, [=] { input->tap(caller, "ConfSubtitleExpand"); });
               });
             });
           });
         });
         playSideWindow(c, kSubtitlePage, kSubtitleFrame);
       },
       {{shown == SubtitleShown::noSpeaker ? "ConfSubtitleNoSpeaker"
         : shown == SubtitleShown::oneLine ? "ConfSubtitleSinglePage"
                                           : "ConfSubtitleMultiPage"},
        what}});
}

// ---- the meeting-room device's AI window (--page /MeetingRoomAigcPage) ------------------

constexpr char kRoomPage[] = "/MeetingRoomAigcPage";

// The message travels as JSON text within the parameters, not as a structured value.
void pushInsight(HostApiService* api, EngineId engine, const Json& message) {
  api->toFrontMessage(engine, NA2FrontMessage{"ai_insight_n2f", message.dump()});
}

// Registers one scenario of the room window. `actions` are pushed in the order given, after the
// meeting's names, and `shows` lists the views that have to appear.
void addRoomWindow(HostScenarios& scenarios, const char* name, std::vector<Json> actions,
                   WindowFrame frame, const char* what, std::vector<std::string> shows) {
  scenarios.add(
      {name, std::string("meeting-room AI window (--page /MeetingRoomAigcPage): ") + what,
       [actions, frame](ScenarioContext& c) {
         DevHost* host = &c.host;
         HostApiService* api = &c.hostApi;
         WindowEvents* events = &c.windows;
         // The actions go to the first matching page only; a later page-ready event does not
         // replay them.
         auto seen = std::make_shared<bool>(false);
         // The end page counts down and then asks the host to close it.
         api->setEventHandler("ai_insight_f2n", [host](EngineId engine, const Front2NAMessage& m,
                                                       HostApiService::Completion done) {
           // With exceptions off, missing or malformed parameters give a discarded value, which is
           // no object, so the request is merely answered. The contains() test has to precede the
           // lookup, because [] on a const object requires the key to exist.
           const Json message = Json::parse(m.params.value_or(""), nullptr, false);
           if (message.is_object() && message.contains("action") &&
               message["action"] == "end_page_auto_close")
             host->closeEngine(engine, QStringLiteral("the end page closed itself"));
           done({}, std::nullopt);
         });
         // Connected before playSideWindow opens the page, so its ready event cannot be missed.
         QObject::connect(events, &WindowEvents::pageReady, events,
                          [=](qint64 engine, const QString& ready) {
           // Compares only the beginning, so a ready string that goes on after the route still
           // counts.
           if (*seen || !ready.startsWith(QString::fromLatin1(kRoomPage))) return;
           *seen = true;
           EngineLink* link = host->engine(engine);
           const bool en = link && link->info().lang == "en";
           const RoomMeeting meeting = roomMeeting(en);
           // The names go first, ahead of the scenario's own actions, so the pages those lead to
           // already have them.
           pushInsight(api, engine,
                       Json{{"action", "set_conf_info"},
                            {"data", {{"conf_name", meeting.confName},
                                      {"conf_room_name", meeting.roomName}}}});
           for (const Json& action : actions) pushInsight(api, engine, action);
         });
         playSideWindow(c, kRoomPage, frame);
       },
       {std::move(shows), what}});
}

}  // namespace

// The room window cuts a name past 13 characters; these read whole in it.
RoomMeeting roomMeeting(bool en) {
  // "Budget review" has exactly 13 characters, so a longer English name would be cut. The Chinese
  // name has 10.
  if (en) return {"Budget review", "Lakeside 5A"};
  return {"第三季度预算评审会议", "5A 湖畔会议室"};
}

void addAigcScenarios(HostScenarios& scenarios) {
  addWindow(scenarios, "aigc-window", 1028);
  addWindow(scenarios, "aigc-window-700", 700);
  addWindow(scenarios, "aigc-window-400", 400);
  addWindow(scenarios, "aigc-window-detail", 1028, BarPopup::detail,
            ": the pointer on the first topic opens its detail pop-up (the picture is the "
            "pop-up's window)");
  // Uses the narrow bar, since the More list holds what does not fit.
  addWindow(scenarios, "aigc-window-more", 400, BarPopup::more,
            ": the pointer on More opens the list of what does not fit (the picture is the "
            "list's window)");
  addSubtitleWindow(scenarios, "subtitle-none", SubtitleShown::noSpeaker,
                    "no one has spoken yet");
  addSubtitleWindow(scenarios, "subtitle-line", SubtitleShown::oneLine,
                    "the newest caption on one line");
  addSubtitleWindow(scenarios, "subtitle-history", SubtitleShown::history,
                    "the caption history, opened from the hovered title row");
  // Sends no actions: the ask page is expected from the meeting's names alone.
  addRoomWindow(scenarios, "room-aigc-ask", {}, WindowFrame{1540, 880, 360, 158},
                "the ask page of a meeting held in the room", {"MrAigcAskPage"});
  addRoomWindow(scenarios, "room-aigc-content",
                {Json{{"action", "ask_page_trigger_close"}}, Json{{"action", "aigc_new"}}},
                WindowFrame{1594, 560, 306, 400}, "the content page, insights loading",
                {"MrAigcContentPage", "MrAigcLoadingStrip"});
  // The order counts: the ask page is closed, the window folds into the ball, and only then does
  // the insight arrive, so that it is marked on the ball.
  addRoomWindow(scenarios, "room-aigc-ball",
                {Json{{"action", "ask_page_trigger_close"}}, Json{{"action", "show_fold_ball"}},
                 Json{{"action", "aigc_new"}}},
                WindowFrame{1700, 900, 174, 48}, "folded into the ball, a new insight marked",
                {"MrAigcBall", "MrAigcNewInsightDot"});
  // The end page asks to be closed with "end_page_auto_close", which the handler in addRoomWindow
  // answers by closing the engine.
  addRoomWindow(scenarios, "room-aigc-end", {Json{{"action", "conf_end"}, {"data", {{"enable_record", true}}}}},
                WindowFrame{1540, 880, 360, 158}, "the end page counting down",
                {"MrAigcEndPage"});
}

}  // namespace devhost
