/*
 * Drives a card holding a time selector and checks it from both ends: what the user sees and what
 * the host is asked, stores and receives. Tests set their inputs on the fixture first, then show()
 * builds the card, a tap asks the host's picker, and the picked time is read back from the field's
 * text, the draft and the submitted input. Times are milliseconds inside the element, in the
 * request and in the draft, but seconds in the timestamp attribute and in the submitted value. The
 * later tests send real pointer events through the window and check that a dropped card is freed.
 */
#include "app/im/card_views/dc_time_selector.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <regex>

#include "app/im/card_views/dc_selector_field.h"
#include "app/im/card_views/tests/one_element_card.h"
#include "platform/engine/testing/window_events.h"

namespace {

class DCTimeSelectorTest : public OneElementCardTest {
 protected:
  // The picker's reply is read through a pointer, so a test sets answer before it taps and needs
  // no further registration.
  DCTimeSelectorTest() { answerAction("show_time_selector", &answer); }
  void show(const std::string& attrs, const std::string& contents = "",
            const std::string& layout = "") {
    showCard("<time_selector id=\"s\" " + attrs + "/>", contents, "1", layout);
    selector = element<DCTimeSelector>();
    // A fatal assertion leaves only show(), not the calling test, so a test that goes on to use
    // selector relies on the element having been found.
    ASSERT_TRUE(selector);
  }
  const DCViewNode* field() { return viewEndingWith("#time"); }
  // Gives "(none)" both for a missing result and for an empty list, so tests that care about the
  // difference call getUserInput() themselves.
  std::string submitted() {
    auto input = selector->getUserInput();
    return input && !input->empty() ? input->at(0).value : "(none)";
  }

  std::string answer;
  std::shared_ptr<DCTimeSelector> selector;
};

TEST_F(DCTimeSelectorTest, PresetsAndTheirBounds) {
  // Taken once ahead of the loop, so for a case that falls back to the current time it is a lower
  // limit that cannot lie after the build.
  const int64_t before = QDateTime::currentMSecsSinceEpoch();
  struct Case {
    const char* timestamp;
    std::optional<int64_t> ms;  // none: the current time
  };
  const Case cases[] = {
      {"0", 0},
      {"abc", 0},  // unreadable counts as the epoch
      {"1700000000", 1700000000000},
      {"2556115199", DCTimeSelector::kUpperBound},
      {"2556115200", std::nullopt},  // a second past the bound
      {"-2145945600", DCTimeSelector::kLowerBound},
      // Seconds whose milliseconds leave the 64-bit range are no time either.
      {"9223372036854775807", std::nullopt},
      {"-9223372036854775808", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timestamp);
    reset();
    show(std::string("timestamp=\"") + c.timestamp + "\"");
    if (c.ms) {
      EXPECT_EQ(selector->selectedTime(), *c.ms);
    } else {
      // The exact fallback time cannot be known, so it is held between the clock read before the
      // loop and one read now.
      EXPECT_GE(selector->selectedTime(), before);
      EXPECT_LE(selector->selectedTime(), QDateTime::currentMSecsSinceEpoch());
    }
    EXPECT_TRUE(selector->isRemoveInputDraft(1, logic.engine->wholeContent) == false)
        << "a literal is no content";
  }
  // A content preset lets a changed card drop the draft.
  reset();
  // The timestamp is now a reference resolved from the text element ts, not a literal, and that
  // alone turns the answer from false to true.
  show(R"(timestamp="${ts.content}")", R"(<text id="ts" c="1700000000"/>)");
  EXPECT_TRUE(selector->isRemoveInputDraft(1, logic.engine->wholeContent));
}

TEST_F(DCTimeSelectorTest, ThePickIsAskedShownKeptAndSubmitted) {
  const int64_t picked = 1714960800000;  // 2024-05-06 02:00 UTC
  answer = json{{"date_time", picked}}.dump();
  show(R"(timestamp="1700000000" sel_type="1" range="[0,1]" placeholder="When")");
  const std::string presetText = firstText();
  // Only the shape is matched, since the digits depend on the time zone of the machine running the
  // test.
  EXPECT_TRUE(std::regex_match(presetText, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2})")))
      << presetText;
  tapView(field());
  const auto requests = actionData("show_time_selector");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["selector_id"], "s");
  // The preset's 1700000000 seconds reach the picker multiplied by 1000, while the range text is
  // passed on unchanged and sel_type "1" becomes a boolean.
  EXPECT_EQ(requests[0]["selected_time"], 1700000000000);
  EXPECT_EQ(requests[0]["time_range"], "[0,1]");
  EXPECT_EQ(requests[0]["sel_type"], true);
  EXPECT_EQ(selector->selectedTime(), picked);
  EXPECT_EQ(firstText(), DCTimeSelector::formatDateTime(true, picked));
  ASSERT_TRUE(draft());
  // The draft keeps the full milliseconds; the submitted value below is the same pick divided by
  // 1000, 1714960800.
  EXPECT_EQ(draft()->dump(), R"({"selected_time":1714960800000})");
  EXPECT_EQ(submitted(), "1714960800");
  auto input = selector->getUserInput();
  EXPECT_EQ(input->at(0).placeholder, "When");
  // An unchanged preset keeps the pick at a rebuild.
  rebuild();
  EXPECT_EQ(selector->selectedTime(), picked);
  EXPECT_EQ(firstText(), DCTimeSelector::formatDateTime(true, picked));
  // A second element of the card restores the pick from the draft.
  auto again = std::static_pointer_cast<DCTimeSelector>(selector->copy());
  // Drafts are looked up by card id and element id, so the copy needs the card's id before it can
  // find what the first element stored.
  again->cardId = "card-1";
  auto loaded = engine::toFuture(again->loadSelected(&logic));
  clock.flush();
  // Completion is checked before get(), so a load still waiting after the flush is reported here
  // as a plain failure.
  ASSERT_TRUE(loaded.isCompleted());
  EXPECT_EQ(loaded.get(), picked);
}

