// The in-meeting chat window in its own engine against a scripted host:
// the manager's syncs and the jump to the end, the new-message count, the
// input's limits, and the switch to the separate window with top-most.
#include "app/meeting/windows/chat/conf_chat_im.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <cstdlib>

#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/im/chat_item.h"
#include "app/meeting/windows/chat/chat_input_edit.h"
#include "app/meeting/model/data/message_content.h"
#include "app/services/json_params.h"
#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/window_toast.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/multi_window_manager.h"
#include "platform/engine/future.h"
#include "platform/engine/testing/window_events.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
using Value = channels::EncodableValue;
constexpr int64_t kOwnId = 9;

Json messageJson(int64_t id, const std::string& from, const std::string& text, bool self = false) {
  ConferenceMessage m(self ? 1 : 2, from, std::nullopt, 1, id, 0, "user",
                      std::vector<std::shared_ptr<MessageContent>>{
                          std::make_shared<MessageContentText>(text)},
                      1700000000000 + id);
  m.isSelfMsg = self;
  return m.toJson();
}

Json manyMessages(int n, int64_t first = 1) {
  Json list = Json::array();
  for (int64_t i = first; i < first + n; ++i)
    list.push_back(messageJson(i, "Ann", "message number " + std::to_string(i)));
  return list;
}

class ConfChatIMTest : public im_testing::IMPanelsTest {
 protected:
  ConfChatIMTest() {
    MultiWindowManager::resetForTesting();
    ControlClock::setCurrent(&controls);
    WindowToast::instance().removeAll();
    host.answerHostEvent("get_window_id", Value(kOwnId));
    const Value frame(std::string(R"({"left":100.0,"top":300.0,"width":344.0,"height":416.0})"));
    host.answerHostEvent("get_view_frame_on_screen", frame);
    host.answerHostEvent("get_frame_of_screen", frame);
    host.answerHostEvent(
        "get_visible_frame_of_screen",
        Value(std::string(R"({"left":0.0,"top":25.0,"width":1920.0,"height":1055.0})")));
    host.answerMethods(kMultiWindowChannel, [this](const channels::MethodCall& call) {
      const Json args = fromEncodable(call.arguments);
      if (call.method == "invoke_parent_window_method") parentCalls.push_back(args);
      if (call.method == "do_window_action") windowActions.push_back(args);
      return engine::testing::ScriptedHost::MethodReply::success();
    });
  }
  ~ConfChatIMTest() override {
    page.reset();
    WindowToast::instance().removeAll();
    MultiWindowManager::resetForTesting();
    ControlClock::setCurrent(nullptr);
  }

  ConfChatIM& open() {
    page = std::make_unique<ConfChatIM>(root.get());
    root->show();
    page->show();
    settle();
    wait(200);  // the first jump to the end is over
    return *page;
  }
  // Moves the virtual clock by exactly `ms`, then lets the views settle.
  void wait(int64_t ms) {
    clock.advance(ms);
    controls.advance(static_cast<double>(ms));
    settle();
  }
  void call(int64_t windowId, const std::string& method, const Json& args) {
    engine::detach(MultiWindowManager::handleCall(
        method, toEncodable(Json{{"windowId", windowId}, {"args", args}})));
    settle();
  }
  void fromParent(const std::string& method, const Json& args) { call(-1, method, args); }
  std::vector<std::string> parentMethods() const {
    std::vector<std::string> out;
    for (const auto& c : parentCalls) out.push_back(c.value("method", ""));
    return out;
  }
  QScrollBar& bar() { return *page->list()->verticalScrollBar(); }
  std::string takeToast() {
    settle();
    auto* view = dynamic_cast<CommonToastView*>(WindowToast::instance().currentToast());
    const std::string text = view ? view->message().toStdString() : "";
    WindowToast::instance().removeAll();
    return text;
  }
  // The window updates of the own window, their options.
  std::vector<Json> updates() const {
    std::vector<Json> out;
    for (const auto& a : windowActions)
      if (a.value("action", "") == "update" && a.value("windowId", 0) == kOwnId)
        out.push_back(a.at("args"));
    return out;
  }

  ManualControlClock controls;
  std::unique_ptr<ConfChatIM> page;
  std::vector<Json> parentCalls;
  std::vector<Json> windowActions;
};

