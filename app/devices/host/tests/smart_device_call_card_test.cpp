// The call card on the entrance page while the linked room device rings.
#include "app/devices/pages/smart_device_receive_call_dialog.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "app/devices/host/tests/smart_device_window_fixture.h"
#include "app/services/host_api/host_api_codec.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace window_testing;
using device_link::IncomingEntity;
using device_link::SmartDeviceReceiveCallDialog;

TEST(SmartDeviceCallCardLabels, EachLineAndCastingNamesItsAnswer) {
  struct Case {
    int64_t line;
    bool casting;
    const char* answer;
    std::optional<std::string> hangup;
  } cases[] = {
      {2, true, "二路-结束投屏并接听", "二路-挂断"},
      {2, false, "二路-挂断并接听", "二路-挂断"},
      {1, true, "一路-结束投屏并接听", "一路-挂断"},
      {1, false, "一路-接听", "一路-挂断"},
      {0, false, "一路-接听", std::nullopt},
  };
  for (const Case& c : cases) {
    IncomingEntity call;
    call.callLine = c.line;
    call.isCasting = c.casting;
    EXPECT_EQ(SmartDeviceReceiveCallDialog::answerLabel(call), c.answer) << c.line << c.casting;
    EXPECT_EQ(SmartDeviceReceiveCallDialog::hangupLabel(call), c.hangup) << c.line;
  }
}

TEST(SmartDeviceCallCardLabels, TheSecondLineRoutesArgumentReadsAsItsRecord) {
  EXPECT_EQ(device_link::InComingCallArgument{true}.toString(),
            "InComingCallArgument{isSecondCall: true}");
  EXPECT_EQ(device_link::InComingCallArgument{}.toString(),
            "InComingCallArgument{isSecondCall: false}");
}

class CallCardTest : public SmartDeviceWindowTest {
 protected:
  // The window linked to a device on which `inviter` calls.
  SmartDeviceReceiveCallDialog* ringing(int64_t inviter) {
    world.roomDevice().ring(service::RoomMeetingMember{inviter, "Lin Wei"}, 2);
    auto* page = open("/SmartDeviceEntrancePage?linkCode=" + roomCode());
    if (!page) return nullptr;
    if (!settle([&] { return FuncListModel::instance().incomingEntity.callLine == 1; }))
      return nullptr;
    frame();
    return page->callCard();
  }
  // The model's own record and not a copy. A change made through it reaches the card only with
  // notifyListeners().
  IncomingEntity& call() { return FuncListModel::instance().incomingEntity; }
};

