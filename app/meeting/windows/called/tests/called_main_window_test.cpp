// The incoming-call page in a window of its own language: what the title,
// the card and the buttons show for each kind of call, and what a tap sends.
#include "app/meeting/windows/called/called_main_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTest>

#include "app/l10n/localization_scope.h"
#include "app/meeting/windows/called/called_view_model.h"
#include "app/meeting/windows/called/conf_video_call_page.h"
#include "app/meeting/windows/prepare/tests/prepare_engine_fixture.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

using Json = nlohmann::ordered_json;

class CalledMainWindowTest : public PrepareEngineTest {
 protected:
  // The host's answers for where the window stands: 360 x 240 at 10, 20 on screen 1.
  void answerTheWindowsPlace() {
  host.answerHostEvent("get_view_frame_on_screen",
                       Value(channels::EncodableMap{{Value("left"), Value(10.0)},
                                                    {Value("top"), Value(20.0)},
                                                    {Value("width"), Value(360.0)},
                                                    {Value("height"), Value(240.0)}}));
  host.answerHostEvent("get_window_screen_id", Value(int64_t{1}));
  }
  CalledMainWindowTest() {
    ensureTestApplication();
    become(ConfFrontEngineType::calledWindow);
    users.users_[21] = User{.imid = 21, .displayName = "Ann Lee"};
    users.users_[22] = User{.imid = 22, .displayName = "Ben"};
  }
  ~CalledMainWindowTest() override { root.reset(); }

  CalledMainWindow* open(const std::string& lang = "en") {
    root = std::make_unique<QWidget>();
    new LocalizationScope(root.get(), Locale{lang, {}, {}});
    auto* page = new CalledMainWindow(root.get());
    root->resize(360, 240);
    page->setGeometry(0, 0, 360, 240);
    root->show();
    clock.flush();
    host.clearSent();
    return page;
  }
  void change(std::vector<Json> members, bool meeting = false, std::string hostName = "") {
    if (!hostName.empty()) users.users_[21].displayName = hostName;
    const Json message{{"conf_info",
                        {{"cid", 500},
                         {"conf_name", meeting ? "Weekly" : ""},
                         {"is_meeting", meeting},
                         {"inviter", {{"uid", 21}, {"display_name", "Ann"}}}}},
                       {"members", members}};
    host.toFrontMessage(NA2FrontMessage{"conf_called_change", message.dump()});
    clock.flush();
    QCoreApplication::processEvents();
  }
  static Json member(int64_t uid, bool host = false) {
    return Json{{"uid", uid}, {"name", ""}, {"is_host", host}};
  }
  std::vector<Json> relayed(const std::string& method) {
    clock.flush();
    std::vector<Json> out;
    for (const auto& v : host.sentOn(kMeetingToHostCommand)) {
      const auto& args = v.as<channels::EncodableList>();
      if (args.at(0).as<std::string>() != "engine_state_sync") continue;
      const Json record = fromEncodable(args.at(1));
      if (record.value("callMethod", "") == method) out.push_back(record["callParams"]);
    }
    return out;
  }

  std::unique_ptr<QWidget> root;
};

// The window tells the host it is ready once its first frame is drawn,
// under its own name whatever the engine's page.
TEST_F(CalledMainWindowTest, TheWindowTellsTheHostItIsReadyOnceItsFirstFrameIsDrawn) {
  currentPagePath() = "CalledMainWindow?from=test";
  root = std::make_unique<QWidget>();
  new LocalizationScope(root.get(), Locale{"en", {}, {}});
  auto* page = new CalledMainWindow(root.get());
  root->resize(360, 240);
  page->setGeometry(0, 0, 360, 240);
  root->show();
  EXPECT_TRUE(host.sentMessages("page_ready").empty()) << "not before the first frame";
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    clock.flush();
  }
  page->repaint();
  clock.flush();
  const auto ready = host.sentMessages("page_ready");
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].params, std::optional<std::string>(R"({"pageName":"CalledMainWindow"})"));
  currentPagePath().reset();
}

