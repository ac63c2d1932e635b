#include "app/im/card_views/dc_text_selector_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <cstdlib>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/card_views/dc_text_selector.h"
#include "app/im/card_views/ellipsis_wrap.h"
#include "app/im/card_views/tests/one_element_card.h"
#include "app/im/cards/dc_input_looks.h"
#include "app/im/cards/dc_storage_util.h"
#include "app/im/cards/dynamic_card.h"
#include "platform/engine/testing/window_events.h"

namespace {

using json = nlohmann::ordered_json;

// Options named `names`, each described as "<name> desc".
std::string optionsContent(const std::vector<std::string>& names) {
  json list = json::array();
  for (size_t i = 0; i < names.size(); ++i)
    list.push_back({{"id", std::to_string(i + 1)}, {"name", names[i]}, {"desc", names[i] + " desc"}});
  return "<biz_data id=\"opts\">" + json{{"defaultOptions", list}}.dump() + "</biz_data>";
}

std::string selectedContent(const std::vector<std::pair<std::string, std::string>>& chosen) {
  json list = json::array();
  for (const auto& [id, name] : chosen) list.push_back({{"id", id}, {"name", name}, {"isSelected", true}});
  return "<biz_data id=\"sel\">" + json{{"selectedOptions", list}}.dump() + "</biz_data>";
}

void pressAt(QWidget* w, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

std::vector<std::string> ids(const std::vector<SearchOption>& list) {
  std::vector<std::string> out;
  for (const auto& o : list) out.push_back(o.id);
  return out;
}

class MyClickableRowTest : public OneElementCardTest {
 protected:
  MyClickableRowTest() { events = R"(<local_event id="ev" action="noop"/>)"; }
  ~MyClickableRowTest() override { card.setRoot(nullptr); }
  void show(const std::string& attrs, const std::string& contents) {
    showCard("<texts_selector id=\"s\" options=\"${opts.content}\" select=\"ev\" " + attrs + "/>",
             contents + "", "1", itemLayout);
    card.show();
    settle();
    selector = element<DCTextSelector>();
    ASSERT_TRUE(selector);
    field = DCViewStates::find<MyClickableRowState>(&logic, "s#s#search_selector");
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->hasWidget());
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      clock.flush();
    }
  }
  QRect fieldRect() const {
    QWidget* w = field->widget();
    return QRect(w->mapTo(w->window(), QPoint()), w->size());
  }
  size_t toasts() { return host.sentMessages("show_native_toast").size(); }
  // Reports of the select event: one per call of the element's select handler.
  size_t selectReports() {
    size_t n = 0;
    for (const auto& m : host.sentMessages("local_report_others"))
      if (m.params && m.params->find("texts_selector:s") != std::string::npos) ++n;
    return n;
  }
  std::vector<json> touchLocations(const std::string& key) {
    std::vector<json> out;
    for (const auto& m : host.sentMessages("dc_touch_location")) {
      const json p = json::parse(*m.params);
      if (p["dynamic_card_widget_key"] == key) out.push_back(p["dynamic_card_listview_location"]);
    }
    return out;
  }

  std::shared_ptr<DCTextSelector> selector;
  std::shared_ptr<MyClickableRowState> field;
  // Layout attributes of the field's item.
  std::string itemLayout;
};

TEST_F(MyClickableRowTest, LocalSearchMatchesNamesAndPlacesThePanelUnderTheField) {
  cardHeight = 800;
  show(R"(searchMode="1")", optionsContent({"Abc", "xabx", "Bob"}));
  ASSERT_TRUE(field->widget()->findChild<QLineEdit*>());
  EXPECT_EQ(fieldRect().height(), 36) << "an empty open field";
  field->tapSearchBox();
  settle();
  ASSERT_TRUE(field->panelShown());
  EXPECT_EQ(ids(field->listed()), (std::vector<std::string>{"1", "2", "3"}));
  const QRect at = fieldRect();
  EXPECT_EQ(field->panelBox(), QRect(at.left(), at.bottom() + 1 + 4, at.width(), 3 * 36 + 8));
  EXPECT_EQ(ids(selector->lastSearchOptions), (std::vector<std::string>{"1", "2", "3"}));
  // The list panel reports the window it covers under "<id>_overlay".
  ASSERT_FALSE(touchLocations("s_overlay").empty());
  EXPECT_EQ(touchLocations("s_overlay").back()["bottom"], 800);

  field->setSearchText("ab");
  settle();
  EXPECT_EQ(ids(field->listed()), (std::vector<std::string>{"2"})) << "case-sensitive, by name";
  field->setSearchText("zz");
  settle();
  EXPECT_FALSE(field->panelShown()) << "nothing matches: no panel";
  EXPECT_TRUE(touchLocations("s_overlay").back().is_null());
  EXPECT_EQ(MyClickableRowState::localOptionsMatch("", {SearchOption{"1", "", ""}}).size(), 1u);
  EXPECT_TRUE(MyClickableRowState::localOptionsMatch("a", {SearchOption{"1", "", "a"}}).empty())
      << "a nameless option never matches";
}

