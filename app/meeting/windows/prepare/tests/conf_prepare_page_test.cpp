// The prepare window's page in its own engine against a scripted host: the
// meeting-code field, the name field's limit, the enter button and the
// volume slider.
#include "app/meeting/windows/prepare/conf_prepare_page.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QAccessible>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/l10n/localization_scope.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/howling_suppressing/howling_state.h"
#include "app/meeting/extras/howling_suppressing/howling_suppressing_manager.h"
#include "app/meeting/extras/howling_suppressing/howling_toast_page.h"
#include "app/meeting/windows/prepare/conf_prepare_state_change_notifier.h"
#include "app/meeting/windows/prepare/tests/prepare_engine_fixture.h"
#include "app/services/testing/page_ready_check.h"
#include "app/shell/controls/custom_slider.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/render_slider.h"
#include "app/shell/controls/render_value_indicator.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/testing/window_events.h"

namespace {

using Json = nlohmann::ordered_json;

// The volume slider once it shows what the host told.
QWidget* volumeSlider(ConfPreparePage* page) {
  auto* slider = page->findChild<QWidget*>("ConfPrepareVolume");
  EXPECT_NE(slider, nullptr);
  return slider;
}

// The value the slider shows, as it tells assistive tools.
int shownVolume(QWidget* slider) {
  QAccessibleInterface* a = slider ? QAccessible::queryAccessibleInterface(slider) : nullptr;
  if (!a || !a->valueInterface()) return -1;
  return a->valueInterface()->currentValue().toInt();
}

// The point at `fraction` of the slider's track, in its coordinates.
QPointF onTrack(QWidget* slider, double fraction) {
  QRectF track = QRectF(slider->rect());
  if (auto* custom = dynamic_cast<CustomSliderState*>(slider))
    track = custom->renderSlider().trackRect();
  return {track.left() + fraction * track.width(), track.center().y()};
}

// The whole pixel nearest `fraction` of the track (the window system hands
// whole pixels), and the value that point of the track stands for.
struct TrackPixel {
  QPointF at;
  int value;
};
TrackPixel pixelOnTrack(QWidget* slider, double fraction) {
  const QPointF left = onTrack(slider, 0), right = onTrack(slider, 1);
  const double x = std::round(left.x() + fraction * (right.x() - left.x()));
  const double value = std::clamp((x - left.x()) / (right.x() - left.x()), 0.0, 1.0) * 100;
  return {QPointF(x, std::round(left.y())), static_cast<int>(std::lround(value))};
}

TEST(MeetingCodeEditTest, DigitsAreGroupedInThreesAndTheCaretFollowsItsDigit) {
  struct Case {
    const char* edited;
    int caret;
    const char* text;
    int expectedCaret;
  };
  const Case cases[] = {
      {"1234", 4, "123 4", 5},
      {"123 4567", 8, "123 456 7", 9},
      {"123456789", 9, "123 456 789", 11},
      {"12a34 5", 7, "123 45", 6},
      {"123456789012", 12, "123 456 78901", 13},
      {"123 456 789", 2, "123 456 789", 2},
      {"123 45x6 789", 6, "123 456 78", 6},
      // The cut comes first: a tenth or eleventh digit typed after a full
      // code goes, and a digit typed inside it pushes the last one out.
      {"123 456 7890", 12, "123 456 789", 11},
      {"123 456 78901", 13, "123 456 789", 11},
      {"123 456 789012", 14, "123 456 789", 11},
      {"123 0456 789", 5, "123 045 678", 5},
      {"１２３", 3, "", 0},
      {"", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edited);
    const MeetingCodeEdit edit = formatMeetingCodeEdit(QString::fromUtf8(c.edited), c.caret);
    EXPECT_EQ(edit.text, QString::fromUtf8(c.text));
    EXPECT_EQ(edit.caret, c.expectedCaret);
  }
}

class ConfPreparePageTest : public PrepareEngineTest {
 protected:
  ConfPreparePageTest() {
    ensureTestApplication();
    host.answerHostEvent("getOutputVolume", Value(0.5));
    root = std::make_unique<QWidget>();
    new LocalizationScope(root.get(), Locale{"en", {}, {}});
  }
  ~ConfPreparePageTest() override {
    root.reset();
    settle();
  }
  // The page as the app builds it for the route the host opens the window
  // with, each in a navigator of its own.
  ConfPreparePage* open(const Json& info) {
    ConfPreparePage::registerPage();
    auto* navigator = new nav::Navigator(nav::NavigatorKey(), nullptr, root.get());
    const QByteArray query = QUrl::toPercentEncoding(QString::fromStdString(info.dump()));
    navigator->push(DesktopSovikRouter::generateRoute(
        nav::RouteSettings{"ConfPreparePage?meetingInfo=" + query.toStdString(), {}}));
    auto* page = dynamic_cast<ConfPreparePage*>(navigator->topRoute()->view());
    EXPECT_NE(page, nullptr);
    navigator->resize(ConfPreparePage::kWidth, ConfPreparePage::kHeight);
    root->resize(navigator->size());
    root->show();
    navigator->show();
    settle();
    return page;
  }
  // Closes the window of a page that open() gave.
  void close(ConfPreparePage* page) {
    QWidget* window = page;
    while (window && !qobject_cast<nav::Navigator*>(window)) window = window->parentWidget();
    ASSERT_NE(window, nullptr);
    delete window;
    settle();
  }
  void settle() {
    for (int i = 0; i < 4; ++i) {
      QCoreApplication::processEvents();
      clock.runUntilIdle();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  std::unique_ptr<QWidget> root;
};

TEST_F(ConfPreparePageTest, ThePageTellsTheHostItIsReadyOnceAfterItsFirstFrame) {
  auto* page = new ConfPreparePage(Json{{"mode", 1}}.dump(), root.get());
  page->resize(ConfPreparePage::kWidth, ConfPreparePage::kHeight);
  root->resize(page->size());
  app_testing::expectReadyOnceAfterFirstFrame(host, *root, R"({"pageName":"ConfPreparePage"})",
                                              [&] { settle(); });
}

TEST_F(ConfPreparePageTest, TheCodeFieldGroupsWhatIsTypedAndOnlyNineDigitsEnableJoin) {
  ConfPreparePage* page = open({{"mode", 1}});
  QLineEdit* field = page->codeField();
  ASSERT_TRUE(field->isVisible());
  EXPECT_FALSE(page->nameField()->isVisible());
  EXPECT_EQ(page->enterLabel(), "Join");
  EXPECT_FALSE(page->enterEnabled());
  QTest::keyClicks(field, "1234");
  EXPECT_EQ(field->text(), "123 4");
  EXPECT_EQ(field->cursorPosition(), 5);
  QTest::keyClicks(field, "56789");
  settle();
  EXPECT_EQ(field->text(), "123 456 789");
  EXPECT_TRUE(page->enterEnabled());
  QTest::keyClick(field, Qt::Key_Backspace);
  settle();
  EXPECT_FALSE(page->enterEnabled());
  QTest::keyClicks(field, "9");
  settle();
  // A tenth and an eleventh digit typed after a full code are cut.
  for (const char* more : {"0", "1"}) {
    SCOPED_TRACE(more);
    QTest::keyClicks(field, more);
    settle();
    EXPECT_EQ(field->text(), "123 456 789");
    EXPECT_EQ(field->cursorPosition(), 11);
    EXPECT_TRUE(page->enterEnabled());
  }
  // A paste of twelve digits keeps the first eleven.
  field->clear();
  field->insert("123456789012");
  settle();
  EXPECT_EQ(field->text(), "123 456 78901");
  EXPECT_FALSE(page->enterEnabled());
  field->clear();
  field->insert("12a34 5");
  EXPECT_EQ(field->text(), "123 45");

  // Join with the typed code: the pin without its spaces.
  field->clear();
  field->insert("987654321");
  settle();
  ASSERT_TRUE(page->enterEnabled());
  QTest::mouseClick(page->enterButton(), Qt::LeftButton);
  settle();
  const auto requests = startRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["pin"], "987654321");
}

TEST_F(ConfPreparePageTest, StartTakesTheTypedNameAndTheFieldStopsAtThirty) {
  ConfPreparePage* page = open({{"mode", 0}});
  EXPECT_EQ(page->enterLabel(), "Start meeting");
  QLineEdit* field = page->nameField();
  ASSERT_TRUE(field->isVisible());
  QTest::keyClicks(field, QString(35, QLatin1Char('x')));
  EXPECT_EQ(field->text().size(), 30);
  QTest::mouseClick(page->enterButton(), Qt::LeftButton);
  settle();
  auto requests = startRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["conf_name"], QString(30, QLatin1Char('x')).toStdString());