TEST_F(CalledMainWindowTest, ACallShowsItsPeopleAndAMeetingItsCard) {
  CalledMainWindow* page = open();
  // Before the conference: the defaults, the count of the inviter alone and
  // the empty names inserted as they are.
  EXPECT_EQ(page->titleText(), "invites you to the call (1 people)");
  EXPECT_EQ(page->invitationText(), " Invite you to join");
  EXPECT_EQ(page->subjectText(), " initiated meeting");
  EXPECT_EQ(page->memberLine(0), "(host)");
  EXPECT_TRUE(page->viewModel()->micState);

  change({member(21, true), member(7)});
  EXPECT_EQ(page->titleText(), "inviting you join the call...");
  auto* call = dynamic_cast<ConfVideoCallPage*>(page->mainContent());
  ASSERT_NE(call, nullptr);
  // The inviter's name sits right under the avatar, with no gap.
  ASSERT_FALSE(call->avatars().empty());
  QWidget* inviter = call->avatars().front();
  inviter->parentWidget()->layout()->activate();
  QLabel* name = inviter->parentWidget()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->y(), inviter->y() + inviter->height());

  change({member(21, true), member(7), member(22)}, true);
  EXPECT_EQ(page->titleText(), "");
  EXPECT_EQ(dynamic_cast<ConfVideoCallPage*>(page->mainContent()), nullptr);
  EXPECT_EQ(page->invitationText(), "Ann Lee Invite you to join");
  EXPECT_EQ(page->subjectText(), "Weekly");
  EXPECT_EQ(page->memberLine(0), "Ann Lee(host)、Lin Qiao、Ben");

  // Only the host in the call: nobody else, so the count is one; the card,
  // the host part alone.
  change({member(21, true)}, false, "Alexandra Montgomery");
  EXPECT_EQ(page->titleText(), "invites you to the call (1 people)");
  EXPECT_EQ(dynamic_cast<ConfVideoCallPage*>(page->mainContent()), nullptr);
  EXPECT_EQ(page->memberLine(0), "Alexandra Mon...(host)");
  EXPECT_EQ(page->invitationText(), "Alexandra Mon... Invite you to join");
  EXPECT_EQ(page->subjectText(), "Alexandra Montgomery initiated meeting");
}

// The host places every tooltip by the control's rectangle in the window,
// wherever the window stands on the screen.
TEST_F(CalledMainWindowTest, TooltipsNameTheirRectangleInTheWindow) {
  CalledMainWindow* page = open();
  root->move(300, 200);
  QCoreApplication::processEvents();
  auto hover = [&](QWidget* widget) {
    host.clearSent();
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(widget, &enter);
    const auto shown = host.sentMessages("show_tooltip");
    EXPECT_EQ(shown.size(), 1u);
    return shown.empty() ? Json() : Json::parse(*shown[0].params);
  };
  change({member(21, true), member(7), member(22)}, true, "Ann Lee");
  QWidget* block = page->membersBlock();
  ASSERT_NE(block, nullptr);
  const QPoint blockAt = block->mapTo(page->window(), QPoint(0, 0));
  EXPECT_EQ(hover(block), Json::parse(nlohmann::ordered_json{
                              {"tips", "Ann Lee(host)、Lin Qiao、Ben"},
                              {"rect",
                               {{"left", double(blockAt.x())},
                                {"top", double(blockAt.y())},
                                {"width", double(block->width())},
                                {"height", double(block->height())}}}}.dump()));

  change({member(21, true), member(7), member(22)});
  auto* call = dynamic_cast<ConfVideoCallPage*>(page->mainContent());
  ASSERT_NE(call, nullptr);
  QWidget* inviter = call->avatars().front();
  const QPoint avatarAt = inviter->mapTo(page->window(), QPoint(0, 0));
  EXPECT_EQ(hover(inviter), Json::parse(nlohmann::ordered_json{
                                {"tips", "Ann Lee"},
                                {"rect",
                                 {{"left", double(avatarAt.x())},
                                  {"top", double(avatarAt.y())},
                                  {"width", 42.0},
                                  {"height", 42.0}}}}.dump()));
}

