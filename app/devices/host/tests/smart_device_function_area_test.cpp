// The entrance page's function tiles, their questions and the join dialog,
// through the window as the host opens it, against the scripted room device.
#include "app/devices/pages/smart_device_entrance_fun_aera.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/devices/host/tests/smart_device_window_fixture.h"
#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/models/quick_info_conf_model.h"
#include "app/devices/pages/smart_device_join_meeting_widget.h"
#include "app/shell/window_fonts.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace window_testing;
using device_link::QuickInfoConfModel;
using device_link::SmartDeviceEntranceFunAera;
using device_link::SmartDeviceJoinMeetingWidget;
using Look = SmartDeviceEntranceFunAera::TileLook;

class FunctionAreaTest : public SmartDeviceWindowTest {
 protected:
  // Opens the window linked to a device that reports `functions`.
  SmartDeviceEntrancePage* linkWith(std::vector<int64_t> functions) {
    auto device = world.roomDevice().device();
    device.functions = std::move(functions);
    world.roomDevice().setDevice(device);
    auto* page = open("/SmartDeviceEntrancePage?linkCode=" + roomCode());
    if (!page) return nullptr;
    const bool linked = settle([&] {
      const auto& list = FuncListModel::instance().funcListInUIState->funcList;
      return state().linkStatus == LinkStatus::Connected && !list.empty() && list[0].enable;
    });
    frame();
    sent.clear();
    return linked ? page : nullptr;
  }
  void tap(SmartDeviceEntrancePage* page, size_t tile, bool lower = false) {
    QTest::mouseClick(page->funcArea()->tiles().at(tile), Qt::LeftButton, {},
                      QPoint(50, lower ? 130 : 50));
    frame();
  }
  SmartDeviceJoinMeetingWidget* joinDialog() {
    const nav::Route* top = navigator().topRoute();
    if (!top || !top->isDialog()) return nullptr;
    // The views declare no meta-object: findChild would take any widget.
    for (QWidget* child : top->view()->findChildren<QWidget*>())
      if (auto* dialog = dynamic_cast<SmartDeviceJoinMeetingWidget*>(child)) return dialog;
    return nullptr;
  }
  // Less the state queries (7) that the window sends on its own.
  std::vector<int64_t> functionsSentInOrder() const {
    std::vector<int64_t> out;
    for (const auto& c : deviceEvents()) {
      const auto at = c.body.find("func_id=\"");
      if (at == std::string::npos) continue;
      const int64_t id = std::stoll(c.body.substr(at + 9));
      if (id != FuncListModel::kGetFuncId) out.push_back(id);
    }
    return out;
  }
  // Lets the detached sends reach the host.
  void flush() {
    settle([] { return false; }, 50);
  }
};

TEST_F(FunctionAreaTest, WithNoRoomLinkedEveryTileIsGreyAndDoesNothing) {
  auto* page = open("/SmartDeviceEntrancePage");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->funcArea()->tiles().size(), 3u);
  const QColor grey(0xF7, 0xF8, 0xFA);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(page->funcArea()->look(i).enabled);
    EXPECT_EQ(page->funcArea()->look(i).tint, grey);
    EXPECT_TRUE(page->funcArea()->look(i).icon.endsWith("_n.png"));
    tap(page, i);
    tap(page, i, true);
  }
  EXPECT_EQ(navigator().depth(), 1) << "a grey tile opened something";
  flush();
  EXPECT_TRUE(deviceEvents().empty());
}