  // With a name from the host, the press puts that name back into the field
  // and starts under it.
  host.clearSent();
  page->state().syncNativeData({{"conf_name", "Weekly"}});
  settle();
  field->setText("typed");
  QTest::mouseClick(page->enterButton(), Qt::LeftButton);
  settle();
  requests = startRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["conf_name"], "Weekly");
  EXPECT_EQ(field->text(), "Weekly");
}

// A name from the host is whole in the field however long it is, also when
// the enter button puts it back after the user typed over it.
TEST_F(ConfPreparePageTest, ALongNameFromTheHostStartsWhole) {
  const std::string name = "Quarterly planning of the platform and client teams";
  ASSERT_GT(name.size(), 30u);
  ConfPreparePage* page = open({{"mode", 0}, {"conf_name", name}});
  QLineEdit* field = page->nameField();
  EXPECT_EQ(field->text().toStdString(), name);
  field->selectAll();
  QTest::keyClicks(field, "typed");
  ASSERT_EQ(field->text(), "typed");
  QTest::mouseClick(page->enterButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(field->text().toStdString(), name);
  const auto requests = startRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["conf_name"], name);
}

// In a meeting to join the attendee line is a blank line, which reports
// nothing, until the attendees are shown; then each time the mouse enters it
// reports the conference.
TEST_F(ConfPreparePageTest, TheAttendeeLineReportsOnlyWhileItShows) {
  ConfPreparePage* page = open({{"mode", 2}, {"cid", 880012}});
  ASSERT_FALSE(page->state().showAttendee());
  QWidget* line = page->attendeeLine();
  ASSERT_TRUE(line->isVisible());
  EXPECT_EQ(line->height(), 21);
  auto entered = [&] {
    host.clearSent();
    QTest::mouseMove(page, QPoint(5, 5));
    QTest::mouseMove(line, line->rect().center());
    settle();
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("local_report")) {
      if (m.params && m.params->find("20003.9.70") != std::string::npos)
        out.push_back(Json::parse(*m.params));
    }
    return out;
  };
  EXPECT_TRUE(entered().empty());
  // Names kept from an earlier answer stay off the blank line.
  page->state().attendeesNum = 2;
  page->state().attendeesText = "Li, Wu";
  page->state().notify();
  settle();
  EXPECT_EQ(line->height(), 21);
  EXPECT_TRUE(entered().empty());
  EXPECT_TRUE(host.sentMessages("show_tooltip").empty());

  page->state().setShowAttendee(true);
  settle();
  for (int i = 0; i < 2; ++i) {
    const auto reports = entered();
    ASSERT_EQ(reports.size(), 1u) << i;
    const std::string text = reports[0].dump();
    EXPECT_NE(text.find("880012"), std::string::npos) << text;
    EXPECT_NE(text.find("click"), std::string::npos) << text;
  }
  EXPECT_FALSE(host.sentMessages("show_tooltip").empty());
}

