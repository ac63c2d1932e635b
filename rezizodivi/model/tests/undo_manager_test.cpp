/*
 * Exercises the undo history: commands run directly, through the manager, and through the
 * recording service that groups them into batches. The recorder passes a finished command or
 * outermost batch to the manager, which keeps a bounded list and a position in it. Undo and redo
 * move that position and ask the handler before and after each command. A second path captures
 * attribute values at the start and end of a gesture and stores the difference as a batch. The
 * nodes are built by hand, so no model is involved.
 */
#include "rezizodivi/model/undo_manager.h"

#include <gtest/gtest.h>

#include "rezizodivi/model/history_recording_service.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/svg/sk_svg_image.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/svg/tests/log_capture.h"

namespace {

using Json = nlohmann::ordered_json;

// Logs each event before answering it, so a refused command still leaves its Before entry.
class RecordingHandler : public HistoryEventHandler {
 public:
  bool handleHistoryEvent(HistoryEventTypes type, Command* command) override {
    // Indexed by the numeric value of the event type, so the order of these names must match the
    // enumeration.
    static const char* names[] = {"BeforeApply", "AfterApply", "BeforeUnapply", "AfterUnapply"};
    log.push_back(std::string(names[int(type)]) + " " + command->getType() + " " + command->getText());
    // allow decides only the two Before events; the After events return true regardless.
    return type == HistoryEventTypes::BeforeApply || type == HistoryEventTypes::BeforeUnapply ? allow : true;
  }
  void handleStackSizeChanged(size_t undo, size_t redo) override { sizes.emplace_back(undo, redo); }
  bool allow = true;
  std::vector<std::string> log;
  std::vector<std::pair<size_t, size_t>> sizes;
};

// Any tag other than g or line gives a rect. Attributes are set from text in the order given, so a
// test controls them as if they came from markup.
sk_sp<SkSVGNode> node(const char* tag, const char* id, const std::vector<std::pair<const char*, const char*>>& attrs = {}) {
  sk_sp<SkSVGNode> n = std::string(tag) == "g"     ? sk_sp<SkSVGNode>(SkSVGG::Make())
                       : std::string(tag) == "line" ? sk_sp<SkSVGNode>(SkSVGLine::Make())
                                                    : sk_sp<SkSVGNode>(SkSVGRect::Make());
  n->setAttribute("id", id);
  for (const auto& [k, v] : attrs) n->setAttribute(k, v);
  return n;
}

// Member order matters: the manager is given the handler's address and the recorder shares the
// manager. Members are destroyed in reverse, so the handler outlives both.
class UndoManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { svgtest::installLogCapture(); }
  RecordingHandler handler;
  std::shared_ptr<UndoManager> manager = std::make_shared<UndoManager>(&handler);
  HistoryRecordingService history{manager};
  sk_sp<SkSVGNode> page = node("g", "/0");
};

TEST_F(UndoManagerTest, CommandsDescribeThemselves) {
  auto r = node("rect", "/0/r");
  InsertElementCommand insert(r, page);
  RemoveElementCommand remove(r, page);
  // The new values come first and the old ones second, as the logged line with old 1 and new 2
  // confirms.
  ChangeElementCommand change(r, Json{{"x", "2"}}, Json{{"x", "1"}});
  BatchCommand unnamed("");
  BatchCommand named("move");
  EXPECT_EQ(insert.getText(), "Create/0/r");
  EXPECT_EQ(remove.getText(), "Delete/0/r");
  EXPECT_EQ(change.getText(), "Change/0/r");
  EXPECT_EQ(unnamed.getText(), "Batch Command");
  EXPECT_EQ(named.getText(), "move");
  EXPECT_EQ(insert.getType(), "InsertElementCommand");
  EXPECT_EQ(named.getType(), "BatchCommand");
  EXPECT_FALSE(named.getElement());
  EXPECT_EQ(svgtest::messages('I').back(), "ChangeElementCommand : elem:/0/r old:{\"x\":\"1\"} -> new:{\"x\":\"2\"}");
}

// Here the commands run without manager or handler, so a null handler must be accepted. Removal
// mirrors insertion: its unapply attaches the element and its apply detaches it.
TEST_F(UndoManagerTest, InsertAndRemoveMoveTheElementInAndOutOfItsParent) {
  auto r = node("rect", "/0/r", {{"zorder", "3"}});
  InsertElementCommand insert(r, page);
  insert.doApply(nullptr);
  EXPECT_EQ(r->parentElement(), page.get());
  insert.doApply(nullptr);  // already attached: nothing
  EXPECT_EQ(page->countChildNodes(), 1u);
  insert.doUnapply(nullptr);
  EXPECT_FALSE(r->parentElement());
  EXPECT_EQ(page->countChildNodes(), 0u);
  RemoveElementCommand remove(r, page);
  remove.doUnapply(nullptr);
  EXPECT_EQ(r->parentElement(), page.get());
  remove.doApply(nullptr);
  EXPECT_FALSE(r->parentElement());
}

