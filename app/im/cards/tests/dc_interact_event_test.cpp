/*
 * Runs the card events for requests, the script bridge and file uploads as a tap would, with a
 * scripted host answering the messages they send. Cards are built from XML test data, either as a
 * bare engine whose event is called directly or as a shown DynamicCard that is clicked. The tests
 * then read back the host messages, the runs of a recording event, and file events from the bus.
 * Work goes on in queued tasks and timers, so settle() has to follow a step before its effects can
 * be read. A success event waiting for the next build is held by the shared DynamicEngineLogic,
 * which is why cards in one test affect each other.
 */
#include "app/im/cards/dc_interact_event.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_input_widget.h"
#include "app/im/cards/card_events.h"
#include "app/im/cards/card_prepare.h"
#include "app/im/cards/card_xml_parsers.h"
#include "app/im/cards/dynamic_card.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/im/cards/tests/recording_event.h"
#include "app/services/api2_front_impl.h"
#include "app/services/api2_host.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/user_manager.h"
#include "platform/engine/testing/window_events.h"
#include "platform/engine/tests/widgets_app.h"

namespace {

using engine::testing::widgetsApp;

// Searches all descendants and returns the first card view, or null when there is none or the
// widget itself is null, so callers can assert on the result.
DCCardView* cardViewIn(QWidget* widget) {
  if (!widget) return nullptr;
  for (auto* child : widget->findChildren<QWidget*>()) {
    if (auto* view = dynamic_cast<DCCardView*>(child)) return view;
  }
  return nullptr;
}

// The content-changed message carries its card map in this form.
std::string base64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

// Supplies the host answers and card maps for interactive events. The upload tests build on it and
// replace some of its answers.
class DCInteractEventTest : public CardTest {
 protected:
  DCInteractEventTest() {
    // The real events, except "recorded", which only notes its runs.
    EventParser::registerKind(
        "interactive_msg", [](const CardXmlNode&) { return std::make_shared<DCInteractEvent>(); });
    EventParser::registerKind(
        "recorded", [](const CardXmlNode&) { return std::make_shared<RecordingEvent>(); });
    // The recorded runs and the report counters are shared by the process, so what an earlier test
    // left has to go before this one counts.
    RecordingEvent::runs().clear();
    DCReportCounters::instance() = {};
    // Replaces the wait for the current user by a task that finishes at once, so events do not
    // hang on a login. The destructor puts the real initialisation back.
    cardUserReady() = []() -> QCoro::Task<void> { co_return; };
    host.answerHostEvent("dc_cache", Value());
    host.answerHostEvent("event_get_jssdk_version", Value(std::string("5")));
    host.answerHostEvent("dc_action", [this](const Front2NAMessage& m) {
      const json request = json::parse(*m.params);
      // The answer is read from the member at the time of the request, so a test can change it
      // after construction. Other actions get an empty value.
      if (request["action"] == "interact_event") return Value(std::string(interactAnswer));
      return Value();
    });
  }
  ~DCInteractEventTest() override {
    cardUserReady() = [] { return UserManager::initRealCurrentUser(); };
  }

