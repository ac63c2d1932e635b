/*
 * Checks the command parser by itself, then drives real widgets through a loopback link: the test
 * sends text from first(), answerWindowInput serves second(), and the reply comes back as "1" or
 * "0". Clicks widgets record what reaches them, so a test can tell which view got an event and at
 * which point. Each test with widgets creates its QApplication before them, because Qt needs one
 * for as long as widgets live.
 */
#include "platform/engine/window_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <string>

#include "platform/channels/testing/loopback_messenger.h"

namespace {

using engine::WindowInputCommand;

TEST(WindowInputTest, ReadsTheCommands) {
  using Kind = WindowInputCommand::Kind;
  // For a refused text just the valid flag counts; kind, name and typed are compared when a
  // command comes back.
  struct Case {
    std::string text;
    bool valid;
    Kind kind;
    std::string name;
    std::string typed;
  } cases[] = {
      {"tap WSAddStatusButton", true, Kind::tap, "WSAddStatusButton", ""},
      {"tap a b", true, Kind::tap, "a b", ""},
      {"shown a b", true, Kind::shown, "a b", ""},
      {"type CodeInputWidget 888888", true, Kind::type, "CodeInputWidget", "888888"},
      {"type field two words", true, Kind::type, "field", "two words"},
      {"hover ConfSubtitleBox", true, Kind::hover, "ConfSubtitleBox", ""},
      {"hover ", false, {}, "", ""},
      {"hover x\t", false, {}, "", ""},
      {"hold", true, Kind::hold, "", ""},
      {"release", true, Kind::release, "", ""},
      {"tap ", false, {}, "", ""},
      {"tap", false, {}, "", ""},
      {"tap x\n", false, {}, "", ""},
      {"shown ", false, {}, "", ""},
      {"type field", false, {}, "", ""},
      {"type field ", false, {}, "", ""},
      {"type  123", false, {}, "", ""},
      {"type field 1\t2", false, {}, "", ""},
      {"Hold", false, {}, "", ""},
      {"", false, {}, "", ""},
      {"tap " + std::string(engine::kMaxWindowInputBytes, 'x'), false, {}, "", ""},
  };
  // Some refusals turn on a single space: "type  123" has its first space where the name should
  // start, and "type field " has nothing after it. The last row passes the size limit by the four
  // bytes of "tap ".
  for (const auto& c : cases) {
    const auto command = engine::windowInputCommandFrom(c.text.data(), c.text.size());
    ASSERT_EQ(command.has_value(), c.valid) << c.text;
    if (!command) continue;
    EXPECT_EQ(command->kind, c.kind) << c.text;
    EXPECT_EQ(command->name, c.name) << c.text;
    EXPECT_EQ(command->text, c.typed) << c.text;
  }
  // A null pointer is refused even with a size, before any byte is read.
  EXPECT_FALSE(engine::windowInputCommandFrom(nullptr, 4));
}

// Records the events that arrive. Neither override calls the base class, so a release counts as
// taken here and does not travel on to the parent, which lets the tests tell a child's click from
// its parent's.
class Clicks : public QWidget {
 public:
  using QWidget::QWidget;
  int taps = 0;
  int enters = 0;
  // Position of the latest release in this widget's own coordinates, stored even when it falls
  // outside the widget.
  QPointF last;

 protected:
  void enterEvent(QEnterEvent*) override { ++enters; }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Like a button, counts a release as a tap just when it happens inside the widget.
    if (rect().contains(event->position().toPoint())) ++taps;
    last = event->position();
  }
};

// Sends one command and returns the answer's text. The result is read as soon as send returns, so
// the reply has to come during that call; "none" is left when no reply comes.
std::string send(channels::BinaryMessenger& host, const std::string& command) {
  std::string answer = "none";
  host.send(engine::kWindowInputChannel, reinterpret_cast<const uint8_t*>(command.data()),
            command.size(), [&answer](const uint8_t* data, size_t size) {
              answer.assign(reinterpret_cast<const char*>(data), size);
            });
  return answer;
}

