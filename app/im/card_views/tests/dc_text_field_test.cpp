#include "app/im/card_views/dc_text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QHoverEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <cstring>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_contact_selector.h"
#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/card_views/dc_radio_group.h"
#include "app/im/card_views/dc_text_selector.h"
#include "app/im/card_views/dc_text_selector_panel.h"
#include "app/im/card_views/dc_time_selector.h"
#include "app/im/cards/card_events.h"
#include "app/im/cards/card_prepare.h"
#include "app/im/cards/container_with_dynamic.h"
#include "app/im/cards/dc_input_looks.h"
#include "app/im/cards/dc_overlay_panel.h"
#include "app/im/cards/dc_storage_util.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "platform/engine/testing/window_events.h"
#include "app/services/api2_front_impl.h"
#include "app/services/event_bus.h"
#include "platform/engine/future.h"

namespace {

std::string devHost() {
  return std::string(VELACORD_TEST_DATA) + "/../../../../assets/dynamic_card/dev_host";
}

// A card of `views` (inside a column root) with `contents`, shown in a window.
class DCTextInputTest : public CardTest {
 protected:
  DCTextInputTest() { cardUserReady() = [] { return []() -> QCoro::Task<void> { co_return; }(); }; }
  ~DCTextInputTest() override {
    view.reset();
    window.reset();
  }
  static std::string templateOf(const std::string& views, const std::string& contents) {
    std::string items;
    // One item per view id, in order.
    size_t at = 0;
    while ((at = views.find(" id=\"", at)) != std::string::npos) {
      at += 5;
      const std::string id = views.substr(at, views.find('"', at) - at);
      items += "<item id=\"i_" + id + "\" view=\"" + id + "\"/>";
    }
    return "<template><engine n=\"t\" v=\"1\" t=\"vcengine\"><layout><flexbox id=\"root\" "
           "direction=\"column\">" + items + "</flexbox></layout><views>" + views +
           "</views><events><interactive_msg id=\"ev_pick\" method=\"pick\" views=\"s\"/></events>"
           "<contents>" + contents + "</contents></engine></template>";
  }
  // A dev-host fixture card (NAME_message.xml, NAME_template.xml), shown anew.
  void showDevHostCard(const std::string& name, bool english) {
    const std::string dir = devHost();
    cardUiIsEnglish() = [english] { return english; };
    DynamicEngineLogic::resetForTesting();
    logic = DynamicCardLogic{};
    view.reset();
    window.reset();
    showMap(json{{"msg_unique_key", "dev-" + name},
                 {"msg", readFile(dir + "/" + name + "_message.xml")},
                 {"template", readFile(dir + "/" + name + "_template.xml")},
                 {"dynamic_content", json::object()},
                 {"chat_info", {{"chat_id", 5}, {"chat_type", 2}, {"s_basemsgid", 9}}}});
  }
  static std::string message() {
    return "<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" n=\"t\" v=\"1\"/>"
           "</engines><tags><tag name=\"card_id\" value=\"card-1\"/></tags></text></msg>";
  }
  // Builds (or rebuilds) the card into the window.
  void show(const std::string& views, const std::string& contents = "") {
    json map{{"msg_unique_key", "mk"},
             {"msg", message()},
             {"template", templateOf(views, contents)},
             {"dynamic_content", json::object()},
             {"chat_info", {{"chat_id", 5}, {"chat_type", 2}, {"s_basemsgid", 9}}}};
    showMap(std::move(map));
  }
  void showMap(json map) {
    auto result = engine::toFuture(prepare(std::move(map), logic));
    clock.flush();
    for (int i = 0; i < 50 && !result.isCompleted(); ++i) clock.advance(10);
    ASSERT_TRUE(result.isCompleted());
    if (!window) {
      window = std::make_unique<QWidget>();
      window->resize(480, windowHeight);
      view = std::make_unique<DCCardView>(window.get());
      view->setGeometry(0, 0, 480, windowHeight);
      window->show();
    }
    view->setRoot(result.get().view);
    settle();
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      clock.flush();
    }
  }
  template <typename T>
  std::shared_ptr<T> element(const std::string& id) {
    return std::dynamic_pointer_cast<T>(logic.engine->rootGroup->findChildWidgetByViewId(id)
                                            ? std::dynamic_pointer_cast<DCWidgetForward>(
                                                  logic.engine->rootGroup->findChildWidgetByViewId(id))
                                                  ->target()
                                            : nullptr);
  }
  std::shared_ptr<ContainerWithDynamicHeight> textInput(const std::string& id) {
    return DCViewStates::find<ContainerWithDynamicHeight>(&logic, id + "#text_field");
  }
  std::shared_ptr<ContainerWithDynamic> searchInput(const std::string& id) {
    return DCViewStates::find<ContainerWithDynamic>(&logic, id + "#search");
  }
  std::optional<std::string> draftOf(const std::string& id) {
    return DynamicEngineLogic::getInstance().queryInputDraft("card-1", id, false);
  }
  std::vector<std::string> actions(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& a : sentActions()) {
      if (a.value("action", "") == name) out.push_back(a.dump());
    }
    return out;
  }

  DynamicCardLogic logic;
  int windowHeight = 700;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<DCCardView> view;
};

TEST_F(DCTextInputTest, FontValues) {
  const std::pair<const char*, double> cases[] = {{"", 14}, {"16", 16}, {"15.5", 0}, {"x", 0}};
  for (const auto& [text, size] : cases) EXPECT_EQ(dcInputFontSize(text), size) << text;
}

