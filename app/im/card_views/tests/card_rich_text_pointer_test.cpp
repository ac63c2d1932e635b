// A label of rich text in a prepared card, on screen, driven by the pointer
// as a person drives it: hovering and tapping its runs and links, and what
// the host then receives.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "app/im/card_views/drop_down_item.h"
#include "app/im/card_views/tests/one_element_card.h"
#include "app/services/api2_front_impl.h"
#include "app/im/cards/tests/recording_event.h"
#include "app/im/richtext/rich_text.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/testing/window_events.h"

namespace {

using json = nlohmann::ordered_json;

// Text, a tag in the middle, a run that shows a name card on hover and runs
// an event on a tap, and a link without a scheme.
const char* kContents = R"(<custom id="r">
  <text c="say "/>
  <mix_data id="t1">{"type":"ttag","content":"NEW","style":"default"}</mix_data>
  <mix_data id="r1">{"type":"richtext","text":"Pat Lee","attr":{"color":"#FF0000","hover":"h","hover_data":{"id":"u9"},"click":"c","click_data":"cd"}}</mix_data>
  <url c="docs"><selector platform="8" ref="kb.example/x" open_type="N"/></url>
</custom>)";

class CardRichTextPointerTest : public OneElementCardTest {
 protected:
  CardRichTextPointerTest() {
    RecordingEvent::registerKind();
    RecordingEvent::runs().clear();
    events = R"(<hover id="h" method="show_name_card"/><interactive_msg id="c" method="m"/>)";
    showCard(R"(<label id="s" richtext="r"/>)", kContents);
    card.show();
    QCoreApplication::processEvents();
    host.clearSent();
  }
  // The label's laid-out text and its box.
  const DCPlacedView* label() {
    for (const auto& v : card.placedViews())
      if (v.text) return &v;
    return nullptr;
  }
  // A point on the piece whose text is `text`.
  std::optional<QPointF> pointOn(const std::string& text) {
    const auto* v = label();
    if (!v) return std::nullopt;
    for (double x = 0; x < v->rect.width(); x += 1) {
      const auto* piece =
          DCRichTextLayout::pieceAt(*v->text, v->rect.width(), x, v->rect.height() / 2);
      // (A drop-down's character is a view of its own that copies as it.)
      if (piece && (piece->isText() ? piece->text : piece->selectionText) == text)
        return v->rect.topLeft() + QPointF(x + 3, v->rect.height() / 2);
    }
    return std::nullopt;
  }
  void move(const QPointF& at) {
    QMouseEvent e(QEvent::MouseMove, at, card.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&card, &e);
  }
  // The name-card requests the host got from hovers.
  std::vector<json> nameCards() const {
    std::vector<json> out;
    for (const auto& m : host.sentMessages("dc_call_native_jssdk"))
      out.push_back(json::parse(m.params.value_or("null")));
    return out;
  }
};

