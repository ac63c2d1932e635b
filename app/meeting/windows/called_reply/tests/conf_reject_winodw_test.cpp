// The reject-reply window against a scripted host on the virtual clock: its
// height for the replies it shows, what a reply sends and when the
// confirmation follows, the close timer and the pointer, and the toast.
#include "app/meeting/windows/called_reply/conf_reject_winodw.h"

#include <QCoreApplication>
#include <algorithm>
#include <QLineEdit>
#include <QTest>

#include "app/im/panels/zelk_de_clined_toast.h"
#include "app/l10n/localization_scope.h"
#include "app/meeting/extras/zelk_reply_item.h"
#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/services/json_params.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/shell/controls/window_toast.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_channel.h"
#include "platform/engine/testing/window_events.h"

namespace {

using Json = nlohmann::ordered_json;

class ConfRejectWinodwTest : public ServicesTest {
 protected:
  ConfRejectWinodwTest() {
    ensureTestApplication();
    AppRuntime::instance().init();
    Api2Front::setup(&AppRuntime::api2FrontImpl());
    DesktopChannelManager::instance().init();
    host.answerHostEvent("get_window_id", Value(int64_t{7}));
    host.answerHostEvent(
        "get_view_frame_on_screen",
        Value(std::string(R"({"left":300.0,"top":200.0,"width":350.0,"height":230.0})")));
    host.answerHostEvent("local_report", Value());
    host.answerHostEvent("declined_reply_send_message", Value(true));
    host.answerMethods(kMultiWindowChannel, [this](const channels::MethodCall& call) {
      const Json args = fromEncodable(call.arguments);
      windowActions.push_back(args.value("action", call.method) +
                              (args.contains("args") && !args["args"].empty()
                                   ? " " + args["args"].dump()
                                   : ""));
      return engine::testing::ScriptedHost::MethodReply::success();
    });
  }
  ~ConfRejectWinodwTest() override {
    root.reset();
    settle();
  }

  void config(const Json& value) {
    host.answerHostEvent("front_call_native_ABTest", [value](const Front2NAMessage& m) {
      const Json params = Json::parse(*m.params);
      if (params["featureKey"] == "meeting_reject_quick_reply_config") return Value(value.dump());
      return Value();
    });
  }

  ConfRejectWinodw* open(const std::string& lang = "en", std::string name = "Ann Lee",
                         int64_t uid = 1001) {
    root = std::make_unique<QWidget>();
    new LocalizationScope(root.get(), Locale{lang, {}, {}});
    auto* page = new ConfRejectWinodw(std::move(name), uid, root.get());
    root->resize(350, 230);
    page->setGeometry(0, 0, 350, 230);
    root->show();
    settle();
    // The offscreen pointer may rest on the new window; put it elsewhere.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(page, &leave);
    return page;
  }

  void settle(int64_t ms = 0) {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      clock.runUntilIdle(ms);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  std::vector<Json> sentParams(const std::string& event) const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages(event)) out.push_back(Json::parse(m.params.value_or("null")));
    return out;
  }
  std::vector<Json> reports(const std::string& id) const {
    std::vector<Json> out;
    for (const Json& r : sentParams("local_report"))
      if (r.value("rep_id", "") == id) out.push_back(r);
    return out;
  }
  std::vector<std::string> frames() const {
    std::vector<std::string> out;
    for (const auto& a : windowActions)
      if (a.rfind("setFrame", 0) == 0 || a.rfind("update", 0) == 0) out.push_back(a);
    return out;
  }
  int closes() const { return static_cast<int>(std::count(windowActions.begin(), windowActions.end(), "close")); }

  std::unique_ptr<QWidget> root;
  std::vector<std::string> windowActions;
};

Json fiveReplies() {
  Json replies = Json::array();
  for (int i = 1; i <= 5; ++i)
    replies.push_back({{"common_reply_ch", "回复" + std::to_string(i)},
                       {"common_reply_en", "Reply " + std::to_string(i)}});
  return Json{{"common_replys", replies}, {"reply_wnd_interval", 8},
              {"message_send_toast_en", "Reply sent"}};
}