  // Describes a card as the host would send it. The key comes back as msg_unique_key in the
  // actions the card sends, and the name is a prefix choosing the XML pair: "interact_",
  // "upload_", or empty for the plain card.
  json cardMap(const std::string& key, const std::string& name = "interact_") const {
    const std::string dir = std::string(VELACORD_TEST_DATA) + "/card_views/";
    return json{{"msg_unique_key", key},
                {"chat_info", json{{"chat_type", 1}, {"chat_id", 5}, {"s_basemsgid", 9}}},
                {"msg", readFile(dir + name + "message.xml")},
                {"template", readFile(dir + name + "template.xml")},
                {"dynamic_content", json::object()},
                {"engine_res_path", dir}};
  }
  // One round is not enough: a flushed timer may queue events whose handlers set new timers, which
  // the next round picks up. Longer chains than six would need more rounds.
  void settle() {
    for (int i = 0; i < 6; ++i) {
      clock.flush();
      QCoreApplication::processEvents();
    }
  }
  // Builds the card of a map and runs one of its events, as a tap does.
  void fire(const json& map, const char* event) {
    // The context below holds plain pointers to this logic and to the card's contents, so both
    // must stay alive until the last settle() has let the event finish.
    DynamicCardLogic logic;
    // Building is asynchronous, so the future may be read only after the loop has been pumped.
    auto built = engine::toFuture(logic.buildEngine(map));
    settle();
    auto card = built.get();
    DCEventContext context;
    context.contents = &card->wholeContent;
    context.chatInfo = logic.chatInfo.get();
    context.logic = &logic;
    card->getEvent(event)->onEvent(context);
    settle();
  }
  // Picks the interaction requests out of all sent actions, in sending order, and returns just
  // their data. The card's key lies outside that data and has to be read from sentActions().
  std::vector<json> interactRequests() const {
    std::vector<json> out;
    for (const auto& a : sentActions()) {
      if (a["action"] == "interact_event") out.push_back(a["action_data"]);
    }
    return out;
  }
  static void click(DCCardView& view, const QPointF& at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, view.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // On release the left button is named as the cause but no longer counted among the pressed
    // buttons, as Qt reports a real click.
    QMouseEvent release(QEvent::MouseButtonRelease, at, view.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QApplication::sendEvent(&view, &release);
  }
  // Counts from the start of the test, so a test with several cases has to compare against an
  // earlier count.
  size_t toasts() const { return host.sentMessages("show_native_toast").size(); }

  // Initialised before the constructor body and the tests run, so the application object exists
  // before the first widget is created.
  QApplication& app = widgetsApp();
  std::string interactAnswer = R"({"code":200})";
};

// Follows a success event from the click to its single run. The answer only arms it; the next card
// view built runs it, even if that view belongs to another card.
TEST_F(DCInteractEventTest, ClickSendsTheRequestAndTheSuccessRunsOnTheNextCardViewBuilt) {
  DynamicCard mine(cardMap("mk-a"));
  DynamicCard other1(cardMap("mk-b", ""));
  DynamicCard other2(cardMap("mk-c", ""));
  // The cards need a size and must be shown, so that the views are laid out and the click has a
  // rectangle to aim at.
  for (auto* card : {&mine, &other1, &other2}) {
    card->resize(400, 300);
    card->show();
  }
  settle();
  ASSERT_EQ(mine.shown(), DynamicCard::Shown::card);
  DCCardView* view = cardViewIn(mine.content());
  ASSERT_TRUE(view);
  const DCPlacedView* ok = nullptr;
  for (const auto& v : view->placedViews()) {
    if (v.node->key == "ok") ok = &v;
  }
  ASSERT_TRUE(ok);
  click(*view, ok->rect.center());
  settle();

  const auto requests = interactRequests();
  ASSERT_EQ(requests.size(), 1u);
  // Comparing the dumped text fixes the order of the keys too. The clicked button contributes its
  // own value (同意, "agree") as an interact field.
  EXPECT_EQ(requests[0].dump(),
            R"({"method":"confirm","card_id":"card-i","token":"tok-i","id":"ev_ok",)"
            R"("is_silent":false,"loading_style":"0","interact_fields":)"
            R"([{"name":"ok","value":"同意","field":"field"}]})");
  // Three cards are on screen, and the request must name the one that was clicked.
  EXPECT_EQ(sentActions()[0]["msg_unique_key"], "mk-a");
  // The host has already answered with success, yet nothing may have run before a build takes
  // place.
  EXPECT_TRUE(RecordingEvent::runs().empty());

  // Another card is built before the host says the card changed: the engine
  // has one waiting success event, and that build runs it, once.
  other1.build();
  other2.build();
  settle();
  EXPECT_EQ(RecordingEvent::runs(), std::vector<std::string>{"ev_after@1"});
  DynamicCardReceiver receiver(Api2FrontImpl::getEventBus());
  // The host now reports the change of the card that was clicked. Its success event has been used
  // already, so the rebuilds that follow must not add a run.
  receiver.onReceiveMsg(NA2FrontMessage{"dc_content_changed", base64(cardMap("mk-a").dump())});
  settle();
  other1.build();
  mine.build();
  settle();
  EXPECT_EQ(RecordingEvent::runs().size(), 1u);
}

// With code 500 the request has gone out, but no success event may be left waiting for the next
// build.
TEST_F(DCInteractEventTest, AFailedAnswerArmsNothing) {
  interactAnswer = R"({"code":500})";
  fire(cardMap("mk-a"), "ev_ok");
  EXPECT_EQ(interactRequests().size(), 1u);
  EXPECT_FALSE(DynamicEngineLogic::getInstance().interactSuccess);
}

// The success event is named under the contents the request ran with, such
// as a list row's own.
TEST_F(DCInteractEventTest, TheSuccessEventIsNamedUnderTheRunsContents) {
  DynamicCardLogic logic;
  auto built = engine::toFuture(logic.buildEngine(cardMap("mk-n")));
  settle();
  auto card = built.get();
  // A copy, so that the extra entry exists in the row alone. If the event looked its success event
  // up in the card's own contents, it would not find ev_after there.
  DCContentMap row = card->wholeContent;
  auto next = std::make_shared<TextItem>("next");
  next->content = "ev_after";
  row["next"] = next;
  DCEventContext context;
  // Points at the local row, which therefore has to outlive the settle() after the event.
  context.contents = &row;
  context.chatInfo = logic.chatInfo.get();
  context.logic = &logic;
  card->getEvent("ev_next")->onEvent(context);
  settle();
  ASSERT_EQ(interactRequests().size(), 1u);
  EXPECT_TRUE(DynamicEngineLogic::getInstance().interactSuccess);
  const auto armed = DynamicEngineLogic::getInstance().takeSuccessEvent();
  ASSERT_TRUE(armed);
  EXPECT_EQ(armed->key, "ev_after");
}

// An expired card sends no request. The user is told so by a toast for a confirm, whereas
// data_load fails silently.
TEST_F(DCInteractEventTest, ExpiredCardsSendNothing) {
  struct Case {
    // Added to the fixture's current time to give the expiry. At 0 the card is still valid, at -1
    // it has expired, so a card may be used up to and including its expiry time.
    int64_t expireOffset;
    const char* method;
    bool sent;
    bool toast;
  };
  const std::vector<Case> cases = {
      {0, "confirm", true, false},
      {-1, "confirm", false, true},
      {-1, "data_load", false, false},
  };
  for (const auto& c : cases) {
    // The first case succeeds and arms a success event in the shared logic, which would otherwise
    // be run by the build of the next case.
    DynamicEngineLogic::resetForTesting();
    // Messages add up over the cases, so each case looks at the difference from these counts.
    const size_t requestsBefore = interactRequests().size();
    const size_t toastsBefore = toasts();
    json map = cardMap("mk-e");
    std::string msg = map["msg"];
    // Replaces the 7 characters of the closing tag by the expiry tag and the closing tag again. If
    // the test data lost that tag, find() would give npos and replace() would throw.
    msg.replace(msg.find("</tags>"), 7,
                "<tag name=\"interactivity_expire\" value=\"" +
                    std::to_string(clock.now() + c.expireOffset) + "\"/></tags>");
    map["msg"] = msg;
    std::string tmpl = map["template"];
    // The 16 characters are the whole attribute method="confirm", so just the first event with
    // this method changes.
    tmpl.replace(tmpl.find("method=\"confirm\""), 16, std::string("method=\"") + c.method + "\"");
    map["template"] = tmpl;
    fire(map, "ev_ok");
    EXPECT_EQ(interactRequests().size() - requestsBefore, c.sent ? 1u : 0u) << c.expireOffset;
    EXPECT_EQ(toasts() - toastsBefore, c.toast ? 1u : 0u) << c.method;
  }
}

// Follows a bridge event to the request it names for the status "onsuccess", checking the call's
// parameters on the way and the data handed on afterwards.
TEST_F(DCInteractEventTest, BridgeAnswerRunsTheNamedRequestWithItsData) {
  host.answerHostEvent("dc_call_native_jssdk", [](const Front2NAMessage&) {
    return Value(std::string(R"({"status":"onsuccess","data":{"picked":[1,2]}})"));
  });
  DynamicCardLogic logic;
  auto built = engine::toFuture(logic.buildEngine(cardMap("mk-j")));
  settle();
  auto card = built.get();
  DCEventContext context;
  context.contents = &card->wholeContent;
  context.chatInfo = logic.chatInfo.get();
  context.logic = &logic;
  // The corners give left 10, top 20, right 110 and bottom 60, which come back as l, t, r and b in
  // the parameters sent to the bridge.
  context.rect = QRectF(QPointF(10, 20), QPointF(110, 60));
  card->getEvent("ev_js")->onEvent(context);
  settle();
  const auto calls = host.sentMessages("dc_call_native_jssdk");
  ASSERT_EQ(calls.size(), 1u);
  const json call = json::parse(*calls[0].params);
  EXPECT_EQ(call["method"], "QzQeJs.service.clientBot.pageRoute");
  // The event's own parameter a is kept, and the edges of the rectangle are added beside it.
  EXPECT_EQ(call["data"],
            json::parse(R"({"key":"QuickButtonMenuClick","param":{"a":1,"l":10.0,"t":20.0,)"
                        R"("r":110.0,"b":60.0}})"));
  const auto requests = interactRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["id"], "ev_bridged");
  // The field is named after the event and the status, ev_js and onsuccess. Its value is text, so
  // the data object arrives as serialised JSON.
  EXPECT_EQ(requests[0]["interact_fields"],
            json::parse(R"([{"name":"ev_js_onsuccess","value":"{\"picked\":[1,2]}",)"
                        R"("field":"field"}])"));

