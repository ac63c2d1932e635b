/*
 * Checks the model behind the status editing page and its name field: how a name is limited to ten
 * characters, which change bits an edit sets, and how saving and deleting end for each answer of
 * the service. A model works on a copy of a listed status, so the module's own list changes only
 * once a save or delete has gone through. Requests, toasts and service answers are shared within a
 * test, so each step has to read or reset them before the next.
 */
#include "app/workstatus/work_status_edit_module.h"

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "app/workstatus/tests/work_status_world_fixture.h"
#include "app/workstatus/work_status_edit_text_field.h"
#include "app/workstatus/ws_look.h"

namespace {

using ws_testing::WorkStatusWorldTest;

// Ten user-perceived characters each: emoji with and without joiners, a
// letter with a combining accent, Chinese.
const std::string kTenEmoji = "😀😀😀😀😀😀😀😀😀😀";
// Nine whole families and a tenth split over several literals, which the compiler joins again.
// Each family is five code points, three people and two zero-width joiners, but counts as one
// character.
const std::string kTenFamilies =
    "👩‍👩‍👧👩‍👩‍👧👩‍👩‍👧👩‍👩‍👧👩‍👩‍👧👩‍👩‍👧👩‍👩‍👧👩‍👩‍👧👩‍👩‍👧👩"
    "‍"
    "👩"
    "‍"
    "👧";
const std::string kTenAccents = "éééééééééé";  // e + U+0301

// The models hold a plain pointer to the module, so they must be gone before the fixture is; the
// tests keep them as local variables.
class WorkStatusEditModuleTest : public WorkStatusWorldTest {
 protected:
  std::unique_ptr<WorkStatusEditModule> edit(WorkStatusItemPtr item, bool adding = false) {
    // The copy keeps edits away from the module's list, so a test can tell an edit from a saved
    // change.
    auto model = std::make_unique<WorkStatusEditModule>(
        adding, module.get(), module->workStatusDynamicConfig, item->copy());
    // Counts the requests to close the page instead of closing anything.
    model->closePage = [this](QWidget*) { ++closed; };
    return model;
  }
  WorkStatusItemPtr listed(const std::string& id) const {
    return findStatus(module->workStatusList, id);
  }