TEST_F(ConfRejectWinodwTest, TheWindowTakesTheHeightOfItsRepliesAtEveryBuild) {
  EXPECT_EQ(ConfRejectWinodw::replyViewHeight(3), 230);
  EXPECT_EQ(ConfRejectWinodw::replyViewHeight(5), 316);
  // An empty list keeps one row's room rather than shrinking below it.
  EXPECT_EQ(ConfRejectWinodw::replyViewHeight(0), ConfRejectWinodw::replyViewHeight(1));

  config(fiveReplies());
  ConfRejectWinodw* page = open();
  ASSERT_EQ(page->replyItems().size(), 5u);
  EXPECT_EQ(page->replyItems()[4]->text(), "Reply 5");
  const auto lines = logLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("[RejectViewModel]--asyncRefeshConfig: ", 0) == 0;
  }));
  // The built-in three come first, then the server's five; the frame keeps
  // the window's place and width.
  const auto shapes = frames();
  ASSERT_FALSE(shapes.empty());
  EXPECT_EQ(shapes.back(), "update {\"movable\":true}");
  ASSERT_GE(shapes.size(), 2u);
  const std::string last = shapes[shapes.size() - 2];
  EXPECT_NE(last.find("\"height\":316.0"), std::string::npos) << last;
  EXPECT_NE(last.find("\"left\":300.0"), std::string::npos) << last;
  EXPECT_NE(last.find("\"width\":350.0"), std::string::npos) << last;

  // Every build of the view asks again, at the same height too.
  windowActions.clear();
  page->resize(351, 230);
  settle();
  const auto again = frames();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_NE(again[0].find("\"height\":316.0"), std::string::npos) << again[0];
  EXPECT_EQ(again[1], "update {\"movable\":true}");
  // Rows stay within the width less 52.
  for (auto* item : page->replyItems()) EXPECT_LE(item->width(), 351 - 52);
}

TEST_F(ConfRejectWinodwTest, AQuickReplyIsReportedSentAndConfirmedOnlyOnceTheHostAnswers) {
  ConfRejectWinodw* page = open();
  EXPECT_EQ(page->titleText(), "Reject and send message to Ann Lee");
  ASSERT_EQ(page->replyItems().size(), 3u);
  EXPECT_EQ(page->replyItems()[1]->text(), "In a meeting. I will get back to you soon.");

  host.setReplyDelay(500);
  QTest::mouseClick(page->replyItems()[1], Qt::LeftButton);
  clock.advance(100);
  settle();
  const auto clicks = reports("20003.9.79");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0]["rep_params"], (Json{{"source", "2"}}));
  EXPECT_EQ(clicks[0]["rep_type"], "click");
  ASSERT_EQ(sentParams("declined_reply_send_message").size(), 1u);
  EXPECT_EQ(sentParams("declined_reply_send_message")[0],
            (Json{{"text", "In a meeting. I will get back to you soon."}, {"inviterUid", 1001}}));
  EXPECT_EQ(host.sentMessages("declined_reply_send_message")[0].msgType, "front_msg_type_normal");
  // Not before the host has taken it; a second tap meanwhile sends nothing.
  EXPECT_EQ(page->viewModel().rejectWindowType(), RejectWindowType::rejectReply);
  QTest::mouseClick(page->replyItems()[0], Qt::LeftButton);
  settle();
  host.setReplyDelay(0);
  clock.advance(1000);
  settle();
  EXPECT_EQ(sentParams("declined_reply_send_message").size(), 1u);
  EXPECT_EQ(page->viewModel().rejectWindowType(), RejectWindowType::replyToast);
  ASSERT_NE(page->toast(), nullptr);
  EXPECT_EQ(page->toast()->message(), "Successfully send to Ann Lee");
  EXPECT_NE(frames().back().find("false"), std::string::npos);  // no longer movable
}