// Five commands and two undos leave position 3 with two commands to redo. Recording another drops
// those two and adds one, giving 4 entries at position 4, and the sizes are reported once as 4 and
// 0.
TEST_F(UndoManagerTest, RecordingDropsTheRedoPartAndReportsSizes) {
  for (int i = 0; i < 5; ++i) history.insertElement(node("rect", ("/0/" + std::to_string(i)).c_str()), page);
  manager->undo();
  manager->undo();
  EXPECT_EQ(manager->position(), 3u);
  handler.sizes.clear();
  history.removeElement(node("rect", "/0/x"), page);
  EXPECT_EQ(manager->historySize(), 4u);
  EXPECT_EQ(manager->position(), 4u);
  EXPECT_EQ(handler.sizes, (std::vector<std::pair<size_t, size_t>>{{4, 0}}));
  EXPECT_EQ(manager->history().back()->getText(), "Delete/0/x");
}

// The 31st command pushes out the first, so the oldest entry is now number 2. The count stays at
// 30, and since sizes are reported only when they change, there are 30 reports for 31 commands.
TEST_F(UndoManagerTest, HistoryKeepsTheNewestThirty) {
  for (int i = 1; i <= 31; ++i) history.insertElement(node("rect", ("/0/" + std::to_string(i)).c_str()), page);
  EXPECT_EQ(manager->historySize(), 30u);
  EXPECT_EQ(manager->position(), 30u);
  EXPECT_EQ(manager->history().front()->getText(), "Create/0/2");
  ASSERT_EQ(handler.sizes.size(), 30u);  // the 31st changed no size
  EXPECT_EQ(handler.sizes.back(), (std::pair<size_t, size_t>{30, 0}));
}

TEST_F(UndoManagerTest, UndoAndRedoTable) {
  auto r = node("rect", "/0/r");
  r->setAttribute("zorder", "1");
  page->appendChild(r);
  history.insertElement(r, page);
  struct Step {
    const char* op;
    size_t position;
    bool attached;
    const char* event;  // the last handler event, or null for none
  } steps[] = {
      {"redo", 1, true, nullptr},  // at the end: nothing
      {"undo", 0, false, "AfterUnapply InsertElementCommand Create/0/r"},
      {"undo", 0, false, "AfterUnapply InsertElementCommand Create/0/r"},  // at 0: nothing
      {"redo", 1, true, "AfterApply InsertElementCommand Create/0/r"},
  };
  for (const auto& s : steps) {
    if (std::string(s.op) == "undo")
      manager->undo();
    else
      manager->redo();
    EXPECT_EQ(manager->position(), s.position) << s.op;
    EXPECT_EQ(r->parentElement() != nullptr, s.attached) << s.op;
    if (s.event) EXPECT_EQ(handler.log.back(), s.event);
    else EXPECT_TRUE(handler.log.empty());
  }
  // The repeated undo at position 0 would pass the check on the last entry even if it had logged
  // the same event again. Comparing the whole log rules that out.
  EXPECT_EQ(handler.log, (std::vector<std::string>{"BeforeUnapply InsertElementCommand Create/0/r",
                                                   "AfterUnapply InsertElementCommand Create/0/r",
                                                   "BeforeApply InsertElementCommand Create/0/r",
                                                   "AfterApply InsertElementCommand Create/0/r"}));
}

// The handler's refusal stops the command, so the element stays attached and no After event
// follows. The position still goes from 1 to 0, so position and tree can disagree after a refusal.
TEST_F(UndoManagerTest, RefusedUndoStillMovesThePosition) {
  auto r = node("rect", "/0/r");
  page->appendChild(r);
  history.insertElement(r, page);
  handler.allow = false;
  manager->undo();
  EXPECT_EQ(manager->position(), 0u);
  EXPECT_EQ(r->parentElement(), page.get());
  EXPECT_EQ(handler.log, (std::vector<std::string>{"BeforeUnapply InsertElementCommand Create/0/r"}));
}