TEST(WindowInputTest, TapsTheNewestShownViewAndHoldsThePicture) {
  int argc = 1;
  char name[] = "window_input_test";
  char* argv[] = {name};
  // QApplication keeps references to argc and argv, so these locals are declared before it and
  // outlive it.
  QApplication app(argc, argv);
  channels::testing::LoopbackMessenger link;
  QWidget root;
  root.resize(200, 100);
  auto* hidden = new Clicks(&root);
  // Both views carry the same name, so the counters of each show which one was chosen.
  hidden->setObjectName("Button");
  hidden->setGeometry(0, 0, 50, 50);
  auto* shown = new Clicks(&root);
  shown->setObjectName("Button");
  shown->setGeometry(60, 0, 50, 50);
  root.show();
  hidden->hide();
  engine::answerWindowInput(link.second(), root);

  EXPECT_EQ(send(link.first(), "tap Button"), "1");
  EXPECT_EQ(shown->taps, 1);
  EXPECT_EQ(hidden->taps, 0);
  // An unknown name and an unknown command both answer "0"; the reply does not tell them apart.
  EXPECT_EQ(send(link.first(), "tap Nothing"), "0");
  EXPECT_EQ(send(link.first(), "bogus"), "0");
  EXPECT_EQ(send(link.first(), "hover Button"), "1");
  EXPECT_EQ(shown->enters, 1);
  EXPECT_EQ(hidden->enters, 0);
  EXPECT_EQ(send(link.first(), "hover Nothing"), "0");

  // Looks for the mark on the children of the root, since a hold marks a child widget and not the
  // root itself.
  auto pending = [&root] {
    for (auto* child : root.findChildren<QWidget*>())
      if (child->property(engine::kLayoutPendingProperty).toBool()) return true;
    return false;
  };
  EXPECT_FALSE(pending());
  EXPECT_EQ(send(link.first(), "hold"), "1");
  EXPECT_TRUE(pending());
  EXPECT_EQ(send(link.first(), "release"), "1");
  EXPECT_FALSE(pending());
  // Two scripts hold the window: the picture waits for both releases.
  EXPECT_EQ(send(link.first(), "hold"), "1");
  // The count is now 2: the first release takes it to 1, which still keeps the picture pending,
  // and the second to 0.
  EXPECT_EQ(send(link.first(), "hold"), "1");
  EXPECT_EQ(send(link.first(), "release"), "1");
  EXPECT_TRUE(pending());
  EXPECT_EQ(send(link.first(), "release"), "1");
  EXPECT_FALSE(pending());
  // A release too many is not kept for a later hold.
  EXPECT_EQ(send(link.first(), "release"), "1");
  // The spare release left the count at 0 and not at -1, so this one hold is enough to reach 1 and
  // mark the window again.
  EXPECT_EQ(send(link.first(), "hold"), "1");
  EXPECT_TRUE(pending());
}

// A view that draws its own controls is tapped in the middle of the named box.
TEST(WindowInputTest, TapsANamedTargetInsideAView) {
  int argc = 1;
  char name[] = "window_input_test";
  char* argv[] = {name};
  QApplication app(argc, argv);
  channels::testing::LoopbackMessenger link;
  QWidget root;
  root.resize(200, 100);
  auto* drawn = new Clicks(&root);
  drawn->setGeometry(0, 0, 200, 100);
  // Boxes are in the view's own coordinates. "add" has its centre at (100 + 40 / 2, 20 + 10 / 2) =
  // (120, 25). "outside" has its centre at x = 320 in a view 200 wide, "empty" has no area, and a
  // string does not convert to a rectangle.
  drawn->setProperty(engine::kTapTargetsProperty,
                     QVariantMap{{"add", QRectF(100, 20, 40, 10)},
                                 {"outside", QRectF(300, 20, 40, 10)},
                                 {"empty", QRectF(10, 10, 0, 0)},
                                 {"notARect", QStringLiteral("x")}});
  root.show();
  engine::answerWindowInput(link.second(), root);

  EXPECT_EQ(send(link.first(), "tap add"), "1");
  EXPECT_EQ(drawn->taps, 1);
  EXPECT_EQ(drawn->last, QPointF(120, 25));
  for (const char* refused : {"tap outside", "tap empty", "tap notARect", "tap missing"})
    EXPECT_EQ(send(link.first(), refused), "0") << refused;
  // Still the one tap from before: the refused names sent no click.
  EXPECT_EQ(drawn->taps, 1);
  drawn->hide();
  EXPECT_EQ(send(link.first(), "tap add"), "0");
}