TEST_F(DCTextInputTest, ATextFieldSubmitsItsBufferWithThePlaceholder) {
  DCTextField never(parseCardXml("<text_field id=\"t\"/>")->firstChildElement());
  ASSERT_TRUE(never.getUserInput());
  EXPECT_TRUE(never.getUserInput()->empty()) << "never built";

  show(R"(<text_field id="t" text="preset" placeholder="Name" font="20" show_tip="0"/>)");
  auto field = element<DCTextField>("t");
  ASSERT_TRUE(field);
  auto fields = field->getUserInput();
  ASSERT_EQ(fields->size(), 1u);
  EXPECT_EQ((*fields)[0].name, "t");
  EXPECT_EQ((*fields)[0].value, "preset");
  EXPECT_EQ((*fields)[0].placeholder, "Name");
  EXPECT_EQ((*fields)[0].index, -1);
  // "font" of its own element is not the text field's: the box keeps 14.
  auto* edit = textInput("t")->widget()->findChild<QPlainTextEdit*>();
  EXPECT_EQ(edit->font().pixelSize(), 14);
  textInput("t")->setText("typed");
  EXPECT_EQ(field->getUserInput()->at(0).value, "typed");
}

TEST_F(DCTextInputTest, DraftsSurviveARebuildAndANewCardValueDropsThem) {
  const std::string views = R"(<text_field id="t" text="${v.content}"/>)";
  show(views, R"(<text id="v" c="first"/>)");
  auto input = textInput("t");
  ASSERT_TRUE(input);
  EXPECT_EQ(input->text(), "first");
  input->setText("my words");
  const auto saved = draftOf("t");
  ASSERT_TRUE(saved);
  const json draft = json::parse(*saved);
  EXPECT_EQ(draft["user_input_text"], "my words");
  EXPECT_EQ(draft["height"], 36.0);
  EXPECT_EQ(draft["selection"], 8);
  // A rebuild of the same card (new elements) restores the typing.
  show(views, R"(<text id="v" c="first"/>)");
  EXPECT_EQ(textInput("t")->text(), "my words");
  EXPECT_EQ(element<DCTextField>("t")->getUserInput()->at(0).value, "my words");
  // The persistent store holds it too (the text field keeps drafts by default).
  EXPECT_TRUE(DynamicEngineLogic::getInstance().queryInputDraft("card-1", "t", true));
  // The card changes and carries a new value: the draft goes, the value shows.
  DynamicEngineLogic::getInstance().msgXmlChanged = true;
  show(views, R"(<text id="v" c="second"/>)");
  DynamicEngineLogic::getInstance().msgXmlChanged = false;
  EXPECT_EQ(textInput("t")->text(), "second");
  EXPECT_EQ(element<DCTextField>("t")->getUserInput()->at(0).value, "second");
}

// A draft that is no JSON object, or has no integer "selection", fails the
// restore and leaves the field as it was; the caret is clamped to the text.
TEST_F(DCTextInputTest, BadDraftsFailTheRestoreAndTheCaretIsClamped) {
  for (const char* bad :
       {"[1,2]", "not json", R"({"user_input_text":"x"})",
        R"({"user_input_text":"x","selection":"1"})", R"({"user_input_text":"x","selection":1.5})",
        R"({"user_input_text":7,"selection":0})",
        R"({"user_input_text":"x","selection":0,"height":"h"})"}) {
    SCOPED_TRACE(bad);
    DCTextField field(parseCardXml("<text_field id=\"t\"/>")->firstChildElement());
    EXPECT_THROW(field.onRestoreDraft(std::string(bad)), std::exception);
    EXPECT_EQ(field.userInputText(), std::nullopt);
    EXPECT_EQ(field.restoredSelection(), std::nullopt);
  }
  struct Case {
    const char* draft;
    std::optional<std::string> text;
    std::optional<int> selection;
  };
  const Case cases[] = {
      {"{}", std::nullopt, std::nullopt},
      {R"({"user_input_text":"abc","selection":99,"height":60})", "abc", 3},
      {R"({"user_input_text":"abc","selection":-4})", "abc", 0},
      {R"({"user_input_text":"你好","selection":2})", "你好", 2},
      {R"({"user_input_text":null,"selection":0})", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draft);
    DCTextField field(parseCardXml("<text_field id=\"t\"/>")->firstChildElement());
    EXPECT_NO_THROW(field.onRestoreDraft(std::string(c.draft)));
    EXPECT_EQ(field.userInputText(), c.text);
    EXPECT_EQ(field.restoredSelection(), c.selection);
  }
  DCTextField field(parseCardXml("<text_field id=\"t\"/>")->firstChildElement());
  field.onRestoreDraft(std::string(R"({"user_input_text":"abc","selection":1,"height":60})"));
  EXPECT_EQ(field.height(), 60);

  DCSearchField search(parseCardXml("<search id=\"s\"/>")->firstChildElement());
  for (const char* bad : {R"({"user_select_option":{"id":"a"}})",
                          R"({"user_select_option":{"id":1},"selection":0})"}) {
    EXPECT_THROW(search.onRestoreDraft(std::string(bad)), std::exception) << bad;
    EXPECT_FALSE(search.userOption()) << bad;
  }
  search.onRestoreDraft(
      std::string(R"({"user_select_option":{"id":"a","name":"Ann"},"selection":9})"));
  ASSERT_TRUE(search.userOption());
  EXPECT_EQ(search.userOption()->name, "Ann");
}