TEST_F(ConfRejectWinodwTest, ARefusedReplyLeavesTheReplyView) {
  {
    host.failHostEvent("declined_reply_send_message", "send_failed", "offline");
    ConfRejectWinodw* page = open();
    page->inputField()->setText("Call you later");
    uncaught.clear();
    page->sendMsg("0");
    settle();
    EXPECT_EQ(sentParams("declined_reply_send_message").size(), 1u);
    EXPECT_EQ(page->viewModel().rejectWindowType(), RejectWindowType::rejectReply);
    EXPECT_EQ(page->inputField()->text(), "Call you later");
    // The user hears it failed; the failure itself reaches the engine's report.
    auto* toast = dynamic_cast<CommonToastView*>(WindowToast::instance().currentToast());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->message(), "Sending failed. Please try again later.");
    WindowToast::instance().removeAll();
    EXPECT_EQ(uncaught, (std::vector<std::string>{"send_failed: offline"}));
    uncaught.clear();
  }
  host.clearSent();
  host.answerHostEvent("declined_reply_send_message", Value(true));
  // A route without the caller's uid still replies, to uid 0.
  ConfRejectWinodw* page = open("en", "", 0);
  EXPECT_EQ(page->titleText(), "Reject and send message to ");
  page->sendMsg("1", "Hold on, be right there.");
  settle();
  const auto sent = sentParams("declined_reply_send_message");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Json{{"text", "Hold on, be right there."}, {"inviterUid", 0}}));
  EXPECT_EQ(page->viewModel().rejectWindowType(), RejectWindowType::replyToast);
}

TEST_F(ConfRejectWinodwTest, TheFieldSendsWithReturnOrTheMarkAndNeverEmpty) {
  ConfRejectWinodw* page = open();
  QLineEdit* field = page->inputField();
  EXPECT_EQ(field->placeholderText(), "(Customized Reply)");
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Return);
  QTest::mouseClick(page->sendMark(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(host.sentMessages("declined_reply_send_message").empty());
  EXPECT_FALSE(page->sendEnabled());

  QTest::keyClicks(field, QString(160, 'x'));
  EXPECT_EQ(field->text().size(), ConfRejectWinodw::kInputLimit);
  EXPECT_TRUE(page->sendEnabled());
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  ASSERT_EQ(sentParams("declined_reply_send_message").size(), 1u);
  EXPECT_EQ(sentParams("declined_reply_send_message")[0]["text"], std::string(150, 'x'));
  EXPECT_EQ(reports("20003.9.79")[0]["rep_params"], (Json{{"source", "0"}}));
  // A quick reply goes whole, whatever its length.
  host.clearSent();
  ConfRejectWinodw* again = open();
  const std::string longReply(400, 'y');
  again->sendMsg("1", longReply);
  settle();
  EXPECT_EQ(sentParams("declined_reply_send_message")[0]["text"], longReply);
}

// A press on the panel, its close button and quick replies included, moves
// the window; one on the input bar, its field or its send mark does not.
TEST_F(ConfRejectWinodwTest, APressMovesTheWindowExceptOnTheInputBar) {
  ConfRejectWinodw* page = open();
  QWidget* bar = page->inputField()->parentWidget();
  struct Press {
    const char* where;
    QWidget* widget;
    QPoint at;
    size_t drags;
  };
  const Press presses[] = {
      {"the send mark", page->sendMark(), QPoint(4, 4), 0},
      {"the bar's edge", bar, QPoint(2, 2), 0},
      {"the field", page->inputField(), QPoint(5, 5), 0},
      {"the panel", page, QPoint(page->width() - 5, 5), 1},
      // The panel's controls lie on it: a press there starts the move too.
      // The reply goes last: once sent, the toast takes the view's place.
      {"the close button", page->closeButton(), QPoint(3, 3), 1},
      {"a quick reply", page->replyItems()[0], QPoint(5, 5), 1},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.where);
    host.clearSent();
    QTest::mousePress(p.widget, Qt::LeftButton, {}, p.at);
    QTest::mouseRelease(p.widget, Qt::LeftButton, {}, p.at);
    settle();
    EXPECT_EQ(host.sentMessages("start_drag_window").size(), p.drags);
    if (p.widget == page->closeButton()) EXPECT_EQ(closes(), 1) << "the close button still closes";
  }
  // The quick reply pressed went out all the same.
  EXPECT_EQ(sentParams("declined_reply_send_message").size(), 1u);
}