// Inside a list's cells the host's picker and the selection report name the
// element by its own id; only the draft is kept per cell.
TEST_F(DCTimeSelectorTest, ACellsPickerIsNamedByTheElementsId) {
  const int64_t picked = 1714960800000;
  answer = json{{"date_time", picked}}.dump();
  events = R"(<local_event id="ev" action="noop"/>)";
  // Two rows use the same cell layout, whose item places the one time selector t. The cells'
  // drafts are therefore keyed t_0 and t_1, while the picker and the report must say just t.
  showCard(R"(<list_view id="s" content="${rows.content}"><flexbox id="row" direction="column">)"
           R"(<item id="i_t" view="t"/></flexbox></list_view>)"
           R"(<time_selector id="t" timestamp="1700000000" select="ev"/>)",
           R"(<array id="rows"><custom><text id="cell_id" c="row"/></custom>)"
           R"(<custom><text id="cell_id" c="row"/></custom></array>)");
  card.show();
  settle();
  tapView(viewEndingWith("#time"));
  const auto requests = actionData("show_time_selector");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["selector_id"], "t");
  EXPECT_EQ(selectionReports("time_selector:"), std::vector<std::string>{"time_selector:t"});
  std::vector<std::string> drafts;
  // Both possible keys are tried because it does not matter which cell the tap reached; exactly
  // one of them may hold a draft.
  for (const char* cell : {"t_0", "t_1"})
    if (DynamicEngineLogic::getInstance().queryInputDraft("card-1", cell, true))
      drafts.push_back(cell);
  EXPECT_EQ(drafts.size(), 1u) << "one cell's draft, under its own key";
}

TEST_F(DCTimeSelectorTest, SubmittedSecondsAndWhatIsSubmittedWithoutAPick) {
  show("");
  // This is the hint shown when the card gives no placeholder.
  EXPECT_EQ(firstText(), "请选择");
  EXPECT_TRUE(selector->getUserInput()->empty());
  // Milliseconds are cut toward zero, not rounded or floored: 1999 gives 1, and -1500 gives -1
  // where flooring would give -2.
  for (const auto& [ms, value] : {std::pair<int64_t, const char*>{1999, "1"}, {-1500, "-1"}}) {
    selector->onPicked(ms);
    EXPECT_EQ(submitted(), value);
  }
  // A pick outside the bounds leaves the preset to be submitted.
  reset();
  show(R"(timestamp="1700000000")");
  // One millisecond past the bound is enough for the pick to be ignored when submitting.
  selector->onPicked(DCTimeSelector::kUpperBound + 1);
  EXPECT_EQ(submitted(), "1700000000");
}