// What an input method is still composing is the search controller's
// composing range and searches nothing; the committed text searches.
TEST_F(MyClickableRowTest, AComposedTextSearchesOnceItIsCommitted) {
  cardHeight = 800;
  show(R"(searchMode="1")", optionsContent({"你好", "Nina", "Bob"}));
  auto* box = field->widget()->findChild<QLineEdit*>();
  ASSERT_TRUE(box);
  window_events::Pointer pointer(card);
  pointer.click(*box);
  settle();
  ASSERT_TRUE(box->hasFocus());
  ASSERT_TRUE(field->panelShown());
  ASSERT_EQ(ids(field->listed()), (std::vector<std::string>{"1", "2", "3"}));
  const auto compose = [&](const QString& preedit, const QString& commit) {
    QInputMethodEvent event(preedit, {});
    if (!commit.isEmpty()) event.setCommitString(commit);
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &event);
    settle();
  };
  compose("ni", "");
  EXPECT_EQ(field->searchController().text(), "ni");
  EXPECT_EQ(field->searchController().composing(), (TextRange{0, 2}));
  EXPECT_EQ(field->searchController().committedText(), "");
  EXPECT_EQ(ids(field->listed()), (std::vector<std::string>{"1", "2", "3"})) << "nothing searched";
  compose("", "你");
  EXPECT_EQ(field->searchController().committedText(), "你");
  EXPECT_FALSE(field->searchController().composing().isValid());
  EXPECT_EQ(ids(field->listed()), (std::vector<std::string>{"1"}));
}

TEST_F(MyClickableRowTest, ASingleChoicePickReplacesTheSelectionAndCollapsesTheField) {
  show(R"(searchMode="1" mode="0")", optionsContent({"Ann", "Bob", "Cy"}));
  field->tapSearchBox();
  settle();
  field->tapRow(1);
  settle();
  EXPECT_EQ(ids(selector->userSelectedOptions), (std::vector<std::string>{"2"}));
  EXPECT_FALSE(field->panelShown());
  EXPECT_TRUE(field->collapsed());
  EXPECT_EQ(fieldRect().height(), 36);
  EXPECT_EQ(selectReports(), 1u);
  const auto saved = draft();
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["widget_is_preview"], true);
  EXPECT_EQ((*saved)["user_select_options"][0]["name"], "Bob");
  EXPECT_EQ((*saved)["last_search_options"], json::array()) << "emptied by the commit";
  EXPECT_EQ((*saved)["height_change_maybe"], false);
  EXPECT_EQ(selector->getUserInput()->at(0).value,
            R"({"selectedOptions":[{"id":"2","name":"Bob","desc":"Bob desc","expand":{},"isSelected":false}]})");

  // A tap on the collapsed field opens it and tells the engine.
  field->tapCollapsed();
  settle();
  EXPECT_FALSE(field->collapsed());
  EXPECT_TRUE(selector->heightMayChange);
  EXPECT_EQ((*draft())["widget_is_preview"], false);
  EXPECT_GE(fieldRect().height(), 36 + 6 + 6 + 24 - 1) << "a chip line above the search box";

  // Unpicking everything in a multiple choice and committing leaves the field open.
  reset();
  show(R"(searchMode="1" mode="1")", optionsContent({"Ann", "Bob"}));
  field->tapSearchBox();
  field->tapRow(0);
  field->tapRow(0);
  EXPECT_TRUE(selector->userSelectedOptions.empty());
  field->_removeOverlay(true);
  settle();
  EXPECT_FALSE(field->collapsed());
}