// Tags follow every other piece of their stretch, whatever their place
// among the items; the plain text collects text, run and link in order.
TEST_F(CardRichTextPointerTest, TheTagIsShownAfterTheOtherPieces) {
  const auto* v = label();
  ASSERT_TRUE(v);
  std::vector<std::string> texts;
  for (const auto& p : v->text->pieces) texts.push_back(p.isText() ? p.text : "[view]");
  EXPECT_EQ(texts, (std::vector<std::string>{"say ", "Pat Lee", "docs", "[view]"}));
  const auto boxes = DCRichTextLayout::inlineViews(*v->text, v->rect.width());
  ASSERT_EQ(boxes.size(), 1u);
  // 4 of space, then a chip 16 high round the text at 12.
  EXPECT_EQ(boxes[0].h, 16);
  DCTextStyle twelve;
  twelve.fontSize = 12;
  const double textWidth = QFontMetricsF(twelve.font()).horizontalAdvance(QStringLiteral("NEW"));
  EXPECT_NEAR(boxes[0].w, textWidth + 4 + 4 + 4, 0.5);

  // The chip as drawn: the tag colour at alpha 25 over white, its left 4 empty.
  QImage picture(card.size(), QImage::Format_ARGB32);
  picture.fill(Qt::white);
  card.render(&picture);
  const QPointF topLeft = v->rect.topLeft() + QPointF(boxes[0].x, boxes[0].y);
  const QColor tag(0x86, 0x8D, 0x9A);
  auto over = [](int of) { return 255 - (255 - of) * 25 / 255; };
  // 3 into the chip: inside its left padding, clear of its round corners.
  const int column = static_cast<int>(topLeft.x() + 4 + 3);
  const QColor inside = picture.pixelColor(column, static_cast<int>(topLeft.y() + 8));
  EXPECT_NEAR(inside.red(), over(tag.red()), 3);
  EXPECT_NEAR(inside.blue(), over(tag.blue()), 3);
  const QColor gap = picture.pixelColor((topLeft + QPointF(1.5, 8)).toPoint());
  EXPECT_EQ(gap, QColor(Qt::white));
  // Its height as painted, partly covered rows counted by their share.
  double height = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const int red = picture.pixelColor(column, y).red();
    if (red >= inside.red() && red < 255) height += (255.0 - red) / (255 - inside.red());
  }
  EXPECT_NEAR(height, 16, 0.3);
  if (const char* out = std::getenv("VELACORD_CARD_SCREENSHOT_DIR"))
    picture.save(QString::fromStdString(std::string(out) + "/rich_text_tag.png"));
}

// The pointer on the run for 150 ms and off again shows nothing; for 250 ms
// it shows the name card, and leaving hides it.
TEST_F(CardRichTextPointerTest, HoveringTheRunShowsTheNameCardAfter200Ms) {
  const auto at = pointOn("Pat Lee");
  const auto off = pointOn("say ");
  ASSERT_TRUE(at && off);
  move(*at);
  clock.advance(150);
  move(*off);
  clock.flush();
  EXPECT_TRUE(nameCards().empty());

  move(*at);
  clock.advance(199);
  EXPECT_TRUE(nameCards().empty());
  clock.advance(51);
  move(*at);
  clock.flush();
  const json shown{{"method", "QzQeJs.appnative.webview.userCard"},
                   {"data", {{"show", true}, {"uid", "u9"}, {"source", "4"}}}};
  ASSERT_EQ(nameCards(), std::vector<json>{shown});
  move(*off);
  clock.flush();
  json hidden = shown;
  hidden["data"]["show"] = false;
  EXPECT_EQ(nameCards(), (std::vector<json>{shown, hidden}));
}

// A tap on the run runs its event under the group's chat-type code; a tap
// on the link opens it with "https://" in front and reports the link.
TEST_F(CardRichTextPointerTest, TapsRunTheRunsEventAndOpenTheLink) {
  const auto run = pointOn("Pat Lee");
  ASSERT_TRUE(run);
  tap(*run);
  EXPECT_EQ(RecordingEvent::runs(), std::vector<std::string>{"c@2"});

  const auto link = pointOn("docs");
  ASSERT_TRUE(link);
  host.clearSent();
  tap(*link);
  std::vector<json> opened;
  for (const auto& a : sentActions())
    if (a["action"] == "open_browser") opened.push_back(a);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["msg_unique_key"], "mk");
  EXPECT_EQ(opened[0]["action_data"].dump(),
            R"({"id":null,"url":"https://kb.example/x","open_type":"N","agent_id":null})");
}

// A cut rich-text label tips its plain text: the texts of its text, run,
// mention and link, without the tag's.
class CardRichTextTipTest : public OneElementCardTest {};