TEST_F(ConfPreparePageTest, TheHostsNameFillsTheFieldWhenTheStartAreaIsBuilt) {
  ConfPreparePage* page = open({{"mode", 0}, {"conf_name", "Weekly"}});
  EXPECT_EQ(page->nameField()->text(), "Weekly");
  EXPECT_EQ(page->nameField()->cursorPosition(), 6);
  // Without a mode there is no centre area and no enter button.
  ConfPreparePage* unset = open(Json::object());
  EXPECT_FALSE(unset->enterButton()->isVisible());
  EXPECT_FALSE(unset->nameField()->isVisible());
  EXPECT_FALSE(unset->codeField()->isVisible());
}

// Pixels of the hint in a grab of the field: the style sheet's white at half strength, which
// neither the typed text nor the caret (both opaque) nor the grey underline has.
int hintPixels(QLineEdit* field) {
  const QImage image = field->grab().toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() >= 0x70 && c.alpha() <= 0x90 && c.red() > 0xE0 && c.green() > 0xE0 &&
          c.blue() > 0xE0) {
        ++count;
      }
    }
  }
  return count;
}

// Both centred fields take focus when their area opens and keep their hint until something
// is typed.
TEST_F(ConfPreparePageTest, TheEmptyFocusedFieldShowsItsHint) {
  struct Case {
    int mode;
    bool nameField;
    const char* hint;
  };
  const Case cases[] = {
      {0, true, "What's your meeting topic"},
      {1, false, "Please enter the meeting code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    ConfPreparePage* page = open({{"mode", c.mode}});
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    QLineEdit* field = c.nameField ? page->nameField() : page->codeField();
    field->setFocus();
    settle();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->placeholderText(), c.hint);
    const int hint = hintPixels(field);
    EXPECT_GT(hint, 100);
    QTest::keyClicks(field, "1");
    settle();
    EXPECT_LT(hintPixels(field), hint / 4);
    close(page);
  }
}

// The volume and the invitees are named once they show what the host told,
// so that a picture of the window can wait for them.
TEST_F(ConfPreparePageTest, TheVolumeAndTheInviteesAreNamedOnceTheHostToldThem) {
  const struct {
    const char* name;
    bool muteAnswered;
    Json info;
    bool volume, invitees;
  } cases[] = {
      {"answered", true,
       {{"mode", 0}, {"members", Json::array({{{"uid", 2}, {"name", "Li"}}})},
        {"memberListText", "Li"}},
       true, true},
      {"no invitees", true, {{"mode", 0}}, true, false},
      {"no mute state", false, {{"mode", 0}, {"memberListText", "Li"}}, false, true},
  };
  for (const auto& c : cases) {
    if (c.muteAnswered)
      host.answerHostEvent("getOutputMute", Value(false));
    else
      host.failHostEvent("getOutputMute", "unavailable");
    ConfPreparePage* page = open(c.info);
    EXPECT_EQ(page->findChild<QWidget*>("ConfPrepareVolume") != nullptr, c.volume) << c.name;
    EXPECT_EQ(page->findChild<QWidget*>("ConfPrepareInvitees") != nullptr, c.invitees) << c.name;
    EXPECT_NE(page->findChild<QWidget*>("ConfPrepareEnter"), nullptr) << c.name;
    close(page);
    settle();
  }
}

TEST_F(ConfPreparePageTest, TheSliderShowsZeroWhileMutedAndSendsWhatItIsMovedTo) {
  ConfPreparePage* page = open({{"mode", 2}, {"conf_name", ""}});
  QWidget* slider = volumeSlider(page);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(shownVolume(slider), 50);
  // The value is no text on the window: no indicator, no number beside it.
  for (auto* label : page->findChildren<QLabel*>())
    EXPECT_FALSE(label->isVisibleTo(page) && label->text() == "50");
  page->state().speakerVolumeChange(true, 0);
  settle();
  EXPECT_EQ(shownVolume(slider), 0);
  host.clearSent();
  window_events::Pointer pointer(*page);
  pointer.click(*slider, onTrack(slider, 0.35));
  settle();
  const auto sent = host.sentMessages("setOutputVolume");
  ASSERT_FALSE(sent.empty());
  EXPECT_DOUBLE_EQ(Json::parse(*sent.back().params)["volume"].get<double>(), 0.35);
  // It shows the host's state, not the press, until the host reports it.
  EXPECT_EQ(shownVolume(slider), 0);
  // The page setting the host's state moves it without sending anything.
  host.clearSent();
  page->state().speakerVolumeChange(false, 0.2);
  settle();
  EXPECT_EQ(shownVolume(slider), 20);
  EXPECT_TRUE(host.sentMessages("setOutputVolume").empty());
  // The device toggles carry their place in the window.
  host.clearSent();
  page->state().micState = false;
  QTest::mouseClick(page->findChild<QWidget*>("ConfPrepareButton0"), Qt::LeftButton);
  settle();
  const auto clicks = host.sentMessages("conf_button_click");
  ASSERT_EQ(clicks.size(), 1u);
  const Json click = Json::parse(*clicks[0].params);
  EXPECT_EQ(click["button"], 0);
  EXPECT_EQ(click["rect"]["width"], 26);
  EXPECT_FALSE(page->buttonRect(7).has_value());
}