TEST_F(UndoManagerTest, BatchesNestAndEmptyOnesAreDropped) {
  history.startBatchCommand("empty");
  history.endBatchCommand();
  EXPECT_EQ(manager->historySize(), 0u);
  history.endBatchCommand();  // none open: nothing

  history.startBatchCommand("A");
  history.insertElement(node("rect", "/0/x"), page);
  history.startBatchCommand("B");
  history.insertElement(node("rect", "/0/y"), page);
  history.endBatchCommand();
  // Closing the inner batch only adds it to the outer one; the history grows when the outermost
  // batch closes.
  EXPECT_EQ(manager->historySize(), 0u);
  history.endBatchCommand();
  ASSERT_EQ(manager->historySize(), 1u);
  auto* a = dynamic_cast<BatchCommand*>(manager->history()[0].get());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->getText(), "A");
  // The inner batch counts as one entry of A, beside the plain insertion, and is not flattened
  // into it.
  ASSERT_EQ(a->commands().size(), 2u);
  EXPECT_EQ(a->commands()[0]->getText(), "Create/0/x");
  EXPECT_EQ(a->commands()[1]->getText(), "B");

  history.startBatchCommand("one");
  history.removeElement(node("rect", "/0/z"), page);
  history.endBatchCommand();
  auto* one = dynamic_cast<BatchCommand*>(manager->history()[1].get());
  ASSERT_TRUE(one);
  // A batch with a single command keeps its wrapper and is not replaced by that command.
  EXPECT_EQ(one->commands().size(), 1u);
}

// Undo runs the parts in recorded order, x before y, not in reverse. The batch's own events
// enclose those of its parts, and every part is asked about separately.
TEST_F(UndoManagerTest, BatchesAskTheHandlerForEachCommandInRecordedOrder) {
  auto x = node("rect", "/0/x"), y = node("rect", "/0/y");
  page->appendChild(x);
  page->appendChild(y);
  history.startBatchCommand("both");
  history.insertElement(x, page);
  history.insertElement(y, page);
  history.endBatchCommand();
  manager->undo();
  EXPECT_EQ(handler.log, (std::vector<std::string>{
                             "BeforeUnapply BatchCommand both", "BeforeUnapply InsertElementCommand Create/0/x",
                             "AfterUnapply InsertElementCommand Create/0/x", "BeforeUnapply InsertElementCommand Create/0/y",
                             "AfterUnapply InsertElementCommand Create/0/y", "AfterUnapply BatchCommand both"}));
  EXPECT_FALSE(x->parentElement());
  EXPECT_FALSE(y->parentElement());
}

TEST_F(UndoManagerTest, BatchElementsAreListedNewestFirstWithoutDirectRepeats) {
  auto a = node("rect", "/0/a"), b = node("rect", "/0/b");
  BatchCommand batch("x");
  // Recorded A, B, B, A: newest first gives A, B, B, A, and the direct repeat goes.
  batch.addSubCommand(std::make_shared<InsertElementCommand>(a, page));
  batch.addSubCommand(std::make_shared<InsertElementCommand>(b, page));
  batch.addSubCommand(std::make_shared<InsertElementCommand>(b, page));
  batch.addSubCommand(std::make_shared<InsertElementCommand>(a, page));
  // Only neighbouring repeats collapse: the two b entries become one, while a stays at both ends
  // because b lies between. Callers can therefore meet the same element twice.
  EXPECT_EQ(batch.getElements(), (std::vector<sk_sp<SkSVGNode>>{a, b, a}));
  int seen = 0;
  manager->addCommandToHistory(std::make_shared<BatchCommand>(batch));
  manager->enumerateElements([&](sk_sp<SkSVGNode>&) { ++seen; });
  EXPECT_EQ(seen, 3);
}

TEST_F(UndoManagerTest, ChangeCaptureRecordsOldAndNewTexts) {
  auto line = node("line", "/0/l", {{"x1", "1"}, {"y1", "2"}, {"x2", "3.5"}, {"y2", "4"}});
  auto rect = node("rect", "/0/r", {{"x", "5"}, {"y", "6"}, {"width", "7"}});
  // The two lists pair up by position: the first attribute set belongs to the line, the second to
  // the rect. Only the keys matter, since null and 0 serve equally as values.
  manager->beginUndoableChange({Json{{"x1", nullptr}, {"fill", nullptr}}, Json{{"x", 0}, {"transform", 0}}},
                               {line, rect});
  line->setAttribute("x1", "10");
  rect->setAttribute("transform", "matrix(2 0 0 2 1.5 -3)");
  manager->finishUndoableChange();
  ASSERT_EQ(manager->historySize(), 1u);
  auto* batch = dynamic_cast<BatchCommand*>(manager->history()[0].get());
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->getText(), "undoable change");
  ASSERT_EQ(batch->commands().size(), 2u);
  auto* lineChange = static_cast<ChangeElementCommand*>(batch->commands()[0].get());
  auto* rectChange = static_cast<ChangeElementCommand*>(batch->commands()[1].get());
  // Fill was requested too but is not captured for the line, so neither the old nor the new values
  // hold it.
  EXPECT_EQ(lineChange->oldValues().dump(), R"j({"x1":"1"})j");
  EXPECT_EQ(lineChange->newValues().dump(), R"j({"x1":"10"})j");
  // A transform that was never set is recorded as the identity matrix, which gives undo a text to
  // restore. The unchanged x appears on both sides.
  EXPECT_EQ(rectChange->oldValues().dump(), R"j({"x":"5","transform":"matrix(1 0 0 1 0 0)"})j");
  EXPECT_EQ(rectChange->newValues().dump(), R"j({"x":"5","transform":"matrix(2 0 0 2 1.5 -3)"})j");
  EXPECT_FALSE(manager->changeOpen());

  manager->undo();
  EXPECT_EQ(static_cast<SkSVGLine*>(line.get())->x1().value(), 1);
  EXPECT_TRUE(static_cast<SkSVGRect*>(rect.get())->getTransform().isIdentity());
  manager->redo();
  EXPECT_EQ(static_cast<SkSVGLine*>(line.get())->x1().value(), 10);
  // The text lists the matrix by columns, while MakeAll takes rows. The offsets 1.5 and -3
  // therefore end up third and sixth in the call.
  EXPECT_EQ(static_cast<SkSVGRect*>(rect.get())->getTransform(), SkMatrix::MakeAll(2, 0, 1.5f, 0, 2, -3, 0, 0, 1));
}