TEST_F(DCTextInputTest, AMultiLineInputGrowsUpToItsLinesThenScrolls) {
  show(R"(<text_field id="t" max_display_lines="3"/><text_field id="one"/>)");
  auto input = textInput("t");
  ASSERT_TRUE(input);
  input->setText("short");
  settle();
  EXPECT_EQ(input->containerHeight(), 36);
  input->setText("first line\nsecond line");
  settle();
  EXPECT_GT(input->containerHeight(), 36);
  // Two lines of text and the box's 16.
  const double line = (input->containerHeight() - 16) / 2;
  EXPECT_NEAR(line, QFontMetricsF([] {
                      QFont f;
                      f.setPixelSize(14);
                      return f;
                    }()).height(), 3);
  EXPECT_EQ(textInput("t")->widget()->height(), static_cast<int>(input->containerHeight()))
      << "the card laid the box out at its new height";
  // The host heard of the growth, and the card does not rebuild for it.
  const auto grown = actions("text_field_height_Changed");
  ASSERT_FALSE(grown.empty());
  EXPECT_NE(grown.back().find("changed_height"), std::string::npos);
  EXPECT_EQ(DynamicEngineLogic::getInstance().keyValueStore.key, "t");
  input->setText("1\n2\n3\n4\n5");
  settle();
  EXPECT_NEAR(input->containerHeight(), 3 * line + 16, 1.5);
  EXPECT_TRUE(input->scrollBarShown());
  const json draft = json::parse(*draftOf("t"));
  EXPECT_EQ(draft["height"].get<double>(), input->containerHeight());

  auto one = textInput("one");
  one->setText("1\n2\n3");
  settle();
  EXPECT_EQ(one->containerHeight(), 36);
  EXPECT_TRUE(one->doneOnEnter());
  EXPECT_FALSE(input->doneOnEnter());
}

TEST_F(DCTextInputTest, APlaceholderOverflowsWhenItNeedsASecondLine) {
  struct Case {
    const char* id;
    const char* placeholder;
    bool overflows;
  };
  const std::vector<Case> cases = {
      {"short", "Name", false},
      {"long", "A placeholder far too long to stand on one line of a card input box at all, "
               "however wide the card may be laid out",
       true},
      {"feed", "Name&#10;Family", true},  // a line feed starts a second line at any width
      {"empty", "", false},
  };
  std::string views;
  for (const auto& c : cases)
    views += std::string("<text_field id=\"") + c.id + "\" placeholder=\"" + c.placeholder + "\"/>";
  show(views);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto input = textInput(c.id);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->isEllipsis(), c.overflows);
  }
  // The pointer over an overflowing placeholder asks the host for its tooltip;
  // the requests carry no message type.
  host.clearSent();
  QWidget* box = textInput("long")->widget();
  QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
  QApplication::sendEvent(box, &enter);
  QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
  QApplication::sendEvent(box, &leave);
  settle();
  const auto shown = host.sentMessages("show_tooltip");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].msgType, std::nullopt);
  // The tip and the box's rectangle in its window: corner, width and height.
  const QRectF rect(QPointF(box->mapTo(box->window(), QPoint())), QSizeF(box->size()));
  ASSERT_GT(rect.width(), 0);
  EXPECT_EQ(json::parse(shown[0].params.value_or("{}")), (json{{"tips", cases[1].placeholder},
                                                               {"rect",
                                                                {{"left", rect.left()},
                                                                 {"top", rect.top()},
                                                                 {"width", rect.width()},
                                                                 {"height", rect.height()}}}}));
  const auto hidden = host.sentMessages("hide_tooltip");
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0].msgType, std::nullopt);
  EXPECT_EQ(hidden[0].params, std::nullopt);
}

TEST_F(DCTextInputTest, APlaceholderOverflowsOnlyPastTheInputsWidth) {
  show(R"(<text_field id="t" placeholder="x"/>)");
  const double width = textInput("t")->widget()->width();
  ASSERT_GT(width, 100);
  // Wider than the room beside the box's padding, narrower than the box.
  const QFontMetricsF metrics(dc_input::fontOfSize(14));
  std::string placeholder;
  while (metrics.horizontalAdvance(QString::fromStdString(placeholder + "x")) < width - 8)
    placeholder += "x";
  ASSERT_GT(metrics.horizontalAdvance(QString::fromStdString(placeholder)), width - 32);
  show(R"(<text_field id="t" placeholder=")" + placeholder + R"("/>)");
  ASSERT_EQ(textInput("t")->widget()->width(), width);
  EXPECT_FALSE(textInput("t")->isEllipsis());
  show(R"(<text_field id="t" placeholder=")" + placeholder + "xxxxxxxxxx" + R"("/>)");
  EXPECT_TRUE(textInput("t")->isEllipsis());
}

TEST_F(DCTextInputTest, TheLimitToastsOnceAndRefusesMore) {
  show(R"(<text_field id="t" limit="5"/>)");
  auto input = textInput("t");
  input->setText("abcd");
  EXPECT_TRUE(host.sentMessages("show_native_toast").empty());
  input->setText("abcde");
  EXPECT_EQ(host.sentMessages("show_native_toast").size(), 1u);
  input->setText("abcdefgh");
  EXPECT_EQ(input->text(), "abcde");
  EXPECT_EQ(host.sentMessages("show_native_toast").size(), 1u);
  // A paste that is cut to the limit leaves the text at the limit: the toast again.
  input->setText("ab");
  input->setText("abcdefgh");
  EXPECT_EQ(input->text(), "abcde");
  EXPECT_EQ(host.sentMessages("show_native_toast").size(), 2u);
}

TEST_F(DCTextInputTest, ASearchLimitBelowZeroLimitsNothing) {
  show(R"(<search id="s" limit="-1"/><search id="five" limit="5"/>)");
  auto* unlimited = searchInput("s")->widget()->findChild<QLineEdit*>();
  auto* five = searchInput("five")->widget()->findChild<QLineEdit*>();
  const QString longText(600, QChar('w'));
  unlimited->insert(longText);
  five->insert(longText);
  EXPECT_EQ(unlimited->text().size(), 600);
  EXPECT_EQ(five->text(), QStringLiteral("wwwww"));
}