TEST_F(CardRichTextTipTest, ACutLabelTipsThePlainTextItsItemsGave) {
  showCard(R"(<label id="s" richtext="r" lines="1" width="60"/>)",
           R"(<custom id="r">
  <text c="say "/>
  <mix_data id="t1">{"type":"ttag","content":"NEW","style":"default"}</mix_data>
  <mix_data id="a1">{"type":"t_at","username":"Ann","imid":7}</mix_data>
  <mix_data id="r1">{"type":"richtext","text":" and Pat Lee","attr":{}}</mix_data>
  <url c=" docs"><selector platform="8" ref="kb.example/x" open_type="N"/></url>
</custom>)");
  card.show();
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::processEvents();
    clock.advance(10);
  }
  const DCPlacedView* frame = nullptr;
  for (const auto& v : card.placedViews())
    if (v.node->key.rfind("label_", 0) == 0) frame = &v;
  ASSERT_NE(frame, nullptr);
  const QPointF at = frame->rect.center();
  QMouseEvent move(QEvent::MouseMove, at, card.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&card, &move);
  clock.runUntilIdle();
  const auto shown = host.sentMessages("show_tooltip");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(json::parse(*shown[0].params)["tips"], "say @Ann and Pat Lee docs");
}

// A label whose pieces other than text are a "more" link with its arrow, a
// drop-down and a run whose tap opens a page with the chat filled in.
class CardRichTextLinksTest : public CardRichTextPointerTest {
 protected:
  void showLinks() {
    events = R"(<interactive_msg id="c" method="m"/>)"
             R"(<browser id="b" url="kb.example/x?c=${chatId}&amp;t=${chatType}&amp;n=${chatName}" type="N" need_process="true"/>)";
    showCard(R"(<label id="s" richtext="r"/>)", R"(<custom id="r">
  <text c="go "/>
  <mix_data id="r1">{"type":"richtext","text":"page","attr":{"click":"b"}}</mix_data>
  <mix_data id="d1">{"type":"dropDown","text":"AB","popoverId":"approver","data":[{"text":"A"}],"select":{"eventId":"c"}}</mix_data>
  <mix_data id="m1">{"type":"more","content":"More","arrow":true,"display_forced":true,"click":"c","click_data":"md"}</mix_data>
</custom>)");
    card.show();
    QCoreApplication::processEvents();
    host.clearSent();
    RecordingEvent::runs().clear();
  }
};

// The link is its text and a 16 x 16 arrow after it, painted; a tap on it
// runs its event under the group's code.
TEST_F(CardRichTextLinksTest, TheMoreLinkShowsItsArrowAndATapRunsItsEvent) {
  showLinks();
  const auto* v = label();
  ASSERT_TRUE(v);
  const auto boxes = DCRichTextLayout::inlineViews(*v->text, v->rect.width());
  ASSERT_FALSE(boxes.empty());
  const auto& more = boxes.back();
  DCTextStyle style;
  style.fontSize = v->text->style.fontSize;
  const double textWidth = QFontMetricsF(style.font()).horizontalAdvance(QStringLiteral("More"));
  EXPECT_NEAR(more.w, textWidth + 16 + 1, 1);

  QImage picture(card.size(), QImage::Format_ARGB32);
  picture.fill(Qt::white);
  card.render(&picture);
  if (const char* out = std::getenv("VELACORD_CARD_SCREENSHOT_DIR"))
    picture.save(QString::fromStdString(std::string(out) + "/rich_text_more.png"));
  // The arrow's painted columns lie in the 16 after the text.
  const QPointF origin = v->rect.topLeft() + QPointF(more.x, more.y);
  int left = picture.width(), right = -1;
  for (int x = static_cast<int>(origin.x() + textWidth - 1); x < origin.x() + more.w + 4; ++x)
    for (int y = static_cast<int>(origin.y()); y < origin.y() + more.h; ++y)
      if (x >= origin.x() + textWidth + 0.5 && picture.pixelColor(x, y) != QColor(Qt::white)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, 0) << "no arrow painted";
  EXPECT_LE(right - left + 1, 16);
  EXPECT_GE(left, origin.x() + textWidth);
  EXPECT_LE(right, origin.x() + textWidth + 16);

  tap(origin + QPointF(textWidth / 2, more.h / 2));
  EXPECT_EQ(RecordingEvent::runs(), std::vector<std::string>{"c@2"});
}