TEST_F(ConfRejectWinodwTest, LeftAloneItClosesAfterTheIntervalThePointerHoldsItOpen) {
  ConfRejectWinodw* page = open();
  ASSERT_TRUE(page->countingDown());
  windowActions.clear();
  const int64_t start = clock.now();
  clock.advance(4999);
  EXPECT_EQ(closes(), 0);
  clock.advance(1);
  settle();
  EXPECT_EQ(closes(), 1);
  EXPECT_TRUE(reports("20003.9.80").empty());
  EXPECT_EQ(clock.now() - start, 5000);

  page = open();
  windowActions.clear();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(page, &enter);
  EXPECT_FALSE(page->countingDown());
  clock.advance(60000);
  EXPECT_EQ(closes(), 0);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(page, &leave);
  clock.advance(4999);
  EXPECT_EQ(closes(), 0);
  clock.advance(1);
  settle();
  EXPECT_EQ(closes(), 1);

  // The close button is a manual close: reported.
  page = open();
  windowActions.clear();
  host.clearSent();
  QTest::mouseClick(page->closeButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(closes(), 1);
  ASSERT_EQ(reports("20003.9.80").size(), 1u);
  EXPECT_EQ(reports("20003.9.80")[0]["rep_params"], (Json{{"close", "1"}}));
}

// The server's interval is taken as it is: none closes at once, a huge one
// waits.
TEST_F(ConfRejectWinodwTest, TheCloseTimerRunsForTheServersInterval) {
  config(Json{{"reply_wnd_interval", 0}});
  ConfRejectWinodw* page = open();
  windowActions.clear();
  // Counting restarts with the server's interval once the pointer has been
  // on the window and left it.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(page, &enter);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(page, &leave);
  clock.advance(1);
  settle();
  EXPECT_EQ(closes(), 1);

  config(Json{{"reply_wnd_interval", int64_t{1} << 62}});
  page = open();
  windowActions.clear();
  QCoreApplication::sendEvent(page, &enter);
  QCoreApplication::sendEvent(page, &leave);
  EXPECT_TRUE(page->countingDown());
  clock.advance(86400000);
  settle();
  EXPECT_EQ(closes(), 0);
}

TEST_F(ConfRejectWinodwTest, TheToastCountsDownAndClosesOrClosesAtOnceFromItsMark) {
  config(Json{{"toast_interval", 3}, {"message_send_toast_ch", "已回复"}});
  ConfRejectWinodw* page = open("zh");
  EXPECT_EQ(page->replyItems()[0]->text(), "我暂时不方便接听。");
  page->sendMsg("1", "我暂时不方便接听。");
  settle();
  ASSERT_NE(page->toast(), nullptr);
  // No "%s": a blank and the name follow.
  EXPECT_EQ(page->toast()->message(), "已回复 Ann Lee");
  EXPECT_FALSE(page->countingDown());
  EXPECT_NE(std::find(windowActions.begin(), windowActions.end(), "update {\"movable\":false}"),
            windowActions.end());
  bool shrunk = false;
  for (const auto& a : windowActions) shrunk |= a.find("\"height\":62.0") != std::string::npos;
  EXPECT_TRUE(shrunk);
  windowActions.clear();
  clock.advance(2999);
  EXPECT_EQ(closes(), 0);
  clock.advance(1);
  settle();
  EXPECT_EQ(closes(), 1);
  EXPECT_TRUE(reports("20003.9.80").empty());

  page = open("zh");
  page->sendMsg("0", "好的");
  settle();
  windowActions.clear();
  ASSERT_NE(page->toastCloseMark(), nullptr);
  QTest::mouseClick(page->toastCloseMark(), Qt::LeftButton);
  settle();
  EXPECT_EQ(closes(), 1);
  EXPECT_EQ(reports("20003.9.80").size(), 1u);
}

// Through the window as the user's pointer and keys come: a quick reply or
// the send mark sends on a tap of its own; a press taken off it, one brought
// to it from the panel, or one dragged past its end and back sends nothing,
// nor do the wheel and keys that reach no field.
TEST_F(ConfRejectWinodwTest, EachControlSendsOnlyOnATapOfItsOwnThroughTheWindow) {
  ConfRejectWinodw* page = open();
  window_events::Pointer pointer(*root);
  const QPointF panel(page->width() - 5, 8);
  const auto sent = [&] { return sentParams("declined_reply_send_message").size(); };
  pointer.enter(*root, panel);
  ASSERT_EQ(page->replyItems().size(), 3u);
  ZelkReplyItem* first = page->replyItems()[0];
  const QPointF middle = window_events::middleOf(*first);

  pointer.press(*first, middle);
  pointer.move(*root, panel);
  pointer.release(*root, panel);
  settle();
  EXPECT_EQ(sent(), 0u) << "pressed on a reply, let go on the panel";
  pointer.press(*root, panel);
  pointer.move(*page->replyItems()[1]);
  pointer.release(*page->replyItems()[1]);
  settle();
  EXPECT_EQ(sent(), 0u) << "pressed on the panel, let go on a reply";
  for (const double x : {-40.0, first->width() + 40.0}) {
    pointer.move(*first, middle);
    pointer.press(*first, middle);
    pointer.dragTo(*first, middle, {x, middle.y()});
    pointer.dragTo(*first, {x, middle.y()}, middle);
    pointer.release(*first, middle);
    settle();
    EXPECT_EQ(sent(), 0u) << "dragged past an end to " << x << " and back";
  }
  pointer.wheel(*first, middle, {0, -120});
  window_events::keyClick(*root, Qt::Key_Return);
  settle();
  EXPECT_EQ(sent(), 0u);
  EXPECT_EQ(page->viewModel().rejectWindowType(), RejectWindowType::rejectReply);

  // Typed into the field after a click on it; the mark pressed and taken
  // off sends nothing, Return sends the text.
  pointer.click(*page->inputField(), {10, 10});
  window_events::keyClicks(*root, QStringLiteral("Call you later"));
  EXPECT_EQ(page->inputField()->text(), "Call you later");
  EXPECT_TRUE(page->sendEnabled());
  pointer.press(*page->sendMark());
  pointer.move(*root, panel);
  pointer.release(*root, panel);
  settle();
  EXPECT_EQ(sent(), 0u);
  window_events::keyClick(*root, Qt::Key_Return);
  settle();
  ASSERT_EQ(sent(), 1u);
  EXPECT_EQ(sentParams("declined_reply_send_message")[0]["text"], "Call you later");
  EXPECT_EQ(reports("20003.9.79")[0]["rep_params"], (Json{{"source", "0"}}));
  EXPECT_EQ(page->viewModel().rejectWindowType(), RejectWindowType::replyToast);
}

// The quick reply's colour through the window: the pointer over it hovers,
// a held button shows it pressed wherever the pointer goes until it is let
// go, and a pointer dragged onto it from the panel with the button held
// shows it hovered.
TEST_F(ConfRejectWinodwTest, AQuickReplysColourFollowsThePointerThroughTheWindow) {
  ConfRejectWinodw* page = open();
  window_events::Pointer pointer(*root);
  const QPointF panel(page->width() - 5, 8);
  pointer.enter(*root, panel);
  ZelkReplyItem* first = page->replyItems()[0];
  const auto colour = [&] { return first->background().rgba(); };
  ASSERT_EQ(colour(), ZelkReplyItem::kPlain);
  pointer.move(*first);
  EXPECT_EQ(colour(), ZelkReplyItem::kHovered);
  pointer.press(*first);
  EXPECT_EQ(colour(), ZelkReplyItem::kPressed);
  pointer.move(*root, panel);
  EXPECT_EQ(colour(), ZelkReplyItem::kPressed) << "held, off the row";
  pointer.release(*root, panel);
  EXPECT_EQ(colour(), ZelkReplyItem::kPlain);
  pointer.press(*root, panel);
  pointer.move(*first);
  EXPECT_EQ(colour(), ZelkReplyItem::kHovered) << "dragged onto it from the panel";
  pointer.move(*root, panel);
  EXPECT_EQ(colour(), ZelkReplyItem::kPlain) << "dragged off again";
  pointer.move(*first);
  pointer.release(*first);
  settle();
  EXPECT_EQ(colour(), ZelkReplyItem::kHovered);
  pointer.move(*root, panel);
  EXPECT_EQ(colour(), ZelkReplyItem::kPlain);
}

// A tap is a press that stays near where it went down: a quick reply let
// go just past its edge still goes out.
TEST_F(ConfRejectWinodwTest, AQuickReplyLetGoJustPastItsEdgeIsStillATap) {
  ConfRejectWinodw* page = open();
  window_events::Pointer pointer(*root);
  ZelkReplyItem* second = page->replyItems()[1];
  const QPointF bottom(20, second->height() - 2);
  pointer.enter(*second, bottom);
  pointer.press(*second, bottom);
  pointer.move(*second, bottom + QPointF(0, 8));
  pointer.release(*second, bottom + QPointF(0, 8));
  settle();
  const auto sent = sentParams("declined_reply_send_message");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["text"], "In a meeting. I will get back to you soon.");
  EXPECT_EQ(reports("20003.9.79")[0]["rep_params"], (Json{{"source", "2"}}));
}