// A paste past the limit is cut at the limit in code units, but never between
// the two halves of a character; a paste that the cut leaves exactly at the
// limit reaches it and toasts. Non-ASCII spaces count one unit each.
TEST_F(DCTextInputTest, APastePastTheLimitIsCutWithoutSplittingACharacter) {
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // two code units
  struct Case {
    int64_t limit;
    QString before, pasted, after;
    size_t toasts;
  } cases[] = {
      {5, "abcd", smile + "x", "abcd", 0},
      {6, "abcd", smile + "x", "abcd" + smile, 1},
      {5, "", QString::fromUtf8("a\u00A0b\u3000cdefg"), QString::fromUtf8("a\u00A0b\u3000c"), 1},
      {3, "", "ab" + smile, "ab", 0},
  };
  for (const char* kind : {"text_field", "search"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << kind << " " << c.limit << " " << c.pasted.toStdString());
      DynamicEngineLogic::resetForTesting();
      logic = DynamicCardLogic{};
      host.clearSent();
      show(std::string("<") + kind + " id=\"t\" limit=\"" + std::to_string(c.limit) + "\"/>");
      QWidget* box = std::strcmp(kind, "search") == 0 ? searchInput("t")->widget()
                                                       : textInput("t")->widget();
      ASSERT_TRUE(box);
      auto paste = [&](const QString& text) {
        if (auto* line = box->findChild<QLineEdit*>()) {
          line->insert(text);
        } else {
          box->findChild<QPlainTextEdit*>()->insertPlainText(text);
        }
        settle();
      };
      auto shown = [&] {
        auto* line = box->findChild<QLineEdit*>();
        // The document's raw text: the editor's plain text makes no-break spaces plain.
        return line ? line->text() : box->findChild<QPlainTextEdit*>()->document()->toRawText();
      };
      paste(c.before);
      const size_t before = host.sentMessages("show_native_toast").size();
      paste(c.pasted);
      EXPECT_EQ(shown(), c.after);
      EXPECT_EQ(host.sentMessages("show_native_toast").size() - before, c.toasts);
      // What is kept is the text shown, whole.
      const auto kept = element<DCInputWidget>("t")->getUserInput();
      if (std::strcmp(kind, "text_field") == 0) {
        ASSERT_TRUE(kept && kept->size() == 1);
        EXPECT_EQ(kept->at(0).value, c.after.toStdString());
      }
    }
  }
}

TEST_F(DCTextInputTest, AFocusRequestReachesOnlyTheNamedInput) {
  show(R"(<text_field id="a"/><text_field id="b"/>)");
  auto* a = textInput("a")->widget()->findChild<QPlainTextEdit*>();
  auto* b = textInput("b")->widget()->findChild<QPlainTextEdit*>();
  window->activateWindow();
  Api2FrontImpl::getEventBus().fire(DCTextFieldRequestFocusEvent{std::string("b")});
  settle();
  EXPECT_TRUE(b->hasFocus());
  Api2FrontImpl::getEventBus().fire(DCTextFieldRequestFocusEvent{std::string("other")});
  settle();
  EXPECT_TRUE(b->hasFocus());
  EXPECT_FALSE(a->hasFocus());
}

const char* kOptions =
    R"(<biz_data id="opts">{"defaultOptions":[{"id":"1","name":"Ann","desc":"Ann · Sales"},)"
    R"({"id":"2","name":"Bob","desc":"Bob · Legal"},{"id":"3","name":"Cy","desc":"Cy · Ops"}]}</biz_data>)";

// Drafts of the last run, in the draft box file, over the card's preset
// values: they win whether the host names the box's folder before the card is
// built or only after it.
TEST_F(DCTextInputTest, StoredDraftsWinOverPresetsWhenTheDraftBoxOpensLate) {
  const std::string cacheDir = dir.path().toStdString() + "/cache";
  answerCacheFolder(cacheDir);
  // The host knows the card from the last run: its value is no new one.
  keepHostCache();
  struct Case {
    const char* name;
    const char* textPreset;
    const char* searchPreset;
    bool openFirst;
  };
  const char* presetOption = R"(<biz_data id="pre">{"id":"1","name":"Ann","desc":"Ann · Sales"}</biz_data>)";
  for (const Case& c : {Case{"presets, box opens late", "first", presetOption, false},
                        Case{"presets, box open", "first", presetOption, true},
                        Case{"no presets, box opens late", "", "", false}}) {
    SCOPED_TRACE(c.name);
    const std::string searchText = *c.searchPreset ? R"( text="${pre.content}")" : "";
    const std::string views =
        R"(<text_field id="t" text="${v.content}"/><search id="s" draft="1" options="${opts.content}")" +
        searchText + "/>";
    const std::string contents =
        std::string(R"(<text id="v" c=")") + c.textPreset + "\"/>" + kOptions + c.searchPreset;
    // A new run: nothing in memory, the box closed, its file kept.
    auto restart = [this] {
      view.reset();
      window.reset();
      DynamicEngineLogic::resetForTesting();
      DCStorageUtil::instance().close();
      logic = DynamicCardLogic{};
    };
    // The last run: the card shown, then its drafts stored.
    restart();
    openDraftBox(logic);
    show(views, contents);
    auto& drafts = DynamicEngineLogic::getInstance();
    drafts.saveOrUpdateInputDraft("card-1", "t", R"({"user_input_text":"my words","selection":8})", true);
    drafts.saveOrUpdateInputDraft(
        "card-1", "s", R"({"user_select_option":{"id":"2","name":"Bob","desc":"Bob · Legal"},"selection":3})",
        true);

    restart();
    if (c.openFirst) openDraftBox(logic);
    show(views, contents);
    ASSERT_TRUE(DCStorageUtil::instance().isOpen());
    ASSERT_TRUE(textInput("t") && searchInput("s"));
    EXPECT_EQ(textInput("t")->text(), "my words");
    EXPECT_EQ(element<DCTextField>("t")->getUserInput()->at(0).value, "my words");
    EXPECT_EQ(searchInput("s")->text(), "Bob");
    EXPECT_FALSE(searchInput("s")->listOpen()) << "a restored name starts no search";
    ASSERT_TRUE(element<DCSearchField>("s")->userOption());
    EXPECT_EQ(element<DCSearchField>("s")->userOption()->id, "2");
  }
}