TEST_F(MyClickableRowTest, MultipleChoicePicksHonourTheLimit) {
  show(R"(searchMode="1" mode="1" multi_limit_count="3")", optionsContent({"A", "B", "C", "D"}));
  field->tapSearchBox();
  settle();
  for (size_t i = 0; i < 3; ++i) field->tapRow(i);
  settle();
  EXPECT_EQ(ids(selector->userSelectedOptions), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(selectReports(), 3u);
  EXPECT_EQ(toasts(), 0u);
  ASSERT_TRUE(field->panelShown()) << "a multiple choice keeps its panel";
  // A fourth: refused with the toast, the handler still runs with the three.
  field->tapRow(3);
  settle();
  EXPECT_EQ(toasts(), 1u);
  EXPECT_EQ(ids(selector->userSelectedOptions), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(selectReports(), 4u);
  EXPECT_TRUE(selector->heightMayChange);
  // The check box of a chosen row unticks it; the chips follow.
  field->tapRow(1, true);
  settle();
  EXPECT_EQ(ids(selector->userSelectedOptions), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(field->widget()->findChildren<QWidget*>("selector_chip").size(), 2);
  EXPECT_EQ((*draft())["user_select_options"].size(), 2u);
}

TEST_F(MyClickableRowTest, SelectAllRefusesReachingTheLimitAndKeepsOptionsNotListed) {
  struct Case {
    const char* limit;
    std::vector<std::pair<std::string, std::string>> chosen;
    bool ticked;
    std::vector<std::string> after;
    size_t toasts;
  };
  // The listed options are 1, 2 and 3; 8 and 9 are chosen but not listed.
  const Case cases[] = {
      // 2 + 3 = 5: refused although the result would hold exactly 5.
      {"5", {{"8", "H"}, {"9", "I"}}, true, {"8", "9"}, 1},
      {"10", {{"1", "A"}, {"2", "B"}}, true, {"1", "2", "3"}, 0},
      {"10", {{"8", "H"}, {"1", "A"}, {"3", "C"}}, false, {"8"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("limit ") + c.limit + (c.ticked ? " tick" : " untick"));
    reset();
    show(std::string(R"(searchMode="1" mode="1" isSelectAll="1" text="${sel.content}" multi_limit_count=")") +
             c.limit + "\"",
         optionsContent({"A", "B", "C"}) + selectedContent(c.chosen));
    field->tapSearchBox();
    settle();
    ASSERT_TRUE(field->selectAllShown());
    const size_t toastsBefore = toasts(), reportsBefore = selectReports();
    field->setSelectAll(c.ticked);
    settle();
    EXPECT_EQ(ids(selector->userSelectedOptions), c.after);
    EXPECT_EQ(toasts() - toastsBefore, c.toasts);
    EXPECT_EQ(selectReports() - reportsBefore, 1u) << "the handler runs, refused or not";
  }
  EXPECT_TRUE(MyClickableRowState::_isAllSelected(
      {SearchOption{"1"}}, {SearchOption{"1", "", "", {}, true}}));
  EXPECT_FALSE(MyClickableRowState::_isAllSelected({SearchOption{"1"}}, {SearchOption{"1"}}))
      << "held but not marked selected";
  EXPECT_FALSE(MyClickableRowState::_isAllSelected({}, {SearchOption{"1", "", "", {}, true}}));
}

TEST_F(MyClickableRowTest, PanelHeightsCountTheSelectAllRowOnlyInModeOne) {
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back("o" + std::to_string(i));
  struct Case {
    const char* attrs;
    int height;
    bool selectAll;
  };
  const Case cases[] = {
      {R"(mode="0")", 202, false},
      {R"(mode="1" isSelectAll="1")", 238, true},
      {R"(mode="2" isSelectAll="1")", 202, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    reset();
    cardHeight = 800;
    show(std::string(R"(searchMode="1" )") + c.attrs, optionsContent(ten));
    field->tapSearchBox();
    settle();
    EXPECT_EQ(field->panelBox().height(), c.height);
    EXPECT_EQ(field->selectAllShown(), c.selectAll);
  }
}

// Two remote searches whose answers come in reverse order: the newer query's
// answer is the one shown.
TEST_F(MyClickableRowTest, AnOlderRemoteAnswerArrivingLastIsDropped) {
  std::vector<std::string> asked;
  std::vector<json> expands;
  show(R"(searchMode="2" isDefaultRequest="true" type="staff" expand="dept")",
       optionsContent({}) + R"(<text id="dept" c="eng"/>)");
  selector->search = [&asked, &expands](std::string q, std::string type,
                                        json expand) -> QCoro::Task<std::vector<SearchOption>> {
    asked.push_back(q + "/" + type);
    expands.push_back(std::move(expand));
    co_await engine::delay(q == "a" ? 500 : 100);
    if (q == "none") co_return std::vector<SearchOption>{};
    co_return std::vector<SearchOption>{SearchOption{q, q, "result " + q}};
  };
  rebuild();
  settle();
  // Typed a key a frame: the box's committed text is what each frame drew.
  field->setSearchText("a");
  settle();
  field->setSearchText("ab");
  settle();
  clock.advance(150);
  settle();
  ASSERT_TRUE(field->panelShown());
  EXPECT_EQ(ids(field->listed()), (std::vector<std::string>{"ab"}));
  clock.advance(500);
  settle();
  EXPECT_EQ(ids(field->listed()), (std::vector<std::string>{"ab"})) << "the older answer was dropped";
  // An emptied box starts nothing and leaves the panel.
  field->setSearchText("");
  clock.advance(600);
  settle();
  EXPECT_EQ(ids(field->listed()), (std::vector<std::string>{"ab"}));
  // The default request of a tap on the empty box.
  field->tapSearchBox();
  clock.advance(150);
  settle();
  EXPECT_EQ(ids(field->listed()), (std::vector<std::string>{""}));
  field->setSearchText("none");
  settle();
  clock.advance(150);
  settle();
  EXPECT_TRUE(field->noResultShown());
  EXPECT_EQ(field->panelBox().height(), 72);
  EXPECT_EQ(asked, (std::vector<std::string>{"a/staff", "ab/staff", "/staff", "none/staff"}));
  // Every search carries the expand parameters as a map.
  EXPECT_EQ(expands, std::vector<json>(4, json{{"dept", "eng"}}));
}

// A search-form draft as the field writes it.
std::string searchDraft(size_t count, bool collapsed, double width) {
  json list = json::array();
  for (size_t i = 1; i <= count; ++i)
    list.push_back(SearchOption{std::to_string(i), "Member number " + std::to_string(i), ""}.toMap());
  return json{{"user_select_options", list},  {"last_search_options", json::array()},
              {"height_change_maybe", false}, {"widget_is_preview", collapsed},
              {"overflow_number", 0},         {"max_widget_width", width}}
      .dump();
}

TEST_F(MyClickableRowTest, CollapsedChipsLeaveRoomForTheCountAndADeletedChipOpensTheField) {
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "s", searchDraft(12, true, 300), false);
  show(R"(searchMode="1" mode="1")", optionsContent({"A"}));
  ASSERT_TRUE(field->collapsed());
  EXPECT_EQ(fieldRect().height(), 36);
  const auto chipViews = field->widget()->findChildren<QWidget*>("selector_chip");
  ASSERT_EQ(chipViews.size(), 12);
  for (auto* chip : chipViews) EXPECT_EQ(chip->maximumWidth(), 300 - 62);
  EXPECT_FALSE(field->widget()->findChild<QLineEdit*>("selector_search")->isVisible())
      << "collapsed: no search box";
  // The line hides what does not fit and "+N" counts it; the count is kept.
  const int64_t hidden = field->hiddenChipCount();
  EXPECT_GT(hidden, 0);
  if (const char* pictures = std::getenv("VELACORD_TEST_PICTURES"))
    card.grab().save(QString("%1/selector_collapsed_test.png").arg(pictures));
  EXPECT_LT(hidden, 12);
  EXPECT_EQ((*draft())["overflow_number"], hidden);
  const size_t reportsBefore = selectReports();

  field->_onDelete(0);
  settle();
  EXPECT_FALSE(field->collapsed());
  EXPECT_EQ(field->hiddenChipCount(), hidden - 1);
  EXPECT_EQ(selector->userSelectedOptions.size(), 11u);
  EXPECT_EQ(selector->userSelectedOptions[0].id, "2");
  EXPECT_EQ((*draft())["user_select_options"].size(), 11u);
  EXPECT_EQ((*draft())["widget_is_preview"], false);
  EXPECT_EQ(selectReports(), reportsBefore) << "a deleted chip runs no select event";
  EXPECT_FALSE(QApplication::focusWidget()) << "the focus given and taken at once";
  // Open: eleven chips over the search box, taller than the cap, so it scrolls
  // and the field reports its rectangle.
  EXPECT_EQ(fieldRect().height(), 108);
  ASSERT_FALSE(touchLocations("s").empty());
  const json rect = touchLocations("s").back();
  EXPECT_EQ(rect["bottom"].get<double>() - rect["top"].get<double>(), 108);

  // One selected option: its chip has no width limit.
  reset();
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "s", searchDraft(1, true, 300), false);
  show(R"(searchMode="1" mode="1")", optionsContent({"A"}));
  const auto one = field->widget()->findChildren<QWidget*>("selector_chip");
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one[0]->maximumWidth(), QWIDGETSIZE_MAX);
}

// The open box is as high as its chip line's layout (in the scroll area, no
// height limit) plus 6 above a selection: the search box, as wide as the
// line, runs on a row of its own after the chips, and the empty overflow view
// after it adds no row.
TEST_F(MyClickableRowTest, TheOpenFieldIsAsHighAsItsChipLineLaysOut) {
  struct Case {
    size_t chosen;
    const char* state;
    int height;
  } cases[] = {
      {0, "", 36},                         // the search box alone
      {1, "", 6 + 24 + 6 + 36},            // a chip row, then the search box
      {1, R"(state="disabled")", 36},      // one chip row, no search box: a box of no height
      {0, R"(state="disabled")", 36},      // the disabled search box alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chosen << " chosen " << c.state);
    reset();
    DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "s",
                                                             searchDraft(c.chosen, false, 300), false);
    show(std::string(R"(searchMode="1" mode="1" )") + c.state, optionsContent({"A"}));
    ASSERT_FALSE(field->collapsed());
    EXPECT_EQ(fieldRect().height(), c.height);
    // The chips the line places lie inside the box.
    for (auto* chip : field->widget()->findChildren<QWidget*>("selector_chip")) {
      EXPECT_TRUE(chip->isVisible());
      const QRect at(chip->mapTo(field->widget(), QPoint()), chip->size());
      EXPECT_TRUE(field->widget()->rect().contains(at)) << at.y() << "+" << at.height();
    }
  }
}

TEST_F(MyClickableRowTest, ADisabledFieldShowsItsChipsWithoutASearchBox) {
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "s", searchDraft(2, false, 300), false);
  show(R"(searchMode="1" mode="1" state="disabled")", optionsContent({"A"}));
  EXPECT_EQ(field->widget()->findChildren<QWidget*>("selector_chip").size(), 2);
  EXPECT_FALSE(field->widget()->findChild<QLineEdit*>("selector_search")->isVisible());
  // The close icon of a disabled field's chip does nothing.
  auto* chip = field->widget()->findChildren<QWidget*>("selector_chip")[0];
  pressAt(chip, QPoint(chip->width() - 14, 12));
  settle();
  EXPECT_EQ(selector->userSelectedOptions.size(), 2u);
  reset();
  show(R"(searchMode="1" mode="1" state="disabled")", optionsContent({"A"}));
  auto* box = field->widget()->findChild<QLineEdit*>("selector_search");
  ASSERT_TRUE(box->isVisible()) << "no chips: the disabled search box with its placeholder";
  EXPECT_FALSE(box->isEnabled());
  EXPECT_EQ(box->placeholderText(), "请选择");
  field->tapSearchBox();
  EXPECT_FALSE(field->panelShown());
}