TEST_F(ConfChatIMTest, FetchShowsTheListAcknowledgesAndJumpsToTheEndAfter200Ms) {
  open();
  ASSERT_FALSE(parentCalls.empty());
  EXPECT_EQ(parentMethods()[0], "window_ready");
  parentCalls.clear();
  fromParent("sync_message", Json{{"type", "fetch"}, {"list", manyMessages(30)}});
  ASSERT_EQ(page->items().size(), 30u);
  EXPECT_EQ(parentMethods(), (std::vector<std::string>{"report_read_ack"}));
  ASSERT_GT(bar().maximum(), 0) << "30 rows overflow the panel";
  // Growing rows are no scroll: no control, and the jump waits its 200 ms.
  EXPECT_EQ(page->scrollToEnd(), nullptr);
  wait(199);
  EXPECT_EQ(bar().value(), 0);
  wait(1);
  wait(300);
  EXPECT_EQ(bar().value(), bar().maximum());
  EXPECT_FALSE(page->jumpingToBottom()) << "the end stayed put, the jump ended";
  EXPECT_EQ(page->scrollToEnd(), nullptr);

  // Unreadable syncs change nothing: a message that does not read fails its
  // sync, which the engine's report gets, and a list with one keeps the old list.
  std::vector<std::string> reports;
  const auto previous = engine::setUncaughtErrorHandler(
      [&reports](std::exception_ptr e) { reports.push_back(engine::describeError(e)); });
  fromParent("sync_message", Json{{"type", "recv"}, {"msg", "not a map"}});
  fromParent("sync_message", Json{{"type", "recv"}, {"msg", Json{{"msgId", "x"}}}});
  fromParent("sync_message", Json{{"type", "fetch"}});
  fromParent("sync_message", Json{{"type", "fetch"}, {"list", Json::object()}});
  fromParent("sync_message", Json::array());
  EXPECT_EQ(page->items().size(), 30u);
  Json mixed = manyMessages(2);
  mixed.push_back(Json{{"isSelfMsg", "yes"}});
  fromParent("sync_message", Json{{"type", "fetch"}, {"list", mixed}});
  EXPECT_EQ(page->items().size(), 30u);
  engine::setUncaughtErrorHandler(previous);
  EXPECT_EQ(reports.size(), 6u);
  // Any type but "recv", none included, takes the list.
  fromParent("sync_message", Json{{"list", manyMessages(3)}});
  EXPECT_EQ(page->items().size(), 3u);
  fromParent("sync_message", Json{{"type", "fetch"}, {"list", manyMessages(2)}});
  EXPECT_EQ(page->items().size(), 2u);
  // A short list is at its end: no control.
  EXPECT_EQ(bar().maximum(), 0);
  EXPECT_EQ(page->scrollToEnd(), nullptr);
}

TEST_F(ConfChatIMTest, ReceivedMessagesCountWhileScrolledUpAndAnOwnMessageJumps) {
  open();
  fromParent("sync_message", Json{{"type", "fetch"}, {"list", manyMessages(30)}});
  wait(500);
  ASSERT_EQ(bar().value(), bar().maximum());
  bar().setValue(0);  // the user scrolls up
  settle();
  ASSERT_NE(page->scrollToEnd(), nullptr);
  EXPECT_TRUE(page->scrollToEndText().isEmpty()) << "no count yet: the round arrow";

  fromParent("sync_message", Json{{"type", "recv"}, {"msg", messageJson(40, "Bo", "one")}});
  fromParent("sync_message", Json{{"type", "recv"}, {"msg", messageJson(41, "Bo", "two")}});
  wait(500);
  EXPECT_EQ(page->items().size(), 32u);
  EXPECT_EQ(page->viewModel().newMessageCount, 2);
  EXPECT_EQ(page->scrollToEndText(), "2 new messages");
  EXPECT_EQ(bar().value(), 0) << "no jump while scrolled up";

  fromParent("sync_message", Json{{"type", "recv"}, {"msg", messageJson(42, "Me", "mine", true)}});
  EXPECT_EQ(page->viewModel().newMessageCount, 0);
  EXPECT_EQ(page->scrollToEnd(), nullptr);
  wait(199);
  EXPECT_EQ(bar().value(), 0);
  wait(301);
  EXPECT_EQ(bar().value(), bar().maximum());

  // Scrolling away within the 200 ms stops the jump.
  fromParent("sync_message", Json{{"type", "recv"}, {"msg", messageJson(43, "Bo", "three")}});
  bar().setValue(0);
  wait(500);
  EXPECT_EQ(bar().value(), 0);
  // The control's tap goes to the end and hides it, clearing the count.
  fromParent("sync_message", Json{{"type", "recv"}, {"msg", messageJson(44, "Bo", "four")}});
  ASSERT_NE(page->scrollToEnd(), nullptr);
  // Its tap is the primary button's.
  QWidget* control = page->scrollToEnd();
  QTest::mouseClick(control, Qt::RightButton);
  QTest::mouseClick(control, Qt::MiddleButton);
  wait(300);
  EXPECT_EQ(bar().value(), 0);
  ASSERT_EQ(page->scrollToEnd(), control);
  QTest::mouseClick(page->scrollToEnd(), Qt::LeftButton);
  wait(300);
  EXPECT_EQ(bar().value(), bar().maximum());
  EXPECT_EQ(page->scrollToEnd(), nullptr);
  EXPECT_EQ(page->viewModel().newMessageCount, 0);
}