TEST_F(DCTimeSelectorTest, DatesAndTheirBounds) {
  const std::regex date(R"(\d{4}-\d{2}-\d{2})");
  const std::regex dateTime(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2})");
  for (const char* selType : {"1", "true"}) {
    reset();
    show(std::string(R"(timestamp="0" sel_type=")") + selType + "\"");
    EXPECT_TRUE(std::regex_match(firstText(), dateTime)) << selType << ": " << firstText();
  }
  // Any other value means a date without a time, including "yes" and an empty string. regex_match
  // needs the whole text to fit, so a trailing time would fail the check.
  for (const char* selType : {"0", "yes", ""}) {
    reset();
    show(std::string(R"(timestamp="0" sel_type=")") + selType + "\"");
    EXPECT_TRUE(std::regex_match(firstText(), date)) << selType << ": " << firstText();
  }
  EXPECT_EQ(DCTimeSelector::formatDateTime(true, DCTimeSelector::kUpperBound),
            QDateTime::fromMSecsSinceEpoch(DCTimeSelector::kUpperBound)
                .toString("yyyy-MM-dd HH:mm")
                .toStdString());
  // Out of range and no time at all both format to an empty string, not to an error or a clamped
  // date.
  EXPECT_EQ(DCTimeSelector::formatDateTime(true, DCTimeSelector::kUpperBound + 1), "");
  EXPECT_EQ(DCTimeSelector::formatDateTime(false, DCTimeSelector::kNoTime), "");
}

TEST_F(DCTimeSelectorTest, ADisabledFieldIsGreyAndIgnoresTaps) {
  show(R"(timestamp="1700000000" state="disabled")");
  const auto* f = field();
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->onTap);
  EXPECT_TRUE(f->pointerCursor) << "the click cursor shows on a disabled field too";
  card.show();
  QMouseEvent move(QEvent::MouseMove, QPointF(20, 18), card.mapToGlobal(QPointF(20, 18)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers the move before it returns, so the cursor can be read on the next line.
  QApplication::sendEvent(&card, &move);
  EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(f->decoration->fill, DCSelectorField::kDisabledFill);
  const auto* icon = viewEndingWith("#time_icon");
  ASSERT_TRUE(icon);
  // The disabled icon is faded by opacity and carries no tint, unlike the text, which changes
  // colour.
  EXPECT_FALSE(icon->tint);
  EXPECT_DOUBLE_EQ(icon->opacity, 0.4);
  for (const auto& v : card.placedViews()) {
    if (v.text) EXPECT_EQ(v.text->style.color, 0xFFC8C9CCu);
  }
}

TEST_F(DCTimeSelectorTest, AnUnreadableDraftKeepsTheTime) {
  show(R"(timestamp="1700000000")");
  // Three ways to be unreadable: not an object, a time of the wrong type, and an object with
  // members but no selected_time.
  for (const char* bad : {"[1]", R"({"selected_time":"soon"})", R"({"other":1})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(selector->_restoreDraft(bad), CardContentError);
    // The same bad text is stored as a real draft, to show that the asynchronous load passes the
    // error on through its future and leaves the preset in place.
    DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "s", bad, false);
    auto loaded = engine::toFuture(selector->loadSelected(&logic));
    clock.flush();
    ASSERT_TRUE(loaded.isCompleted());
    EXPECT_THROW(loaded.get(), CardContentError);
    EXPECT_EQ(selector->selectedTime(), 1700000000000);
  }
  // An empty object is accepted as a draft without a pick, so it neither throws nor changes the
  // time.
  selector->_restoreDraft("{}");
  EXPECT_EQ(selector->selectedTime(), 1700000000000);
}

}  // namespace

namespace {

// The pickers' elements hold what their handlers need without holding the
// card engine that owns them.
TEST_F(DCTimeSelectorTest, PickersLetTheirCardGo) {
  for (
      const char* xml :
      {R"(<time_selector id="s" timestamp="1700000000" select="ev"/>)",
       R"(<texts_selector id="s" options="${o.content}" select="ev"/>)",
       R"(<list_view id="s" content="${o.content}" can_scroll="1" direction="horizontal" start_scroll="ev"/>)",
       R"(<search id="s" select="ev"/>)",
       R"(<texts_selector id="s" searchMode="1" mode="1" select="ev"/>)",
       R"(<contacts_selector id="s" ui_style="1"/>)"}) {
    SCOPED_TRACE(xml);
    reset();
    events = R"(<local_event id="ev" action="noop"/>)";
    showCard(xml, R"(<array id="o"><text id="a" c="A"/></array>)");
    std::weak_ptr<DynamicCardEngine> engine = logic.engine;
    std::weak_ptr<DCWidget> widget = element<DCWidget>();
    // Without this check the test could pass for an element that was never built, since an empty
    // weak pointer counts as expired too.
    ASSERT_FALSE(widget.expired());
    // Everything the fixture holds has to go before the weak pointers mean anything: its selector,
    // the view tree with its handlers, then the card itself. The clock is run last because a
    // queued task may still own a reference. A handler that holds its engine strongly would form a
    // cycle and keep expired() false.
    selector.reset();
    card.setRoot(nullptr);
    reset();
    clock.runUntilIdle();
    EXPECT_TRUE(widget.expired());
    EXPECT_TRUE(engine.expired());
  }
}

}  // namespace