// The draft box file of the last run holds the field's collapsed search form;
// the card of this run is built before or after the host names the box's
// folder. Either way the field comes back as it was left, with its "+N".
TEST_F(MyClickableRowTest, AStoredDraftComesBackWhetherTheDraftBoxOpensBeforeOrAfterTheBuild) {
  const std::string cacheDir = dir.path().toStdString() + "/cache";
  answerCacheFolder(cacheDir);
  auto openBox = [this] { openDraftBox(logic); };
  openBox();
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "s", searchDraft(12, true, 300),
                                                           true);
  ASSERT_TRUE(QFile::exists(QString::fromStdString(cacheDir + "/DCStorageUtil.gs")));

  for (const bool openFirst : {false, true}) {
    SCOPED_TRACE(openFirst ? "box open before the build" : "box opens after the build");
    // A new run: nothing in memory, the box closed, its file kept.
    card.setRoot(nullptr);
    reset();
    DCStorageUtil::instance().close();
    if (openFirst) openBox();
    const size_t asked = actionData("get_file_cache_path").size();
    show(R"(searchMode="1" mode="1" draft="1")", optionsContent({"A"}));
    ASSERT_TRUE(DCStorageUtil::instance().isOpen());
    // An open box is not asked for again.
    EXPECT_EQ(actionData("get_file_cache_path").size() > asked, !openFirst);
    EXPECT_EQ(selector->userSelectedOptions.size(), 12u);
    EXPECT_TRUE(field->collapsed());
    EXPECT_EQ(field->widget()->findChildren<QWidget*>("selector_chip").size(), 12);
    EXPECT_EQ(field->widget()->findChildren<QWidget*>("selector_plus").size(), 1);
    EXPECT_GT(field->hiddenChipCount(), 0);
    EXPECT_EQ(fieldRect().height(), 36);
  }
  // What the restored field changes goes back to the file.
  field->_onDelete(0);
  settle();
  const json box = json::parse(readFile(cacheDir + "/DCStorageUtil.gs"));
  const json stored = json::parse(box["card-1"].get<std::string>());
  const json form = json::parse(stored["inputContents"]["s"].get<std::string>());
  EXPECT_EQ(form["user_select_options"].size(), 11u);
}


