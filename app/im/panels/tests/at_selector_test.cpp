/*
 * Drives AtSelectorViewModel and AtSelectorPage the way the host does, with JSON commands on one
 * event, and checks the highlight, the selection and the messages sent back. Some tests build the
 * model alone; others build the page, which brings its own model, and also act on it with clicks,
 * pointer moves, the wheel or a trackpad. The fixture delivers the commands, keeps what was sent
 * to the host and collects uncaught errors. Candidates are loaded before keys are pressed, and
 * clearSent comes before the steps whose answers are compared, so that setup messages do not
 * count.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/im/panels/at_selector_page.h"
#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/s.h"
#include "app/services/testing/page_ready_check.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/lazy_list_view.h"
#include "platform/engine/testing/window_events.h"

namespace {

using im_testing::Json;

// The uid carries the position, so an answer can be checked on both: index 2 must come with "u2".
// The null head leaves each candidate without an avatar.
Json candidates(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i)
    list.push_back(Json{{"uid", "u" + std::to_string(i)}, {"name", "Member " + std::to_string(i)},
                        {"head", nullptr}, {"type", 0}});
  return list;
}

class AtSelectorTest : public im_testing::IMPanelsTest {
 protected:
  // English is loaded for the whole fixture because the button texts are compared literally, as
  // "Multiselect" and "Done". The test that varies the language puts a LocalizationScope in its
  // own window instead.
  AtSelectorTest() { S::load(Locale{"en", {}, {}}); }

  // The extra keys land beside "cmd" and "data" at the top level of the message, not inside
  // "data"; that is where the model looks for "source", "showReceipt" and "receiptSelect". An
  // extra called "cmd" or "data" would overwrite the argument.
  void command(const std::string& cmd, Json data, Json extra = Json::object()) {
    Json message{{"cmd", cmd}, {"data", std::move(data)}};
    for (auto& [k, v] : extra.items()) message[k] = v;
    receive(AtSelectorViewModel::kEvent, message);
  }
  void reload(Json list, Json extra = Json::object()) { command("reload_data", std::move(list), std::move(extra)); }
  void key(AtSelectorKeyCode code) { command("on_key_down", Json{{"key_code", static_cast<int>(code)}}); }

  // What the page told the host, as "cmd data" texts.
  std::vector<std::string> answers() const {
    // The data is compared as dumped text, so an expected answer has to match in key order and in
    // having no spaces, as well as in its values.
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages(AtSelectorViewModel::kEvent)) {
      const Json p = Json::parse(m.params.value_or("null"));
      out.push_back(p["cmd"].get<std::string>() + " " + p["data"].dump());
    }
    return out;
  }

  // The page is a child of root, which deletes it, so the tests never do. It settles before
  // returning, which means the ready message is already among the sent ones.
  AtSelectorPage* open() {
    auto* page = new AtSelectorPage(root.get());
    page->resize(240, 9 * AtSelectorPage::kRowHeight + 2 * AtSelectorPage::kRowHeight);
    root->show();
    settle();
    return page;
  }
};

TEST_F(AtSelectorTest, KeysMoveTheHighlightAndChooseAsTheTableSays) {
  using K = AtSelectorKeyCode;
  // hoverIndex counts the receipt row as one more place after the candidates: with three of them,
  // 0 to 2 are candidates and 3 is the receipt. An empty sent list demands that the keys told the
  // host nothing.
  struct Step {
    const char* what;
    int candidates;
    bool showReceipt;
    bool multi;
    std::vector<K> keys;
    int hoverIndex;
    bool receiptHover;
    std::vector<std::string> sent;
  };
  const Step steps[] = {
      {"enter picks the first", 3, true, false, {K::enter}, 0, false,
       {R"(click_item {"index":0,"selected":true,"uid":"u0"})"}},
      {"down twice, enter", 3, true, false, {K::down, K::down, K::enter}, 2, false,
       {R"(click_item {"index":2,"selected":true,"uid":"u2"})"}},
      {"down past the last reaches the receipt", 3, true, false, {K::down, K::down, K::down}, 3, true, {}},
      {"enter on the receipt switches it", 3, true, false, {K::down, K::down, K::down, K::enter}, 3, true,
       {R"(click_receipt {"selected":true})"}},
      {"down on the last stays without a receipt row", 3, false, false, {K::down, K::down, K::down}, 2, false, {}},
      {"up from the receipt comes back to the last", 3, true, false, {K::down, K::down, K::down, K::up}, 2, false,
       {}},
      {"up at the top stays", 3, true, false, {K::up, K::up}, 0, false, {}},
      {"tab reaches the hidden receipt too", 3, false, false, {K::tab, K::enter}, 3, true,
       {R"(click_receipt {"selected":true})"}},
      {"multi-select enter alternates", 3, true, true, {K::enter, K::enter}, 0, false,
       {R"(click_item {"index":0,"selected":true,"uid":"u0"})",
        R"(click_item {"index":0,"selected":false,"uid":"u0"})"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Each step gets a new model, so neither the highlight nor a tick carries over to the next.
    // The model hears the host's commands by itself; no page is needed here.
    AtSelectorViewModel model;
    reload(candidates(step.candidates), Json{{"showReceipt", step.showReceipt}});
    // Sent after the candidates are loaded, because the shortcut does not switch multi-select on
    // while the list is empty.
    if (step.multi) command("multi_select_shortcut", Json());
    ASSERT_EQ(model.isMultiSelect(), step.multi);
    host.clearSent();
    for (K k : step.keys) key(k);
    settle();
    EXPECT_EQ(model.hoverIndex(), step.hoverIndex);
    EXPECT_EQ(model.isReceiptHover(), step.receiptHover);
    EXPECT_EQ(answers(), step.sent);
    // The second enter takes back the tick the first one set, so "u0" must be gone from the
    // selection as well as reported with "selected":false.
    if (step.multi) EXPECT_TRUE(model.selectedUids().empty());
  }
}

// Follows one model through several reloads, so each block starts from the state the one before it
// left. Reordering the blocks would change what the later checks see.
TEST_F(AtSelectorTest, ReloadsKeepOrResetTheSelectionBySource) {
  AtSelectorViewModel model;
  reload(candidates(4), Json{{"source", 7}});
  command("multi_select_shortcut", Json());
  key(AtSelectorKeyCode::down);
  key(AtSelectorKeyCode::enter);
  // The highlight starts on row 0, down moves it to 1 and enter ticks that row, hence "u1".
  EXPECT_EQ(model.selectedUids(), std::vector<std::string>{"u1"});

  // The same source keeps multi-select, the ticks and the highlight.
  reload(candidates(4), Json{{"source", 7}, {"receiptSelect", true}});
  EXPECT_TRUE(model.isMultiSelect());
  EXPECT_EQ(model.selectedUids(), std::vector<std::string>{"u1"});
  EXPECT_EQ(model.hoverIndex(), 1);
  EXPECT_TRUE(model.isReceiptSelect());
  command("unselect_item", Json{{"uid", "u1"}});
  EXPECT_TRUE(model.selectedUids().empty());

  // A new source starts afresh.
  key(AtSelectorKeyCode::enter);
  reload(candidates(4), Json{{"source", 8}});
  // The enter just before this reload ticked "u1" again. Without it the selection would already be
  // empty and the next check would pass whatever the reload did.
  EXPECT_FALSE(model.isMultiSelect());
  EXPECT_TRUE(model.selectedUids().empty());
  EXPECT_EQ(model.hoverIndex(), 0);

  // An empty list highlights the receipt row, so enter switches it.
  command("multi_select_shortcut", Json());
  reload(Json::array());
  EXPECT_FALSE(model.isMultiSelect());
  EXPECT_TRUE(model.isReceiptHover());
  EXPECT_TRUE(model.isShowReceipt());  // "showReceipt" absent: shown
  command("multi_select_shortcut", Json());
  EXPECT_FALSE(model.isMultiSelect());  // not with an empty list
  host.clearSent();
  key(AtSelectorKeyCode::enter);
  // The answer is false because the receipt was already chosen: "receiptSelect" came with the
  // second reload, and the later reloads, which lack the key, left the choice alone. In a new
  // model the same key press answers true.
  EXPECT_EQ(answers(), std::vector<std::string>{R"(click_receipt {"selected":false})"});
}

TEST_F(AtSelectorTest, HostDataIsReadAsTheEventDefinesIt) {
  AtSelectorViewModel model;
  reload(Json::parse(R"([{"uid":"a","name":"A","head":"/h/a.png","type":1,"robotVersion":1},
                         "not a candidate",
                         {"uid":null,"name":"Everyone","type":2},
                         {"uid":"c","type":0}])"));
  // Four entries arrive but the plain string is dropped, so the places close up: the candidate "c"
  // is item 2, and the avatar indexes below count in this shortened list.
  ASSERT_EQ(model.items().size(), 3u);
  EXPECT_EQ(model.items()[0].type, AtSelectorItemType::robot);
  EXPECT_EQ(model.items()[0].robotVersion, AtRobotVersion::newRobot);
  EXPECT_FALSE(model.items()[1].uid.has_value());
  EXPECT_EQ(model.items()[1].type, AtSelectorItemType::all);
  EXPECT_EQ(model.items()[2].robotVersion, AtRobotVersion::oldRobot);  // its default

  // Avatars: an entry without an integer index is skipped; null clears.
  command("refresh_head", Json::parse(R"([{"index":2,"head":"/h/c.png"},{"index":"1","head":"x"},
                                          "no entry",{"index":0,"head":null}])"));
  // A null head leaves an empty string, not an absent value. Item 1, which never had a head, still
  // has none, so the two states stay distinct.
  EXPECT_EQ(model.items()[0].head, "");
  EXPECT_FALSE(model.items()[1].head.has_value());
  EXPECT_EQ(model.items()[2].head, "/h/c.png");

  // Other events and other commands change nothing.
  const int hover = model.hoverIndex();
  // The body is a key command like those sent under the model's own event, so the event name alone
  // has to keep it out.
  receiveText("event_other", R"({"cmd":"on_key_down","data":{"key_code":2}})");
  command("something_else", Json::array());
  command("unselect_item", Json{{"uid", "a"}});  // outside multi-select
  EXPECT_EQ(model.hoverIndex(), hover);
  EXPECT_EQ(model.items().size(), 3u);
  // Being ignored is not the same as failing: these messages raise no error, whereas each of those
  // in the table below must raise exactly one.
  EXPECT_TRUE(uncaught.empty());

  // A value that does not read as the event defines it fails its message,
  // which reaches the engine's report and leaves the candidates as they were.
  const std::vector<std::pair<const char*, std::string>> unread = {
      {"no map", "[1,2]"},
      {"no JSON", "not json"},
      {"cmd of another type", R"({"cmd":5,"data":[]})"},
      {"key code that names no key", R"({"cmd":"on_key_down","data":{"key_code":9}})"},
      {"key code of another type", R"({"cmd":"on_key_down","data":{"key_code":"2"}})"},
      {"key data that is no map", R"({"cmd":"on_key_down","data":[]})"},
      {"candidate type outside its members", R"({"cmd":"reload_data","data":[{"uid":"x","type":9}]})"},
      {"candidate without a type", R"({"cmd":"reload_data","data":[{"uid":"x"}]})"},
      {"candidate type of another type", R"({"cmd":"reload_data","data":[{"uid":"x","type":"1"}]})"},
      {"robot version outside its members",
       R"({"cmd":"reload_data","data":[{"uid":"x","type":1,"robotVersion":5}]})"},
      {"uid of another type", R"({"cmd":"reload_data","data":[{"uid":5,"type":0}]})"},
      {"name of another type", R"({"cmd":"reload_data","data":[{"name":true,"type":0}]})"},
      {"receipt switch of another type", R"({"cmd":"reload_data","showReceipt":1,"data":[]})"},
      {"receipt choice of another type", R"({"cmd":"reload_data","receiptSelect":"yes","data":[]})"},
      {"source of another type", R"({"cmd":"reload_data","source":"7","data":[]})"},
      {"avatar data that is no list", R"({"cmd":"refresh_head","data":{"index":0}})"},
      {"avatar index outside the list", R"({"cmd":"refresh_head","data":[{"index":3,"head":"y"}]})"},
      {"negative avatar index", R"({"cmd":"refresh_head","data":[{"index":-1,"head":"z"}]})"},
      {"avatar of another type", R"({"cmd":"refresh_head","data":[{"index":0,"head":7}]})"},
      {"unselect data that is no map", R"({"cmd":"unselect_item","data":["a"]})"},
      {"unselected uid of another type", R"({"cmd":"unselect_item","data":{"uid":1}})"},
  };
  // The texts are sent raw because the command helper can only build well-formed messages.
  // Clearing the errors after each one lets the count of 1 hold for the next, and the untouched
  // heads show that a message which fails changes nothing, even where its list had been partly
  // valid in form.
  for (const auto& [what, text] : unread) {
    SCOPED_TRACE(what);
    receiveText(AtSelectorViewModel::kEvent, text);
    EXPECT_EQ(uncaught.size(), 1u);
    uncaught.clear();
    // An ASSERT, since the lines after it index the items and must not run on a shorter list.
    ASSERT_EQ(model.items().size(), 3u);
    EXPECT_EQ(model.items()[0].head, "");
    EXPECT_EQ(model.items()[2].head, "/h/c.png");
    EXPECT_EQ(model.hoverIndex(), hover);
  }
}

TEST_F(AtSelectorTest, ThePageTellsTheHostItIsReadyOnceAfterItsFirstFrame) {
  // The path is shared state that outlives this test's page. The ready message has to carry the
  // same name, and the reset at the end keeps it from reaching later tests.
  currentPagePath() = "/AtSelectorPage";
  new AtSelectorPage(root.get());
  app_testing::expectReadyOnceAfterFirstFrame(
      host, *root, R"({"pageName":"/AtSelectorPage"})", [&] { settle(); }, false);
  currentPagePath().reset();
}

TEST_F(AtSelectorTest, ThePageFollowsThePointerOnlyWhenItMovesAndScrollsWithTheKeys) {
  AtSelectorPage* page = open();
  AtSelectorViewModel& model = page->model();
  EXPECT_EQ(host.sentMessages("page_ready").size(), 1u);
  reload(candidates(20), Json{{"showReceipt", true}});
  settle();
  ASSERT_TRUE(page->titleBar()->isVisible());
  EXPECT_EQ(page->doneText(), "Multiselect(⌘↩)");
  ASSERT_NE(page->row(0), nullptr);
  EXPECT_TRUE(page->row(0)->item().isHighlight);

  // Entering a row before any movement takes nothing; the first movement does.
  model.rowEntered(3);
  EXPECT_EQ(model.hoverIndex(), 0);
  model.rowMoved(3);
  EXPECT_EQ(model.hoverIndex(), 3);
  model.rowMoved(3);
  // The key moves the highlight on from where the pointer left it, 3 to 4, and also takes control
  // from the pointer: until the pointer moves again, entering a row has no effect.
  key(AtSelectorKeyCode::down);
  EXPECT_EQ(model.hoverIndex(), 4);
  model.rowEntered(5);  // a row sliding under the resting pointer
  EXPECT_EQ(model.hoverIndex(), 4);
  model.rowMoved(4);  // moving within the row leaves the highlight
  EXPECT_EQ(model.hoverIndex(), 4);
  model.rowEntered(6);
  // The movement within row 4 gave control back to the pointer, so entering is now enough, unlike
  // the entry into row 5 above.
  EXPECT_EQ(model.hoverIndex(), 6);

  // From the top, down scrolls by a row from index 8 on.
  reload(candidates(20), Json{{"showReceipt", true}});
  settle();
  // Seven presses go from row 0 to row 7 with no scrolling. The eighth reaches 8 and scrolls to
  // 32, the ninth reaches 9 and scrolls to 64, and one press up returns to 32.
  for (int i = 0; i < 7; ++i) key(AtSelectorKeyCode::down);
  settle(AtSelectorPage::kScrollMs);
  EXPECT_EQ(page->list()->offset(), 0);
  key(AtSelectorKeyCode::down);
  // The target is set by the key press itself, while the offset gets there only when the animation
  // has run, so the offset is read after kScrollMs.
  EXPECT_EQ(page->scrollTarget(), 32);
  settle(AtSelectorPage::kScrollMs);
  EXPECT_EQ(page->list()->offset(), 32);
  key(AtSelectorKeyCode::down);
  settle(AtSelectorPage::kScrollMs);
  EXPECT_EQ(page->list()->offset(), 64);
  key(AtSelectorKeyCode::up);
  settle(AtSelectorPage::kScrollMs);
  EXPECT_EQ(page->list()->offset(), 32);

  // A tap on a row sends it; the multi-select button switches, then completes.
  host.clearSent();
  ASSERT_NE(page->row(9), nullptr);
  QTest::mouseClick(page->row(9), Qt::LeftButton);
  QTest::mouseClick(page->doneButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(page->doneText(), "Done(⌘↩)");
  // The row is looked up again after settling, because row() can give null for a position that has
  // no widget at the moment.
  ASSERT_NE(page->row(9), nullptr);
  QTest::mouseClick(page->row(9), Qt::LeftButton);
  settle();
  EXPECT_TRUE(page->row(9)->item().isSelected);
  QTest::mouseClick(page->doneButton(), Qt::LeftButton);
  QTest::mouseClick(page->receiptRow(), Qt::LeftButton);
  settle();
  // Row 9 answers "selected":true both times: outside multi-select the first tap keeps no tick, so
  // the second, made after the switch, sets one instead of removing it.
  EXPECT_EQ(answers(), (std::vector<std::string>{R"(click_item {"index":9,"selected":true,"uid":"u9"})",
                                                 "click_multi_select {}",
                                                 R"(click_item {"index":9,"selected":true,"uid":"u9"})",
                                                 "click_complete {}", R"(click_receipt {"selected":true})"}));

  // An empty reload hides the title bar and the list.
  reload(Json::array(), Json{{"showReceipt", false}});
  settle();
  EXPECT_FALSE(page->titleBar()->isVisible());
  EXPECT_FALSE(page->list()->isVisible());
  EXPECT_FALSE(page->receiptRow()->isVisible());
}

TEST_F(AtSelectorTest, BadgesAndTextSizesFollowTheLanguage) {
  const Json robots = Json::parse(R"([{"uid":"r1","name":"Old","type":1,"robotVersion":0},
                                      {"uid":"r2","name":"New","type":1,"robotVersion":1},
                                      {"uid":null,"name":"All","type":2},
                                      {"uid":"p","name":"P","head":"","type":0}])");
  for (const char* language : {"en", "zh"}) {
    SCOPED_TRACE(language);
    // The window lives for one pass of the loop and takes its scope and page with it, so only one
    // page at a time hears the reload and no language leaks into the next pass.
    QWidget window;
    new LocalizationScope(&window, Locale{language, {}, {}});
    auto* page = new AtSelectorPage(&window);
    page->resize(240, 300);
    window.show();
    settle();
    reload(robots);
    settle();
    const bool en = std::string(language) == "en";
    ASSERT_NE(page->row(3), nullptr);
    EXPECT_EQ(page->row(0)->badgeImage(), en ? "images/at_selector/at_selector_robot_en.svg"
                                             : "images/at_selector/at_selector_robot_cn.svg");
    EXPECT_EQ(page->row(1)->badgeImage(), en ? "images/at_selector/at_selector_robot_new_en.svg"
                                             : "images/at_selector/at_selector_robot_new_cn.svg");
    EXPECT_EQ(page->row(0)->badgeWidth(), en ? 29 : 38);
    EXPECT_EQ(page->row(2)->headImage(), "images/head/default_headicon_all.svg");
    // This candidate's head is an empty string, which has to fall back to the default picture just
    // as a missing one does.
    EXPECT_EQ(page->row(3)->headImage(), "images/head/default_headicon_online.svg");
    EXPECT_EQ(page->row(3)->badgeImage(), "");
    EXPECT_EQ(page->titleFontSize(), en ? 11 : 13);
  }
  for (auto type : {AtSelectorImageType::unselectNormal, AtSelectorImageType::selectedHover,
                    AtSelectorImageType::robotCn, AtSelectorImageType::newRobotEn}) {
    const QString path = AtSelectorIconWidget::getImageWithType(type);
    // A null image means that the path led to no file that can be drawn, which comparing path
    // strings would not show.
    EXPECT_FALSE(renderImageFile(resolveImagePath(path), QSize(24, 24)).isNull()) << path.toStdString();
  }
}

TEST_F(AtSelectorTest, RowsRedrawnUnderARestingPointerDoNotTakeTheHighlight) {
  AtSelectorPage* page = open();
  AtSelectorViewModel& model = page->model();
  reload(candidates(5), Json{{"showReceipt", true}});
  // An ASSERT inside a lambda leaves only the lambda, so the test itself goes on after a missing
  // row.
  auto moveOver = [&](int position, QPoint at) {
    ASSERT_NE(page->row(position), nullptr);
    QTest::mouseMove(page->row(position), at);
    settle();
  };
  moveOver(3, QPoint(40, 10));
  // A second point in the same row makes sure there is real movement within it, not just an entry,
  // before the highlight is expected there.
  moveOver(3, QPoint(42, 12));
  ASSERT_EQ(model.hoverIndex(), 3);

  // Tab goes to the receipt row and stays there while the pointer rests.
  host.clearSent();
  key(AtSelectorKeyCode::tab);
  // The five candidates take 0 to 4, so the receipt row is 5.
  EXPECT_EQ(model.hoverIndex(), 5);
  EXPECT_TRUE(model.isReceiptHover());
  key(AtSelectorKeyCode::enter);
  EXPECT_EQ(answers(), (std::vector<std::string>{R"(click_receipt {"selected":true})"}));

  // A reload puts the highlight on the first row; the resting pointer leaves it.
  reload(candidates(5), Json{{"showReceipt", true}});
  EXPECT_EQ(model.hoverIndex(), 0);
  ASSERT_NE(page->row(0), nullptr);
  EXPECT_TRUE(page->row(0)->item().isHighlight);
  EXPECT_FALSE(page->row(3)->item().isHighlight);

  // The pointer takes it again when it enters another row.
  moveOver(1, QPoint(40, 10));
  EXPECT_EQ(model.hoverIndex(), 1);
  EXPECT_TRUE(page->row(1)->item().isHighlight);
}

TEST_F(AtSelectorTest, PointerStepsThroughTheWindowTakeOnlyWholeClicks) {
  AtSelectorPage* page = open();
  AtSelectorViewModel& model = page->model();
  reload(candidates(5), Json{{"showReceipt", true}});
  settle();
  window_events::Pointer pointer(*page);
  auto row = [&](int position) -> AtSelectorItemWidget& {
    AtSelectorItemWidget* live = page->row(position);
    // The lambda returns a reference, so it cannot use ASSERT, which needs a void function. The
    // exception fails the test instead of letting a null row be dereferenced.
    if (!live) throw std::logic_error("row not built");
    return *live;
  };

  // The first movement over a row takes the highlight; entering another then follows.
  pointer.move(row(2), {40, 10});
  EXPECT_EQ(model.hoverIndex(), 2);
  pointer.move(row(3), {40, 10});
  settle();
  EXPECT_EQ(model.hoverIndex(), 3);

  // A press and a release that do not both fall on one row choose nothing.
  host.clearSent();
  // The first pair starts on a row and ends on another; the second starts on the title bar and
  // ends on a row. Neither the press nor the release alone may count as a choice.
  pointer.press(row(1), {40, 10});
  pointer.release(row(4), {40, 10});
  pointer.press(*page->titleBar(), {10, 10});
  pointer.release(row(1), {40, 10});
  settle();
  EXPECT_TRUE(answers().empty());

  pointer.click(row(1), {40, 10});
  settle();
  EXPECT_EQ(answers(), (std::vector<std::string>{R"(click_item {"index":1,"selected":true,"uid":"u1"})"}));

  // The multi-select button: hover while the pointer is on it, and the text it shows.
  pointer.move(*page->doneButton());
  EXPECT_TRUE(model.isDoneHover());
  pointer.move(row(0), {40, 10});
  EXPECT_FALSE(model.isDoneHover());
  host.clearSent();
  pointer.press(*page->doneButton());
  pointer.release(row(0), {40, 10});
  settle();
  // Letting go over row 0 cancels the press on the button and does not choose the row either. The
  // final list of answers confirms both, since it starts with the complete click that follows.
  EXPECT_FALSE(model.isMultiSelect());
  pointer.click(*page->doneButton());
  settle();
  EXPECT_TRUE(model.isMultiSelect());
  EXPECT_EQ(page->doneText(), "Done(⌘↩)");

  // The receipt row: entering highlights it, leaving clears it, a click switches it. Only
  // the multi-select button shows the pointer cursor.
  EXPECT_EQ(page->doneButton()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(page->receiptRow()->cursor().shape(), Qt::ArrowCursor);
  pointer.move(*page->receiptRow(), {60, 10});
  EXPECT_TRUE(model.isReceiptHover());
  EXPECT_EQ(model.hoverIndex(), 5);
  pointer.move(row(0), {40, 10});
  EXPECT_FALSE(model.isReceiptHover());
  pointer.click(*page->receiptRow(), {60, 10});
  pointer.click(*page->doneButton());
  settle();
  EXPECT_EQ(answers(), (std::vector<std::string>{"click_multi_select {}", R"(click_receipt {"selected":true})",
                                                 "click_complete {}"}));
}

TEST_F(AtSelectorTest, TheListBouncesPastItsEndsUnderATrackpadAndSpringsBack) {
  AtSelectorPage* page = open();
  reload(candidates(20), Json{{"showReceipt", true}});
  settle();
  window_events::Pointer pointer(*page);
  LazyListView& list = *page->list();
  QWidget& viewport = *list.viewport();
  const QPointF at(100, 100);
  // At rest at the top the first row sits at 0 and a pull makes its position positive, so -1
  // stands apart from both and marks a row that is not built.
  auto top = [&] { return page->row(0) ? page->row(0)->y() : -1; };

  // A mouse wheel stops at the end.
  pointer.wheel(viewport, at, QPoint(0, 120));
  EXPECT_EQ(top(), 0);

  // A trackpad pulls the rows down past the top, each step less than the last.
  pointer.scroll(viewport, at, QPoint(), Qt::ScrollBegin);
  pointer.scroll(viewport, at, QPoint(0, 40), Qt::ScrollUpdate);
  const int first = top();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 40);
  pointer.scroll(viewport, at, QPoint(0, 40), Qt::ScrollUpdate);
  EXPECT_GT(top(), first);
  // Both updates ask for the same 40 px, but the second must move the rows by less than the first
  // did.
  EXPECT_LT(top() - first, first);
  EXPECT_EQ(list.offset(), 0);
  // Back toward the rows it gives way at once.
  pointer.scroll(viewport, at, QPoint(0, -10), Qt::ScrollUpdate);
  // The pull is kept apart from the offset, which stays at 0. It is negative past the top and
  // positive past the bottom, hence the minus sign when it is turned into a row position.
  EXPECT_EQ(top(), static_cast<int>(std::lround(-list.overscroll())));
  // The gesture ends: the rows spring back.
  pointer.scroll(viewport, at, QPoint(), Qt::ScrollEnd);
  settle(50);
  // Still off its place after 50 ms, so the return is a movement and not a jump; the longer wait
  // then has to end at exactly 0.
  EXPECT_GT(top(), 0);
  settle(500);
  EXPECT_EQ(top(), 0);
  EXPECT_EQ(list.overscroll(), 0);

  // Past the bottom the same: the end first, then the pull.
  pointer.scroll(viewport, at, QPoint(), Qt::ScrollBegin);
  for (int i = 0; i < 12; ++i) pointer.scroll(viewport, at, QPoint(0, -60), Qt::ScrollUpdate);
  // Twelve steps of 60 px ask for 720 px, more than twenty rows take at the 32 px step seen with
  // the keys. The offset therefore stops at its limit and the remainder goes into the pull.
  EXPECT_EQ(list.offset(), list.maxScrollExtent());
  EXPECT_GT(list.overscroll(), 0);
  ASSERT_NE(page->row(19), nullptr);
  // QRect::bottom() is one less than the top plus the height, so 1 is added to get the true lower
  // edge. While pulled, the last row ends above the bottom of the viewport; after the spring it
  // meets it exactly.
  EXPECT_LT(page->row(19)->geometry().bottom() + 1, viewport.height());
  pointer.scroll(viewport, at, QPoint(), Qt::ScrollEnd);
  settle(500);
  EXPECT_EQ(list.overscroll(), 0);
  EXPECT_EQ(page->row(19)->geometry().bottom() + 1, viewport.height());
}

}  // namespace