// A grey tile fades its name to 60 % of the text colour; its hint keeps the
// hint's own grey.
TEST_F(FunctionAreaTest, AGreyTileFadesItsNameButNotItsHint) {
  auto* page = open("/SmartDeviceEntrancePage");
  ASSERT_NE(page, nullptr);
  QWidget* tile = page->funcArea()->tiles().at(1);
  const QImage shown = tile->grab().toImage();
  const auto texts =
      SmartDeviceEntranceFunAera::tileTexts(page->funcArea()->look(1), false, tile->font());
  ASSERT_EQ(texts.size(), 2u);
  // The darkest pixel of a text is its colour over the tile's tint.
  const auto darkest = [&](const QRect& box) {
    int least = 255;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x)
        least = std::min(least, QColor(shown.pixel(x, y)).red());
    return least;
  };
  const QColor tint(0xF7, 0xF8, 0xFA);
  const auto over = [&](QColor c, double alpha) {
    return static_cast<int>(alpha * c.red() + (1 - alpha) * tint.red() + 0.5);
  };
  EXPECT_NEAR(darkest(texts[0].box), over(QColor(0x1F, 0x23, 0x29), 0.6), 6) << "the name";
  EXPECT_NEAR(darkest(texts[1].box), over(QColor(0x8F, 0x95, 0x9E), 1.0), 6) << "the hint";
}

TEST_F(FunctionAreaTest, TheDevicesReportNamesTheTiles) {
  auto* page = linkWith({12, 30, 24, 18});
  ASSERT_NE(page, nullptr);
  auto* area = page->funcArea();
  ASSERT_EQ(area->tiles().size(), 3u);
  const Look& start = area->look(0);
  EXPECT_EQ(start.name, "发起会议");
  EXPECT_EQ(start.secondName, "发起加密会议");
  EXPECT_EQ(start.tint, QColor(0xF1, 0xF6, 0xFF));
  EXPECT_EQ(start.icon, "images/smart_device/start_meeting_hl.png");
  EXPECT_EQ(area->look(1).name, "加入会议");
  EXPECT_EQ(area->look(1).hint, "通过会议ID加入会议");
  EXPECT_EQ(area->look(1).tint, QColor(0xF4, 0xF2, 0xFF));
  EXPECT_EQ(area->look(2).name, "无线投屏");
  EXPECT_EQ(area->look(2).tint, QColor(0xED, 0xFA, 0xFA));
}

// The Part's English texts are wider than a tile in the windows' Latin font:
// they wrap inside it, clear of the icon and of each other, instead of being
// cut; a text of one line stays where the tile puts it.
TEST(FunctionTileTextTest, LongTextsWrapInsideTheTileInsteadOfBeingCut) {
  struct Case {
    Look look;
    bool twoFunc;
    std::vector<int> lines;  // per text, in drawing order
  };
  const QString endless = QStringLiteral("Join conference by conference ID ").repeated(4).trimmed();
  const Case cases[] = {
      {{"Join conference", "Join conference by conference ID"}, false, {1, 2}},
      {{"Wireless screen", "Initiate one-click projection of the mobile phone"}, false, {1, 2}},
      {{"Start a conference", "", "Start a encrypt conference"}, true, {1, 2}},
      {{"加入会议", "通过会议ID加入会议"}, false, {1, 1}},
      {{"Join conference", endless}, false, {1, 2}},
  };
  QFont base;
  base.setFamilies(window_fonts::families());
  const QRect tile(0, 0, SmartDeviceEntranceFunAera::kTileWidth,
                   SmartDeviceEntranceFunAera::kTileHeight);
  const QRect icon(tile.width() - 20 - 72, 20, 72, 48);
  for (const Case& c : cases) {
    const auto texts = SmartDeviceEntranceFunAera::tileTexts(c.look, c.twoFunc, base);
    ASSERT_EQ(texts.size(), c.lines.size()) << c.look.name.toStdString();
    const QString shown[] = {c.look.name, c.twoFunc ? c.look.secondName : c.look.hint};
    for (size_t i = 0; i < texts.size(); ++i) {
      const auto& t = texts[i];
      const std::string what = shown[i].toStdString();
      EXPECT_EQ(t.lines.size(), c.lines[i]) << what;
      QFont font = base;
      font.setPixelSize(t.pixelSize);
      for (const QString& line : t.lines)
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), 176) << what;
      if (shown[i] != endless) {
        EXPECT_EQ(t.lines.join(QString()).remove(' '), QString(shown[i]).remove(' ')) << what;
      } else {
        EXPECT_TRUE(t.lines.back().endsWith(QChar(0x2026))) << "two lines at most";
      }
      EXPECT_TRUE(tile.contains(t.box)) << what;
      if (!c.twoFunc) EXPECT_GT(t.box.top(), icon.bottom()) << what << " reaches the icon";
    }
    EXPECT_FALSE(texts[0].box.intersects(texts[1].box)) << c.look.name.toStdString();
    if (c.twoFunc) {
      EXPECT_EQ(texts[0].box.bottom() + 1, SmartDeviceEntranceFunAera::kSplit - 16);
      EXPECT_EQ(texts[1].box.top(), SmartDeviceEntranceFunAera::kSplit + 14);
    } else {
      EXPECT_EQ(texts[1].box.bottom() + 1, tile.height() - 24) << "the hint's bottom";
      if (c.lines[1] == 1) EXPECT_EQ(texts[0].box.bottom() + 1, tile.height() - 49);
    }
  }
}