// What the user's pointer meets, through the window the card is shown in.

// Where the arrow of the collapsed box lies: nothing in the line covers it.
QPointF onTheArrow(const QWidget& box) { return {box.width() - 12.0 - 8, box.height() / 2.0}; }

QPointF onTheCloseIcon(const QWidget& chip) { return {chip.width() - 6.0 - 8, 12}; }

class SelectorPointerTest : public MyClickableRowTest {
 protected:
  SelectorPointerTest() {
    events = R"(<local_event id="ev" action="noop"/><local_event id="rootev" action="noop"/>)";
    // The root's own ground below the field.
    itemLayout = R"(margin_bottom="60")";
  }
  // Reports of the card root's own click event.
  size_t rootReports() {
    size_t n = 0;
    for (const auto& m : host.sentMessages("local_report_others"))
      if (m.params && m.params->find("rootev") != std::string::npos) ++n;
    return n;
  }
  QWidget* box() { return field->widget(); }
  QLineEdit* searchBox() { return box()->findChild<QLineEdit*>("selector_search"); }
  QList<QWidget*> chips() { return box()->findChildren<QWidget*>("selector_chip"); }
  // The panel on screen (one taken off may wait for its deletion).
  QWidget* panel() {
    for (auto* p : card.findChildren<QWidget*>("DCOverlayPanel"))
      if (p->isVisible()) return p;
    return nullptr;
  }
  QList<QWidget*> rows() {
    return panel() ? panel()->findChildren<QWidget*>("selector_row") : QList<QWidget*>();
  }
};