  // Without a version the bridge's version is asked all the same, and the
  // bridge is never called.
  const size_t asked = host.sentMessages("event_get_jssdk_version").size();
  card->getEvent("ev_js_old")->onEvent(context);
  settle();
  EXPECT_EQ(host.sentMessages("event_get_jssdk_version").size(), asked + 1);
  EXPECT_EQ(host.sentMessages("dc_call_native_jssdk").size(), 1u);
}

// The bridge answers after the user has left the card: its follow-up request
// still goes out for that card.
TEST_F(DCInteractEventTest, ABridgeAnswerAfterTheCardIsGoneStillSendsItsRequest) {
  // Holding the reply functions leaves the bridge call open, so that the test can answer it after
  // the card has been destroyed.
  std::vector<engine::testing::ScriptedHost::Reply> held;
  host.answerEventAsync(kApi2HostToHostMessage, "dc_call_native_jssdk",
                        [&held](const Value&, engine::testing::ScriptedHost::Reply reply) {
                          held.push_back(std::move(reply));
                        });
  // Owned through a pointer so that it can be destroyed in the middle of the test.
  auto card = std::make_unique<DynamicCard>(cardMap("mk-j"));
  card->resize(400, 300);
  card->show();
  settle();
  ASSERT_EQ(card->shown(), DynamicCard::Shown::card);
  DCCardView* view = cardViewIn(card->content());
  ASSERT_TRUE(view);
  QPointF js;
  for (const auto& v : view->placedViews()) {
    if (v.node->key == "js") js = v.rect.center();
  }
  // A point still at its default means that no view with the key js was placed, and the click
  // would miss.
  ASSERT_FALSE(js.isNull());
  window_events::Pointer pointer(*view);
  pointer.click(*view, js);
  settle();
  ASSERT_EQ(held.size(), 1u);

  // Destroys the card and its view while the call is open, so the follow-up request cannot rely on
  // either.
  card.reset();
  settle();
  // A reply given by hand has to wrap its value in a list, which answerHostEvent does not ask of
  // its handlers.
  held[0](Value(channels::EncodableList{Value(std::string(R"({"status":"onsuccess","data":"d"})"))}));
  settle();
  const auto requests = interactRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["id"], "ev_bridged");
  // Data that is text already goes on as it is, without the JSON quotes that serialising it would
  // add.
  EXPECT_EQ(requests[0]["interact_fields"],
            json::parse(R"([{"name":"ev_js_onsuccess","value":"d","field":"field"}])"));
  EXPECT_EQ(sentActions().back()["msg_unique_key"], "mk-j");
}