// The pointer leaving the window starts the close timer again, also while
// the confirmation shows: the window then closes after the reply interval
// even when the confirmation would stay longer.
TEST_F(ConfRejectWinodwTest, ThePointerLeavingTheConfirmationStartsTheCloseTimer) {
  config(Json{{"toast_interval", 10}, {"reply_wnd_interval", 5}});
  ConfRejectWinodw* page = open();
  window_events::Pointer pointer(*root);
  pointer.click(*page->replyItems()[0]);
  settle();
  ASSERT_NE(page->toast(), nullptr);
  EXPECT_FALSE(page->countingDown());
  windowActions.clear();
  pointer.leave();
  EXPECT_TRUE(page->countingDown());
  clock.advance(4999);
  EXPECT_EQ(closes(), 0);
  clock.advance(1);
  settle();
  EXPECT_EQ(closes(), 1);
  EXPECT_TRUE(reports("20003.9.80").empty());
  // Back in: the window system hands the next window a pointer inside.
  pointer.enter(*root, {5, 5});
}

// Each height asked for is set, also while the frame for an earlier one is
// still on its way: the window gets both, in the order asked.
TEST_F(ConfRejectWinodwTest, EveryHeightAskedForIsSetWhileAnEarlierOneWaits) {
  ConfRejectWinodw* page = open();
  windowActions.clear();
  host.setReplyDelay(100);
  engine::detach(page->viewModel().heightChanged(230));
  engine::detach(page->viewModel().heightChanged(62, RejectWindowType::replyToast));
  host.setReplyDelay(0);
  settle(1000);
  std::vector<std::string> heights, updates;
  for (const std::string& a : frames()) {
    if (a.rfind("setFrame", 0) == 0) heights.push_back(Json::parse(a.substr(9))["height"].dump());
    else updates.push_back(a);
  }
  EXPECT_EQ(heights, (std::vector<std::string>{"230.0", "62.0"}));
  EXPECT_EQ(updates,
            (std::vector<std::string>{"update {\"movable\":true}", "update {\"movable\":false}"}));
}