// A named field whose editor fills its middle: the editor gets the click, at
// its own point, as a real click would reach it.
TEST(WindowInputTest, TapsTheInnermostChildUnderTheMiddle) {
  int argc = 1;
  char name[] = "window_input_test";
  char* argv[] = {name};
  QApplication app(argc, argv);
  channels::testing::LoopbackMessenger link;
  QWidget root;
  root.resize(200, 100);
  auto* field = new Clicks(&root);
  field->setObjectName("field");
  field->setGeometry(0, 0, 200, 40);
  auto* editor = new Clicks(field);
  // The middle of the field is (100, 20), which lies in the editor; less the editor's origin (12,
  // 5) that is (88, 15).
  editor->setGeometry(12, 5, 150, 30);
  auto* bare = new Clicks(&root);
  bare->setObjectName("bare");
  bare->setGeometry(0, 50, 100, 40);
  auto* corner = new Clicks(bare);
  // Covers just the top left 10 by 10 of "bare", well away from its middle at (50, 20).
  corner->setGeometry(0, 0, 10, 10);
  root.show();
  engine::answerWindowInput(link.second(), root);

  EXPECT_EQ(send(link.first(), "tap field"), "1");
  EXPECT_EQ(editor->taps, 1);
  EXPECT_EQ(editor->last, QPointF(88, 15));
  // The editor takes the release, so it does not travel up to the named field.
  EXPECT_EQ(field->taps, 0);
  // No child under the middle: the named view itself.
  EXPECT_EQ(send(link.first(), "tap bare"), "1");
  EXPECT_EQ(bare->taps, 1);
  EXPECT_EQ(corner->taps, 0);
}

// Typing reaches the field that takes the named view's keys, key by key, as
// the field's own edit handling sees them; "shown" probes without a click.
TEST(WindowInputTest, TypesIntoTheNamedViewsFieldAndProbesWhatIsShown) {
  int argc = 1;
  char name[] = "window_input_test";
  char* argv[] = {name};
  QApplication app(argc, argv);
  channels::testing::LoopbackMessenger link;
  QWidget root;
  root.resize(200, 100);
  auto* holder = new Clicks(&root);
  holder->setObjectName("code");
  holder->setGeometry(0, 0, 200, 40);
  auto* field = new QLineEdit(holder);
  field->setGeometry(10, 5, 150, 30);
  QStringList edits;
  // textEdited fires for edits made by a user and not for setText, so the list proves that the
  // text came in through key events.
  QObject::connect(field, &QLineEdit::textEdited, [&edits](const QString& t) { edits << t; });
  auto* plain = new Clicks(&root);
  plain->setObjectName("plain");
  plain->setGeometry(0, 50, 100, 40);
  root.show();
  engine::answerWindowInput(link.second(), root);

  EXPECT_EQ(send(link.first(), "shown code"), "1");
  EXPECT_EQ(send(link.first(), "shown plain"), "1");
  EXPECT_EQ(send(link.first(), "shown missing"), "0");
  EXPECT_EQ(holder->taps + plain->taps, 0) << "a probe clicks nothing";

  // The name ends at the first space; the later space belongs to the text and is typed like any
  // other character.
  EXPECT_EQ(send(link.first(), "type code 12a 3"), "1");
  EXPECT_EQ(field->text(), "12a 3");
  EXPECT_EQ(edits, (QStringList{"1", "12", "12a", "12a ", "12a 3"}));
  // A plain widget has no focus policy by default and this one has no children, so there is
  // nothing to type into.
  EXPECT_EQ(send(link.first(), "type plain 1"), "0") << "nothing there takes keys";
  EXPECT_EQ(send(link.first(), "type missing 1"), "0");
  holder->hide();
  EXPECT_EQ(send(link.first(), "shown code"), "0");
  EXPECT_EQ(send(link.first(), "type code 4"), "0");
  // The refused typing left the text as it was.
  EXPECT_EQ(field->text(), "12a 3");
}

// Without a display no pointer rests on a window: it hears an enter only
// from the user (here, the host's scripted hover).
TEST(WindowInputTest, NoPointerRestsOnAWindowDrawnOffScreen) {
  int argc = 1;
  char name[] = "window_input_test";
  char* argv[] = {name};
  QApplication app(argc, argv);
  if (QGuiApplication::platformName() != QLatin1String("offscreen"))
    GTEST_SKIP() << "a display's pointer is the user's";
  // Comes before the window is shown, so that no pointer lies over it when it appears.
  engine::parkOffscreenPointer();
  Clicks window;
  window.setGeometry(0, 0, 360, 158);
  auto* page = new Clicks(&window);
  page->setObjectName("Page");
  page->setGeometry(0, 0, 360, 158);
  window.show();
  // Several rounds, so that events queued by showing the window are delivered before the counters
  // are read.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(window.enters + page->enters, 0);
  EXPECT_FALSE(page->underMouse());
  for (QScreen* screen : QGuiApplication::screens())
    EXPECT_FALSE(screen->geometry().contains(QCursor::pos()));

  channels::testing::LoopbackMessenger link;
  engine::answerWindowInput(link.second(), window);
  // The scripted hover sends the enter event straight to the page, so it arrives although the
  // pointer is still parked elsewhere.
  EXPECT_EQ(send(link.first(), "hover Page"), "1");
  EXPECT_EQ(page->enters, 1);
}

}  // namespace