// A tap on the drop-down asks the host for its panel; the host's answer for
// another drop-down selects nothing, the one for this drop-down selects.
TEST_F(CardRichTextLinksTest, OnlyTheAnswerForItsOwnDropDownSelects) {
  showLinks();
  std::vector<DropDownSelectEvent> selected;
  auto subscription = Api2FrontImpl::getEventBus().on<DropDownSelectEvent>(
      [&](const DropDownSelectEvent& e) { selected.push_back(e); });
  std::string answer =
      R"({"popoverId":"other","text":"B","selectIndex":1,"select":{"eventId":"c"}})";
  answerAction("show_drop_down_selector", &answer);
  const auto at = pointOn("A");
  ASSERT_TRUE(at);
  tap(*at);
  const auto asked = actionData("show_drop_down_selector");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(selected.empty());

  answer = R"({"popoverId":"approver","text":"B","selectIndex":1,"select":{"eventId":"c"}})";
  tap(*at);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].popoverId, "approver");
  EXPECT_EQ(selected[0].text, "B");
  EXPECT_EQ(selected[0].selectIndex, 1);
  EXPECT_EQ(selected[0].select, (json{{"eventId", "c"}}));
}

// A run whose event opens a page that asks for the chat gets the chat's id
// and kind in decimal and an empty name.
TEST_F(CardRichTextLinksTest, ABrowserEventFillsTheChatIntoTheAddress) {
  showLinks();
  const auto at = pointOn("page");
  ASSERT_TRUE(at);
  tap(*at);
  const auto opened = actionData("open_browser");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["url"], "https://kb.example/x?c=5&t=2&n=");
  EXPECT_EQ(opened[0]["open_type"], "N");
  EXPECT_EQ(opened[0]["id"], "b");
}

// A label of "H" and a drop-down of "H", or "HH" plain, on a background
// that shows the label's box; drawn, and pressed and clicked through its
// window.
class CardDropDownCharacterTest : public OneElementCardTest {
 protected:
  static constexpr QRgb kBackground = 0xFFFFE0B0;