TEST_F(DCTextInputTest, SearchOffersDefaultsAndKeepsThePick) {
  show(R"(<search id="s" options="${opts.content}" select="ev_pick" font="15.5"/>)", kOptions);
  auto input = searchInput("s");
  ASSERT_TRUE(input);
  EXPECT_EQ(input->widget()->findChild<QLineEdit*>()->font().pixelSize(), 1) << "size 0";
  auto field = element<DCSearchField>("s");
  EXPECT_FALSE(field->getUserInput()) << "nothing chosen";
  input->tap();
  ASSERT_TRUE(input->listOpen());
  ASSERT_EQ(input->listedOptions().size(), 3u);
  EXPECT_EQ(input->listBox().height(), 116);
  input->pick(1);
  EXPECT_FALSE(input->listOpen());
  EXPECT_EQ(input->text(), "Bob");
  const auto fields = field->getUserInput();
  ASSERT_TRUE(fields);
  ASSERT_EQ(fields->size(), 1u);
  EXPECT_EQ((*fields)[0].value,
            R"({"selectedOptions":[{"id":"2","name":"Bob","desc":"Bob · Legal","expand":{},"isSelected":false}]})");
  EXPECT_EQ(json::parse(*draftOf("s"))["user_select_option"]["id"], "2");
  // Typing something else and clicking outside brings the chosen name back.
  input->setText("zz");
  input->setText("");
  ASSERT_TRUE(input->listOpen()) << "empty again: the defaults";
  EXPECT_EQ(input->listedOptions().size(), 3u);
  input->setText("x");
  input->dismiss();
  settle();
  EXPECT_EQ(input->text(), "Bob");
  // A rebuild restores the pick from the draft.
  show(R"(<search id="s" options="${opts.content}" select="ev_pick"/>)", kOptions);
  EXPECT_EQ(searchInput("s")->text(), "Bob");
  ASSERT_TRUE(element<DCSearchField>("s")->userOption());
  EXPECT_EQ(element<DCSearchField>("s")->userOption()->id, "2");
}

// Every answer opens its list while the box holds text, in place of the open
// one: of overlapping searches the one that answers last is shown.
TEST_F(DCTextInputTest, OfOverlappingSearchesTheLastToAnswerIsShown) {
  show(R"(<search id="s" options="${opts.content}"/>)", kOptions);
  auto input = searchInput("s");
  // The remote search: "a" answers after 500 ms, "ab" after 100 ms.
  std::vector<std::string> asked;
  auto settings = ContainerWithDynamic::Settings{};
  settings.elementId = "s";
  settings.cardLogic = &logic;
  settings.search = [&asked](std::string q, std::string, json) -> QCoro::Task<std::vector<SearchOption>> {
    asked.push_back(q);
    co_await engine::delay(q == "a" ? 500 : 100);
    SearchOption o;
    o.id = q;
    o.name = q;
    o.desc = "result " + q;
    co_return std::vector<SearchOption>{o};
  };
  input->update(settings);
  input->setText("a");
  input->setText("ab");
  clock.advance(150);
  ASSERT_TRUE(input->listOpen());
  ASSERT_EQ(input->listedOptions().size(), 1u);
  EXPECT_EQ(input->listedOptions()[0].id, "ab");
  clock.advance(500);
  ASSERT_TRUE(input->listOpen());
  ASSERT_EQ(input->listedOptions().size(), 1u);
  EXPECT_EQ(input->listedOptions()[0].id, "a") << "the older answer came later and is shown";
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "ab"}));
  // No result: the empty-result popup.
  settings.search = [](std::string, std::string, json) -> QCoro::Task<std::vector<SearchOption>> {
    co_return std::vector<SearchOption>{};
  };
  input->update(settings);
  input->setText("abc");
  clock.flush();
  EXPECT_TRUE(input->noResultShown());
  EXPECT_EQ(input->listBox().height(), 72);
}

TEST(DCPanelPlacementTest, RowsAndPlaces) {
  struct Case {
    int rows;
    bool noResult;
    double y, h, window;
    double top, height;
    bool below;
  };
  const Case cases[] = {
      {3, false, 100, 36, 700, 140, 116, true},
      {6, false, 100, 36, 700, 140, 202, true},
      {0, true, 100, 36, 700, 140, 72, true},
      // 100 free below, 300 above: above it.
      {3, false, 304, 36, 440, 300 - 116, 116, false},
      // 160 below, 120 above, 6 rows: below with 4 rows.
      {6, false, 124, 36, 320, 164, 152, true},
      // 40 below, 20 above: below with 2 rows although they do not fit.
      {6, false, 24, 36, 100, 64, 80, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows at " + std::to_string(c.y));
    const auto p = DCPanelPlacement::place(c.rows, c.noResult, 8, 202, c.y, c.h, c.window);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.top, c.top);
    EXPECT_EQ(p.below, c.below);
  }
}