// Paragraphs and images must yield their box values just as a rect does. All requested values are
// recorded, so y and width appear in the new set although only x moved from 5 to 25.
TEST_F(UndoManagerTest, BoxPositionsAreCapturedForEveryBoxedKind) {
  const std::vector<sk_sp<SkSVGNode>> boxes = {SkSVGParagraph::Make(), SkSVGImage::Make()};
  for (const auto& box : boxes) {
    box->setAttribute("id", "/0/b");
    for (auto [k, v] : {std::pair{"x", "5"}, {"y", "6.5"}, {"width", "70"}}) box->setAttribute(k, v);
    // Emptying the history for each kind keeps the size at 1 and lets the batch be read from index
    // 0.
    manager->clear();
    manager->beginUndoableChange({Json{{"x", 0}, {"y", 0}, {"width", 0}}}, {box});
    box->setAttribute("x", "25");
    manager->finishUndoableChange();
    ASSERT_EQ(manager->historySize(), 1u);
    auto* batch = static_cast<BatchCommand*>(manager->history()[0].get());
    auto* change = static_cast<ChangeElementCommand*>(batch->commands()[0].get());
    EXPECT_EQ(change->oldValues().dump(), R"j({"x":"5","y":"6.5","width":"70"})j") << SkSVGTagName(box->tag());
    EXPECT_EQ(change->newValues().dump(), R"j({"x":"25","y":"6.5","width":"70"})j") << SkSVGTagName(box->tag());
  }
}

// A gesture that changes nothing still costs one undo step, with equal old and new values.
// Finishing again with no change open adds nothing.
TEST_F(UndoManagerTest, UnchangedGestureStillRecordsAStep) {
  auto rect = node("rect", "/0/r", {{"x", "5"}});
  manager->beginUndoableChange({Json{{"x", 0}}}, {rect});
  manager->finishUndoableChange();
  manager->finishUndoableChange();  // nothing open: nothing
  ASSERT_EQ(manager->historySize(), 1u);
  auto* batch = static_cast<BatchCommand*>(manager->history()[0].get());
  auto* change = static_cast<ChangeElementCommand*>(batch->commands()[0].get());
  EXPECT_EQ(change->oldValues(), change->newValues());
}

// A captured change goes directly to the manager even while the recorder has a batch open, so the
// history holds 1 entry before the batch ends. The batch received nothing and is dropped when it
// closes.
TEST_F(UndoManagerTest, ChangesGoStraightToTheHistoryAndClearDropsEverything) {
  auto rect = node("rect", "/0/r", {{"x", "5"}});
  history.startBatchCommand("open");
  manager->beginUndoableChange({Json{{"x", 0}}}, {rect});
  manager->finishUndoableChange();
  EXPECT_EQ(manager->historySize(), 1u);
  history.endBatchCommand();  // the open batch stayed empty
  EXPECT_EQ(manager->historySize(), 1u);
  manager->beginUndoableChange({Json{{"x", 0}}}, {rect});
  // Clearing also abandons a change that was begun but not finished, besides emptying the list and
  // setting the position to 0.
  manager->clear();
  EXPECT_EQ(manager->historySize(), 0u);
  EXPECT_EQ(manager->position(), 0u);
  EXPECT_FALSE(manager->changeOpen());
}

// With a null manager, starting a batch opens nothing, and the later calls must return without
// touching the manager.
TEST_F(UndoManagerTest, RecorderWithoutManagerDoesNothing) {
  HistoryRecordingService idle(nullptr);
  idle.startBatchCommand("x");
  EXPECT_FALSE(idle.batchOpen());
  idle.insertElement(node("rect", "/0/r"), page);
  idle.endBatchCommand();
}

}  // namespace