// One tile's click on a device report, the question it asks and the answer.
struct TileCase {
  const char* name;
  std::vector<int64_t> report;
  size_t tile;
  bool lower;
  const char* question;  // "" when none is asked
  const char* answer;    // "confirm", "cancel" or "exit"
  std::vector<int64_t> sends;
  bool joinDialog;
};

void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }

class FunctionTileQuestionTest : public FunctionAreaTest,
                                 public ::testing::WithParamInterface<TileCase> {};

TEST_P(FunctionTileQuestionTest, TheQuestionsAnswerDecidesWhatTheDeviceIsSent) {
  const TileCase& c = GetParam();
  auto* page = linkWith(c.report);
  ASSERT_NE(page, nullptr);
  tap(page, c.tile, c.lower);
  EXPECT_EQ(question().toStdString(), c.question);
  if (*c.question) answer(c.answer);
  flush();
  EXPECT_EQ(functionsSentInOrder(), c.sends);
  EXPECT_EQ(joinDialog() != nullptr, c.joinDialog);
}

const std::vector<int64_t> kReport = {12, 30, 24, 18};
const std::vector<int64_t> kCasting = {13, 31, 24, 18};
const std::vector<int64_t> kJoinWhileCasting = {12, 25, 18};
const std::vector<int64_t> kPlain = {12, 24, 18};
const std::vector<int64_t> kCastOnly = {12, 24, 4};
const char kCastQuestion[] = "当前会议室正在投屏";
const char kJoinQuestion[] = "当前会议室正在投屏，加入会议将结束当前投屏";