// The dev host's form cards prepare and show their inputs; the search list
// opens over the card (pictures of it when asked for, looked at by hand).
TEST_F(DCTextInputTest, TheDevHostFormCards) {
  const char* pictures = std::getenv("VELACORD_TEST_PICTURES");
  const std::string dir = devHost();
  windowHeight = 1100;
  for (const bool english : {false, true}) {
    for (const std::string name : {"form", "form_filled"}) {
      SCOPED_TRACE(name + (english ? " en" : " zh"));
      showDevHostCard(name, english);
      ASSERT_TRUE(textInput("subject"));
      ASSERT_TRUE(textInput("reason"));
      auto locked = textInput("locked");
      ASSERT_TRUE(locked);
      EXPECT_FALSE(locked->widget()->findChild<QPlainTextEdit*>()->isEnabled());
      auto project = searchInput("project");
      ASSERT_TRUE(project);
      if (name == "form") {
        // The host's pickers answer as the dev host's stand-in does.
        const json actions = json::parse(readFile(dir + "/card_actions.json"))["actions"];
        host.answerHostEvent("dc_action", [actions](const Front2NAMessage& m) {
          const std::string action = json::parse(*m.params)["action"].get<std::string>();
          return actions.contains(action) ? Value(actions[action].dump()) : Value();
        });
        for (const char* suffix : {"#selector", "#time"}) {
          for (const auto& v : view->placedViews()) {
            const auto& key = v.node->key;
            if (key.rfind(suffix) != std::string::npos && key.rfind(suffix) + strlen(suffix) == key.size() &&
                v.node->onTap) {
              v.node->onTap();
              break;
            }
          }
          settle();
        }
        EXPECT_EQ(element<DCTextSelector>("city")->_userSelectedItemText, "上海,深圳");
        EXPECT_EQ(element<DCTimeSelector>("date")->selectedTime(),
                  actions["show_time_selector"]["date_time"].get<int64_t>());
        project->tap();
        settle();
        ASSERT_TRUE(project->listOpen());
        EXPECT_EQ(project->listedOptions().size(), 3u);
        // The card's business data has no language of its own: the projects
        // go by their names and numbers, which read alike in every window.
        std::vector<std::string> descs;
        for (const auto& option : project->listedOptions()) descs.push_back(option.desc);
        EXPECT_EQ(descs,
                  (std::vector<std::string>{"Atlas · PRJ-2026-011", "Borealis · PRJ-2026-024",
                                            "Cobalt · PRJ-2026-037"}));
        EXPECT_EQ(project->text(), "");
        // The searchable selector: two picks in its panel become chips.
        auto people = DCViewStates::find<MyClickableRowState>(&logic, "people#people#search_selector");
        ASSERT_TRUE(people);
        project->dismiss();
        people->tapSearchBox();
        settle();
        ASSERT_TRUE(people->selectAllShown());
        EXPECT_EQ(people->listed().size(), 6u);
        people->tapRow(1);
        people->tapRow(4);
        settle();
        EXPECT_EQ(element<DCTextSelector>("people")->userSelectedOptions.size(), 2u);
        // The contact field takes the stand-in's three contacts.
        people->_removeOverlay(true);
        QWidget* contacts = window->findChild<QWidget*>("contacts_selector_field");
        ASSERT_TRUE(contacts);
        window_events::Pointer(*contacts).click(*contacts, QPointF(20, 10));
        settle();
        EXPECT_EQ(element<DCContactSelector>("with")->contacts->size(), 3u);
        EXPECT_TRUE(people->collapsed()) << "closed with a choice";
        EXPECT_EQ(people->widget()->findChildren<QWidget*>("selector_chip").size(), 2);
      } else {
        EXPECT_EQ(project->text(), "Borealis");
        auto people = DCViewStates::find<MyClickableRowState>(&logic, "people#people#search_selector");
        ASSERT_TRUE(people);
        EXPECT_EQ(people->widget()->findChildren<QWidget*>("selector_chip").size(), 5);
        EXPECT_GT(textInput("reason")->containerHeight(), 36) << "three lines of reason";
      }
      if (pictures)
        window->grab().save(QString("%1/%2_test_%3.png")
                                .arg(pictures, QString::fromStdString(name), english ? "en" : "zh"));
    }
  }
  cardUiIsEnglish() = [] { return false; };
}

// The second pair of dev-host form cards holds the lower fields on one screen:
// empty, and filled by their preselection and presets.
TEST_F(DCTextInputTest, TheDevHostLowerFormCards) {
  const char* pictures = std::getenv("VELACORD_TEST_PICTURES");
  // The preset contacts are looked up at the host by id.
  host.answerHostEvent("get_user_msg", [](const Front2NAMessage& m) {
    const std::string id = json::parse(*m.params)["person"][0]["id"];
    return Value(json::array({{{"name", "Person " + id}, {"md5", ""}}}).dump());
  });
  host.answerHostEvent("get_group_info", [](const Front2NAMessage&) {
    return Value(std::string(R"([{"name":"Trip group","md5":""}])"));
  });
  for (const bool english : {false, true}) {
    for (const std::string name : {"form_lower", "form_lower_filled"}) {
      SCOPED_TRACE(name + (english ? " en" : " zh"));
      const bool filled = name == "form_lower_filled";
      showDevHostCard(name, english);
      auto locked = textInput("locked");
      ASSERT_TRUE(locked);
      EXPECT_FALSE(locked->widget()->findChild<QPlainTextEdit*>()->isEnabled());
      using Ids = std::vector<std::string>;
      EXPECT_EQ(element<DCRadioGroup>("trip")->selection(), filled ? Ids{"abroad"} : Ids{});
      EXPECT_EQ(element<DCRadioGroup>("items")->selection(), filled ? (Ids{"flight", "hotel"}) : Ids{});
      EXPECT_EQ(element<DCTimeSelector>("date")->selectedTime(), filled ? 1773800400000 : DCTimeSelector::kNoTime);
      EXPECT_EQ(element<DCContactSelector>("with")->contacts->size(), filled ? 1u : 0u);
      EXPECT_EQ(element<DCContactSelector>("notify")->contacts->size(), filled ? 4u : 0u);
      if (pictures)
        window->grab().save(QString("%1/%2_test_%3.png")
                                .arg(pictures, QString::fromStdString(name), english ? "en" : "zh"));
    }
  }
  cardUiIsEnglish() = [] { return false; };
}