// An answer that is JSON but no object is a decoding failure of its own, logged.
TEST_F(DCInteractEventTest, ABridgeAnswerThatIsNoObjectIsLogged) {
  // The answer parses as JSON, so the failure arises only when it is used as an object. The bridge
  // was called once, and no follow-up request may go out.
  host.answerHostEvent("dc_call_native_jssdk",
                       [](const Front2NAMessage&) { return Value(std::string("[1]")); });
  fire(cardMap("mk-j"), "ev_js");
  EXPECT_EQ(host.sentMessages("dc_call_native_jssdk").size(), 1u);
  EXPECT_TRUE(interactRequests().empty());
  bool logged = false;
  // The failure is found by the name of the step in the host's log messages; a message without
  // parameters counts as empty text.
  for (const auto& m : host.sentMessages("log_event"))
    logged = logged || m.params.value_or("").find("processAsync: ") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(DCInteractEventTest, ABridgeEventWhoseVersionAskFailsReachesTheReport) {
  // The version is asked before the bridge is called, so this error must stop the event before the
  // call and any follow-up request.
  host.failHostEvent("event_get_jssdk_version", "E_FAIL", "no bridge");
  fire(cardMap("mk-j"), "ev_js");
  EXPECT_EQ(host.sentMessages("event_get_jssdk_version").size(), 1u);
  EXPECT_TRUE(host.sentMessages("dc_call_native_jssdk").empty());
  EXPECT_TRUE(interactRequests().empty());
  EXPECT_EQ(uncaught, std::vector<std::string>{"E_FAIL: no bridge"});
  // The error was expected here and has been checked, so it is taken off the fixture's list of
  // uncaught errors.
  uncaught.clear();
}

TEST_F(DCInteractEventTest, PageRouteParametersTakeTheRectangle) {
  // Four different edges, left 1, top 2, right 3 and bottom 4, so that the results show which ones
  // were used.
  const QRectF rect(QPointF(1, 2), QPointF(3, 4));
  const std::string method = "QzQeJs.service.clientBot.pageRoute";
  // This key takes the lower left corner: x is the left edge 1 and y the bottom edge 4. The
  // following cases change the key, the method or the rectangle in turn, and each leaves the
  // parameters as they were.
  EXPECT_EQ(DCJssdkEvent::processParams(json{{"key", "MessageFilterSortPage"}}, method, rect),
            (json{{"key", "MessageFilterSortPage"}, {"param", json{{"x", 1.0}, {"y", 4.0}}}}));
  EXPECT_EQ(DCJssdkEvent::processParams(json{{"key", "Other"}}, method, rect),
            (json{{"key", "Other"}}));
  EXPECT_EQ(DCJssdkEvent::processParams(json{{"key", "MessageFilterSortPage"}}, "other", rect),
            (json{{"key", "MessageFilterSortPage"}}));
  EXPECT_EQ(
      DCJssdkEvent::processParams(json{{"key", "MessageFilterSortPage"}}, method, std::nullopt),
      (json{{"key", "MessageFilterSortPage"}}));
  // A "param" that is no object fails the step: the parameters go unchanged.
  for (const char* key : {"MessageFilterSortPage", "QuickButtonMenuClick"}) {
    // The rectangle is added inside "param", so both keys that take one must fail when a text
    // stands there.
    EXPECT_THROW(DCJssdkEvent::processParams(json{{"key", key}, {"param", "p"}}, method, rect),
                 std::exception)
        << key;
  }
}

}  // namespace