  std::unique_ptr<WorkStatusModule> module = openModule();
  int closed = 0;
};

TEST(GraphemeTest, CountsWhatAReaderSees) {
  // The two flags are four code points, which pair up to 2 characters.
  struct Case {
    std::string text;
    int count;
  } cases[] = {{"", 0},           {"abc", 3}, {"写周报", 3}, {kTenEmoji, 10}, {kTenFamilies, 10},
               {kTenAccents, 10}, {"🇨🇳🇬🇧", 2}};
  for (const auto& c : cases) EXPECT_EQ(graphemeCount(c.text), c.count) << c.text;
  // The prefix is counted in characters, not code points: ten accented letters are 20 code points,
  // and only the "x" after them is cut.
  EXPECT_EQ(graphemePrefix(kTenAccents + "x", 10), kTenAccents);
  EXPECT_EQ(graphemePrefix("👩‍👩‍👧👩‍👩‍👧", 1), "👩‍👩‍👧");
}

TEST_F(WorkStatusEditModuleTest, NameChangesKeepTenCharactersAndMarkTheName) {
  auto model = edit(listed("1001"));
  struct Case {
    std::string typed;
    std::string stored;
    WorkStatusEditError error;
    // The bits gathered so far, not those of one change: all cases run on one model. The unchanged
    // name therefore has to come first, while the bits are still 0.
    int64_t bits;
  } cases[] = {
      {"专注写代码", "专注写代码", WorkStatusEditError::undefine, 0},  // the name it has
      {"abcdefghijkl", "abcdefghij", WorkStatusEditError::undefine, 2},
      {kTenEmoji + "😀", kTenEmoji, WorkStatusEditError::undefine, 2},
      {kTenAccents + "é", kTenAccents, WorkStatusEditError::undefine, 2},
      {"   ", "", WorkStatusEditError::empty, 2},
      {"午饭", "午饭", WorkStatusEditError::undefine, 2},
  };
  for (const auto& c : cases) {
    // Blanks alone are stored as an empty name and set the error; the next usable name clears it
    // again.
    model->changeStatusName(c.typed);
    EXPECT_EQ(model->statusItem->storedStatusName, c.stored) << c.typed;
    EXPECT_EQ(model->editError, c.error) << c.typed;
    EXPECT_EQ(model->changeFields, c.bits) << c.typed;
  }
  // A predefined status keeps its name.
  auto predefined = edit(listed("1"));
  predefined->changeStatusName("Else");
  EXPECT_EQ(predefined->statusItem->storedStatusName, "忙碌");
}

TEST_F(WorkStatusEditModuleTest, DurationsSwitchesAndTheChosenChip) {
  auto model = edit(listed("1001"));
  // The argument is a position in the list, not an id: position 0 is the duration with id "1".
  model->changeCurTimeCellItem(0);
  EXPECT_EQ(model->statusItem->customFlag, "1");
  EXPECT_EQ(model->statusItem->duration, "1");
  // The time is stored in whole seconds, so the last 500 milliseconds are dropped.
  model->changeCustomeTime(QDateTime::fromMSecsSinceEpoch(1767229200500));
  EXPECT_EQ(model->statusItem->customFlag, "2");
  EXPECT_EQ(model->statusItem->customTime, "1767229200");
  EXPECT_EQ(model->changeFields, 4);
  const std::string mute = model->statusItem->muteSwitch;
  // Switched twice, the setting is back at its first value.
  model->changeSettingCell("1");
  model->changeSettingCell("1");
  EXPECT_EQ(model->statusItem->muteSwitch, mute);
  model->changeSettingCell("9");
  // 12 is 4 from the time plus 8 from the settings; the bits add up over the edits.
  EXPECT_EQ(model->changeFields, 12);

  // Flag "1" picks the stored duration, here chip 3. Flags "2" and "3" give chip 100 while the
  // status is the current one. Flag "2" on another status, flag "0" and an empty flag give chip 2,
  // although the stored duration says 3.
  struct Case {
    std::string flag;
    bool current;
    std::string duration;
    std::string chosen;
  } cases[] = {{"0", true, "3", "2"},  {"1", false, "3", "3"},  {"2", true, "3", "100"},
               {"2", false, "3", "2"}, {"3", true, "3", "100"}, {"", false, "3", "2"}};
  for (const auto& c : cases) {
    model->statusItem->customFlag = c.flag;
    model->statusItem->isChoiced = c.current;
    model->statusItem->duration = c.duration;
    EXPECT_EQ(model->selectedTimeFlag(), c.chosen) << c.flag << " " << c.current;
  }
  // Kind "3" hides its duration by default; kind "1" is offered the sync settings.
  EXPECT_TRUE(edit(listed("3"))->isHideDuration());
  EXPECT_FALSE(edit(listed("1"))->isHideDuration());
  EXPECT_TRUE(edit(listed("1"))->isShowMoreSetting());
  EXPECT_FALSE(edit(listed("1001"))->isShowMoreSetting());
}

TEST_F(WorkStatusEditModuleTest, SavingThroughTheService) {
  // One row is one save: setUp prepares the service, make opens the model, change edits it, and
  // the rest is what must be seen afterwards. Functions are used so that each model is made when
  // its row runs, from the list as it is by then. With nothing changed the page closes without a
  // request or a toast.
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<std::unique_ptr<WorkStatusEditModule>()> make;
    std::function<void(WorkStatusEditModule&)> change;
    size_t sent;
    int closed;
    WorkStatusEditError error;
    std::string toast;
    bool saving = false;
  } cases[] = {
      {"a change", [] {}, [this] { return edit(listed("1001")); },
       [](WorkStatusEditModule& m) { m.changeStatusName("午饭"); }, 1, 1,
       WorkStatusEditError::undefine, "Save successfully"},
      {"nothing changed", [] {}, [this] { return edit(listed("1001")); },
       [](WorkStatusEditModule&) {}, 0, 1, WorkStatusEditError::undefine, ""},
      {"an empty name", [] {},
       [this] {
         // A new status starts without a name. Choosing an emoji is a change, but the empty name
         // still stops the save before anything is sent.
         auto item = std::make_shared<WorkStatusInfoItem>(WorkStatusInfoItem::defaultItem());
         return edit(item, true);
       },
       [](WorkStatusEditModule& m) {
         m.changeEmotion(WorkStatusEmojiItem{"", "ws11", 1, ""});
       },
       0, 0, WorkStatusEditError::empty, ""},
      {"refused content", [this] { world.workStatus().answerWithCode(413); },
       [this] { return edit(listed("1001")); },
       [](WorkStatusEditModule& m) { m.changeStatusName("badword"); }, 1, 0,
       WorkStatusEditError::dangerMsg, ""},
      {"a server error", [this] { world.workStatus().answerWithCode(500); },
       [this] { return edit(listed("1001")); },
       [](WorkStatusEditModule& m) { m.changeSettingCell("1"); }, 1, 0,
       WorkStatusEditError::undefine, "Server exception, please try again"},
      // The module sends nothing and never answers: the model keeps saving.
      {"adding a status already listed", [] {}, [this] { return edit(listed("1001"), true); },
       [](WorkStatusEditModule& m) { m.changeSettingCell("2"); }, 0, 0,
       WorkStatusEditError::undefine, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous row left, as the checks below expect exact counts.
    sent.clear();
    closed = 0;
    // Starts away from page 0, so that the return to it after a successful save can be seen.
    module->pageIndex = 1;
    c.setUp();
    auto model = c.make();
    c.change(*model);
    model->save(window.root.get());
    clock.runUntilIdle();
    EXPECT_EQ(model->isSaving, c.saving);
    EXPECT_EQ(sent.size(), c.sent);
    EXPECT_EQ(closed, c.closed);
    if (c.closed) EXPECT_EQ(module->pageIndex, 0);
    EXPECT_EQ(model->editError, c.error);
    EXPECT_EQ(takeToast(), c.toast);
    // Takes back the error code, or the next row would be refused as well.
    world.workStatus().answerWithCode(std::nullopt);
  }
  // Only the first row's name got through; the refused "badword" left the list as it was.
  EXPECT_EQ(findStatus(module->workStatusList, "1001")->storedStatusName, "午饭");
}

TEST_F(WorkStatusEditModuleTest, DeletingThroughTheService) {
  auto model = edit(listed("1002"));
  // Without an answer the request has to fail by itself. The virtual clock runs on to that point,
  // so the test does not really wait.
  world.workStatus().answerNothing(true);
  model->deleteStatus(window.root.get());
  clock.runUntilIdle();
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(takeToast(), "Save failed");
  world.workStatus().answerNothing(false);
  // The same model tries again: a failed delete must not leave it blocked.
  model->deleteStatus(window.root.get());
  clock.runUntilIdle();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(findStatus(module->workStatusList, "1002"));
}

// Positions are UTF-16 units, as in QString, so one 😀 takes two. A cursor of -1 means the end of
// the text, and composing positions of -1 mean that nothing is being composed.
WSTextValue value(const std::string& text, int cursor = -1, int composeFrom = -1,
                  int composeTo = -1) {
  WSTextValue v;
  v.text = QString::fromStdString(text);
  const int end = cursor < 0 ? static_cast<int>(v.text.size()) : cursor;
  v.selectionBase = v.selectionExtent = end;
  v.composingStart = composeFrom;
  v.composingEnd = composeTo;
  return v;
}

TEST_F(WorkStatusEditModuleTest, TheFormatterRefusesOrCutsByCharacters) {
  using Mode = WSLengthEnforcement;
  // Typing past a full ten is refused with a toast, and a paste into a shorter text is cut to its
  // first ten. Text from 9 to 12 that is still being composed stays whole, although it makes 12
  // characters. The enforced mode cuts a paste without a toast, and the mode without enforcement
  // lets everything through.
  struct Case {
    const char* name;
    Mode mode;
    WSTextValue before, after;
    std::string taken;
    bool toast;
  } cases[] = {
      {"within the limit", Mode::truncateAfterCompositionEnds, value("abc"), value("abcd"), "abcd",
       false},
      {"one more at ten", Mode::truncateAfterCompositionEnds, value(kTenEmoji),
       value(kTenEmoji + "😀"), kTenEmoji, true},
      {"a paste of fifteen", Mode::truncateAfterCompositionEnds, value(""),
       value("abcdefghijklmno"), "abcdefghij", true},
      {"still composing", Mode::truncateAfterCompositionEnds, value("abcdefghi"),
       value("abcdefghipin", 12, 9, 12), "abcdefghipin", false},
      {"enforced at ten", Mode::enforced, value("abcdefghij"), value("abcdefghijk"), "abcdefghij",
       true},
      {"enforced paste", Mode::enforced, value("ab"), value("abcdefghijkl"), "abcdefghij", false},
      {"no enforcement", Mode::none, value(""), value("abcdefghijkl"), "abcdefghijkl", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new formatter for each row, because one that has refused a text treats the next
    // differently.
    WorkStatusToastLengthLimitingTextInputFormatter formatter(window.root.get(), 10, c.mode);
    const WSTextValue taken = formatter.formatEditUpdate(c.before, c.after);
    EXPECT_EQ(taken.text.toStdString(), c.taken);
    // After a cut the cursor must not point past the end of the shorter text.
    EXPECT_LE(taken.selectionExtent, taken.text.size());
    EXPECT_EQ(takeToast(), c.toast ? "Exceeds Character Limit" : "");
  }
  WorkStatusToastLengthLimitingTextInputFormatter once(window.root.get(), 10);
  EXPECT_EQ(once.formatEditUpdate(value("abcdefghij"), value("abcdefghijk")).text, "abcdefghij");
  EXPECT_TRUE(once.toastShown());
  // Refused once: the next one is cut back instead.
  EXPECT_EQ(once.formatEditUpdate(value("abcdefghij"), value("abcdefghijk")).text, "abcdefghij");
  // Composing from 8 to 12 is shortened to 8 to 10 along with the text. If it starts at 10,
  // nothing of it is left after the cut, and it becomes -1.
  const auto cut = WorkStatusToastLengthLimitingTextInputFormatter::truncate(
      value("abcdefghijkl", 12, 8, 12), 10);
  EXPECT_EQ(cut.composingStart, 8);
  EXPECT_EQ(cut.composingEnd, 10);
  EXPECT_EQ(WorkStatusToastLengthLimitingTextInputFormatter::truncate(
                value("abcdefghijkl", 12, 10, 12), 10)
                .composingStart,
            -1);
}

// The key event has no key code and carries the whole text, so several characters arrive as a
// single insertion. sendEvent returns after the field has handled it.
void type(QLineEdit* line, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QCoreApplication::sendEvent(line, &press);
}

// A refused character changes nothing, so the field is not rebuilt: its
// formatter remembers the refusal and cuts the next one back to ten.
TEST_F(WorkStatusEditModuleTest, TypingPastTenIsRefusedOnceThenCut) {
  auto model = edit(listed("1001"));
  WorkStatusEditTextField field("abcdefghij", true, false, model.get(), window.root.get());
  QLineEdit* line = field.lineEdit();
  // Typing at the front tells the two outcomes apart: a refusal leaves "abcdefghij", a cut gives
  // "Yabcdefghi". At the end both would look the same.
  line->setCursorPosition(0);
  int changes = 0;
  QObject::connect(model.get(), &WorkStatusEditModule::changed, [&changes] { ++changes; });
  type(line, "X");
  EXPECT_EQ(line->text().toStdString(), "abcdefghij");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(takeToast(), "Exceeds Character Limit");
  line->setCursorPosition(0);
  type(line, "Y");
  EXPECT_EQ(line->text().toStdString(), "Yabcdefghi");
  // The cursor stays behind the new letter, though the text was replaced by its cut form.
  EXPECT_EQ(line->cursorPosition(), 1);
  EXPECT_EQ(model->statusItem->storedStatusName, "Yabcdefghi");
  // Masked, so that only the name's own bit is checked.
  EXPECT_EQ(model->changeFields & WorkStatusEditModule::kNameChanged,
            WorkStatusEditModule::kNameChanged);
  // Taken: the field was rebuilt, and refuses once again.
  line->setCursorPosition(0);
  type(line, "Z");
  EXPECT_EQ(line->text().toStdString(), "Yabcdefghi");
}

TEST_F(WorkStatusEditModuleTest, TheFieldHoldsMoreWhileAnInputMethodComposes) {
  auto model = edit(std::make_shared<WorkStatusInfoItem>(WorkStatusInfoItem::defaultItem()), true);
  WorkStatusEditTextField field("", true, true, model.get(), window.root.get());
  QLineEdit* line = field.lineEdit();
  // Nine characters leave room for exactly one more.
  type(line, "一二三四五六七八九");
  EXPECT_EQ(model->statusItem->storedStatusName, "一二三四五六七八九");
  // Composing "shi jie": the field shows it, the name is not cut meanwhile.
  QInputMethodEvent composing("shijie", {});
  QCoreApplication::sendEvent(line, &composing);
  EXPECT_EQ(graphemeCount(model->statusItem->storedStatusName), 9);
  // The composition ends with two characters: cut to ten, with the toast.
  QInputMethodEvent commit;
  // Nine and two make eleven, so the second of the two new characters is cut off.
  commit.setCommitString("世界");
  QCoreApplication::sendEvent(line, &commit);
  EXPECT_EQ(line->text().toStdString(), "一二三四五六七八九世");
  EXPECT_EQ(model->statusItem->storedStatusName, "一二三四五六七八九世");
  EXPECT_EQ(takeToast(), "Exceeds Character Limit");

  // Erasing everything is allowed; the empty name is reported as an error and not undone.
  line->selectAll();
  QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QCoreApplication::sendEvent(line, &erase);
  EXPECT_EQ(model->editError, WorkStatusEditError::empty);
  EXPECT_EQ(field.errorText().toStdString(), "Name cannot be empty");
  EXPECT_EQ(field.borderColor(), ws_look::kRed);
  // A widget takes the focus only in an active window, so the window is shown before setFocus.
  showAndActivate(window.root.get());
  line->setFocus();
  EXPECT_EQ(field.borderColor(), ws_look::kBlue);  // the focused field is blue even so
}

// The resting border follows the pointer over the field's box, not over the
// room beside it, and also on a field that cannot be edited.
TEST_F(WorkStatusEditModuleTest, TheBorderIsBlueWhileThePointerIsOverTheBox) {
  auto model = edit(listed("1001"));
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    WorkStatusEditTextField field("abc", enabled, false, model.get(), window.root.get());
    // The field is wider than the box inside it, so a point at x = 5 lies within the field but
    // beside the box.
    field.setGeometry(0, 0, 394, 60);
    showAndActivate(window.root.get());
    field.show();
    field.lineEdit()->clearFocus();  // the focused field is blue anyway
    const QRect box = field.lineEdit()->geometry();
    // Begins outside the box, so that the later move into it is a real crossing wherever the
    // pointer was before. The points are in the field's coordinates and are mapped to the window
    // that gets the mouse events.
    QTest::mouseMove(window.root.get(), field.mapTo(window.root.get(), QPoint(5, box.center().y())));
    // Lets the pointer events be handled before the colour is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(field.borderColor(), ws_look::kBorder) << "beside the box";
    QTest::mouseMove(window.root.get(), field.mapTo(window.root.get(), box.center()));
    QCoreApplication::processEvents();
    EXPECT_EQ(field.borderColor(), ws_look::kBlue) << "over the box";
    QTest::mouseMove(window.root.get(), field.mapTo(window.root.get(), QPoint(5, box.center().y())));
    QCoreApplication::processEvents();
    EXPECT_EQ(field.borderColor(), ws_look::kBorder) << "left the box";
  }
}

}  // namespace