// The scroll-to-end control through the window: its tap is a press that
// stays near where it went down, released on the control or just beside it;
// one dragged away and back, or begun elsewhere, is none.
TEST_F(ConfChatIMTest, TheScrollToEndControlTakesTapsThroughTheWindow) {
  open();
  fromParent("sync_message", Json{{"type", "fetch"}, {"list", manyMessages(30)}});
  wait(500);
  window_events::Pointer pointer(*page);
  auto scrolledUp = [&] {
    bar().setValue(0);
    settle();
    return page->scrollToEnd();
  };
  QWidget* control = scrolledUp();
  ASSERT_NE(control, nullptr);
  const QPointF middle(control->width() / 2.0, control->height() / 2.0);
  pointer.press(*control, middle);
  pointer.dragTo(*control, middle, middle + QPointF(-60, 0));
  pointer.dragTo(*control, middle + QPointF(-60, 0), middle);
  pointer.release(*control, middle);
  wait(300);
  EXPECT_EQ(bar().value(), 0) << "dragged away and back";
  control = scrolledUp();
  ASSERT_NE(control, nullptr);
  pointer.press(*page->list()->viewport(), QPointF(100, 100));
  pointer.release(*control, middle);
  wait(300);
  EXPECT_EQ(bar().value(), 0) << "begun on the list";
  control = scrolledUp();
  ASSERT_NE(control, nullptr);
  pointer.press(*control, middle);
  pointer.release(*control, QPointF(-6, middle.y()));
  wait(300);
  EXPECT_EQ(bar().value(), bar().maximum()) << "released just beside it";
  control = scrolledUp();
  ASSERT_NE(control, nullptr);
  pointer.click(*control, middle);
  wait(300);
  EXPECT_EQ(bar().value(), bar().maximum());
}

// Less than 30 from the end counts as at the end; a list that does not
// scroll is always at its end.
TEST_F(ConfChatIMTest, TheEndIsWithinThirtyAndAShortListIsAlwaysAtIt) {
  open();
  fromParent("sync_message", Json{{"type", "fetch"}, {"list", manyMessages(2)}});
  wait(500);
  ASSERT_EQ(bar().maximum(), 0);
  EXPECT_EQ(page->scrollToEnd(), nullptr);
  fromParent("sync_message", Json{{"type", "fetch"}, {"list", manyMessages(30)}});
  wait(500);
  const int end = bar().maximum();
  ASSERT_GT(end, 60);
  struct Case {
    int fromEnd;
    bool shown;
  };
  for (const Case c : {Case{30, true}, Case{29, false}, Case{31, true}, Case{0, false}}) {
    SCOPED_TRACE(c.fromEnd);
    bar().setValue(end - c.fromEnd);
    settle();
    EXPECT_EQ(page->scrollToEnd() != nullptr, c.shown);
    EXPECT_EQ(page->viewModel().showScrollToEnd, c.shown);
  }
}

TEST_F(ConfChatIMTest, PullLoadsOlderMessagesAndItsHeaderEnds600MsAfterTheList) {
  open();
  fromParent("sync_message", Json{{"type", "fetch"}, {"list", manyMessages(30, 20)}});
  wait(500);
  bar().setValue(0);
  settle();
  parentCalls.clear();
  page->startPullToLoad();
  page->startPullToLoad();  // one request while loading
  settle();
  EXPECT_EQ(parentMethods(), (std::vector<std::string>{"pull_load_msg"}));
  EXPECT_TRUE(page->pullHeaderShown());
  fromParent("sync_message", Json{{"type", "pull"}, {"list", manyMessages(49, 1)}});
  EXPECT_EQ(page->items().size(), 49u);
  wait(599);
  EXPECT_TRUE(page->pullHeaderShown());
  wait(1);
  EXPECT_FALSE(page->pullHeaderShown());
  EXPECT_EQ(bar().value(), 0) << "a pull does not jump";
  EXPECT_EQ(parentMethods(), (std::vector<std::string>{"pull_load_msg"})) << "and sends no ack";
}