INSTANTIATE_TEST_SUITE_P(
    Tiles, FunctionTileQuestionTest,
    ::testing::Values(
        TileCase{"Start", kReport, 0, false, "", "", {12}, false},
        TileCase{"StartEncrypted", kReport, 0, true, "", "", {30}, false},
        TileCase{"KeepCasting", kCasting, 0, false, kCastQuestion, "confirm", {14}, false},
        TileCase{"EndTheCastFirst", kCasting, 0, false, kCastQuestion, "cancel", {13}, false},
        TileCase{"ClosedQuestion", kCasting, 0, false, kCastQuestion, "exit", {}, false},
        TileCase{"EncryptedKeepCasting", kCasting, 0, true, kCastQuestion, "confirm", {32}, false},
        TileCase{"EncryptedEndTheCast", kCasting, 0, true, kCastQuestion, "cancel", {31}, false},
        TileCase{"JoinEndsTheCast", kJoinWhileCasting, 1, false, kJoinQuestion, "confirm", {25},
                 true},
        TileCase{"JoinKeepsTheCast", kJoinWhileCasting, 1, false, kJoinQuestion, "cancel", {},
                 true},
        TileCase{"JoinClosed", kJoinWhileCasting, 1, false, kJoinQuestion, "exit", {}, false},
        TileCase{"JoinNotCasting", kPlain, 1, false, "", "", {}, true},
        TileCase{"ReplaceTheCaster", kPlain, 2, false, "当前会议室正在投屏，是否替换对方？",
                 "confirm", {18, 4}, false},
        TileCase{"KeepTheCaster", kPlain, 2, false, "当前会议室正在投屏，是否替换对方？", "cancel",
                 {}, false},
        TileCase{"StartCasting", kCastOnly, 2, false, "是否开始无线投屏", "confirm", {4}, false},
        TileCase{"DontStartCasting", kCastOnly, 2, false, "是否开始无线投屏", "cancel", {},
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FunctionAreaTest, ADeviceWithFewerThanThreeGroupsShowsOnlyThoseThatExist) {
  auto* page = linkWith({24, 18});
  ASSERT_NE(page, nullptr);
  auto* area = page->funcArea();
  ASSERT_EQ(area->tiles().size(), 2u);
  EXPECT_EQ(area->look(0).name, "加入会议");
  EXPECT_TRUE(area->look(0).secondName.isEmpty()) << "only the start tile is split";
  EXPECT_EQ(area->look(1).name, "无线投屏");
  // Centred: the same margin on either side.
  EXPECT_EQ(area->tiles()[0]->x(), area->width() - (area->tiles()[1]->x() + 216));

  // A split tile without a second function says so and its lower half does nothing.
  device_link::QeTvFuncEntity alone{true, 1, {12}, nullptr};
  EXPECT_EQ(SmartDeviceEntranceFunAera::tileLook(alone, true).secondName, "UNKNOWN");
  device_link::QeTvFuncEntity other{true, 9, {}, nullptr};
  const Look look = SmartDeviceEntranceFunAera::tileLook(other, false);
  EXPECT_EQ(look.name, "UNKNOWN");
  EXPECT_TRUE(look.icon.isEmpty());
  EXPECT_EQ(look.tint, QColor(0xF7, 0xF8, 0xFA));
  FuncListModel::instance().funcListInUIState =
      device_link::hold<device_link::FuncListInUIState>(std::vector{alone});
  FuncListModel::instance().notifyListeners();
  frame();
  ASSERT_EQ(area->tiles().size(), 1u);
  sent.clear();
  tap(page, 0, /*lower=*/true);
  flush();
  EXPECT_TRUE(deviceEvents().empty());
}

// Strokes on a control `size` big, in its own coordinates, and whether each
// is the runtime's tap: a press that stays within 18 of where it went down,
// wherever it is let go.
std::vector<window_events::TapStroke> strokesOn(QSize size) {
  const double w = size.width(), h = size.height();
  const QPointF mid(w / 2, h / 2);
  return {
      {"click", mid, {}, mid, true},
      {"wobble within the slop", mid, {mid + QPointF(10, 0)}, mid, true},
      {"let go just past its right end", QPointF(w - 3, h / 2), {}, QPointF(w + 9, h / 2), true},
      {"let go far away", mid, {QPointF(w + 60, h / 2)}, QPointF(w + 60, h / 2), false},
      {"dragged past its right end and back", mid, {QPointF(w + 40, h / 2)}, mid, false},
      {"dragged past its left end and back", mid, {QPointF(-40, h / 2)}, mid, false},
      {"pressed above it, let go on it", QPointF(w / 2, -30), {}, mid, false},
  };
}

// Through the window: a tile taps what its press went down on, the start
// tile's upper half the plain meeting and its lower half the encrypted one,
// wherever the pointer is let go within the slop.
TEST_F(FunctionAreaTest, ATileTapsTheHalfItsPressWentDownOn) {
  auto* page = linkWith(kReport);
  ASSERT_NE(page, nullptr);
  // A started meeting would take the window to its manage page.
  world.roomDevice().answerNothing(true);
  window_events::Pointer pointer(*page);
  struct Case {
    const char* name;
    QPointF down, up;
    std::vector<int64_t> sends;
  };
  const Case cases[] = {
      {"upper half", {50, 50}, {50, 50}, {12}},
      {"lower half", {50, 130}, {50, 130}, {30}},
      {"down above the line, up below it", {50, 95}, {50, 106}, {12}},
      {"down below the line, up above it", {50, 106}, {50, 95}, {30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    // The row is rebuilt whenever the device reports its functions.
    pointer.stroke(*page->funcArea()->tiles().at(0), c.down, {}, c.up);
    flush();
    EXPECT_EQ(functionsSentInOrder(), c.sends);
  }

  // The join tile opens its dialog on a tap only.
  for (const auto& s : strokesOn(QSize(216, 160))) {
    SCOPED_TRACE(s.name);
    pointer.stroke(*page->funcArea()->tiles().at(1), s);
    frame();
    EXPECT_EQ(joinDialog() != nullptr, s.taps);
    if (joinDialog()) navigator().pop();
    frame();
  }
}

class JoinDialogTest : public FunctionAreaTest {
 protected:
  SmartDeviceJoinMeetingWidget* openDialog() {
    auto* page = linkWith(kPlain);
    if (!page) return nullptr;
    tap(page, 1);
    return joinDialog();
  }
  QuickInfoConfModel& model() { return *device_link::SmartDeviceScope::of(app())->quickInfo; }
};

TEST_F(JoinDialogTest, NineDigitsMakeTheNumberCompleteAndAnEditHidesTheMessage) {
  auto* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  QLineEdit* box = dialog->numberBox();
  box->setFocus();
  QTest::keyClicks(box, "123456789");
  frame();
  EXPECT_EQ(box->text(), "123 456 789");
  EXPECT_TRUE(dialog->isComplete());
  // The model's answer shows under a complete number only.
  model().queryInvitationDetailResState =
      device_link::hold<device_link::quick_join::QueryInvitationDetailResState>("会议不存在");
  model().notifyListeners();
  EXPECT_TRUE(dialog->messageLine()->isVisibleTo(dialog));
  EXPECT_EQ(dialog->messageLine()->text(), "会议不存在");
  QTest::keyClick(box, Qt::Key_Backspace);
  frame();
  EXPECT_FALSE(dialog->isComplete());
  EXPECT_FALSE(dialog->messageLine()->isVisibleTo(dialog));

  // Six digits: the logic refuses the number, the device is sent nothing.
  box->clear();
  QTest::keyClicks(box, "123456");
  frame();
  QTest::mouseClick(dialog->joinButton(), Qt::LeftButton);
  flush();
  EXPECT_EQ(toasts(), std::vector<std::string>{"PIN错误"});
  EXPECT_EQ(functionsSent(24), 0u);
}

// The number box's look and its message follow the number it holds once
// the edits of a frame have landed; a refused digit changes nothing.
TEST_F(JoinDialogTest, TheButtonAndTheMessageFollowTheBoxsNumberAfterEveryKindOfEdit) {
  auto* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  QLineEdit* box = dialog->numberBox();
  box->setFocus();
  EXPECT_EQ(box->font().pixelSize(), 16) << "the hint's size";
  QGuiApplication::clipboard()->setText("1a2b3c4d5e6");
  box->paste();
  frame();
  EXPECT_EQ(box->text(), "123 456");
  EXPECT_FALSE(dialog->isComplete());
  EXPECT_EQ(box->font().pixelSize(), 20) << "the number's size";

  box->clear();
  QTest::keyClicks(box, "123456789");
  frame();
  ASSERT_TRUE(dialog->isComplete());
  model().queryInvitationDetailResState =
      device_link::hold<device_link::quick_join::QueryInvitationDetailResState>("会议不存在");
  model().notifyListeners();
  const std::string pin = model().pinState->pin;
  QTest::keyClicks(box, "0");
  frame();
  EXPECT_EQ(box->text(), "123 456 789");
  EXPECT_TRUE(dialog->isComplete());
  EXPECT_TRUE(dialog->messageLine()->isVisibleTo(dialog)) << "a refused digit cleared the message";
  EXPECT_EQ(model().pinState->pin, pin);

  // Nine digits and a delete in one frame.
  box->clear();
  QTest::keyClicks(box, "123456789");
  QTest::keyClick(box, Qt::Key_Backspace);
  frame();
  EXPECT_FALSE(dialog->isComplete());
}

TEST_F(JoinDialogTest, AJoinOpensTheManagePageAFailureOrATimeOutToastsAndStays) {
  auto* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  // The device answers nothing: the logic's guard gives up after 15 s.
  world.roomDevice().answerNothing(true);
  QTest::keyClicks(dialog->numberBox(), "987654321");
  frame();
  QTest::mouseClick(dialog->joinButton(), Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return functionsSent(24) == 1; }));
  clock.advance(15000);
  flush();
  EXPECT_EQ(toasts(), std::vector<std::string>{"请求超时，请稍后重试"});
  ASSERT_EQ(joinDialog(), dialog) << "the dialog stays open";

  // A failure without a message.
  device_link::DeviceEventEntity refused;
  refused.funcId = 24;
  refused.resCode = 500;
  device_link::DeviceLinkageLogic::getInstance().onGetStartConfResponse(refused);
  EXPECT_EQ(toasts().back(), "加入会议失败");
  EXPECT_EQ(dialog->numberBox()->text(), "987 654 321");

  // The device joins: the manage page opens above the dialog.
  world.roomDevice().answerNothing(false);
  QTest::mouseClick(dialog->joinButton(), Qt::LeftButton);
  ASSERT_TRUE(settle([&] {
    const auto& name = navigator().topRoute()->settings().name;
    return name && *name == SmartDeviceApp::kManageMeetingPage;
  }));
}

// The top bar's close button, divider and encryption icon stand side by
// side: the button's dot is drawn whole, the divider right of it and left of
// the icon.
TEST_F(JoinDialogTest, TheTopBarShowsItsButtonDividerAndIconSideBySide) {
  auto* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  frame();
  const QImage shown = dialog->grab().toImage();
  const QRect dot = dialog->closeButton()->geometry();
  ASSERT_EQ(dot.size(), QSize(12, 12));
  const QRgb dotColour = shown.pixel(dot.left() + 2, dot.center().y());
  for (int y = dot.top() + 2; y <= dot.bottom() - 2; ++y)
    for (int x = dot.left() + 2; x <= dot.right() - 2; ++x)
      ASSERT_EQ(shown.pixel(x, y), dotColour) << "something over the close button at " << x;
  QWidget* icon = dialog->findChild<QWidget*>(QStringLiteral("SmartDeviceEncryptIcon"));
  ASSERT_NE(icon, nullptr);
  int dividerColumns = 0;
  for (int x = dot.right() + 1; x < icon->x(); ++x) {
    bool drawn = false;
    for (int y = 0; y < 40; ++y) drawn |= qGray(shown.pixel(x, y)) > 0x20;
    dividerColumns += drawn;
  }
  EXPECT_GE(dividerColumns, 1) << "no divider between the button and the icon";
  EXPECT_LE(dividerColumns, 2) << "a thin divider";
}

TEST_F(JoinDialogTest, TheEncryptionIconFollowsTheQueriedMeeting) {
  auto* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->encryptIcon(), SmartDeviceJoinMeetingWidget::kNormalIcon);
  const std::optional<std::string> values[] = {"1", "0", "", std::nullopt};
  for (const auto& value : values) {
    model().queryResponse.linkEncrypt = value;
    model().notifyListeners();
    EXPECT_STREQ(dialog->encryptIcon(), value == "1" ? SmartDeviceJoinMeetingWidget::kEncryptedIcon
                                                     : SmartDeviceJoinMeetingWidget::kNormalIcon)
        << value.value_or("none");
  }
  // The close button closes the dialog.
  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton, {}, QPoint(6, 6));
  frame();
  EXPECT_EQ(joinDialog(), nullptr);
}

}  // namespace
