#include "app/im/cards/dc_interact_event.h"

#include <QApplication>
#include <QMouseEvent>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/cards/card_events.h"
#include "app/im/cards/card_prepare.h"
#include "app/im/cards/dynamic_card.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/im/cards/tests/recording_event.h"
#include "app/services/api2_front_impl.h"
#include "app/services/user_manager.h"

namespace {

QApplication& widgetsApp() {
  static int argc = 1;
  static char name[] = "interact-event-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

DCCardView* cardViewIn(QWidget* widget) {
  if (!widget) return nullptr;
  for (auto* child : widget->findChildren<QWidget*>()) {
    if (auto* view = dynamic_cast<DCCardView*>(child)) return view;
  }
  return nullptr;
}

std::string base64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

class DCInteractEventTest : public CardTest {
 protected:
  DCInteractEventTest() {
    // The real events, except "recorded", which only notes its runs.
    EventParser::registerKind(
        "interactive_msg", [](const CardXmlNode&) { return std::make_shared<DCInteractEvent>(); });
    EventParser::registerKind(
        "recorded", [](const CardXmlNode&) { return std::make_shared<RecordingEvent>(); });
    RecordingEvent::runs().clear();
    DCReportCounters::instance() = {};
    cardUserReady() = []() -> QCoro::Task<void> { co_return; };
    host.answerHostEvent("dc_cache", Value());
    host.answerHostEvent("event_get_jssdk_version", Value(std::string("5")));
    host.answerHostEvent("dc_action", [this](const Front2NAMessage& m) {
      const json request = json::parse(*m.params);
      if (request["action"] == "interact_event") return Value(std::string(interactAnswer));
      return Value();
    });
  }
  ~DCInteractEventTest() override {
    cardUserReady() = [] { return UserManager::initRealCurrentUser(); };
  }

  json cardMap(const std::string& key, const std::string& name = "interact_") const {
    const std::string dir = std::string(VELACORD_TEST_DATA) + "/card_views/";
    return json{{"msg_unique_key", key},
                {"chat_info", json{{"chat_type", 1}, {"chat_id", 5}, {"s_basemsgid", 9}}},
                {"msg", readFile(dir + name + "message.xml")},
                {"template", readFile(dir + name + "template.xml")},
                {"dynamic_content", json::object()},
                {"engine_res_path", dir}};
  }
  void settle() {
    for (int i = 0; i < 6; ++i) {
      clock.flush();
      QCoreApplication::processEvents();
    }
  }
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
    QMouseEvent release(QEvent::MouseButtonRelease, at, view.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QApplication::sendEvent(&view, &release);
  }
  size_t toasts() const { return host.sentMessages("show_native_toast").size(); }

  QApplication& app = widgetsApp();
  std::string interactAnswer = R"({"code":200})";
};

TEST_F(DCInteractEventTest, ClickSendsTheRequestAndTheSuccessRunsOnItsOwnRebuiltCard) {
  DynamicCard mine(cardMap("mk-a"));
  DynamicCard other1(cardMap("mk-b", ""));
  DynamicCard other2(cardMap("mk-c", ""));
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
  EXPECT_EQ(requests[0].dump(),
            R"({"method":"confirm","card_id":"card-i","token":"tok-i","id":"ev_ok",)"
            R"("is_silent":"false","loading_style":"0","interact_fields":)"
            R"([{"name":"ok","value":"同意","field":"field"}]})");
  EXPECT_EQ(sentActions()[0]["msg_unique_key"], "mk-a");
  EXPECT_TRUE(RecordingEvent::runs().empty());

  // Two other cards are built before the host says the card changed.
  other1.build();
  other2.build();
  settle();
  EXPECT_TRUE(RecordingEvent::runs().empty());
  DynamicCardReceiver receiver(Api2FrontImpl::getEventBus());
  receiver.onReceiveMsg(NA2FrontMessage{"dc_content_changed", base64(cardMap("mk-a").dump())});
  settle();
  EXPECT_EQ(RecordingEvent::runs(), std::vector<std::string>{"ev_after@1"});
  other1.build();
  mine.build();
  settle();
  EXPECT_EQ(RecordingEvent::runs().size(), 1u);
}

TEST_F(DCInteractEventTest, AFailedAnswerArmsNothing) {
  interactAnswer = R"({"code":500})";
  DynamicCardLogic logic;
  auto built = engine::toFuture(logic.buildEngine(cardMap("mk-a")));
  settle();
  auto card = built.get();
  DCEventContext context;
  context.contents = &card->wholeContent;
  context.chatInfo = logic.chatInfo.get();
  context.logic = &logic;
  card->getEvent("ev_ok")->onEvent(context);
  settle();
  EXPECT_EQ(interactRequests().size(), 1u);
  EXPECT_FALSE(DynamicEngineLogic::getInstance().interactSuccess);
}

TEST_F(DCInteractEventTest, ExpiredCardsSendNothing) {
  struct Case {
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
    DynamicEngineLogic::resetForTesting();
    const size_t requestsBefore = interactRequests().size();
    const size_t toastsBefore = toasts();
    json map = cardMap("mk-e");
    std::string msg = map["msg"];
    msg.replace(msg.find("</tags>"), 7,
                "<tag name=\"interactivity_expire\" value=\"" +
                    std::to_string(clock.now() + c.expireOffset) + "\"/></tags>");
    map["msg"] = msg;
    std::string tmpl = map["template"];
    tmpl.replace(tmpl.find("method=\"confirm\""), 16, std::string("method=\"") + c.method + "\"");
    map["template"] = tmpl;
    DynamicCardLogic logic;
    auto built = engine::toFuture(logic.buildEngine(map));
    settle();
    auto card = built.get();
    DCEventContext context;
    context.contents = &card->wholeContent;
    context.chatInfo = logic.chatInfo.get();
    context.logic = &logic;
    card->getEvent("ev_ok")->onEvent(context);
    settle();
    EXPECT_EQ(interactRequests().size() - requestsBefore, c.sent ? 1u : 0u) << c.expireOffset;
    EXPECT_EQ(toasts() - toastsBefore, c.toast ? 1u : 0u) << c.method;
  }
}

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
  context.rect = QRectF(QPointF(10, 20), QPointF(110, 60));
  card->getEvent("ev_js")->onEvent(context);
  settle();
  const auto calls = host.sentMessages("dc_call_native_jssdk");
  ASSERT_EQ(calls.size(), 1u);
  const json call = json::parse(*calls[0].params);
  EXPECT_EQ(call["method"], "QzQeJs.service.clientBot.pageRoute");
  EXPECT_EQ(json::parse(call["data"].get<std::string>()),
            json::parse(R"({"key":"QuickButtonMenuClick","param":{"a":1,"l":10.0,"t":20.0,)"
                        R"("r":110.0,"b":60.0}})"));
  const auto requests = interactRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["id"], "ev_bridged");
  EXPECT_EQ(requests[0]["interact_fields"],
            json::parse(R"([{"name":"ev_js_onsuccess","value":"{\"picked\":[1,2]}",)"
                        R"("field":"field"}])"));