// The wheel turned up over the list's top, over a row or between rows,
// pulls the older messages; turned down, or away from the top, it does not.
TEST_F(ConfChatIMTest, TheWheelUpAtTheTopPullsOlderMessages) {
  open();
  fromParent("sync_message", Json{{"type", "fetch"}, {"list", manyMessages(30, 20)}});
  wait(500);
  // As the window system hands it over: spontaneous, to the widget under
  // the pointer, going up to its parents while none takes it.
  auto wheel = [&](QWidget* over, int delta) {
    const QPointF at(20, 10);
    QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    // Straight to the application, as sendEvent would clear the flag.
    qApp->notify(over, &event);
    settle();
  };

  parentCalls.clear();
  wheel(page->items()[29], 120);  // far from the top: it scrolls
  EXPECT_TRUE(parentMethods().empty());
  bar().setValue(0);
  settle();
  wheel(page->items()[0], -120);
  EXPECT_TRUE(parentMethods().empty()) << "down is no pull";
  bar().setValue(0);
  settle();
  wheel(page->items()[0], 120);
  EXPECT_EQ(parentMethods(), (std::vector<std::string>{"pull_load_msg"}));
  EXPECT_TRUE(page->pullHeaderShown());
}

TEST_F(ConfChatIMTest, AJumpFollowsTheEndWhileRowsStillGrowTheList) {
  open();
  fromParent("sync_message", Json{{"type", "fetch"}, {"list", manyMessages(30)}});
  wait(500);
  const int firstEnd = bar().maximum();
  bar().setValue(0);
  settle();
  page->_jumpToBottom();
  ASSERT_TRUE(page->jumpingToBottom());
  // Rows arrive within the check's 100 ms; a pull has no jump of its own.
  fromParent("sync_message", Json{{"type", "pull"}, {"list", manyMessages(60)}});
  ASSERT_GT(bar().maximum(), firstEnd);
  EXPECT_EQ(bar().value(), firstEnd);
  wait(100);
  EXPECT_EQ(bar().value(), bar().maximum()) << "jumped again to the new end";
  wait(100);
  EXPECT_FALSE(page->jumpingToBottom()) << "the end held still: done";
}