TEST_F(DCTextInputTest, AListThatReplacesAnotherReportsItsClosingFirst) {
  show(R"(<search id="s" options="${opts.content}"/>)", kOptions);
  auto input = searchInput("s");
  auto settings = ContainerWithDynamic::Settings{};
  settings.elementId = "s";
  settings.cardLogic = &logic;
  settings.search = [](std::string q, std::string, json) -> QCoro::Task<std::vector<SearchOption>> {
    SearchOption o;
    o.id = o.name = q;
    o.desc = "result " + q;
    co_return std::vector<SearchOption>{o};
  };
  SearchOption fallback;
  fallback.id = fallback.name = "Ann";
  fallback.desc = "Ann · Sales";
  settings.options = {fallback};
  input->update(settings);
  host.clearSent();
  input->tap();
  input->setText("ab");
  clock.flush();
  settle();
  ASSERT_TRUE(input->listOpen());
  std::vector<bool> located;
  for (const auto& m : host.sentMessages("dc_touch_location")) {
    const json p = json::parse(*m.params);
    EXPECT_EQ(p["dynamic_card_widget_key"], "s");
    located.push_back(!p["dynamic_card_listview_location"].is_null());
  }
  // The defaults open; they close (no rectangle) when the results open in their place.
  EXPECT_EQ(located, (std::vector<bool>{true, false, true}));
}

// A tap on an input is a left press let go near where it went down, on the
// editor or on the frame round it (the search icon's place too): it reports
// "click_text_field" and an empty search box offers its defaults. A press
// dragged away is no tap.
TEST_F(DCTextInputTest, AnInputIsTappedWhereverItsBoxIsPressedAndLetGoNearby) {
  show(R"(<search id="s" options="${opts.content}"/><text_field id="t" max_display_lines="3"/>)",
       kOptions);
  auto search = searchInput("s");
  auto text = textInput("t");
  ASSERT_TRUE(search && text);
  QWidget* searchBox = search->widget();
  QWidget* textBox = text->widget();
  ASSERT_TRUE(searchBox && textBox);
  window->activateWindow();
  window_events::Pointer pointer(*view);
  auto taps = [&] { return actions("click_text_field"); };
  const double mid = searchBox->height() / 2.0;

  // On the search icon, right of where the text stops.
  host.clearSent();
  pointer.click(*searchBox, QPointF(searchBox->width() - 20, mid));
  settle();
  ASSERT_EQ(taps().size(), 1u);
  EXPECT_EQ(json::parse(taps()[0])["action_data"]["text_field_id"], "s");
  EXPECT_TRUE(search->listOpen());
  search->dismiss();
  settle();

  // On the text, dragged off and let go: a selection, no tap.
  host.clearSent();
  pointer.press(*searchBox, QPointF(30, mid));
  pointer.dragTo(*searchBox, QPointF(30, mid), QPointF(120, mid + 60));
  pointer.release(*searchBox, QPointF(120, mid + 60));
  settle();
  EXPECT_TRUE(taps().empty());
  EXPECT_FALSE(search->listOpen());

  // On the text and let go there.
  pointer.click(*searchBox, QPointF(30, mid));
  settle();
  EXPECT_EQ(taps().size(), 1u);
  EXPECT_TRUE(search->listOpen());
  search->dismiss();
  settle();

  // The text input's padding left of its text: a tap, and the caret goes in.
  host.clearSent();
  auto* edit = textBox->findChild<QPlainTextEdit*>();
  ASSERT_TRUE(edit);
  pointer.click(*textBox, QPointF(6, textBox->height() / 2.0));
  settle();
  ASSERT_EQ(taps().size(), 1u);
  EXPECT_EQ(json::parse(taps()[0])["action_data"]["text_field_id"], "t");
  EXPECT_TRUE(edit->hasFocus());
  // Pressed on its text, let go far below.
  host.clearSent();
  pointer.press(*textBox, QPointF(40, textBox->height() / 2.0));
  pointer.dragTo(*textBox, QPointF(40, textBox->height() / 2.0), QPointF(40, 200));
  pointer.release(*textBox, QPointF(40, 200));
  settle();
  EXPECT_TRUE(taps().empty());
}

}  // namespace

namespace {

// The search box's pick through the window: a click on an option of the
// open list takes it, runs the select event and reports the pick; the card
// behind, with a click of its own, takes nothing of it. A press on an
// option let go elsewhere takes nothing.
TEST_F(DCTextInputTest, APickThroughTheWindowRunsTheSelectEvent) {
  const std::string tpl =
      "<template><engine n=\"t\" v=\"1\" t=\"vcengine\"><layout><flexbox id=\"root\" "
      "direction=\"column\" click=\"rootev\"><item id=\"i_s\" view=\"s\" margin_bottom=\"300\"/>"
      "</flexbox></layout><views><search id=\"s\" options=\"${opts.content}\" select=\"ev_pick\"/>"
      "</views><events><local_event id=\"rootev\" action=\"noop\"/>"
      "<local_event id=\"ev_pick\" action=\"noop\"/></events><contents>" +
      std::string(kOptions) + "</contents></engine></template>";
  showMap(json{{"msg_unique_key", "mk"},
               {"msg", message()},
               {"template", tpl},
               {"dynamic_content", json::object()},
               {"chat_info", {{"chat_id", 5}, {"chat_type", 2}, {"s_basemsgid", 9}}}});
  auto reportsOf = [this](const std::string& what) {
    size_t n = 0;
    for (const auto& m : host.sentMessages("local_report_others"))
      if (m.params && m.params->find(what) != std::string::npos) ++n;
    return n;
  };
  auto input = searchInput("s");
  ASSERT_TRUE(input && input->widget());
  window->activateWindow();
  window_events::Pointer pointer(*view);
  QWidget* box = input->widget();
  pointer.click(*box, QPointF(30, box->height() / 2.0));
  settle();
  ASSERT_TRUE(input->listOpen());
  auto* list = window->findChild<QListWidget*>();
  ASSERT_TRUE(list && list->isVisible());
  QWidget* rows = list->viewport();
  const QPoint bob = list->visualItemRect(list->item(1)).center();
  const size_t rootBefore = reportsOf("rootev");

  // Pressed on Bob, let go on Cy: nothing is taken.
  pointer.press(*rows, bob);
  pointer.release(*rows, list->visualItemRect(list->item(2)).center());
  settle();
  EXPECT_FALSE(element<DCSearchField>("s")->getUserInput());

  if (!input->listOpen()) {
    pointer.click(*box, QPointF(30, box->height() / 2.0));
    settle();
  }
  ASSERT_TRUE(input->listOpen());
  list = window->findChild<QListWidget*>();
  pointer.click(*list->viewport(), list->visualItemRect(list->item(1)).center());
  settle();
  EXPECT_FALSE(input->listOpen());
  EXPECT_EQ(input->text(), "Bob");
  const auto fields = element<DCSearchField>("s")->getUserInput();
  ASSERT_TRUE(fields);
  EXPECT_EQ(json::parse(fields->at(0).value)["selectedOptions"][0]["id"], "2");
  EXPECT_EQ(reportsOf("search:s"), 1u);
  EXPECT_EQ(reportsOf("rootev"), rootBefore) << "the card's click did not run";
  EXPECT_EQ(json::parse(*draftOf("s"))["user_select_option"]["id"], "2");
}

}  // namespace