// The top bar: a 1 by 10 divider at 31, centred in the 28-high bar, then
// 10 of space and the encryption mark.
TEST_F(ConfPreparePageTest, TheTopBarHasItsDividerBeforeTheEncryptionMark) {
  ConfPreparePage* page = open({{"mode", 2}});
  QImage image(page->size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  page->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  const QRgb ground = image.pixel(60, 100);
  for (int y = 9; y < 19; ++y) EXPECT_NE(image.pixel(31, y), ground) << y;
  EXPECT_EQ(image.pixel(31, 8), ground);
  EXPECT_EQ(image.pixel(32, 14), ground);
}

// The window writes in its own base family.
TEST_F(ConfPreparePageTest, TheWindowsTextIsInItsBaseFamily) {
  ConfPreparePage* page = open({{"mode", 0}});
  EXPECT_EQ(page->nameField()->font().family(), "PingFang SC");
  EXPECT_EQ(page->codeField()->font().family(), "PingFang SC");
  const auto& enter = static_cast<_HoverImageButtonState*>(page->enterButton())->widget();
  ASSERT_TRUE(enter.textStyle);
  EXPECT_EQ(enter.textStyle->font.family(), "PingFang SC");
}

// Without a meeting info from the host the slider still shows the
// computer's volume, asked when the page is made.
TEST_F(ConfPreparePageTest, TheSliderAsksTheVolumeWhenThePageIsMade) {
  auto* page = new ConfPreparePage(std::nullopt, root.get());
  page->resize(ConfPreparePage::kWidth, ConfPreparePage::kHeight);
  root->resize(page->size());
  root->show();
  settle();
  EXPECT_EQ(shownVolume(volumeSlider(page)), 50);
}

}  // namespace

namespace {

class ConfPrepareHowlingTest : public ConfPreparePageTest {
 protected:
  ConfPrepareHowlingTest() {
    HowlingSuppressingManager::resetForTest();
    HowlingState::resetForTest();
  }
  ~ConfPrepareHowlingTest() override {
    HowlingSuppressingManager::resetForTest();
    HowlingState::resetForTest();
  }
  // The types of the runs' reports, in order.
  std::vector<std::string> reports(const std::string& id) {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      const Json j = Json::parse(m.params.value_or(""), nullptr, false);
      if (j.dump().find(id) == std::string::npos) continue;
      const std::string text = j.dump();
      const auto at = text.find("\\\"type\\\":\\\"");
      const auto plain = text.find("\"type\":\"");
      const auto pos = at != std::string::npos ? at + 11 : plain + 8;
      out.push_back(text.substr(pos, 1));
    }
    return out;
  }
};

TEST_F(ConfPrepareHowlingTest, ARunQuietsTheComputerOnceAndTheToastsComeOnce) {
  host.answerHostEvent("getOutputVolume", Value(0.5));
  ConfPreparePage* page = open({{"mode", 2}, {"cid", 880012}, {"micState", true}});
  auto manager = HowlingSuppressingManager::instance();
  EXPECT_EQ(manager->listenerCount(), 1u);
  page->state().syncNativeData({{"conf_name", "Weekly"}});
  settle();
  EXPECT_EQ(manager->listenerCount(), 1u);

  host.clearSent();
  page->onHowlingSuppressing();
  page->onHowlingSuppressing();
  settle();
  const auto clicks = host.sentMessages("conf_button_click");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(Json::parse(*clicks[0].params)["button"], 0);
  // The toggle's own request: with the toggle's place in the window.
  EXPECT_EQ(Json::parse(*clicks[0].params)["rect"]["width"], 26);
  EXPECT_EQ(host.sentMessages("setHowlingVloume").size(), 1u);
  EXPECT_EQ(reports("20003.9.53"), std::vector<std::string>{"1"});
  EXPECT_TRUE(page->state().showHowlingToast);
  EXPECT_FALSE(page->howlingToast()->children().isEmpty());
  EXPECT_TRUE(HowlingState::current().succeededFor(880012));
  EXPECT_FALSE(host.sentMessages("event_howling_state").empty());
  // Its button, clicked through the window, puts the hint panel away.
  {
    auto* panel = static_cast<HowlingToastPanel*>(page->howlingToast());
    ASSERT_NE(panel->gotItButton(), nullptr);
    window_events::Pointer pointer(*page);
    pointer.click(*panel->gotItButton());
    settle();
    EXPECT_FALSE(page->state().showHowlingToast);
  }

  // The host switched the microphone off; switching it on shows the
  // microphone toast once.
  page->state().syncNativeData({{"micState", false}});
  settle();
  host.clearSent();
  for (int i = 0; i < 2; ++i) {
    page->state().micState = false;
    QTest::mouseClick(page->findChild<QWidget*>("ConfPrepareButton0"), Qt::LeftButton);
    settle();
  }
  const auto toasts = host.sentMessages("show_native_toast");
  ASSERT_EQ(toasts.size(), 1u);
  // The toggle's request goes to the host before its howling toast.
  std::vector<std::string> order;
  for (const auto& m : host.sentMessages())
    if (m.event == "conf_button_click" || m.event == "show_native_toast") order.push_back(*m.event);
  EXPECT_EQ(order, (std::vector<std::string>{"conf_button_click", "show_native_toast",
                                             "conf_button_click"}));
  EXPECT_NE(toasts[0].params->find("turn off the computer microphone"), std::string::npos);
  EXPECT_EQ(reports("20003.9.54"), std::vector<std::string>{"1"});
}