// The hint is smaller and lighter than the text, and drawn once: the
// input's own placeholder stays unset.
TEST_F(ConfChatIMTest, TheHintIsThirteenPointLightWhiteAtThirtyPercent) {
  open();
  ChatInputEdit* input = page->input();
  EXPECT_TRUE(input->placeholderText().isEmpty());
  EXPECT_EQ(input->hint().toStdString(), "Enter chat information...");
  EXPECT_EQ(input->hintFont().pixelSize(), 13);
  EXPECT_EQ(input->hintFont().weight(), QFont::Light);
  EXPECT_EQ(input->font().pixelSize(), 14);
  // Drawn while empty, gone once there is text.
  const auto inked = [input] {
    QImage image(input->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    input->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    return count;
  };
  EXPECT_GT(inked(), 0);
  input->setText(QStringLiteral(" "));
  EXPECT_EQ(inked(), 0);
}

TEST_F(ConfChatIMTest, TheInputKeepsTo3000AndRefusesEmptySends) {
  open();
  ChatInputEdit* input = page->input();
  const double oneLine = page->inputHeight();
  // One line of the same text: its glyphs may come from a taller font.
  input->setText(QStringLiteral("字"));
  const double oneTextLine = page->inputHeight();
  EXPECT_GE(oneTextLine, oneLine);
  input->setText(QString(3001, QChar(u'字')));
  EXPECT_EQ(input->text().size(), 3000);
  EXPECT_EQ(input->textCursor().position(), 3000);
  EXPECT_EQ(takeToast(), "Maximum input 3000 characters");
  EXPECT_GT(page->inputHeight(), oneTextLine);
  EXPECT_LE(page->inputHeight(), 4 * oneTextLine + 0.5) << "at most four lines";

  // Exactly 3000 is sent as it is.
  parentCalls.clear();
  input->setFocus();
  QTest::keyClick(input, Qt::Key_Return);
  settle();
  ASSERT_EQ(parentCalls.size(), 1u);
  EXPECT_EQ(parentCalls[0]["method"], "send_message");
  EXPECT_EQ(parentCalls[0]["args"]["msg"].get<std::string>().size(), 3000u * 3);
  EXPECT_TRUE(input->text().isEmpty());
  EXPECT_EQ(page->inputHeight(), oneLine);

  // Blanks only: cleared, not sent, one toast within 2350 ms.
  wait(2400);  // the guard counts every toast, the limit's too
  parentCalls.clear();
  for (int i = 0; i < 2; ++i) {
    input->setText("   \t ");
    page->submit();
  }
  EXPECT_TRUE(input->text().isEmpty());
  EXPECT_EQ(takeToast(), "You can not send empty messages");
  EXPECT_EQ(takeToast(), "") << "the second press within 2350 ms shows none";
  EXPECT_TRUE(parentCalls.empty());

  // Trimmed, sent, the input empty and still focused; Enter breaks no line.
  input->setText("  hello there  ");
  input->setFocus();
  QTest::keyClick(input, Qt::Key_Enter);
  settle();
  ASSERT_EQ(parentCalls.size(), 1u);
  EXPECT_EQ(parentCalls[0]["args"]["msg"], "hello there");
  EXPECT_TRUE(input->text().isEmpty());
  EXPECT_TRUE(input->hasFocus());
}

// The input is the page's one place for keys: a refused empty send and the
// host's showing of the window both leave the focus in it, ready to type.
TEST_F(ConfChatIMTest, AnEmptySendAndTheWindowsShowingKeepTheFocusInTheInput) {
  open();
  ChatInputEdit* input = page->input();
  input->setFocus();
  ASSERT_TRUE(input->hasFocus());
  parentCalls.clear();
  QTest::keyClicks(input, QStringLiteral("   "));
  QTest::keyClick(input, Qt::Key_Return);
  settle();
  EXPECT_TRUE(input->text().isEmpty());
  EXPECT_EQ(input->textCursor().position(), 0);
  EXPECT_TRUE(parentCalls.empty());
  EXPECT_TRUE(input->hasFocus()) << "focus went to "
                                 << (QApplication::focusWidget()
                                         ? QApplication::focusWidget()->metaObject()->className()
                                         : "nothing");
  // Typing goes on in the input.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hi"));
  EXPECT_EQ(input->text(), "hi");

  page->emojiButton()->setFocus();
  page->windowShow();
  EXPECT_TRUE(input->hasFocus());
}

// The popup is a 409 high panel with an arrow 14 wide and 7 high in the
// middle of its bottom edge; the separate window fills all 416.
TEST_F(ConfChatIMTest, ThePopupsPanelEndsInAnArrowAndTheSeparateWindowFillsItsBox) {
  open();
  auto filled = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 200; };
  auto clear = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) < 30; };
  QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  page->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  ASSERT_EQ(image.size(), QSize(344, 416));
  EXPECT_TRUE(filled(image, 172, 200));
  EXPECT_TRUE(filled(image, 2, 405)) << "the panel's side reaches down to 409";
  EXPECT_TRUE(clear(image, 0, 0)) << "rounded corner";
  EXPECT_TRUE(clear(image, 0, 408)) << "rounded corner";
  // Below the panel only the arrow: its tip at 416 - 1, its base 14 wide.
  EXPECT_TRUE(filled(image, 172, 410));
  EXPECT_TRUE(filled(image, 172, 414));
  EXPECT_TRUE(filled(image, 167, 410));
  EXPECT_TRUE(clear(image, 163, 410));
  EXPECT_TRUE(clear(image, 181, 410));
  EXPECT_TRUE(clear(image, 2, 412));
  EXPECT_TRUE(clear(image, 100, 412));
  // The separate-window control: 20 x 20, 8 from the right edge of the bar.
  const QRect control = page->topBarButton()->geometry();
  EXPECT_EQ(control.size(), QSize(20, 20));
  EXPECT_EQ(page->topBarButton()->mapTo(page.get(), QPoint(20, 0)).x(), 344 - 8);

  // The panel is drawn from the style the model holds.
  page->viewModel().independent = true;
  image.fill(Qt::transparent);
  page->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  EXPECT_TRUE(filled(image, 2, 412));
  EXPECT_TRUE(filled(image, 100, 414));
  EXPECT_TRUE(clear(image, 0, 415)) << "rounded corner";
}