namespace {

// Keys reach the text field only once it has the focus; what is typed there
// is submitted and kept as the draft.
TEST_F(DCTextInputTest, KeysTypedIntoTheFieldThroughTheWindow) {
  show(R"(<text_field id="t" placeholder="Name"/>)");
  auto input = textInput("t");
  ASSERT_TRUE(input && input->widget());
  window->activateWindow();
  settle();
  // The focus elsewhere in the window: the keys are not the field's.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  window_events::keyClicks(*view, "no");
  settle();
  EXPECT_EQ(element<DCTextField>("t")->getUserInput()->at(0).value, "") << "no focus";
  window_events::Pointer pointer(*view);
  pointer.click(*input->widget(), QPointF(20, input->widget()->height() / 2.0));
  window_events::keyClicks(*view, "Ann");
  settle();
  const auto fields = element<DCTextField>("t")->getUserInput();
  ASSERT_EQ(fields->size(), 1u);
  EXPECT_EQ(fields->at(0).value, "Ann");
  EXPECT_EQ(fields->at(0).placeholder, "Name");
  const json draft = json::parse(*draftOf("t"));
  EXPECT_EQ(draft["user_input_text"], "Ann");
  EXPECT_EQ(draft["selection"], 3);
}

// A row whose text is cut shows it whole as a host tooltip while the pointer
// is over it, and the host hides it again when the pointer leaves the row,
// for another row or out of the list; a row shown whole asks for nothing.
TEST_F(DCTextInputTest, ACutRowShowsItsWholeTextWhileThePointerIsOverIt) {
  show(R"(<search id="s" options="${opts.content}"/>)", kOptions);
  auto input = searchInput("s");
  ASSERT_TRUE(input);
  auto settings = ContainerWithDynamic::Settings{};
  settings.elementId = "s";
  settings.cardLogic = &logic;
  SearchOption cut, whole;
  cut.id = cut.name = "long";
  cut.desc = std::string(300, 'w');
  whole.id = whole.name = "short";
  whole.desc = "Ann";
  settings.options = {cut, whole};
  input->update(settings);
  window->activateWindow();
  window_events::Pointer pointer(*view);
  QWidget* box = input->widget();
  pointer.click(*box, QPointF(30, box->height() / 2.0));
  settle();
  ASSERT_TRUE(input->listOpen());
  auto* list = window->findChild<QListWidget*>();
  ASSERT_TRUE(list);
  QWidget* rows = list->viewport();
  const QPointF onCut = QPointF(list->visualItemRect(list->item(0)).center());
  const QPointF onWhole = QPointF(list->visualItemRect(list->item(1)).center());
  auto counts = [&] {
    return std::pair(host.sentMessages("show_tooltip").size(),
                     host.sentMessages("hide_tooltip").size());
  };
  host.clearSent();
  pointer.move(*rows, onCut);
  settle();
  EXPECT_EQ(counts(), std::pair(size_t{1}, size_t{0}));
  pointer.move(*rows, onWhole);
  settle();
  EXPECT_EQ(counts(), std::pair(size_t{1}, size_t{1})) << "left the cut row";
  pointer.move(*rows, onCut);
  settle();
  EXPECT_EQ(counts(), std::pair(size_t{2}, size_t{1}));
  pointer.move(*view, QPointF(5, 650));
  settle();
  EXPECT_EQ(counts(), std::pair(size_t{2}, size_t{2})) << "left the list";
  ASSERT_FALSE(host.sentMessages("show_tooltip").empty());
  EXPECT_EQ(json::parse(*host.sentMessages("show_tooltip")[0].params)["tips"], cut.desc);
}

// A disabled input takes no tap: pressed and let go on it or its frame, it
// reports nothing and opens no list.
TEST_F(DCTextInputTest, ADisabledInputTakesNoTap) {
  show(R"(<search id="s" state="disabled" options="${opts.content}"/>)"
       R"(<text_field id="t" state="disabled"/>)",
       kOptions);
  auto search = searchInput("s");
  auto text = textInput("t");
  ASSERT_TRUE(search && text);
  window_events::Pointer pointer(*view);
  host.clearSent();
  for (QWidget* box : {search->widget(), text->widget()}) {
    pointer.click(*box, QPointF(30, box->height() / 2.0));
    pointer.click(*box, QPointF(box->width() - 6, box->height() / 2.0));
  }
  settle();
  EXPECT_TRUE(actions("click_text_field").empty());
  EXPECT_FALSE(search->listOpen());
}

}  // namespace