  void showLabel(bool withDropDown) {
    const std::string contents =
        withDropDown
            ? R"(<custom id="r"><text c="H"/><mix_data id="d1">{"type":"dropDown","text":"H","popoverId":"approver","data":[{"text":"A"}],"select":{"eventId":"c"}}</mix_data></custom>)"
            : R"(<custom id="r"><text c="HH"/></custom>)";
    showCard(R"(<label id="s" richtext="r" background_color="#FFE0B0"/>)", contents);
    card.show();
    settle();
    host.clearSent();
  }
  QImage picture(const std::string& name) {
    QImage image = card.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (const char* out = std::getenv("VELACORD_CARD_SCREENSHOT_DIR"))
      image.save(QString::fromStdString(std::string(out) + "/" + name + ".png"));
    return image;
  }
  static bool near(QRgb a, QRgb b, int by) {
    return std::abs(qRed(a) - qRed(b)) <= by && std::abs(qGreen(a) - qGreen(b)) <= by &&
           std::abs(qBlue(a) - qBlue(b)) <= by;
  }
  // The rows the label's background shows in (its box), as [top, bottom).
  static std::pair<int, int> backgroundRows(const QImage& image) {
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (near(image.pixel(x, y), kBackground, 2)) {
          top = std::min(top, y);
          bottom = std::max(bottom, y + 1);
        }
    return {top, bottom};
  }
  // The box of the first glyph that `inked` picks: its pixels in the first
  // run of columns, from the left, that hold any.
  static QRect inkBox(const QImage& image, const std::function<bool(QRgb)>& inked) {
    QRect box;
    for (int x = 0; x < image.width(); ++x) {
      QRect column;
      for (int y = 0; y < image.height(); ++y)
        if (inked(image.pixel(x, y))) column |= QRect(x, y, 1, 1);
      if (column.isEmpty() && !box.isEmpty()) break;
      box |= column;
    }
    return box;
  }
  // Ink of the drop-down's colour (its text and arrow): blue well above red.
  static bool blueInk(QRgb c) { return qBlue(c) > 200 && qRed(c) < 160 && qBlue(c) - qRed(c) > 80; }
  // Ink of the label's own text colour over the background.
  static bool darkInk(QRgb c) { return qRed(c) < 120 && qGreen(c) < 120 && qBlue(c) < 120; }
  std::vector<json> panelRequests() { return actionData("show_drop_down_selector"); }
  // The toolkit's highlight of a pressed tap area (0x66BCBCBC) over the background.
  static QRgb shaded() {
    auto over = [](int under) { return under + (0xBC - under) * 0x66 / 255; };
    return qRgb(over(qRed(kBackground)), over(qGreen(kBackground)), over(qBlue(kBackground)));
  }
};

// The character is a view of its own on the line: the line is 2 higher
// than the same text plain, and the character is drawn 2 lower in it than
// the plain text's, below the 2 of space at its top.
TEST_F(CardDropDownCharacterTest, ACharacterHasTwoOfSpaceAboveItOnItsLine) {
  showLabel(false);
  const QImage plain = picture("drop_down_plain");
  const auto [plainTop, plainBottom] = backgroundRows(plain);
  const QRect plainInk = inkBox(plain, darkInk);
  ASSERT_GT(plainBottom, plainTop);
  ASSERT_FALSE(plainInk.isEmpty());

  showLabel(true);
  const QImage drop = picture("drop_down_characters");
  const auto [top, bottom] = backgroundRows(drop);
  const QRect character = inkBox(drop, blueInk);
  ASSERT_GT(bottom, top);
  ASSERT_FALSE(character.isEmpty()) << "no drop-down character drawn";
  EXPECT_EQ(bottom - top, plainBottom - plainTop + 2);
  // The same "H" in the same size: 2 further down from its box's top.
  EXPECT_EQ(character.top() - top, plainInk.top() - plainTop + 2);
  EXPECT_EQ(character.height(), plainInk.height());
}

// A press on the character or on the arrow shades that piece's box under
// it while it holds, and nothing else; the release there takes the shade
// away and asks the host for the panel, below the pieces' box. Both show
// the click cursor.
TEST_F(CardDropDownCharacterTest, APressShowsOnThePieceAndItsReleaseOpensThePanel) {
  std::string answer = R"({"popoverId":"approver","text":"H","selectIndex":0})";
  answerAction("show_drop_down_selector", &answer);
  for (const bool arrow : {false, true}) {
    SCOPED_TRACE(arrow ? "the arrow" : "the character");
    showLabel(true);
    const QImage resting = picture("drop_down_resting");
    const auto [top, bottom] = backgroundRows(resting);
    const QRect character = inkBox(resting, blueInk);
    ASSERT_FALSE(character.isEmpty());
    // The arrow: the next blue ink after the character's.
    QImage after = resting.copy();
    for (int x = 0; x <= character.right(); ++x)
      for (int y = 0; y < after.height(); ++y) after.setPixel(x, y, kBackground);
    const QRect piece = arrow ? inkBox(after, blueInk) : character;
    ASSERT_FALSE(piece.isEmpty());
    // Inside the piece's box and clear of its ink: the 2 of space over the
    // character, the 2 under the arrow's picture.
    const QPoint bare(piece.center().x(), arrow ? piece.bottom() + 2 : top + 1);
    ASSERT_TRUE(near(resting.pixel(bare), kBackground, 2));
    const QRect other = arrow ? character : inkBox(after, blueInk);
    const QPoint otherBare(other.center().x(), bare.y());

    window_events::Pointer pointer(card);
    const QPointF on = QPointF(piece.center()) + QPointF(0.5, 0.5);
    pointer.move(card, on);
    EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
    pointer.press(card, on);
    const QImage pressed = picture(arrow ? "drop_down_arrow_pressed" : "drop_down_pressed");
    EXPECT_TRUE(near(pressed.pixel(bare), shaded(), 3))
        << std::hex << pressed.pixel(bare) << " for " << shaded();
    // Only that piece's box: the plain "H" and the other piece are not shaded.
    const QRect plainInk = inkBox(resting, darkInk);
    ASSERT_FALSE(plainInk.isEmpty());
    EXPECT_TRUE(near(pressed.pixel(plainInk.center().x(), top + 1), kBackground, 2));
    EXPECT_TRUE(near(pressed.pixel(otherBare), kBackground, 2));
    EXPECT_TRUE(panelRequests().empty()) << "the press alone opens nothing";

    pointer.release(card, on);
    settle();
    EXPECT_TRUE(near(picture("drop_down_released").pixel(bare), kBackground, 2));
    const auto asked = panelRequests();
    ASSERT_EQ(asked.size(), 1u);
    // Below the pieces' box (moved 6 up), which reaches the line's bottom.
    const double boxBottom = card.mapToGlobal(QPointF(0, bottom)).y();
    EXPECT_NEAR(asked[0]["position"]["top"].get<double>(), boxBottom - 6, 0.5);
    pointer.leave();
  }
}

// Only a press that goes down on the character and stays near it is its
// tap: one from the plain text ended on it, or one from it ended far off,
// opens nothing and leaves no shade; a click on it then opens the panel.
TEST_F(CardDropDownCharacterTest, OnlyAPressThatWentDownOnTheCharacterTapsIt) {
  std::string answer = R"({"popoverId":"approver","text":"H","selectIndex":0})";
  answerAction("show_drop_down_selector", &answer);
  showLabel(true);
  const QImage resting = picture("drop_down_before_presses");
  const QRect character = inkBox(resting, blueInk);
  const QRect plainInk = inkBox(resting, darkInk);
  const auto [top, bottom] = backgroundRows(resting);
  ASSERT_FALSE(character.isEmpty());
  ASSERT_FALSE(plainInk.isEmpty());
  const QPointF on = QPointF(character.center()) + QPointF(0.5, 0.5);
  const QPointF plainText = QPointF(plainInk.center()) + QPointF(0.5, 0.5);
  const QPoint above(character.center().x(), top + 1);

  window_events::Pointer pointer(card);
  pointer.move(card, plainText);
  pointer.press(card, plainText);
  pointer.release(card, on);
  settle();
  EXPECT_TRUE(panelRequests().empty()) << "a press from the plain text is no tap";

  pointer.move(card, on);
  pointer.press(card, on);
  pointer.release(card, on + QPointF(0, 60));
  settle();
  EXPECT_TRUE(panelRequests().empty()) << "a press released far off is no tap";

  // A press that moves off (it selects text then) loses its shade, and
  // coming back does not make it a tap again.
  pointer.move(card, on);
  pointer.press(card, on);
  EXPECT_TRUE(near(picture("drop_down_pressed_again").pixel(above), shaded(), 3));
  pointer.move(card, on - QPointF(25, 0));
  EXPECT_FALSE(near(picture("drop_down_moved_off").pixel(above), shaded(), 3))
      << "the shade goes with a press that moved away";
  pointer.move(card, on);
  pointer.release(card, on);
  settle();
  EXPECT_TRUE(panelRequests().empty()) << "a press that moved off is no tap";

  pointer.click(card, on);
  settle();
  EXPECT_EQ(panelRequests().size(), 1u);
}

}  // namespace