namespace {

// A file input for the upload event: its limits and nothing else.
class TestFilesInput : public DCInputWidget {
 public:
  explicit TestFilesInput(CardXmlElement xml) : DCInputWidget(std::move(xml)) {
    // Takes over the three limits as attributes of the XML element, from which the tests set them
    // through the template.
    for (const char* name : {"accept_type", "limit_size", "limit_count"}) putAttr(*xml_, name);
  }
  std::string getWidgetType() const override { return "test_files"; }
  // An empty node is enough, since the upload event is called directly and not by clicking on this
  // view.
  DCViewPtr generateView(const LayoutParams&, const DCMargins&, const ViewBuildArgs&) override {
    return std::make_shared<DCViewNode>();
  }
  std::shared_ptr<DCWidget> copy() const override { return std::make_shared<TestFilesInput>(xml_); }
  bool isRemoveInputDraft(int, const DCContentMap&) const override { return false; }
  // No value means the widget adds nothing to the fields of a request.
  std::optional<std::vector<InteractField>> getUserInput() override { return std::nullopt; }
};

// Adds the upload event, a file widget and a record of the file events on the bus. The picker's
// answer is scripted, so no file dialog is involved.
class DCUploadEventTest : public DCInteractEventTest {
 protected:
  DCUploadEventTest() {
    WidgetParser::registerKind("test_files", [](CardXmlElement e, const WidgetParseContext&) {
      return std::make_shared<TestFilesInput>(std::move(e));
    });
    EventParser::registerKind("upload",
                              [](const CardXmlNode&) { return std::make_shared<DCUploadEvent>(); });
    subscription = Api2FrontImpl::getEventBus().on<FileCompleteEvent>(
        [this](const FileCompleteEvent& e) { events.push_back(e); });
  }
  // Runs the upload with the picked files and the two limits.
  void upload(const json& picked, const std::string& size, const std::string& count) {
    // Replaces the base fixture's answer for the same event: the picker gets the files, and every
    // other action, interaction requests included, an empty value.
    host.answerHostEvent("dc_action", [picked](const Front2NAMessage& m) {
      const json request = json::parse(*m.params);
      if (request["action"] == "open_file_selector") {
        return Value(json{{"selected_files", picked}}.dump());
      }
      return Value();
    });
    json map = cardMap("mk-u", "upload_");
    std::string tmpl = map["template"];
    // The template holds c="0" for the size limit and c="-3" for the count limit. They are 5 and 6
    // characters long, and both must be present or replace() throws.
    tmpl.replace(tmpl.find("c=\"0\""), 5, "c=\"" + size + "\"");
    tmpl.replace(tmpl.find("c=\"-3\""), 6, "c=\"" + count + "\"");
    map["template"] = tmpl;
    // Logic and card are members, unlike in fire(), so they are still there for work that goes on
    // after this function. Each call starts with a new logic.
    logic = DynamicCardLogic{};
    auto built = engine::toFuture(logic.buildEngine(map));
    settle();
    card = built.get();
    DCEventContext context;
    context.contents = &card->wholeContent;
    context.chatInfo = logic.chatInfo.get();
    context.logic = &logic;
    card->getEvent("ev_up")->onEvent(context);
    settle();
  }
  std::string file(const std::string& name, qint64 size) {
    const QString path = dir.filePath(QString::fromStdString(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // Gives the file its length without writing any content, which is enough for checks of the
    // size.
    f.resize(size);
    return path.toStdString();
  }
  std::vector<std::string> toastTexts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast")) {
      out.push_back(json::parse(*m.params)["message"].get<std::string>());
    }
    return out;
  }