  // Without a version the bridge is never called.
  card->getEvent("ev_js_old")->onEvent(context);
  settle();
  EXPECT_EQ(host.sentMessages("dc_call_native_jssdk").size(), 1u);
}

TEST_F(DCInteractEventTest, PageRouteParametersTakeTheRectangle) {
  const QRectF rect(QPointF(1, 2), QPointF(3, 4));
  const std::string method = "QzQeJs.service.clientBot.pageRoute";
  EXPECT_EQ(DCJssdkEvent::processParams(json{{"key", "MessageFilterSortPage"}}, method, rect),
            (json{{"key", "MessageFilterSortPage"}, {"param", json{{"x", 1.0}, {"y", 4.0}}}}));
  EXPECT_EQ(DCJssdkEvent::processParams(json{{"key", "Other"}}, method, rect),
            (json{{"key", "Other"}}));
  EXPECT_EQ(DCJssdkEvent::processParams(json{{"key", "MessageFilterSortPage"}}, "other", rect),
            (json{{"key", "MessageFilterSortPage"}}));
  EXPECT_EQ(
      DCJssdkEvent::processParams(json{{"key", "MessageFilterSortPage"}}, method, std::nullopt),
      (json{{"key", "MessageFilterSortPage"}}));
}

}  // namespace