namespace {

// The run, the link and the "more" link of a label in a card whose root box
// has a click event of its own, driven through the card's window.
class CardRichTextWindowTest : public CardRichTextPointerTest {
 protected:
  void showPieces() {
    rootAttrs = R"(click="rc" height="200")";
    events = R"(<hover id="h" method="show_name_card"/><interactive_msg id="c" method="m"/>)"
             R"(<interactive_msg id="rc" method="m"/><interactive_msg id="mc" method="m"/>)";
    showCard(R"(<label id="s" richtext="r"/>)", R"(<custom id="r">
  <text c="say "/>
  <mix_data id="r1">{"type":"richtext","text":"Pat Lee","attr":{"hover":"h","hover_data":{"id":"u9"},"click":"c","click_data":"cd"}}</mix_data>
  <url c=" docs"><selector platform="8" ref="kb.example/x" open_type="N"/></url>
  <mix_data id="m1">{"type":"more","content":"More","display_forced":true,"click":"mc"}</mix_data>
</custom>)");
    card.show();
    settle();
    host.clearSent();
    RecordingEvent::runs().clear();
  }
  std::vector<std::string> runs() {
    settle();
    return std::exchange(RecordingEvent::runs(), {});
  }
  size_t opened() {
    settle();
    return actionData("open_browser").size();
  }
  // A point of the label's box below its text, on the root box.
  QPointF ground() { return label()->rect.bottomLeft() + QPointF(10, 60); }
};

// Each piece takes the press and the release that land on it, and the root
// box behind hears neither; a press from the box ended on a piece, or one
// from a piece ended on the box, taps nothing.
TEST_F(CardRichTextWindowTest, APieceTakesOnlyTheTapThatWentDownAndUpOnIt) {
  showPieces();
  const auto run = pointOn("Pat Lee");
  const auto link = pointOn(" docs");
  ASSERT_TRUE(run && link);
  const auto* v = label();
  const auto boxes = DCRichTextLayout::inlineViews(*v->text, v->rect.width());
  ASSERT_FALSE(boxes.empty());
  const QPointF more =
      v->rect.topLeft() + QPointF(boxes.back().x + 4, boxes.back().y + boxes.back().h / 2);

  window_events::Pointer pointer(card);
  struct Piece {
    const char* name;
    QPointF at;
    std::vector<std::string> runs;
    size_t opens;
  } pieces[] = {{"run", *run, {"c@2"}, 0}, {"link", *link, {}, 1}, {"more", more, {"mc@2"}, 0}};
  for (const auto& p : pieces) {
    SCOPED_TRACE(p.name);
    pointer.click(card, p.at);
    EXPECT_EQ(runs(), p.runs);
    EXPECT_EQ(opened(), p.opens);
    EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
    host.clearSent();

    pointer.move(card, ground());
    pointer.press(card, ground());
    pointer.move(card, p.at);
    pointer.release(card, p.at);
    EXPECT_EQ(runs(), std::vector<std::string>{}) << "a press from the box ended on the piece";
    EXPECT_EQ(opened(), 0u);

    pointer.press(card, p.at);
    pointer.move(card, ground());
    pointer.release(card, ground());
    EXPECT_EQ(runs(), std::vector<std::string>{}) << "a press on the piece ended on the box";
    EXPECT_EQ(opened(), 0u);
    host.clearSent();
  }
  pointer.click(card, ground());
  EXPECT_EQ(runs(), std::vector<std::string>{"rc@2"});
  pointer.leave();
}

// The pointer that rests on the run through the window shows the name card
// after 200 ms and hides it when it moves on to the plain text, and again
// when it leaves the window.
TEST_F(CardRichTextWindowTest, TheRunsHoverFollowsThePointerInTheWindow) {
  showPieces();
  const auto run = pointOn("Pat Lee");
  const auto plain = pointOn("say ");
  ASSERT_TRUE(run && plain);
  window_events::Pointer pointer(card);
  auto shows = [&] {
    std::vector<bool> out;
    for (const auto& j : nameCards()) out.push_back(j["data"]["show"].get<bool>());
    return out;
  };
  pointer.move(card, *run);
  clock.advance(150);
  pointer.move(card, *plain);
  clock.flush();
  EXPECT_EQ(shows(), std::vector<bool>{});
  pointer.move(card, *run);
  clock.advance(250);
  EXPECT_EQ(shows(), std::vector<bool>{true});
  pointer.move(card, *plain);
  clock.flush();
  EXPECT_EQ(shows(), (std::vector<bool>{true, false}));
  pointer.move(card, *run);
  clock.advance(250);
  pointer.leave();
  clock.flush();
  EXPECT_EQ(shows(), (std::vector<bool>{true, false, true, false}));
}

}  // namespace