TEST_F(CallCardTest, AFirstLineCallShowsTheCallerAndHangingUpHidesTheCard) {
  QTemporaryDir dir;
  const QString head = dir.filePath("head.png");
  QImage picture(8, 8, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(head));
  std::vector<std::string> asked;
  // Records each look-up, so that the test can check both which ids were asked for and how often.
  host.answerHostEvent("event_get_user_infos", [&](const Front2NAMessage& m) {
    asked.push_back(*m.params);
    // The first user without a picture is passed over.
    User none, withHead;
    none.head = "";
    withHead.head = head.toStdString();
    return Value(channels::EncodableList{host_api::wrap(none), host_api::wrap(withHead)});
  });
  auto* card = ringing(2001);
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(card->invitationText(), "邀请你加入视频会议…");
  EXPECT_EQ(card->answerButtonText(), "接听");
  EXPECT_EQ(card->answerButton()->width(), 80);
  // The picture comes with the host's answer, after the card is already visible, so it has to be
  // waited for.
  ASSERT_TRUE(settle([&] { return !card->avatar().isEmpty(); }));
  EXPECT_EQ(card->avatar(), head);
  EXPECT_EQ(asked, std::vector<std::string>{R"(["2001"])"});

  // A voice call; the model's other changes do not redraw the card.
  call().callMediaType = 0;
  FuncListModel::instance().notifyListeners();
  EXPECT_EQ(card->invitationText(), "邀请你加入语音会议…");
  FuncListModel::instance().notifyListeners();
  EXPECT_EQ(asked.size(), 2u) << "an unchanged call looked its caller up again";

  // Only the primary button answers, hangs up or opens the profile.
  const size_t rejects = functionsSent(FuncListModel::kRejectFuncId);
  host.clearSent();
  // Right and middle clicks on all three targets must leave the card visible, the line at 1 and
  // the profile unopened.
  for (QWidget* target : {card->hangupButton(), card->answerButton(), card->avatarView()}) {
    QTest::mouseClick(target, Qt::RightButton, {}, QPoint(8, 8));
    QTest::mouseClick(target, Qt::MiddleButton, {}, QPoint(8, 8));
  }
  frame();
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(call().callLine, 1);
  EXPECT_EQ(smartEvents("show_member_detail"), 0u);
  QTest::mouseClick(card->avatarView(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_EQ(smartEvents("show_member_detail"), 1u);
  QTest::mouseClick(card->hangupButton(), Qt::LeftButton);
  frame();
  EXPECT_FALSE(card->isVisible());
  // The card hides at once, but the rejection takes longer to reach the device and is waited for.
  EXPECT_TRUE(settle([&] { return functionsSent(FuncListModel::kRejectFuncId) == rejects + 1; }));
}

// The host is asked for the caller by the id the device gave, as its text.
TEST_F(CallCardTest, TheCallersIdGoesToTheHostAsTheDeviceGaveIt) {
  std::vector<std::string> asked;
  host.answerHostEvent("event_get_user_infos", [&](const Front2NAMessage& m) {
    asked.push_back(*m.params);
    return Value(channels::EncodableList{});
  });
  auto* card = ringing(2001);
  ASSERT_NE(card, nullptr);
  // The host answers with an empty list, so the place is filled with the default picture; until
  // that answer it is empty.
  ASSERT_TRUE(settle([&] { return !card->avatar().isEmpty(); }));
  EXPECT_EQ(card->avatar(), SmartDeviceReceiveCallDialog::kDefaultHead) << "nobody answered";
  // Cleared so that the wait below can only be met by the look-up for the new id.
  asked.clear();
  // An id that is no number, with the numeric field set to 0, shows that the look-up uses the
  // inviter's text id: the host must receive ["u-2002"].
  call().inviter->imid = "u-2002";
  call().inviterImid = 0;
  FuncListModel::instance().notifyListeners();
  ASSERT_TRUE(settle([&] { return !asked.empty() && !card->avatar().isEmpty(); }));
  EXPECT_EQ(asked, std::vector<std::string>{R"(["u-2002"])"});
  EXPECT_EQ(card->avatar(), SmartDeviceReceiveCallDialog::kDefaultHead);
}

TEST_F(CallCardTest, ASecondLineCallAnswersAfterEndingTheMeeting) {
  // Leaves the look-up unanswered, unlike the empty list in the test before: no answer keeps the
  // picture empty, an empty answer gives the default one.
  host.ignoreHostEvent("event_get_user_infos");
  auto* card = ringing(2002);
  ASSERT_NE(card, nullptr);
  // The host gives no answer to the look-up: the place stays empty.
  settle([] { return false; }, 50);
  EXPECT_TRUE(card->avatar().isEmpty());

  call().callLine = 2;
  call().isCasting = true;
  FuncListModel::instance().notifyListeners();
  frame();
  EXPECT_EQ(card->answerButtonText(), "结束并接听");
  // The longer label needs the wider button, 122 against 80 for the short one.
  EXPECT_EQ(card->answerButton()->width(), 122);

  // A meeting room calls: its picture, no look-up.
  call().inviter->roomId = "88";
  FuncListModel::instance().notifyListeners();
  frame();
  EXPECT_EQ(card->avatar(), SmartDeviceReceiveCallDialog::kMeetingRoomHead);

  QTest::mouseClick(card->answerButton(), Qt::LeftButton);
  frame();
  EXPECT_FALSE(card->isVisible());
  // Answering clears the call from the model as well as hiding the card.
  EXPECT_EQ(call().callLine, 0);
}

// The card's buttons worked through the window: a press that strays past the
// tap slop answers nothing; one let go beside the pill, within it, taps.
TEST_F(CallCardTest, TheCardsButtonsTapAsTheUIRuntimeTaps) {
  host.ignoreHostEvent("event_get_user_infos");
  auto* card = ringing(2001);
  ASSERT_NE(card, nullptr);
  window_events::Pointer pointer(*card);
  const size_t rejects = functionsSent(FuncListModel::kRejectFuncId);
  // Both strokes must not tap. The first ends 26 to the right of its press, at 30 from 4. The
  // second leaves the button by 48 downwards and returns to where it began, which must not make it
  // a tap again.
  const window_events::TapStroke misses[] = {
      {"moved along it past the slop", {4, 12}, {{14, 12}, {30, 12}}, {30, 12}, false},
      {"dragged off and back", {40, 12}, {{40, 60}, {40, 12}}, {40, 12}, false},
  };
  for (const auto& s : misses) {
    // The buttons are fetched from the card again in every round, and checked, since a frame has
    // been drawn in between.
    ASSERT_NE(card->hangupButton(), nullptr) << s.name;
    pointer.stroke(*card->hangupButton(), s);
    frame();
    ASSERT_NE(card->answerButton(), nullptr) << s.name;
    pointer.stroke(*card->answerButton(), s);
    frame();
    EXPECT_TRUE(card->isVisible()) << s.name;
    EXPECT_EQ(call().callLine, 1) << s.name;
  }
  // A tap belongs to the button that was pressed: this press starts on the card itself, so letting
  // go on hang-up must do nothing.
  pointer.press(*card, {4, 4});
  pointer.release(*card->hangupButton(), {40, 12});
  frame();
  EXPECT_EQ(call().callLine, 1) << "a press elsewhere let go on hang-up";
  // Pressed at 4 and let go at -10, this ends 10 outside the button's left edge but only 14 from
  // the press, and so still hangs up.
  pointer.stroke(*card->hangupButton(), {4, 12}, {{0, 12}}, {-10, 12});
  frame();
  EXPECT_FALSE(card->isVisible());
  EXPECT_TRUE(settle([&] { return functionsSent(FuncListModel::kRejectFuncId) == rejects + 1; }));
}

}  // namespace