namespace {

// The field through the window: a press and its release on it ask the
// host's picker, and the card behind, with a click of its own, sees none of
// it; a press and a release of which only one is on the field ask nothing.
// A disabled field has no tap: its click is the card's.
TEST_F(DCTimeSelectorTest, AClickOnTheFieldThroughTheWindow) {
  const int64_t picked = 1714960800000;
  answer = json{{"date_time", picked}}.dump();
  events = R"(<local_event id="rootev" action="noop"/>)";
  rootAttrs = R"(click="rootev")";
  // Counts reports naming the root's event, skipping messages without parameters. The tests
  // compare differences of this count, not totals.
  auto rootReports = [this] {
    size_t n = 0;
    for (const auto& m : host.sentMessages("local_report_others"))
      if (m.params && m.params->find("rootev") != std::string::npos) ++n;
    return n;
  };
  // The field is found by node identity among the placed views, so the rectangle is valid only for
  // the current build and is empty when the field was not laid out.
  auto fieldRect = [this] {
    for (const auto& v : card.placedViews())
      if (v.node == field()) return v.rect;
    return QRectF();
  };
  show("", "", R"(margin_bottom="60")");
  card.show();
  settle();
  const QRectF f = fieldRect();
  ASSERT_FALSE(f.isEmpty());
  const QPointF on = f.center();
  // The margin of 60 below the field leaves room for a point 30 under its edge that still belongs
  // to the card; the assertion below confirms it.
  const QPointF ground(on.x(), f.bottom() + 30);
  ASSERT_LT(ground.y(), card.height());
  window_events::Pointer pointer(card);
  pointer.move(card, on);
  EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
  // Wheel movement over the field must not count as a click either.
  pointer.wheel(card, on, QPoint(0, -120));
  pointer.press(card, on);
  pointer.release(card, ground);
  pointer.press(card, ground);
  pointer.release(card, on);
  settle();
  EXPECT_TRUE(actionData("show_time_selector").empty());
  EXPECT_EQ(selector->selectedTime(), DCTimeSelector::kNoTime);
  // Read after the mismatched presses, so whatever they reported does not blur the counts for the
  // clicks that follow.
  const size_t rootBefore = rootReports();

  pointer.click(card, on);
  settle();
  EXPECT_EQ(actionData("show_time_selector").size(), 1u);
  EXPECT_EQ(selector->selectedTime(), picked);
  EXPECT_EQ(firstText(), DCTimeSelector::formatDateTime(false, picked));
  EXPECT_EQ(rootReports(), rootBefore) << "the root's click did not run";
  pointer.click(card, ground);
  settle();
  EXPECT_EQ(rootReports(), rootBefore + 1);
  EXPECT_EQ(actionData("show_time_selector").size(), 1u);

  // The root's click attribute and its event are not set again here; the last count depends on
  // them outliving reset().
  reset();
  show(R"(state="disabled")");
  card.show();
  settle();
  window_events::Pointer again(card);
  const size_t before = rootReports();
  const size_t asks = actionData("show_time_selector").size();
  // The rectangle is asked for again because the rebuilt card has a new field node.
  again.click(card, fieldRect().center());
  settle();
  EXPECT_EQ(actionData("show_time_selector").size(), asks);
  EXPECT_EQ(rootReports(), before + 1) << "a disabled field leaves its click to the card";
}

}  // namespace

namespace {

// A tap the host leaves unanswered takes the field out of its hint, showing
// the (empty) selected time; the next build is a new field, in its hint again.
TEST_F(DCTimeSelectorTest, ABuildAfterAnUnansweredTapShowsThePlaceholderAgain) {
  answer = "";
  // Answers the action with an empty Value, which stands for a host that returns no pick.
  host.answerHostEvent("dc_action", [](const Front2NAMessage&) { return Value(); });
  show(R"(placeholder="When")");
  card.show();
  settle();
  EXPECT_EQ(firstText(), "When");
  tapView(field());
  settle();
  EXPECT_EQ(actionData("show_time_selector").size(), 1u);
  EXPECT_EQ(selector->selectedTime(), DCTimeSelector::kNoTime);
  EXPECT_EQ(firstText(), "") << "out of its hint, no time to show";
  // Nothing was picked, so the rebuild has no time to restore and starts from the placeholder.
  rebuild();
  settle();
  EXPECT_EQ(firstText(), "When");
}

}  // namespace