// Settings that arrive while the confirmation shows build it again: its
// text from them and its height asked anew, its countdown going on.
TEST_F(ConfRejectWinodwTest, SettingsArrivingUnderTheConfirmationBuildItAgain) {
  ConfRejectWinodw* page = open();
  window_events::Pointer pointer(*root);
  pointer.click(*page->replyItems()[0]);
  settle();
  ASSERT_NE(page->toast(), nullptr);
  EXPECT_EQ(page->toast()->message(), "Successfully send to Ann Lee");
  ZelkDeClinedToast* shown = page->toast();
  clock.advance(1000);
  windowActions.clear();
  config(Json{{"message_send_toast_en", "Reply sent to %s"}});
  engine::detach(page->viewModel().asyncRefeshConfig());
  settle();
  EXPECT_EQ(page->toast(), shown);
  EXPECT_EQ(page->toast()->message(), "Reply sent to Ann Lee");
  const auto shapes = frames();
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_NE(shapes[0].find("\"height\":62.0"), std::string::npos) << shapes[0];
  EXPECT_EQ(shapes[1], "update {\"movable\":false}");
  // Three seconds from when it first showed.
  windowActions.clear();
  clock.advance(1999);
  EXPECT_EQ(closes(), 0);
  clock.advance(1);
  settle();
  EXPECT_EQ(closes(), 1);
}