// A click on the collapsed box opens the field; the card behind, with or
// without a click event of its own, takes no tap from it. A press and a
// release of which only one is on the box is no tap of the box.
TEST_F(SelectorPointerTest, AClickOnTheCollapsedBoxOpensTheField) {
  for (const bool rootClick : {false, true}) {
    SCOPED_TRACE(rootClick ? "the root has a click event" : "the root has none");
    reset();
    // Ground of the root's own below the field.
    rootAttrs = rootClick ? R"(click="rootev")" : "";
    cardHeight = 400;
    show(R"(searchMode="1" mode="0" text="${sel.content}")",
         optionsContent({"Ann", "Bob"}) + selectedContent({{"2", "Bob"}}));
    ASSERT_TRUE(field->collapsed()) << "a single choice the content made";
    const size_t taps = actionData("click_text_field").size();
    window_events::Pointer pointer(card);
    const QPointF ground = QPointF(box()->mapTo(&card, QPoint(200, box()->height() + 30)));
    // Pressed on the box, released on the card's ground below it; and the other way round.
    pointer.press(*box(), onTheArrow(*box()));
    pointer.release(card, ground);
    EXPECT_TRUE(field->collapsed());
    pointer.press(card, ground);
    pointer.release(*box(), onTheArrow(*box()));
    settle();
    EXPECT_TRUE(field->collapsed());
    EXPECT_EQ(actionData("click_text_field").size(), taps);
    const size_t rootBefore = rootReports();

    pointer.click(*box(), onTheArrow(*box()));
    settle();
    EXPECT_FALSE(field->collapsed());
    EXPECT_TRUE(selector->heightMayChange);
    ASSERT_EQ(actionData("click_text_field").size(), taps + 1);
    EXPECT_EQ(actionData("click_text_field").back()["text_field_id"], "s");
    ASSERT_TRUE(draft());
    EXPECT_EQ((*draft())["widget_is_preview"], false);
    EXPECT_EQ((*draft())["height_change_maybe"], true);
    EXPECT_EQ(rootReports(), rootBefore) << "the root's click event did not run";
    EXPECT_TRUE(searchBox()->isVisible()) << "open: the search box under the chip";
    // A click on the card's own ground is the root's.
    const QPointF groundNow = QPointF(box()->mapTo(&card, QPoint(200, box()->height() + 30)));
    pointer.click(card, groundNow);
    settle();
    EXPECT_EQ(rootReports(), rootBefore + (rootClick ? 1 : 0));
  }
}

// A click on a chip's close icon deletes that chip, in the collapsed line
// (the field opens and "+N" goes down by one) and in an open line whose
// chips were never hidden (the count goes from 0 to -1); no select event
// runs. A press on the icon released elsewhere deletes nothing.
TEST_F(SelectorPointerTest, AClickOnAChipsCloseIconDeletesTheChip) {
  for (const bool collapsed : {true, false}) {
    SCOPED_TRACE(collapsed ? "collapsed" : "open");
    reset();
    rootAttrs = R"(click="rootev")";
    DynamicEngineLogic::getInstance().saveOrUpdateInputDraft(
        "card-1", "s", searchDraft(collapsed ? 12 : 2, collapsed, 300), false);
    show(R"(searchMode="1" mode="1")", optionsContent({"A"}));
    ASSERT_EQ(field->collapsed(), collapsed);
    const int64_t hidden = field->hiddenChipCount();
    EXPECT_EQ(hidden > 0, collapsed);
    const size_t count = selector->userSelectedOptions.size();
    window_events::Pointer pointer(card);
    pointer.press(*chips()[0], onTheCloseIcon(*chips()[0]));
    pointer.release(*box(), QPointF(4, 4));
    settle();
    EXPECT_EQ(selector->userSelectedOptions.size(), count);
    EXPECT_EQ(field->collapsed(), collapsed);
    const size_t selects = selectReports();

    pointer.click(*chips()[0], onTheCloseIcon(*chips()[0]));
    settle();
    EXPECT_FALSE(field->collapsed());
    ASSERT_EQ(selector->userSelectedOptions.size(), count - 1);
    EXPECT_EQ(selector->userSelectedOptions[0].id, "2");
    EXPECT_EQ(field->hiddenChipCount(), hidden - 1);
    ASSERT_TRUE(draft());
    EXPECT_EQ((*draft())["user_select_options"].size(), count - 1);
    EXPECT_EQ((*draft())["overflow_number"], hidden - 1);
    EXPECT_EQ((*draft())["widget_is_preview"], false);
    EXPECT_EQ((*draft())["height_change_maybe"], true);
    EXPECT_EQ(selectReports(), selects) << "a deleted chip runs no select event";
    EXPECT_EQ(rootReports(), 0u);
    EXPECT_FALSE(QApplication::focusWidget()) << "the focus given and taken at once";
  }
}

