/*
 * Exercises DesktopDialogUtils in its two forms: dialogs drawn on a navigator inside the app, and
 * requests sent to the host for a native one. A test starts a detached coroutine that writes its
 * answer to a local variable, then acts on the dialog and calls settle() before reading that
 * variable. The value 99 means no answer yet, -1 a dialog dismissed or taken away, and other
 * values are button indices. Open in-app dialogs are recorded in a shared registry under their
 * key, which the tests inspect to see that entries are added and removed with their dialogs.
 */
#include "app/shell/controls/desktop_dialog_utils.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/tests/services_fixture.h"
#include "app/services/toast_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/custom_modal_dialog.h"
#include "app/shell/controls/tests/hover_test_support.h"
#include "platform/engine/testing/window_events.h"
#include "platform/navigator/navigator.h"

namespace {

using Json = nlohmann::ordered_json;

// Provides a 400 x 400 navigator with one root route, so a depth of 1 means no dialog and 2 means
// one. The initialiser of app_ creates the application through a comma expression whose value is
// 0. app_ must stay declared before navigator, since members are built in declaration order and a
// QWidget needs a QApplication to exist.
class DialogTest : public ServicesTest {
 protected:
  DialogTest()
      : app_((ensureTestApplication(), 0)),
        navigator(navigatorKey(), [](const nav::RouteSettings&) {
          return std::make_unique<nav::Route>(nav::RouteSettings{"/"}, [] { return new QWidget; });
        }) {
    ensureTestApplication();
    navigator.resize(400, 400);
    navigator.pushNamed("/");
    navigator.show();
  }
  // The registry is static and outlives the fixture, so entries left by a failed test would
  // otherwise show up in the next one.
  ~DialogTest() override { DesktopDialogUtils::_activeDialogs().clear(); }

  // Starts an in-app dialog; its result lands in `out`.
  void open(std::vector<std::string> buttons, int64_t* out, std::string key = "") {
    // The lambda takes parameters instead of captures: parameters are stored in the coroutine
    // frame, whereas captures would vanish with the temporary lambda at the first suspension.
    // `out` is written when the dialog ends, so the caller's variable must live until then.
    engine::detach(
        [](auto buttons, int64_t* out, nav::Navigator* n, std::string key) -> QCoro::Task<void> {
          *out = co_await DesktopDialogUtils::showButtonFrontDialogForMac(buttons, true, "Leave?",
                                                                          n, key, "Meeting");
        }(std::move(buttons), out, &navigator, std::move(key)));
    QApplication::processEvents();
  }
  QWidget* topDialog() {
    return navigator.topRoute()->view()->findChild<QWidget*>("CustomModalDialog");
  }
  // Returns the buttons in object-tree order, which need not be the order on screen. Callers sort
  // by position or pick by label.
  std::vector<ModalDialogButton*> buttons() {
    std::vector<ModalDialogButton*> out;
    for (QWidget* w : topDialog()->findChildren<QWidget*>()) {
      if (auto* b = dynamic_cast<ModalDialogButton*>(w)) out.push_back(b);
    }
    return out;
  }
  // Qt's queue goes first and then the fixture's clock, so that work started by a key or click can
  // run on into the waiting coroutine.
  void settle() {
    QApplication::processEvents();
    clock.runUntilIdle();
  }