TEST_F(ConfChatIMTest, AnEmojiReplacesTheSelectionOrGoesAtTheCursor) {
  open();
  ChatInputEdit* input = page->input();
  input->setText("hello world");
  QTextCursor cursor = input->textCursor();
  cursor.setPosition(6);
  cursor.setPosition(11, QTextCursor::KeepAnchor);
  input->setTextCursor(cursor);
  page->insertText("[微笑]");
  EXPECT_EQ(input->text(), "hello [微笑]");
  // The known code shows as its picture, one character after "hello ".
  EXPECT_EQ(input->emojiCount(), 1);
  EXPECT_EQ(input->textCursor().position(), 7);
  cursor = input->textCursor();
  cursor.setPosition(0);
  input->setTextCursor(cursor);
  page->insertText("[OK]");
  // An unknown code stays text.
  EXPECT_EQ(input->text(), "[OK]hello [微笑]");
  EXPECT_EQ(input->textCursor().position(), 4);
  EXPECT_EQ(input->emojiCount(), 1);
}

// Codes typed, pasted or set show as pictures when the catalogue knows them,
// and stay text otherwise; what is sent and copied is the codes.
TEST_F(ConfChatIMTest, EmojiCodesInTheInputShowAsPicturesAndAreSentAsCodes) {
  open();
  ChatInputEdit* input = page->input();
  const double oneLine = page->inputHeight();
  input->setFocus();
  // Typed as the user's input method commits it.
  QTest::keyClicks(input, "ok ");
  input->insertPlainText(QStringLiteral("[微笑]"));
  QTest::keyClicks(input, " [nope]");
  EXPECT_EQ(input->text(), "ok [微笑] [nope]");
  EXPECT_EQ(input->emojiCount(), 1);
  EXPECT_GE(page->inputHeight(), oneLine);
  // Typing right after a picture is plain text.
  input->moveCursor(QTextCursor::End);
  input->setText("[微笑]");
  input->moveCursor(QTextCursor::End);
  QTest::keyClicks(input, "ab");
  EXPECT_EQ(input->text(), "[微笑]ab");
  EXPECT_EQ(input->emojiCount(), 1);

  // A copy of the whole carries the code; a paste shows the picture again.
  input->selectAll();
  input->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "[微笑]ab");
  input->clear();
  input->paste();
  EXPECT_EQ(input->text(), "[微笑]ab");
  EXPECT_EQ(input->emojiCount(), 1);

  parentCalls.clear();
  QTest::keyClick(input, Qt::Key_Return);
  settle();
  ASSERT_EQ(parentCalls.size(), 1u);
  EXPECT_EQ(parentCalls[0]["args"]["msg"], "[微笑]ab");
  EXPECT_EQ(input->emojiCount(), 0);
}