// The panel's rows, its select-all box and its barrier take their clicks:
// nothing behind the panel (the card's root, with a click event of its own)
// sees them; a press on a row released off it picks nothing.
TEST_F(SelectorPointerTest, ThePanelsRowsSelectAllAndBarrierTakeTheirClicks) {
  cardHeight = 500;
  rootAttrs = R"(click="rootev")";
  show(R"(searchMode="1" mode="1" isSelectAll="1")", optionsContent({"Ann", "Bob", "Cy"}));
  window_events::Pointer pointer(card);
  pointer.click(*searchBox(), window_events::middleOf(*searchBox()));
  settle();
  ASSERT_TRUE(field->panelShown());
  ASSERT_EQ(rows().size(), 3);
  pointer.click(*rows()[0], QPointF(100, 18));
  settle();
  EXPECT_EQ(ids(selector->userSelectedOptions), (std::vector<std::string>{"1"}));
  ASSERT_TRUE(field->panelShown()) << "a multiple choice keeps its panel";
  EXPECT_FALSE(field->collapsed());
  EXPECT_EQ(selectReports(), 1u);
  // Pressed on a row, released on the barrier below the panel.
  ASSERT_EQ(rows().size(), 3);
  pointer.press(*rows()[1], QPointF(100, 18));
  pointer.release(card, QPointF(200, 480));
  settle();
  EXPECT_EQ(ids(selector->userSelectedOptions), (std::vector<std::string>{"1"}));
  ASSERT_TRUE(field->panelShown()) << "a press on a row is no tap on the barrier";
  // The select-all box.
  auto* all = panel()->findChild<QWidget*>("selector_select_all");
  ASSERT_TRUE(all);
  const double label = QFontMetricsF(dc_input::fontOfSize(13)).horizontalAdvance("全选");
  pointer.click(*all, QPointF(all->width() - 16 - label - 8 - 7, 18));
  settle();
  EXPECT_EQ(ids(selector->userSelectedOptions), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(selectReports(), 2u);
  // The barrier over the field commits: the field collapses over its selection.
  pointer.click(*box(), QPointF(100, 10));
  settle();
  EXPECT_FALSE(field->panelShown());
  EXPECT_TRUE(field->collapsed());
  EXPECT_EQ((*draft())["widget_is_preview"], true);
  EXPECT_EQ(rootReports(), 0u) << "the card's root took none of these clicks";
}

// The app's own card host: a card message shown by a DynamicCard. A pick in
// the single choice collapses the field, and a click then opens it again,
// also where the root has a click event of its own, which does not run.
TEST_F(SelectorPointerTest, InTheAppsCardHostAClickOpensTheFieldAPickCollapsed) {
  host.answerHostEvent("dc_cache", Value());
  for (const bool rootClick : {false, true}) {
    SCOPED_TRACE(rootClick ? "the root has a click event" : "the root has none");
    reset();
    const std::string msg =
        "<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" n=\"t\" v=\"1\"/>"
        "</engines><tags><tag name=\"card_id\" value=\"card-1\"/></tags></text></msg>";
    const std::string tpl =
        std::string("<template><engine n=\"t\" v=\"1\" t=\"vcengine\"><layout><flexbox id=\"root\" "
                    "direction=\"column\" ") +
        (rootClick ? "click=\"rootev\"" : "") +
        "><item id=\"i\" view=\"s\"/></flexbox></layout><views><texts_selector id=\"s\" "
        "searchMode=\"1\" mode=\"0\" options=\"${opts.content}\" select=\"ev\"/></views><events>" +
        events + "</events><contents>" + optionsContent({"Ann", "Bob", "Cy"}) +
        "</contents></engine></template>";
    DynamicCard shown(json{{"msg_unique_key", "mk-ts"},
                           {"chat_info", json{{"chat_type", 1}, {"chat_id", 5}, {"s_basemsgid", 9}}},
                           {"msg", msg},
                           {"template", tpl},
                           {"dynamic_content", json::object()}});
    shown.resize(400, 500);
    shown.show();
    for (int i = 0; i < 8; ++i) settle();
    ASSERT_EQ(shown.shown(), DynamicCard::Shown::card);
    auto* fieldBox = shown.findChild<QWidget*>("texts_selector_field");
    ASSERT_TRUE(fieldBox);
    auto* search = fieldBox->findChild<QLineEdit*>("selector_search");
    ASSERT_TRUE(search && search->isVisible());
    window_events::Pointer pointer(shown);
    pointer.click(*search, window_events::middleOf(*search));
    settle();
    QWidget* overlay = nullptr;
    for (auto* p : shown.findChildren<QWidget*>("DCOverlayPanel"))
      if (p->isVisible()) overlay = p;
    ASSERT_TRUE(overlay);
    const auto options = overlay->findChildren<QWidget*>("selector_row");
    ASSERT_EQ(options.size(), 3);
    pointer.click(*options[1], QPointF(100, 18));
    settle();
    ASSERT_TRUE(draft());
    EXPECT_EQ((*draft())["user_select_options"][0]["id"], "2");
    EXPECT_EQ((*draft())["widget_is_preview"], true) << "the pick collapsed the field";
    EXPECT_EQ(fieldBox->height(), 36);
    const size_t taps = actionData("click_text_field").size();

    pointer.click(*fieldBox, onTheArrow(*fieldBox));
    settle();
    EXPECT_EQ((*draft())["widget_is_preview"], false) << "the click opened the field";
    EXPECT_EQ((*draft())["height_change_maybe"], true);
    EXPECT_EQ(actionData("click_text_field").size(), taps + 1);
    EXPECT_EQ(rootReports(), 0u);
    EXPECT_GT(fieldBox->height(), 36) << "open: the chip over the search box";
  }
}

// The open chip area keeps one scroll position for the field's life: a wheel
// turn over the chips moves it, held at both ends (past an end the turn is
// the card's), a drag over the chips leaves it, and a rebuild of the card
// shows the chips where the user scrolled them to, held to the new end.
TEST_F(SelectorPointerTest, TheChipAreaKeepsWhereTheWheelScrolledItAcrossRebuilds) {
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "s",
                                                           searchDraft(14, false, 300), false);
  show(R"(searchMode="1" mode="1")", optionsContent({"A"}));
  auto area = [this] { return box()->findChild<QScrollArea*>("selector_chip_area"); };
  ASSERT_TRUE(area());
  ASSERT_EQ(box()->height(), 108) << "grown to its limit";
  const int end = area()->verticalScrollBar()->maximum();
  ASSERT_GT(end, 48) << "more chips than the box shows";
  EXPECT_EQ(area()->verticalScrollBar()->value(), 0);
  window_events::Pointer pointer(card);
  auto onChips = [&] { return QPointF(box()->mapTo(&card, QPoint(40, 40))); };
  auto offset = [&] { return area()->verticalScrollBar()->value(); };

  pointer.wheel(card, onChips(), QPoint(0, -120));
  settle();
  const int turned = offset();
  EXPECT_GT(turned, 0);
  EXPECT_LT(turned, end);
  rebuild();
  settle();
  ASSERT_TRUE(area());
  EXPECT_EQ(offset(), turned) << "the rebuilt field shows the chips where they were";
  // A drag over the chips is no scroll.
  pointer.drag(card, onChips(), onChips() + QPointF(0, -40));
  settle();
  EXPECT_EQ(offset(), turned);

  for (int i = 0; i < 10; ++i) pointer.wheel(card, onChips(), QPoint(0, -120));
  settle();
  EXPECT_EQ(offset(), end) << "held at the end";
  // At the end the turn goes on to the card.
  struct Wheels : QObject {
    int seen = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Wheel) ++seen;
      return false;
    }
  } wheels;
  card.installEventFilter(&wheels);
  pointer.wheel(card, onChips(), QPoint(0, -120));
  card.removeEventFilter(&wheels);
  EXPECT_EQ(wheels.seen, 1);
  rebuild();
  settle();
  EXPECT_EQ(offset(), end);
  for (int i = 0; i < 10; ++i) pointer.wheel(card, onChips(), QPoint(0, 120));
  settle();
  EXPECT_EQ(offset(), 0) << "held at the top";
  rebuild();
  settle();
  EXPECT_EQ(offset(), 0);
}