  DynamicCardLogic logic;
  std::shared_ptr<DynamicCardEngine> card;
  std::vector<FileCompleteEvent> events;
  // Its handler writes to the events vector. Being declared after it, the subscription is
  // destroyed first.
  EventBus::Subscription subscription;
};

TEST_F(DCUploadEventTest, CountLimitKeepsTheFirstFiftyForBadLimits) {
  json picked = json::array();
  // The paths lead nowhere, so every upload fails by itself and no store is needed.
  for (int i = 0; i < 60; ++i)
    picked.push_back(json{{"path", "file:///nowhere/f" + std::to_string(i) + ".PDF"}});
  // Neither "abc" nor "-3" is a usable limit, so the count falls back to fifty and ten of the
  // sixty files are dropped with a toast.
  upload(picked, "abc", "-3");
  EXPECT_EQ(toastTexts(),
            std::vector<std::string>{"最多可上传50个文件，超出部分将无法上传，请确保文件选择正确"});
  // The picked event ran before any upload.
  EXPECT_EQ(RecordingEvent::runs(), std::vector<std::string>{"ev_picked@1"});
  ASSERT_FALSE(events.empty());
  // Fifty shown as they start, then one event per (failed) answer; only the last is complete.
  size_t starts = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (i < 50) {
      EXPECT_FALSE(events[i].completed);
      // The list grows by one with each file that starts: the first event has one file, the
      // fiftieth all fifty.
      EXPECT_EQ(events[i].files.size(), i + 1);
      ++starts;
    }
  }
  EXPECT_EQ(starts, 50u);
  // Fifty starts and fifty answers. A dropped file would add events here if it were uploaded after
  // all.
  ASSERT_EQ(events.size(), 100u);
  EXPECT_TRUE(events.back().completed);
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& e) { return e.completed; }), 1);
  EXPECT_EQ(events.back().files[0].type, "OTHER");
  EXPECT_EQ(events.back().files[0].name, "f0.PDF");
  EXPECT_EQ(events.back().files[0].localFilePath, "/nowhere/f0.PDF");
  EXPECT_EQ(events.back().files[0].uploadStatus, DCFileTransferStatus::failed);
}