// In the separate window a press that no control takes moves the window:
// on the title, on the list and its rows; the controls and the input keep
// theirs. The popup does not move.
TEST_F(ConfChatIMTest, APressThatNoControlTakesMovesTheSeparateWindow) {
  open();
  fromParent("sync_message", Json{{"type", "fetch"}, {"list", manyMessages(2)}});
  ASSERT_EQ(page->items().size(), 2u);
  auto drags = [&] { return host.sentMessages("start_drag_window").size(); };
  auto press = [&](QWidget* on, QPoint at) {
    host.clearSent();
    QTest::mousePress(on, Qt::LeftButton, {}, at);
    QTest::mouseRelease(on, Qt::LeftButton, {}, at);
    settle();
  };
  press(page.get(), QPoint(100, 10));
  EXPECT_EQ(drags(), 0u) << "the popup stays where the manager put it";

  fromParent("window_independt",
             Json{{"center", true},
                  {"isNeedForceCenter", true},
                  {"absolute", true},
                  {"hostScreenFrame", {{"left", 200}, {"top", 150}, {"width", 344}, {"height", 416}}}});
  ASSERT_TRUE(page->viewModel().independent);
  struct Case {
    const char* where;
    QWidget* widget;
    QPoint at;
    size_t drags;
  };
  const Case cases[] = {
      {"the title bar", page.get(), QPoint(100, 10), 1},
      {"the list below the rows", page->list()->viewport(), QPoint(100, 250), 1},
      {"a message row", page->items()[0], QPoint(200, 5), 1},
      {"the input", page->input()->viewport(), QPoint(5, 5), 0},
      {"the emoji control", page->emojiButton(), QPoint(5, 5), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    press(c.widget, c.at);
    EXPECT_EQ(drags(), c.drags);
  }
  // Last: its tap rebuilds the bar it sits in.
  press(page->topBarButton(), QPoint(5, 5));
  EXPECT_EQ(drags(), 0u) << "the top-most toggle";
  WindowToast::instance().removeAll();
}

TEST_F(ConfChatIMTest, TheSeparateWindowIsTopMostUntilItsWindowCloses) {
  open();
  ASSERT_TRUE(page->viewModel().hasWindowController());
  parentCalls.clear();
  // The manager centres a new window in a screen rectangle.
  fromParent("window_independt",
             Json{{"center", true},
                  {"isNeedForceCenter", true},
                  {"absolute", true},
                  {"hostScreenFrame", {{"left", 200}, {"top", 150}, {"width", 344}, {"height", 416}}}});
  EXPECT_TRUE(page->viewModel().independent);
  EXPECT_TRUE(page->viewModel().topMost);
  auto ups = updates();
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[0]["mac"]["level"], 24);
  EXPECT_EQ(ups[0]["minSize"], (Json{{"width", 344.0}, {"height", 416.0}}));
  EXPECT_EQ(ups[0]["hideWhenDeactive"], false);
  EXPECT_EQ(ups[1]["mac"]["level"], 102);
  std::vector<std::string> actions;
  for (const auto& a : windowActions) actions.push_back(a.value("action", ""));
  EXPECT_EQ(actions, (std::vector<std::string>{"update", "update", "setFrame", "show"}));
  EXPECT_EQ(windowActions[2]["args"], (Json{{"left", 200.0}, {"top", 150.0}, {"width", 344.0},
                                            {"height", 416.0}, {"absolute", true}}));
  ASSERT_EQ(parentCalls.size(), 1u);
  EXPECT_EQ(parentCalls[0]["method"], "window_style_change");
  EXPECT_EQ(parentCalls[0]["args"], (Json{{"independent", true}}));

  // The toggle in the title bar takes top-most off and on.
  windowActions.clear();
  QTest::mouseClick(page->topBarButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(page->viewModel().topMost);
  ups = updates();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0], (Json{{"mac", {{"level", 0}}}, {"win", {{"windowOrder", -2}}}}));

  // Closing the window falls back to the popup style.
  windowActions.clear();
  parentCalls.clear();
  call(kOwnId, "window_close", Json());
  EXPECT_FALSE(page->viewModel().independent);
  EXPECT_FALSE(page->viewModel().topMost);
  ups = updates();
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[0], (Json{{"hideWhenDeactive", true}, {"showMinBtn", false}, {"showCloseBtn", false},
                          {"resizable", false}, {"movable", false}}));
  EXPECT_EQ(ups[1]["mac"]["level"], 0);
  ASSERT_EQ(parentCalls.size(), 1u);
  EXPECT_EQ(parentCalls[0]["args"], (Json{{"independent", false}}));

  // The popup's own control moves the window up and makes it separate.
  windowActions.clear();
  host.clearSent();
  QTest::mouseClick(page->topBarButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(page->viewModel().independent);
  EXPECT_TRUE(page->viewModel().topMost);
  const auto moved = host.sentMessages("set_window_frame_on_screen");
  ASSERT_EQ(moved.size(), 1u);
  const Json frame = Json::parse(moved[0].params.value_or("{}"), nullptr, false);
  EXPECT_EQ(frame.value("top", 0.0), 200.0);
  ups = updates();
  ASSERT_GE(ups.size(), 1u);
  EXPECT_EQ(ups[0]["win"], (Json{{"windowOrder", -1}, {"toolWin", false}}));

  // Near the screen's top the window still moves up by 100.
  call(kOwnId, "window_close", Json());
  host.answerHostEvent(
      "get_view_frame_on_screen",
      Value(std::string(R"({"left":100.0,"top":60.0,"width":344.0,"height":416.0})")));
  host.clearSent();
  QTest::mouseClick(page->topBarButton(), Qt::LeftButton);
  settle();
  const auto high = host.sentMessages("set_window_frame_on_screen");
  ASSERT_EQ(high.size(), 1u);
  EXPECT_EQ(Json::parse(high[0].params.value_or("{}"), nullptr, false).value("top", 0.0), -40.0);

  // The host shows the window: the input has the focus.
  page->emojiButton()->setFocus();
  call(kOwnId, "window_show", Json());
  EXPECT_TRUE(page->input()->hasFocus());
}