// A volume the host cannot give ends the run with the engine's uncaught error,
// before anything is switched; the next detection runs again.
TEST_F(ConfPrepareHowlingTest, AVolumeTheHostCannotGiveEndsTheRun) {
  host.answerHostEvent("getOutputVolume", Value(0.5));
  ConfPreparePage* page = open({{"mode", 2}, {"cid", 880012}, {"micState", true}});
  settle();
  host.failHostEvent("getOutputVolume", "no_device", "no output");
  host.clearSent();
  uncaught.clear();
  page->onHowlingSuppressing();
  settle();
  EXPECT_EQ(uncaught.size(), 1u);
  EXPECT_TRUE(host.sentMessages("conf_button_click").empty());
  EXPECT_TRUE(host.sentMessages("setHowlingVloume").empty());
  host.answerHostEvent("getOutputVolume", Value(0.5));
  page->onHowlingSuppressing();
  settle();
  EXPECT_EQ(host.sentMessages("conf_button_click").size(), 1u);
}

// The howling list keeps every add; a page that started suppression for two
// conferences leaves the list with both of its entries taken out, so that a
// later code calls no page that is gone.
TEST_F(ConfPrepareHowlingTest, AClosedPageLeavesNoEntryInTheHowlingList) {
  ConfPreparePage* page = open({{"mode", 2}, {"cid", 880012}, {"micState", true}});
  auto manager = HowlingSuppressingManager::instance();
  EXPECT_EQ(manager->listenerCount(), 1u);
  page->state().conference.cid = 880013;
  page->state().syncNativeData({{"conf_name", "Weekly"}});
  settle();
  EXPECT_EQ(manager->listenerCount(), 2u);
  close(page);
  settle();
  EXPECT_EQ(manager->listenerCount(), 0u);
}

// Closing the window takes the page out of the howling list and stops the
// host's wave listening while the host listens, with a conference or without
// one (a new meeting, a code to type).
TEST_F(ConfPrepareHowlingTest, ClosingStopsTheHostsWaveListening) {
  const struct {
    const char* name;
    Json info;
    bool listening;
  } cases[] = {
      {"new meeting", {{"mode", 0}}, true},
      {"code to type", {{"mode", 1}}, true},
      {"meeting to join", {{"mode", 2}, {"cid", 880012}}, true},
      {"host not listening", {{"mode", 1}}, false},
  };
  host.answerHostEvent("stopWaveListen", Value(true));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.answerHostEvent("isWaveListening", Value(c.listening));
    ConfPreparePage* page = open(c.info);
    host.clearSent();
    close(page);
    EXPECT_EQ(HowlingSuppressingManager::instance()->listenerCount(), 0u);
    EXPECT_EQ(host.sentMessages("isWaveListening").size(), 1u);
    EXPECT_EQ(host.sentMessages("stopWaveListen").size(), c.listening ? 1u : 0u);
  }
}

TEST_F(ConfPrepareHowlingTest, WithTheMicrophoneOffAndALowVolumeOnlyTheReportIsSent) {
  host.answerHostEvent("getOutputVolume", Value(0.1));
  ConfPreparePage* page = open({{"mode", 2}, {"cid", 77}, {"micState", false}});
  host.clearSent();
  page->onHowlingSuppressing();
  settle();
  EXPECT_TRUE(host.sentMessages("conf_button_click").empty());
  EXPECT_TRUE(host.sentMessages("setHowlingVloume").empty());
  EXPECT_EQ(reports("20003.9.53"), std::vector<std::string>{"4"});
  EXPECT_FALSE(page->state().showHowlingToast);
}

}  // namespace