// The close controls and the pointer's way in and out, through the window:
// the pointer on the window holds it open; the close button and the
// confirmation's close mark close on a press and release on them, reported,
// and not when the press is taken off them; typing stops at 150 characters.
TEST_F(ConfRejectWinodwTest, TheCloseControlsAndThePointerThroughTheWindow) {
  ConfRejectWinodw* page = open();
  window_events::Pointer pointer(*root);
  const QPointF panel(page->width() - 5, 8);
  // The pointer starts outside the new window.
  pointer.leave();
  pointer.enter(*root, panel);
  EXPECT_FALSE(page->countingDown());
  pointer.leave();
  EXPECT_TRUE(page->countingDown());
  pointer.enter(*root, panel);
  EXPECT_FALSE(page->countingDown());

  windowActions.clear();
  pointer.press(*page->closeButton());
  pointer.move(*root, panel);
  pointer.release(*root, panel);
  settle();
  EXPECT_EQ(closes(), 0);
  pointer.click(*page->inputField(), {10, 10});
  window_events::keyClicks(*root, QString(160, 'x'));
  EXPECT_EQ(page->inputField()->text(), QString(150, 'x'));
  pointer.click(*page->closeButton());
  settle();
  EXPECT_EQ(closes(), 1);
  ASSERT_EQ(reports("20003.9.80").size(), 1u);

  page = open();
  pointer = window_events::Pointer(*root);
  pointer.enter(*root, panel);
  pointer.click(*page->replyItems()[2]);
  settle();
  ASSERT_NE(page->toastCloseMark(), nullptr);
  windowActions.clear();
  host.clearSent();
  pointer.press(*page->toastCloseMark());
  pointer.move(*root, {5, 5});
  pointer.release(*root, {5, 5});
  settle();
  EXPECT_EQ(closes(), 0);
  pointer.click(*page->toastCloseMark());
  settle();
  EXPECT_EQ(closes(), 1);
  EXPECT_EQ(reports("20003.9.80").size(), 1u);
}

TEST_F(ConfRejectWinodwTest, TheRouteDataReadsItsTwoFields) {
  struct Case {
    Json map;
    std::string name;
    int64_t uid;
  };
  const std::vector<Case> cases{
      {Json{{"inviterName", "Bo"}, {"inviterUid", 42}, {"calledPosition", {{"left", 1}}}}, "Bo", 42},
      {Json::object(), "", 0},
      {Json(), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map.dump());
    const RejectPageData data = RejectPageData::fromJson(c.map);
    EXPECT_EQ(data.inviterName, c.name);
    EXPECT_EQ(data.inviterUid, c.uid);
  }
  // Only what is missing takes "" and 0: another kind fails the page.
  for (const Json& bad : {Json{{"inviterName", 5}}, Json{{"inviterUid", "42"}},
                          Json{{"inviterUid", 1.5}}, Json::array()}) {
    EXPECT_THROW(RejectPageData::fromJson(bad), MeetingTypeError) << bad.dump();
  }
}

}  // namespace