  int app_;
  nav::Navigator navigator;
};

// The answer is the index in the list passed in, not the position on screen. In {"", "OK"} the
// empty label gets no button, yet OK still answers 1. A label too long for half the width switches
// to stacking, which puts the last button on top; it remains the default and still answers 1.
TEST_F(DialogTest, ArrangementDefaultAndEnterFollowTheButtons) {
  struct Case {
    std::vector<std::string> buttons;
    CustomModalDialog::Arrangement arrangement;
    std::vector<std::string> labels;  // top to bottom, left to right
    std::vector<bool> defaults;
    int64_t enter;
  } cases[] = {
      {{"OK"}, CustomModalDialog::Arrangement::one, {"OK"}, {true}, 0},
      {{"", "OK"}, CustomModalDialog::Arrangement::one, {"OK"}, {true}, 1},
      {{"Cancel", "Leave"},
       CustomModalDialog::Arrangement::sideBySide,
       {"Cancel", "Leave"},
       {false, true},
       1},
      {{"Cancel", "Leave the meeting for everyone now"},
       CustomModalDialog::Arrangement::stacked,
       {"Leave the meeting for everyone now", "Cancel"},
       {true, false},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons.back());
    int64_t result = 99;
    open(c.buttons, &result);
    ASSERT_EQ(navigator.depth(), 2);
    QWidget* dialog = topDialog();
    EXPECT_EQ(dialog->width(), 240);
    auto shown = buttons();
    // Sorts by row and then by column, which gives the reading order that `labels` is written in.
    std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) {
      return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    ASSERT_EQ(shown.size(), c.labels.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i]->text().toStdString(), c.labels[i]);
      EXPECT_EQ(shown[i]->isDefault(), c.defaults[i]);
      EXPECT_EQ(shown[i]->height(), 28);
      const QImage image = renderWidget(shown[i]);
      // Row 3 at half the width lies above the label, so the sample is the button's fill: blue for
      // the default and grey for the others.
      EXPECT_LT(colorDistance(image.pixelColor(image.width() / 2, 3),
                              c.defaults[i] ? QColor(0xFF318BFF) : QColor(0xFFC2C0BF)),
                8)
          << shown[i]->text().toStdString() << " " << image.pixelColor(image.width() / 2, 3);
    }
    if (c.arrangement == CustomModalDialog::Arrangement::sideBySide) {
      // Two buttons of 116 in a dialog 240 wide leave 8 for the gap and margins together.
      EXPECT_EQ(shown[0]->width(), 116);
    }
    saveTestImage(renderWidget(dialog), QString("modal_dialog_%1").arg(c.labels.size()));
    QTest::keyClick(dialog, Qt::Key_Return);
    settle();
    EXPECT_EQ(result, c.enter);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_TRUE(DesktopDialogUtils::_activeDialogs().empty());
  }
}

// open() passes an empty key here, and the registry entry then goes under the content text
// "Leave?".
TEST_F(DialogTest, ClickingAButtonAnswersItsIndexAndKeyDefaultsToContent) {
  int64_t result = 99;
  open({"Cancel", "Leave"}, &result);
  EXPECT_TRUE(DesktopDialogUtils::_activeDialogs().count("Leave?"));
  EXPECT_TRUE(DesktopDialogUtils::isFrontDialogShowing());
  auto shown = buttons();
  auto* cancel = shown[0]->text() == "Cancel" ? shown[0] : shown[1];
  QTest::mouseClick(cancel, Qt::LeftButton);
  settle();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(DesktopDialogUtils::isFrontDialogShowing());
}

// Opening a dialog under a key already in use ends the earlier one with -1. The earlier coroutine
// finishes after the new entry is in place, so its clean-up must not erase by key alone, or the
// second dialog could no longer be dismissed.
TEST_F(DialogTest, SecondDialogDismissesTheFirstAndKeepsItsOwnEntry) {
  int64_t first = 99, second = 99;
  open({"OK"}, &first, "net");
  open({"OK"}, &second, "net");
  settle();
  EXPECT_EQ(first, -1);
  EXPECT_EQ(second, 99);
  // The first's completion left the second's entry and route alone.
  EXPECT_TRUE(DesktopDialogUtils::isFrontDialogShowing());
  EXPECT_EQ(navigator.depth(), 2);
  EXPECT_EQ(DesktopDialogUtils::dismissButtonDailog(), -1);
  settle();
  EXPECT_EQ(second, -1);
  EXPECT_EQ(navigator.depth(), 1);
  // With nothing open the call is harmless and returns the same -1, so the return value does not
  // tell whether a dialog was closed.
  EXPECT_EQ(DesktopDialogUtils::dismissButtonDailog(), -1);
}

TEST_F(DialogTest, ClosingPopsOnlyTheDialogsOwnRoute) {
  int64_t result = 99;
  open({"Cancel", "Leave"}, &result);
  // Fetched before the push, because topDialog() searches only the top route.
  QWidget* dialog = topDialog();
  // Something else opens above the dialog.
  navigator.push(std::make_unique<nav::Route>(
      nav::RouteSettings{"menu"}, [] { return new QWidget; }, true));
  ASSERT_EQ(navigator.depth(), 3);
  // The key is sent straight to the covered dialog. Its route has to be taken out from under the
  // menu: a plain pop would remove the menu and leave the dialog.
  QTest::keyClick(dialog, Qt::Key_Return);
  settle();
  EXPECT_EQ(result, 1);
  ASSERT_EQ(navigator.depth(), 2);
  EXPECT_EQ(navigator.topRoute()->settings().name, std::optional<std::string>("menu"));
}