namespace {

// The user's pointer and keys on the prepare window, delivered to the
// window the page is shown in.
class ConfPreparePointerTest : public ConfPreparePageTest {
 protected:
  ConfPreparePointerTest() {
    host.answerHostEvent("get_view_frame_on_screen",
                         Value(R"({"left":100.0,"top":200.0,"width":480.0,"height":360.0})"));
    // As the computer does: a volume set is reported back as the new volume.
    host.answerHostEvent("setOutputVolume", [this](const Front2NAMessage& m) {
      const double volume = Json::parse(*m.params)["volume"].get<double>();
      QTimer::singleShot(0, root.get(), [this, volume] {
        host.toFrontMessage(NA2FrontMessage{
            "output_audio_volume_event", Json{{"isMute", false}, {"volume", volume}}.dump()});
      });
      return Value();
    });
  }
  // The last volume the page asked the host for; -1 for none.
  double lastVolumeSet() {
    settle();
    const auto all = host.sentMessages("setOutputVolume");
    return all.empty() ? -1.0 : Json::parse(*all.back().params)["volume"].get<double>();
  }
  size_t sent(const std::string& event) {
    settle();
    return host.sentMessages(event).size();
  }
  QWidget* named(ConfPreparePage* page, const char* name) {
    auto* view = page->findChild<QWidget*>(name);
    EXPECT_NE(view, nullptr) << name;
    return view;
  }
};

// A press anywhere on the window starts its drag, on a control as on the
// background, except over the volume slider.
TEST_F(ConfPreparePointerTest, APressAnywhereButOnTheSliderStartsTheWindowsDrag) {
  ConfPreparePage* page = open({{"mode", 1}});
  window_events::Pointer pointer(*page);
  QWidget* slider = volumeSlider(page);
  const std::pair<const char*, QWidget*> places[] = {
      {"background", page},
      {"microphone", named(page, "ConfPrepareButton0")},
      {"camera arrow", named(page, "ConfPrepareButton3")},
      {"code field", page->codeField()},
      {"enter button", page->enterButton()},
  };
  for (const auto& [what, view] : places) {
    SCOPED_TRACE(what);
    const QPointF at = view == page ? QPointF(10, 300) : window_events::middleOf(*view);
    pointer.move(*view, at);
    host.clearSent();
    pointer.press(*view, at);
    EXPECT_EQ(sent("start_drag_window"), 1u);
    pointer.release(*view, at);
    EXPECT_EQ(sent("start_drag_window"), 1u);
  }
  pointer.move(*slider, onTrack(slider, 0.5));
  ASSERT_TRUE(page->state().volumeSliderHovered);
  host.clearSent();
  pointer.press(*slider, onTrack(slider, 0.5));
  pointer.release(*slider, onTrack(slider, 0.5));
  EXPECT_EQ(sent("start_drag_window"), 0u);
  pointer.move(*page, {10, 300});
  EXPECT_FALSE(page->state().volumeSliderHovered);
}

// The volume slider as the toolkit's: a press jumps to the point pressed
// and a drag follows the pointer, held at either end while it is beyond
// and following again on its way back; each value goes to the host and
// the slider shows what the host reports. The arrow keys step it by one;
// the page keys and the wheel leave it.
TEST_F(ConfPreparePointerTest, TheSliderJumpsToThePressAndFollowsTheDrag) {
  ConfPreparePage* page = open({{"mode", 1}});
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  window_events::Pointer pointer(*page);
  QWidget* slider = volumeSlider(page);
  ASSERT_EQ(shownVolume(slider), 50);
  const TrackPixel pressed = pixelOnTrack(slider, 0.9);
  const double y = pressed.at.y();
  host.clearSent();
  pointer.move(*slider, pressed.at);
  pointer.press(*slider, pressed.at);
  EXPECT_EQ(pressed.value, 90);
  EXPECT_DOUBLE_EQ(lastVolumeSet(), pressed.value / 100.0);
  EXPECT_EQ(shownVolume(slider), 90);
  const TrackPixel low = pixelOnTrack(slider, 0.2), back = pixelOnTrack(slider, 0.35);
  const struct {
    const char* to;
    QPointF at;
    int shown;
  } steps[] = {
      {"20 %", low.at, low.value},
      {"past the right end", {slider->width() + 200.0, y}, 100},
      {"past the left end", {-200, y}, 0},
      {"back to 35 %", back.at, back.value},
  };
  QPointF from = pressed.at;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.to);
    pointer.dragTo(*slider, from, step.at);
    from = step.at;
    EXPECT_DOUBLE_EQ(lastVolumeSet(), step.shown / 100.0);
    EXPECT_EQ(shownVolume(slider), step.shown);
  }
  pointer.release(*slider, from);
  settle();
  const int last = back.value;
  EXPECT_EQ(shownVolume(slider), last);
  EXPECT_TRUE(host.sentMessages("start_drag_window").empty());

  const struct {
    const char* how;
    std::function<void()> act;
    int shown;
    bool sends;
  } others[] = {
      {"right arrow", [&] { window_events::keyClick(*page, Qt::Key_Right); }, last + 1, true},
      {"left arrow", [&] { window_events::keyClick(*page, Qt::Key_Left); }, last, true},
      {"page up", [&] { window_events::keyClick(*page, Qt::Key_PageUp); }, last, false},
      {"page down", [&] { window_events::keyClick(*page, Qt::Key_PageDown); }, last, false},
      {"wheel", [&] { pointer.wheel(*slider, onTrack(slider, 0.5), {0, 120}); }, last, false},
  };
  for (const auto& other : others) {
    SCOPED_TRACE(other.how);
    host.clearSent();
    other.act();
    settle();
    EXPECT_EQ(shownVolume(slider), other.shown);
    EXPECT_EQ(lastVolumeSet(), other.sends ? other.shown / 100.0 : -1.0);
  }
}