TEST_F(DCUploadEventTest, SizeLimitIsInclusive) {
  // Each file is half a megabyte, 524288 bytes, and together they make exactly 1048576. The limit
  // applies to the sum and still admits a pick that reaches it.
  const std::string a = file("a.pdf", 512 * 1024), b = file("b.pdf", 512 * 1024);
  upload(json::array({json{{"path", a}}, json{{"path", b}, {"name", "second.pdf"}}}), "1", "5");
  EXPECT_TRUE(toastTexts().empty());
  ASSERT_GE(events.size(), 2u);
  // The second event is the start of the second file and lists both. The name given by the picker
  // wins over b.pdf, while the type still comes out as PDF.
  EXPECT_EQ(events[1].files[1].name, "second.pdf");
  EXPECT_EQ(events[1].files[1].type, "PDF");

  events.clear();
  // One byte more brings the sum to 1048577, just over the limit.
  const std::string c = file("c.pdf", 512 * 1024 + 1);
  upload(json::array({json{{"path", a}}, json{{"path", c}}}), "1", "5");
  EXPECT_EQ(toastTexts(), std::vector<std::string>{"文件上传不能超过1M"});
  // The whole pick is refused, including the file that would have fitted alone.
  EXPECT_TRUE(events.empty());
}

// The picker answers after the card has gone: the pick still runs the
// upload's success event for that card.
TEST_F(DCUploadEventTest, APickAfterTheCardIsGoneStillRunsItsSuccessEvent) {
  std::vector<engine::testing::ScriptedHost::Reply> held;
  host.answerEventAsync(kApi2HostToHostMessage, "dc_action",
                        [&held](const Value& message, engine::testing::ScriptedHost::Reply reply) {
                          // This form of the handler receives the raw channel message, so the
                          // request has to be unwrapped from the first entry of the list before
                          // its action can be read.
                          const auto* sent = host_api::unwrap<Front2NAMessage>(
                              message.as<channels::EncodableList>().at(0));
                          const json request = json::parse(*sent->params);
                          if (request["action"] == "open_file_selector") {
                            held.push_back(std::move(reply));
                          } else {
                            // Other actions are answered at once with an empty value. Holding them
                            // too would leave the follow-up request without an answer.
                            reply(Value(channels::EncodableList{Value()}));
                          }
                        });
  // Shared ownership lets the test give up its own hold on the logic while the picker is open; the
  // context has just a plain pointer to it.
  auto owned = std::make_shared<DynamicCardLogic>();
  auto built = engine::toFuture(owned->buildEngine(cardMap("mk-u", "upload_")));
  settle();
  auto engine = built.get();
  DCEventContext context;
  context.contents = &engine->wholeContent;
  context.chatInfo = owned->chatInfo.get();
  context.logic = owned.get();
  engine->getEvent("ev_up_ask")->onEvent(context);
  settle();
  ASSERT_EQ(held.size(), 1u);

  // The context's pointers into the logic must not be used by the test from here on. The engine is
  // still held, and only the answer to the picker is outstanding.
  owned.reset();
  settle();
  const json picked = json::array({json{{"path", file("a.pdf", 10)}}});
  held[0](Value(channels::EncodableList{Value(json{{"selected_files", picked}}.dump())}));
  settle();
  const auto requests = interactRequests();
  ASSERT_EQ(requests.size(), 1u);
  // The request comes from the upload's success event, and its action must still carry the key of
  // the card that was let go.
  EXPECT_EQ(requests[0]["method"], "picked");
  EXPECT_EQ(sentActions().back()["msg_unique_key"], "mk-u");
}

}  // namespace