TEST_F(CalledMainWindowTest, TheButtonsChooseTheDevicesAndAnswer) {
  answerTheWindowsPlace();
  CalledMainWindow* page = open();
  change({member(21, true), member(7)});
  ASSERT_TRUE(page->viewModel()->micState);
  QTest::mouseClick(page->micButton(), Qt::LeftButton);
  clock.flush();
  EXPECT_FALSE(page->viewModel()->micState);
  QTest::mouseClick(page->cameraButton(), Qt::LeftButton);
  clock.flush();
  EXPECT_TRUE(page->viewModel()->cameraState);
  // English windows take the "_en" pictures of the two answer buttons.
  auto* accept = static_cast<_HoverImageButtonState*>(page->acceptButton());
  EXPECT_TRUE(accept->widget().normalImage.endsWith("conf_called_window_in_n_en.png"));

  QTest::mouseClick(page->declineButton(), Qt::LeftButton);
  const auto declines = relayed("main_engine_reject_conference");
  ASSERT_EQ(declines.size(), 1u);
  EXPECT_EQ(declines[0]["reason"], 1);
  EXPECT_EQ(declines[0]["conf_info"]["calledPosition"]["left"], 10.0);
}

// Each device button shows the state it would change, says so in its
// tooltip and reports the state the tap turns the device to.
TEST_F(CalledMainWindowTest, TheDeviceButtonsShowTheirStateAndReportEachTap) {
  CalledMainWindow* page = open();
  change({member(21, true), member(7)});
  const auto reports = [&] {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("local_report")) {
      Json p = Json::parse(m.params.value_or("{}"));
      if (p.contains("data")) p = Json::parse(p["data"].get<std::string>());
      out.push_back(p);
    }
    return out;
  };
  const auto tip = [&](QWidget* button) {
    host.clearSent();
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(button, &enter);
    const auto shown = host.sentMessages("show_tooltip");
    return shown.empty() ? std::string() : Json::parse(*shown[0].params)["tips"].get<std::string>();
  };
  const auto images = [](QWidget* button) {
    const HoverImageButton& b = static_cast<_HoverImageButtonState*>(button)->widget();
    return (b.normalImage + " " + b.hoverImage + " " + b.downImage).toStdString();
  };
  const std::string toolbar = "images/meeting/toolbar/videoconf_toolbar_";
  const auto three = [&](const std::string& name) {
    return toolbar + name + "_n.svg " + toolbar + name + "_h.svg " + toolbar + name + "_d.svg";
  };
  struct Step {
    const char* name;
    bool mic;  // else the camera
    const char* event;
    const char* source;
    const char* state;
    std::string images;
    const char* tip;
  };
  // A two-party call opens with the microphone on and the camera off.
  EXPECT_EQ(images(page->micButton()), three("mic_on"));
  EXPECT_EQ(tip(page->micButton()), "Disable Microphone");
  EXPECT_EQ(images(page->cameraButton()), three("camera_off"));
  EXPECT_EQ(tip(page->cameraButton()), "Open camera");
  const std::vector<Step> steps = {
      {"microphone off", true, "20003.9.1", "4", "0", three("mic_off"), "Use Microphone"},
      {"microphone on", true, "20003.9.1", "4", "1", three("mic_on"), "Disable Microphone"},
      {"camera on", false, "20003.9.2", "2", "1", three("camera_on"), "Close camera"},
      {"camera off", false, "20003.9.2", "2", "0", three("camera_off"), "Open camera"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    host.clearSent();
    QTest::mouseClick(step.mic ? page->micButton() : page->cameraButton(), Qt::LeftButton);
    clock.flush();
    QCoreApplication::processEvents();
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["rep_id"], step.event);
    EXPECT_EQ(sent[0]["rep_type"], "click");
    EXPECT_EQ(sent[0]["rep_params"],
              (Json{{"id", "500"}, {"source", step.source}, {"state", step.state}}));
    QWidget* button = step.mic ? page->micButton() : page->cameraButton();
    EXPECT_EQ(images(button), step.images);
    EXPECT_EQ(tip(button), step.tip);
  }
}