// Only a tap on the empty background takes the focus from the field; a
// press there that moves away is no tap, and a tap on the field keeps it.
TEST_F(ConfPreparePointerTest, OnlyATapOnTheBackgroundTakesTheFocus) {
  ConfPreparePage* page = open({{"mode", 1}});
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  window_events::Pointer pointer(*page);
  QLineEdit* field = page->codeField();
  settle();
  ASSERT_TRUE(field->hasFocus());
  pointer.press(*page, {10, 300});
  settle();
  EXPECT_TRUE(field->hasFocus()) << "not on the press";
  pointer.dragTo(*page, {10, 300}, {200, 300});
  pointer.release(*page, {200, 300});
  settle();
  EXPECT_TRUE(field->hasFocus()) << "a press that moved away";
  pointer.click(*field);
  settle();
  EXPECT_TRUE(field->hasFocus());
  pointer.click(*page, {10, 300});
  settle();
  EXPECT_FALSE(field->hasFocus());
}

// The controls take a click where it is pressed and let go; the device
// toggles show their tip while the pointer is over them; the arrows open
// their menu; the slider follows a drag past either end and the wheel; the
// keys reach the field that has the focus.
TEST_F(ConfPreparePointerTest, TheControlsTakeTheUsersPointerAndKeys) {
  ConfPreparePage* page = open({{"mode", 1}});
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  window_events::Pointer pointer(*page);
  QWidget* mic = named(page, "ConfPrepareButton0");
  const QPointF away(10, 300);
  host.clearSent();
  pointer.click(*mic);
  EXPECT_EQ(sent("conf_button_click"), 1u);
  host.clearSent();
  pointer.press(*mic);
  pointer.dragTo(*mic, window_events::middleOf(*mic), mic->mapFrom(page, away));
  pointer.release(*page, away);
  EXPECT_EQ(sent("conf_button_click"), 0u) << "pressed on it, let go elsewhere";
  pointer.press(*page, away);
  pointer.dragTo(*page, away, mic->geometry().center());
  pointer.release(*mic);
  EXPECT_EQ(sent("conf_button_click"), 0u) << "pressed elsewhere, let go on it";

  pointer.move(*page, away);
  host.clearSent();
  pointer.move(*mic);
  ASSERT_EQ(sent("show_tooltip"), 1u);
  EXPECT_NE(host.sentMessages("show_tooltip")[0].params->find("Use Microphone"), std::string::npos);
  pointer.move(*page, away);
  EXPECT_EQ(sent("hide_tooltip"), 1u);

  const std::pair<int, const char*> arrows[] = {
      {1, "conf_audio_menu"}, {3, "conf_camera_menu"}, {6, "conf_speaker_menu"}};
  for (const auto& [button, menu] : arrows) {
    SCOPED_TRACE(menu);
    host.clearSent();
    const std::string name = "ConfPrepareButton" + std::to_string(button);
    pointer.click(*named(page, name.c_str()));
    ASSERT_EQ(sent("show_global_float_page"), 1u);
    const Json shown = Json::parse(*host.sentMessages("show_global_float_page")[0].params);
    EXPECT_EQ(shown["page"], menu);
    // Under the arrow's middle, from the window's place on the screen.
    const QRectF arrow = *page->buttonRect(button);
    EXPECT_DOUBLE_EQ(shown["param"]["originX"].get<double>(), 100 + arrow.left() + 8);
    EXPECT_DOUBLE_EQ(shown["param"]["originY"].get<double>(), 200 + arrow.top());
  }

  QWidget* slider = volumeSlider(page);
  const double right = slider->width() + 300, left = -300;
  pointer.drag(*slider, onTrack(slider, 0.5), {right, onTrack(slider, 0).y()});
  settle();
  EXPECT_EQ(shownVolume(slider), 100);
  pointer.drag(*slider, onTrack(slider, 0.95), {left, onTrack(slider, 0).y()});
  settle();
  EXPECT_EQ(shownVolume(slider), 0);

  // Keys without a focused field type nothing; with it they are grouped.
  pointer.click(*page, away);
  window_events::keyClicks(*page, "123");
  EXPECT_EQ(page->codeField()->text(), "");
  pointer.click(*page->codeField());
  window_events::keyClicks(*page, "123456789");
  EXPECT_EQ(page->codeField()->text(), "123 456 789");
  settle();
  ASSERT_TRUE(page->enterEnabled());
  window_events::keyClick(*page, Qt::Key_Backspace);
  settle();
  EXPECT_FALSE(page->enterEnabled());
  window_events::keyClicks(*page, "9");
  settle();
  host.clearSent();
  pointer.click(*page->enterButton());
  settle();
  ASSERT_EQ(startRequests().size(), 1u);
  EXPECT_EQ(startRequests()[0]["pin"], "123456789");
}

}  // namespace