// The page going away takes back the handler of the parent's calls; the own
// window's handler stays with the window, answering nothing once the state is gone.
TEST_F(ConfChatIMTest, DisposingThePageRemovesOnlyTheParentsHandler) {
  open();
  ASSERT_EQ(MultiWindowManager::multiWndEventMap().count(-1), 1u);
  ASSERT_EQ(MultiWindowManager::multiWndEventMap().count(kOwnId), 1u);
  page.reset();
  EXPECT_EQ(MultiWindowManager::multiWndEventMap().count(-1), 0u);
  EXPECT_EQ(MultiWindowManager::multiWndEventMap().count(kOwnId), 1u);
  windowActions.clear();
  parentCalls.clear();
  call(kOwnId, "window_close", Json());
  call(kOwnId, "window_show", Json());
  EXPECT_TRUE(windowActions.empty());
  EXPECT_TRUE(parentCalls.empty());
}

TEST_F(ConfChatIMTest, WithoutAWindowIdTheStyleStillChangesButNoWindowIsTouched) {
  host.answerHostEvent("get_window_id", Value(int64_t{0}));
  open();
  EXPECT_FALSE(page->viewModel().hasWindowController());
  parentCalls.clear();
  fromParent("window_independt", Json{{"center", true}});
  EXPECT_FALSE(page->viewModel().independent) << "centring needs the window";
  fromParent("window_independt", Json{{"center", false}});
  EXPECT_TRUE(page->viewModel().independent);
  EXPECT_TRUE(page->viewModel().topMost);
  EXPECT_TRUE(updates().empty());
  EXPECT_EQ(parentMethods(), (std::vector<std::string>{"window_style_change"}));
  fromParent("no_such_method", Json::object());
}

// A call the parent window does not take, whatever the plugin's reason,
// reaches the engine's report.
TEST_F(ConfChatIMTest, ACallTheParentDoesNotTakeIsReported) {
  struct Case {
    const char* code;
    bool reported;
  };
  const Case cases[] = {{"no_parent", true}, {"window_gone", true}, {"bad_args", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    page.reset();
    MultiWindowManager::resetForTesting();
    std::vector<std::string> reports;
    const auto previous = engine::setUncaughtErrorHandler(
        [&reports](std::exception_ptr e) { reports.push_back(engine::describeError(e)); });
    host.answerMethods(
        kMultiWindowChannel, [code = std::string(c.code)](const channels::MethodCall& call) {
          if (call.method == "invoke_parent_window_method")
            return engine::testing::ScriptedHost::MethodReply::failure(code, "no such window");
          return engine::testing::ScriptedHost::MethodReply::success();
        });
    open();
    fromParent("sync_message", Json{{"type", "fetch"}, {"list", manyMessages(3)}});
    engine::setUncaughtErrorHandler(previous);
    if (c.reported) {
      EXPECT_FALSE(reports.empty());
    } else {
      EXPECT_TRUE(reports.empty()) << reports.front();
      EXPECT_TRUE(page->viewModel().hasWindowController()) << "the own window after window_ready";
      EXPECT_EQ(page->items().size(), 3u);
    }
  }
}

// The chat with an emoji text in a message and in the input, in both
// languages; VELACORD_CHAT_SCREENSHOT names a folder for the pictures.
TEST_F(ConfChatIMTest, TheChatShowsEmojiTextsInItsRowsAndItsInput) {
  for (const char* lang : {"zh", "en"}) {
    SCOPED_TRACE(lang);
    page.reset();
    root = std::make_unique<QWidget>();
    root->resize(1000, 700);
    new LocalizationScope(root.get(), Locale{lang, {}, {}});
    open();
    Json list = Json::array();
    list.push_back(messageJson(1, "Ann", "Good morning [微笑]"));
    list.push_back(messageJson(2, "Velacord", "[OK] see you at ten", true));
    fromParent("sync_message", Json{{"type", "fetch"}, {"list", list}});
    wait(500);
    page->input()->setFocus();
    QTest::keyClicks(page->input(), "Thanks ");
    page->input()->insertPlainText(QStringLiteral("[微笑]"));
    settle();
    EXPECT_EQ(page->input()->emojiCount(), 1);
    EXPECT_EQ(page->input()->text(), "Thanks [微笑]");
    if (const char* dir = std::getenv("VELACORD_CHAT_SCREENSHOT"))
      page->grab().save(QString("%1/meeting-chat-emoji-%2.png").arg(dir, lang), "PNG");
  }
}

}  // namespace