// A new-style field starts as every field of the element does: it opens the
// draft box (asking the host for its folder) also for a draft that is not
// kept on disk.
TEST_F(MyClickableRowTest, AFieldStartingOpensTheDraftBox) {
  DCStorageUtil::instance().close();
  show(R"(searchMode="1" mode="1")", optionsContent({"A"}));
  settle();
  EXPECT_FALSE(actionData("get_file_cache_path").empty());
}

// "+N" keeps 8 of padding on each side of its count and cuts a count that
// does not fit with an ellipsis: the ink of a long count stays inside.
TEST_F(MyClickableRowTest, TheCountKeepsItsPaddingAndIsCutInsideIt) {
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "s", searchDraft(130, true, 300), false);
  show(R"(searchMode="1" mode="1")", optionsContent({"A"}));
  settle();
  ASSERT_GE(field->hiddenChipCount(), 100) << "a count of three digits";
  auto* plus = field->widget()->findChild<QWidget*>("selector_plus");
  ASSERT_TRUE(plus && plus->isVisible());
  ASSERT_EQ(plus->size(), QSize(40, 24));
  const QImage picture = plus->grab().toImage();
  if (const char* pictures = std::getenv("VELACORD_TEST_PICTURES"))
    picture.save(QString("%1/selector_plus_test.png").arg(pictures));
  int left = picture.width(), right = -1;
  for (int x = 0; x < picture.width(); ++x)
    for (int y = 0; y < picture.height(); ++y)
      if (qGray(picture.pixel(x, y)) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, 0) << "the count is drawn";
  EXPECT_GE(left, 8);
  EXPECT_LT(right, 32);
}

}  // namespace