TEST_F(DialogTest, GreyBarrierCoversTheWindowAndAClickOnItClosesNothing) {
  // Taken before the dialog opens, since the expected barrier colour is computed from the page
  // beneath it.
  const QColor page = renderWidget(&navigator).pixelColor(2, 2);
  int64_t result = 99;
  open({"OK"}, &result);
  QWidget* layer = navigator.topRoute()->view();
  EXPECT_EQ(layer->geometry(), navigator.rect());
  EXPECT_EQ(topDialog()->geometry().center(), layer->rect().center());
  const QImage shot = renderWidget(&navigator);
  saveTestImage(shot, "modal_dialog_barrier");
  const QColor grey(0xFF9E9E9E);
  // Grey at 60 % over the page: a page channel of 240 with the grey's 158 gives 0.6 * 158 + 0.4 *
  // 240, about 191.
  const QColor expected = QColor::fromRgbF(0.6 * grey.redF() + 0.4 * page.redF(),
                                           0.6 * grey.greenF() + 0.4 * page.greenF(),
                                           0.6 * grey.blueF() + 0.4 * page.blueF());
  EXPECT_LT(colorDistance(shot.pixelColor(2, 2), expected), 3) << shot.pixelColor(2, 2);
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(2, 2));
  settle();
  EXPECT_EQ(result, 99);
  EXPECT_EQ(navigator.depth(), 2);
  EXPECT_TRUE(DesktopDialogUtils::isFrontDialogShowing());
  // Closed while `result` exists: the dialog writes its answer there when it goes.
  navigator.pop();
  settle();
}

TEST_F(DialogTest, ADialogTakenAwayByOthersAnswersMinusOne) {
  int64_t result = 99;
  open({"OK"}, &result);
  ASSERT_EQ(navigator.depth(), 2);
  navigator.pop();
  settle();
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(DesktopDialogUtils::isFrontDialogShowing());
}

// A window's app (the main meeting window's, for one) brings its own
// navigator and puts its key on the runtime: the dialog is drawn there.
TEST_F(DialogTest, InEngineDialogGoesToTheNavigatorOnTheRuntime) {
  // The runtime is a singleton, so the original key is kept and put back at the end. Otherwise
  // later tests would be left with the key of a navigator that is destroyed with this test.
  const auto kept = AppRuntime::instance().navigatorKey;
  nav::NavigatorKey key;
  nav::Navigator page(key, [](const nav::RouteSettings&) {
    return std::make_unique<nav::Route>(nav::RouteSettings{"/"}, [] { return new QWidget; });
  });
  page.resize(400, 400);
  page.pushNamed("/");
  page.show();
  AppRuntime::instance().navigatorKey = key;
  int64_t result = 99;
  engine::detach([](int64_t* out) -> QCoro::Task<void> {
    // The vector is a local of the coroutine and so lives in its frame until the await is over.
    std::vector<std::string> buttons = {"Cancel", "End"};
    *out = co_await DesktopDialogUtils::showButtonDialog(buttons, "End it?", "Meeting", true, true);
  }(&result));
  settle();
  EXPECT_EQ(page.depth(), 2);
  EXPECT_EQ(navigator.depth(), 1);
  EXPECT_TRUE(host.sentMessages("event_show_native_dialog").empty());
  EXPECT_TRUE(DesktopDialogUtils::isFrontDialogShowing());
  // Dismissed while `result` is still in scope, because the coroutine writes its answer through
  // that pointer.
  DesktopDialogUtils::dismissButtonDailog();
  settle();
  EXPECT_EQ(result, -1);
  AppRuntime::instance().navigatorKey = kept;
}