// A press of the main button anywhere on the background moves the window:
// on the call page, on the invitation card and on the title row alike; the
// buttons keep their own presses.
TEST_F(CalledMainWindowTest, APressOnTheBackgroundStartsMovingTheWindow) {
  CalledMainWindow* page = open();
  const auto drags = [&] { return host.sentMessages("start_drag_window").size(); };
  const auto pressAt = [&](QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* target = root->childAt(at);
    ASSERT_NE(target, nullptr);
    QTest::mousePress(target, button, {}, target->mapFrom(root.get(), at));
    QTest::mouseRelease(target, button, {}, target->mapFrom(root.get(), at));
    clock.flush();
  };
  change({member(21, true), member(7)});
  ASSERT_NE(dynamic_cast<ConfVideoCallPage*>(page->mainContent()), nullptr);
  const QRect call(page->mainContent()->mapTo(root.get(), QPoint()), page->mainContent()->size());
  pressAt({call.left() + 4, call.bottom() - 2});
  EXPECT_EQ(drags(), 1u);
  pressAt({350, 15});  // the title row's right end
  EXPECT_EQ(drags(), 2u);

  change({member(21, true), member(7), member(22)}, true);
  const QRect card(page->mainContent()->mapTo(root.get(), QPoint()), page->mainContent()->size());
  pressAt({card.left() + 4, card.top() + 4});
  EXPECT_EQ(drags(), 3u);
  // The secondary button does not move it, nor does a tap on a button.
  pressAt({card.left() + 4, card.top() + 4}, Qt::RightButton);
  QTest::mouseClick(page->micButton(), Qt::LeftButton);
  clock.flush();
  EXPECT_EQ(drags(), 3u);
}

// Through the window as the user's pointer comes: each button acts on a
// press and release on it alone, a press taken off it or brought to it from
// elsewhere does nothing, its tooltip follows the pointer in and out, and
// neither the wheel nor keys press it.
TEST_F(CalledMainWindowTest, EachButtonTakesOnlyAClickOnItselfThroughTheWindow) {
  answerTheWindowsPlace();
  CalledMainWindow* page = open();
  change({member(21, true), member(7)});
  window_events::Pointer pointer(*root);
  const QPointF background(350, 15);  // the title row's right end
  const auto drags = [&] { return host.sentMessages("start_drag_window").size(); };
  const auto settle = [&] {
    clock.flush();
    QCoreApplication::processEvents();
  };

  ASSERT_TRUE(page->viewModel()->micState);
  pointer.click(*page->micButton());
  settle();
  EXPECT_FALSE(page->viewModel()->micState);
  EXPECT_EQ(drags(), 0u) << "a button keeps its own press";

  // Pressed on the button, let go on the background.
  pointer.press(*page->micButton());
  pointer.move(*root, background);
  pointer.release(*root, background);
  settle();
  EXPECT_FALSE(page->viewModel()->micState);
  // Pressed on the background (which moves the window), let go on it.
  pointer.press(*root, background);
  pointer.move(*page->micButton());
  pointer.release(*page->micButton());
  settle();
  EXPECT_FALSE(page->viewModel()->micState);
  EXPECT_EQ(drags(), 1u);
  // Dragged past each end of the button and back is no click.
  for (const double x : {-30.0, 56.0}) {
    QWidget* mic = page->micButton();
    const QPointF middle = window_events::middleOf(*mic);
    pointer.move(*mic, middle);
    pointer.press(*mic, middle);
    pointer.dragTo(*mic, middle, {x, middle.y()});
    pointer.dragTo(*mic, {x, middle.y()}, middle);
    pointer.release(*mic, middle);
    settle();
    EXPECT_FALSE(page->viewModel()->micState) << x;
  }
  // The wheel and keys press nothing.
  pointer.wheel(*page->cameraButton(), {13, 13}, {0, 120});
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter})
    window_events::keyClick(*root, key);
  settle();
  EXPECT_FALSE(page->viewModel()->cameraState);
  EXPECT_FALSE(page->viewModel()->micState);

  // The tooltip follows the pointer onto the camera button and off it.
  pointer.move(*root, background);
  settle();
  host.clearSent();
  pointer.move(*page->cameraButton(), {13, 13});
  settle();
  const auto tips = host.sentMessages("show_tooltip");
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(Json::parse(*tips[0].params)["tips"], "Open camera");
  EXPECT_TRUE(host.sentMessages("hide_tooltip").empty());
  pointer.move(*root, background);
  settle();
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
  pointer.click(*page->cameraButton());
  settle();
  EXPECT_TRUE(page->viewModel()->cameraState);

  // The answer buttons: a press taken off decline declines nothing; a click does.
  pointer.press(*page->declineButton());
  pointer.move(*root, background);
  pointer.release(*root, background);
  settle();
  EXPECT_TRUE(relayed("main_engine_reject_conference").empty());
  pointer.press(*page->acceptButton());
  pointer.move(*root, background);
  pointer.release(*root, background);
  settle();
  // Counted without running the clock on to the ring time-out.
  const auto accepts = [&] {
    size_t n = 0;
    for (const auto& v : host.sentOn(kMeetingToHostCommand))
      n += v.as<channels::EncodableList>().at(0) == Value("conf_called_accept_conf");
    return n;
  };
  EXPECT_EQ(accepts(), 0u);
  pointer.click(*page->acceptButton());
  settle();
  EXPECT_EQ(accepts(), 1u);
  pointer.click(*page->declineButton());
  settle();
  const auto declines = relayed("main_engine_reject_conference");
  ASSERT_EQ(declines.size(), 1u);
  EXPECT_EQ(declines[0]["reason"], 1);
}