namespace {

// The start and join areas under the user's pointer and keys: the tips of
// what the pointer enters, the invite and settings buttons, the name field's
// limit while typing and composing, and the attendee line's report.
TEST_F(ConfPreparePointerTest, TheStartAndJoinAreasUnderThePointer) {
  const std::string invitees =
      "Li Wei, Zhang San and a long list of invited people that runs on to a second line";
  ConfPreparePage* page = open({{"mode", 0},
                                {"cid", 0},
                                {"memberListText", invitees},
                                {"confEncryptTips", "Standard encryption"}});
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  window_events::Pointer pointer(*page);
  const QPointF away(10, 300);
  auto tipOver = [&](const QWidget& view) {
    pointer.move(*page, away);
    host.clearSent();
    pointer.move(view);
    const auto tips = host.sentMessages("show_tooltip");
    return tips.empty() ? std::string() : *tips.back().params;
  };
  QWidget* invite = named(page, "ConfPrepareInvitees");
  EXPECT_NE(tipOver(*invite).find(invitees), std::string::npos);
  QWidget* settings = page->childAt(page->width() - 15, 15);
  ASSERT_NE(settings, nullptr);
  while (settings->parentWidget() != page) settings = settings->parentWidget();
  EXPECT_NE(tipOver(*settings).find("Setting"), std::string::npos);
  EXPECT_NE(tipOver(*page->childAt(50, 14)).find("Standard encryption"), std::string::npos);
  QWidget* button = page->childAt(page->width() / 2, 160);
  ASSERT_NE(button, nullptr);
  while (button->parentWidget() != page) button = button->parentWidget();
  EXPECT_NE(tipOver(*button).find("Invite participants"), std::string::npos);
  host.clearSent();
  pointer.click(*button);
  EXPECT_EQ(sent("conf_prepare_select_member"), 1u);
  host.clearSent();
  pointer.click(*settings);
  EXPECT_EQ(sent("openSettingPanel"), 1u);
  EXPECT_EQ(sent("active_current_app"), 1u);

  // Typed through the window the name stops at 30; a composition may run
  // longer until it is committed, then it is cut.
  QLineEdit* field = page->nameField();
  pointer.click(*field);
  window_events::keyClicks(*page, QString(35, QLatin1Char('x')));
  EXPECT_EQ(field->text(), QString(30, QLatin1Char('x')));
  field->clear();
  window_events::keyClicks(*page, QString(28, QLatin1Char('y')));
  QObject* focus = QGuiApplication::focusObject();
  ASSERT_EQ(focus, field);
  QInputMethodEvent compose(QStringLiteral("zhongwen"), {});
  QCoreApplication::sendEvent(focus, &compose);
  EXPECT_GT(field->text().size() + QStringLiteral("zhongwen").size(), 30);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("中文字"));
  QCoreApplication::sendEvent(focus, &commit);
  settle();
  EXPECT_EQ(field->text(), QString(28, QLatin1Char('y')) + QStringLiteral("中文"));
  close(page);

  ConfPreparePage* join = open({{"mode", 2}, {"cid", 0}});
  window_events::Pointer joinPointer(*join);
  join->state().attendeesNum = 2;
  join->state().attendeesText = "Li, Wu";
  join->state().setShowAttendee(true);
  settle();
  auto reports = [&] {
    size_t n = 0;
    for (const auto& m : host.sentMessages("local_report"))
      if (m.params && m.params->find("20003.9.70") != std::string::npos) ++n;
    return n;
  };
  host.clearSent();
  for (int i = 0; i < 2; ++i) {
    joinPointer.move(*join, away);
    joinPointer.move(*join->attendeeLine());
    joinPointer.move(*join->attendeeLine(), {5, 5});
  }
  settle();
  EXPECT_EQ(reports(), 2u) << "once each time the pointer enters";
}

}  // namespace

namespace {

// The host's device reports reach the open window: the new default devices
// as toasts, the output volume on the slider and, after a howling run, the
// speaker's toast once for a volume above 0.21.
TEST_F(ConfPrepareHowlingTest, TheHostsDeviceReportsReachTheWindow) {
  ConfPreparePage* page = open({{"mode", 2}, {"cid", 880012}, {"micState", false}});
  QWidget* slider = volumeSlider(page);
  auto toasts = [&] {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(*m.params)["message"].get<std::string>());
    return out;
  };
  host.clearSent();
  host.toFrontMessage(NA2FrontMessage{"input_audio_device_change_event", R"({"deviceName":"USB Mic"})"});
  host.toFrontMessage(NA2FrontMessage{"output_audio_device_change_event", R"({"deviceName":"Desk"})"});
  settle();
  EXPECT_EQ(toasts(), (std::vector<std::string>{"Microphone device is USB Mic", "Speaker device is Desk"}));
  host.toFrontMessage(NA2FrontMessage{"output_audio_volume_event", R"({"isMute":false,"volume":0.3})"});
  settle();
  EXPECT_EQ(shownVolume(slider), 30);
  host.toFrontMessage(NA2FrontMessage{"output_audio_volume_event", R"({"isMute":true,"volume":0.6})"});
  settle();
  EXPECT_EQ(shownVolume(slider), 0);
  EXPECT_FALSE(page->state().speakerOn);
  EXPECT_DOUBLE_EQ(page->state().speakerVolume, 0.3);

  host.answerHostEvent("getOutputVolume", Value(0.1));
  page->onHowlingSuppressing();
  settle();
  host.clearSent();
  for (int i = 0; i < 2; ++i) {
    host.toFrontMessage(NA2FrontMessage{"output_audio_volume_event", R"({"isMute":false,"volume":0.5})"});
    settle();
  }
  ASSERT_EQ(toasts().size(), 1u);
  EXPECT_NE(toasts()[0].find("adjust the speaker volume to 20%"), std::string::npos);
  EXPECT_EQ(reports("20003.9.54"), std::vector<std::string>{"2"});
}

}  // namespace