TEST_F(DialogTest, NativeFormWhenNotAskedOrWithoutNavigator) {
  // The host's answer is a 32-bit integer and comes back as the 64-bit index.
  host.answerHostEvent("event_show_native_dialog", Value(int32_t{1}));
  int64_t result = 99;
  engine::detach([](int64_t* out) -> QCoro::Task<void> {
    std::vector<std::string> buttons = {"Cancel", "End"};
    *out =
        co_await DesktopDialogUtils::showButtonDialog(buttons, "End it?", "Meeting", false, true);
  }(&result));
  settle();
  EXPECT_EQ(result, 1);
  const auto sent = host.sentMessages("event_show_native_dialog");
  ASSERT_EQ(sent.size(), 1u);
  // The parameters are compared as text, so the order of the keys counts as well as their values.
  // This route sends dialog_key even when it is empty, while showButtonNaiveDialog without a key,
  // further down, omits it.
  EXPECT_EQ(sent[0].msgType, std::optional<std::string>("front_msg_type_normal"));
  EXPECT_EQ(
      *sent[0].params,
      R"({"title":"Meeting","content":"End it?","buttons":["Cancel","End"],"cancel_able":true,"dialog_key":""})");
  EXPECT_EQ(navigator.depth(), 1);
  EXPECT_TRUE(ChannelHostApiMonitor::instance().frontToNACallTimes.empty());

  // An answer that is no button index fails the request.
  host.answerHostEvent("event_show_native_dialog", Value("1"));
  bool failed = false;
  engine::detach([](bool* failed) -> QCoro::Task<void> {
    try {
      std::vector<std::string> buttons = {"OK"};
      co_await DesktopDialogUtils::showButtonNaiveDialog(buttons, "Done");
    } catch (const HostAnswerTypeError&) {
      *failed = true;
    }
  }(&failed));
  settle();
  EXPECT_TRUE(failed);
  // Index 1, since the messages of one test accumulate and the first request is still at 0.
  EXPECT_EQ(*host.sentMessages("event_show_native_dialog")[1].params,
            R"({"title":"","content":"Done","buttons":["OK"],"cancel_able":false})");

  // The host answers with an empty value and the call still yields -1. `result` holds 1 from the
  // first request, so the change is visible.
  host.answerHostEvent("event_dismiss_native_dialog", Value());
  engine::detach([](int64_t* out) -> QCoro::Task<void> {
    *out = co_await DesktopDialogUtils::dismissNativeDailog();
  }(&result));
  settle();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(*host.sentMessages("event_dismiss_native_dialog")[0].params,
            R"({"dialog_key":"waiting_room_net_check"})");
}

// Keys and the pointer through the window: only the Enter key answers, with
// the default button; a button answers a press that stays within 18 of
// where it went down, wherever it is released.
TEST_F(DialogTest, TheEnterKeyAndTapsThroughTheWindowAnswer) {
  int64_t result = 99;
  open({"Cancel", "Leave"}, &result);
  // In Qt, Key_Enter is the key on the numeric pad and Key_Return the main one. Only the latter
  // answers, so the pad's key is listed among those that do nothing.
  for (Qt::Key other : {Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
    window_events::keyClick(navigator, other);
    settle();
    EXPECT_EQ(result, 99) << other;
    EXPECT_EQ(navigator.depth(), 2);
  }
  window_events::keyClick(navigator, Qt::Key_Return);
  settle();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(navigator.depth(), 1);

  // Distance from the press decides, not the button's edge. Going from y 24 to 34 leaves the
  // 28-high button but is only 10 away, so it counts. Going from 14 to 50 is 36 away and gives the
  // press up for good, even when the pointer returns before release.
  struct Case {
    const char* what;
    QPointF press;  // in the Cancel button, 116 × 28
    std::vector<QPointF> moves;
    QPointF release;
    int64_t result;
  } cases[] = {
      {"a click", {58, 14}, {}, {58, 14}, 0},
      {"released 10 below", {58, 24}, {{58, 34}}, {58, 34}, 0},
      {"dragged past the bottom and back", {58, 14}, {{58, 30}, {58, 50}, {58, 14}}, {58, 14}, 99},
      {"released 40 away", {58, 14}, {{58, 34}}, {58, 54}, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    result = 99;
    open({"Cancel", "Leave"}, &result);
    auto shown = buttons();
    ModalDialogButton* cancel = shown[0]->text() == "Cancel" ? shown[0] : shown[1];
    window_events::Pointer pointer(navigator);
    pointer.move(navigator, {2, 2});
    pointer.move(*cancel, c.press);
    pointer.press(*cancel, c.press);
    for (const QPointF& at : c.moves) pointer.move(*cancel, at);
    pointer.release(*cancel, c.release);
    settle();
    EXPECT_EQ(result, c.result);
    // Cases that answered nothing leave their dialog open, so it is closed before the next one
    // starts. This comes after the comparison because dismissing writes -1 to `result`.
    DesktopDialogUtils::dismissButtonDailog();
    settle();
  }
}

}  // namespace