// The secondary button on an avatar opens the member's menu, and the main
// button there moves the window, as on the rest of the background.
TEST_F(CalledMainWindowTest, ASecondaryPressOnAnAvatarOpensItsMenuThroughTheWindow) {
  const Value frame(std::string(R"({"left":0.0,"top":0.0,"width":1440.0,"height":900.0})"));
  host.answerHostEvent("get_view_frame_on_screen", frame);
  host.answerHostEvent("get_frame_of_screen", frame);
  host.answerHostEvent("get_mouse_location", Value(std::string(R"({"x":300,"y":200})")));
  CalledMainWindow* page = open();
  change({member(21, true), member(7), member(22)}, true);
  window_events::Pointer pointer(*root);
  QWidget* avatar = page->mainContent()->findChild<CalledPersonAvatar*>();
  ASSERT_NE(avatar, nullptr);
  pointer.enter(*root, {2, 2});
  pointer.move(*avatar);
  clock.flush();
  const auto tips = host.sentMessages("show_tooltip");
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(Json::parse(*tips[0].params)["tips"], "Ann Lee");
  pointer.press(*avatar, window_events::middleOf(*avatar), Qt::RightButton);
  pointer.release(*avatar, window_events::middleOf(*avatar), Qt::RightButton);
  clock.flush();
  const auto menus = host.sentMessages("show_global_float_page");
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_NE(menus[0].params->find("called_member_menu"), std::string::npos);
  EXPECT_NE(menus[0].params->find("Ann Lee"), std::string::npos);
  EXPECT_TRUE(host.sentMessages("start_drag_window").empty());
  pointer.click(*avatar);
  clock.flush();
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 1u);
  EXPECT_EQ(host.sentMessages("show_global_float_page").size(), 1u);

  // Over the member block its tooltip names everybody; leaving hides it.
  host.clearSent();
  pointer.move(*page->membersBlock(), {150, 4});
  clock.flush();
  const auto blockTips = host.sentMessages("show_tooltip");
  ASSERT_FALSE(blockTips.empty());
  EXPECT_EQ(Json::parse(*blockTips.back().params)["tips"], "Ann Lee(host)、Lin Qiao、Ben");
  pointer.move(*root, {350, 15});
  clock.flush();
  EXPECT_FALSE(host.sentMessages("hide_tooltip").empty());
}