namespace {

// A countdown and a timer among the text of a label.
class CardRichTextClockTest : public OneElementCardTest {
 protected:
  const DCPlacedView* label() {
    for (const auto& v : card.placedViews())
      if (v.text) return &v;
    return nullptr;
  }
};

// Each clock is a view of its own on the line, as wide and high as its text,
// centred on the line, and drawn there: it is not broken over two lines
// with the text around it.
TEST_F(CardRichTextClockTest, ClocksAreInlineViewsCentredOnTheirLine) {
  const int64_t now = engine::Scheduler::current().now();
  const std::string items[] = {
      R"({"type":"count_down","finish_time":")" + std::to_string(now / 1000 + 3661) +
          R"(","remind_time":"0","display_type":0})",
      R"({"type":"timer","attr":{"startTime":")" + std::to_string(now - 65000) +
          R"(","status":0}})",
  };
  for (const auto& item : items) {
    SCOPED_TRACE(item);
    showCard(R"(<label id="s" richtext="r" font="14"/>)",
             R"(<custom id="r"><text c="at "/><mix_data id="k">)" + item +
                 R"(</mix_data><text c=" sharp"/></custom>)");
    card.show();
    QCoreApplication::processEvents();
    const auto* v = label();
    ASSERT_TRUE(v);
    const auto boxes = DCRichTextLayout::inlineViews(*v->text, v->rect.width());
    ASSERT_EQ(boxes.size(), 1u) << "the clock is no view of its own";
    DCTextStyle style;
    style.fontSize = 14;
    const std::string shown = item.find("timer") != std::string::npos ? "01:05" : "01:01:01";
    DCRichText clock;
    clock.style = style;
    clock.pieces.push_back({shown, style});
    const DCTextLayoutResult size = DCRichTextLayout::measure(clock, 1e6);
    EXPECT_NEAR(boxes[0].w, size.width, 0.5);
    EXPECT_NEAR(boxes[0].h, size.height, 0.5);
    // After "at " on the first line, and centred on it.
    const DCTextLayoutResult line = DCRichTextLayout::measure(*v->text, v->rect.width());
    EXPECT_EQ(line.lineCount, 1);
    EXPECT_NEAR(boxes[0].y + boxes[0].h / 2, line.height / 2, 1);
    EXPECT_GT(boxes[0].x, 0);
    // Its digits are drawn inside its box.
    QImage picture(card.size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    card.render(&picture);
    if (const char* out = std::getenv("VELACORD_CARD_SCREENSHOT_DIR"))
      picture.save(QString::fromStdString(std::string(out) + "/rich_text_clock.png"));
    const QRectF box(v->rect.topLeft() + QPointF(boxes[0].x, boxes[0].y),
                     QSizeF(boxes[0].w, boxes[0].h));
    int inked = 0;
    for (int x = static_cast<int>(box.left()); x < box.right(); ++x)
      for (int y = static_cast<int>(box.top()); y < box.bottom(); ++y)
        if (qRed(picture.pixel(x, y)) < 128) ++inked;
    EXPECT_GT(inked, 20) << "no digits drawn in the clock's box";
  }
}

}  // namespace