// The accept button still accepts while it shows the request in progress.
TEST_F(CalledMainWindowTest, TheLoadingAcceptButtonStillAcceptsThroughTheWindow) {
  CalledMainWindow* page = open();
  change({member(21, true), member(7)});
  ZelkMeetingChannel::instance().deliver(
      "notify_conf_request_status",
      toEncodable(Json{{"conf_info", {{"cid", 500}}}, {"isRequesting", true}}));
  clock.flush();
  ASSERT_TRUE(static_cast<_HoverImageButtonState*>(page->acceptButton())->widget().isLoading);
  window_events::Pointer pointer(*root);
  pointer.click(*page->acceptButton());
  clock.flush();
  size_t accepts = 0;
  for (const auto& v : host.sentOn(kMeetingToHostCommand))
    accepts += v.as<channels::EncodableList>().at(0) == Value("conf_called_accept_conf");
  EXPECT_EQ(accepts, 1u);
}

// A button held while the call's data changes (and the screen is built
// again) still takes its click when let go.
TEST_F(CalledMainWindowTest, AButtonHeldWhileTheCallChangesStillTakesItsClick) {
  CalledMainWindow* page = open();
  change({member(21, true), member(7)});
  window_events::Pointer pointer(*root);
  const QPointer<QWidget> shown = page->mainContent();
  pointer.move(*page->cameraButton());
  pointer.press(*page->cameraButton());
  change({member(21, true), member(7)});
  // The event loop ends what the rebuild let go before the release comes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(shown.isNull()) << "the screen was not built again";
  pointer.release(*page->cameraButton());
  clock.flush();
  EXPECT_TRUE(page->viewModel()->cameraState);
}

// A quick second right click on an avatar, which the window system reports
// as a double click, opens the menu again.
TEST_F(CalledMainWindowTest, AQuickSecondRightClickOnAnAvatarOpensTheMenuAgain) {
  const Value frame(std::string(R"({"left":0.0,"top":0.0,"width":1440.0,"height":900.0})"));
  host.answerHostEvent("get_view_frame_on_screen", frame);
  host.answerHostEvent("get_frame_of_screen", frame);
  host.answerHostEvent("get_mouse_location", Value(std::string(R"({"x":300,"y":200})")));
  CalledMainWindow* page = open();
  change({member(21, true), member(7), member(22)}, true);
  QWidget* avatar = page->mainContent()->findChild<CalledPersonAvatar*>();
  ASSERT_NE(avatar, nullptr);
  window_events::Pointer one(*root);
  one.click(*avatar, {15, 15}, Qt::RightButton);
  window_events::Pointer two(*root);
  two.click(*avatar, {15, 15}, Qt::RightButton);
  clock.flush();
  EXPECT_EQ(host.sentMessages("show_global_float_page").size(), 2u);
}

TEST_F(CalledMainWindowTest, AChineseWindowKeepsThePlainPicturesAndShowsLoading) {
  CalledMainWindow* page = open("zh");
  change({member(21, true), member(7)});
  auto* accept = static_cast<_HoverImageButtonState*>(page->acceptButton());
  EXPECT_TRUE(accept->widget().normalImage.endsWith("conf_called_window_in_n.png"));
  EXPECT_FALSE(accept->widget().isLoading);
  ZelkMeetingChannel::instance().deliver(
      "notify_conf_request_status",
      toEncodable(Json{{"conf_info", {{"cid", 500}}}, {"isRequesting", true}}));
  clock.flush();
  accept = static_cast<_HoverImageButtonState*>(page->acceptButton());
  EXPECT_TRUE(accept->widget().isLoading);
  EXPECT_EQ(accept->widget().loadingBackgroundImage,
            "images/meeting/call_window/conf_called_window_in_bg.png");
}

}  // namespace
