/*
 * Builds a drop-down as inline pieces of rich text, one for each character and one for the arrow,
 * and handles the choice made in its panel. As the pieces are painted they widen one shared
 * rectangle, and a tap on any of them opens the panel at that rectangle's left and bottom. The
 * answer is checked against the drop-down's id and sent out on the event bus. A separate event
 * about the panel's visibility turns the arrow without a rebuild. The chosen text and index come
 * back from the engine logic's cache at the next build.
 */
#include "app/im/card_views/drop_down_item.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "app/im/cards/card_events.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/text_link_util.h"
#include "app/services/api2_front_impl.h"
#include "app/services/event_bus.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using json = nlohmann::ordered_json;
constexpr char kTag[] = "DropDownItem";
constexpr double kPanelWidth = 246;
constexpr double kArrowSize = 12;
// Space above each character, inside its tap area.
constexpr double kSpaceAbove = 2;
// Wide enough that measuring a single character does not wrap or cut it.
constexpr double kUnbounded = 1e7;

// With no screen at all the width is so large that the panel's left edge is not moved.
double screenWidthOf(QWidget* view) {
  const QScreen* screen = view && view->screen() ? view->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 1e6;
}

// Drops the padding zeros of std::to_string but keeps one decimal: "12.500000" becomes "12.5", and
// "12.000000" becomes "12.0".
std::string number(const std::optional<double>& v) {
  if (!v) return "null";
  std::string s = std::to_string(*v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s += '0';
  return s;
}

// After every frame that drew a piece: the rectangle takes its box in.
std::function<void(QWidget*, const QRectF&)> widening(std::shared_ptr<DropDownRect> rect) {
  // The callback shares ownership of the rectangle, so it stays valid for as long as a piece may
  // still be painted.
  return [rect = std::move(rect)](QWidget* view, const QRectF& box) {
    rect->include(box.left(), box.bottom(), screenWidthOf(view));
  };
}

}  // namespace

// The arrow's flag, the pictures it was built as and the view that last
// drew it (none: not on screen): the host's word that the item's panel
// opened or closed turns the arrow and redraws that view.
struct DropDownIconWidget::State {
  bool arrowDown = true;
  // Becomes null by itself when the widget is destroyed, which the event handler takes as not on
  // screen.
  QPointer<QWidget> view;
  // The state outlives single builds, so several picture nodes may be listed; they are weak so
  // that old ones can go.
  std::vector<std::weak_ptr<DCViewNode>> images;
  EventBus::Subscription visible;

  static std::shared_ptr<State> start(const std::string& popoverId) {
    auto state = std::make_shared<State>();
    // The subscription is a member of this state, so a strong capture in its handler would make
    // the state keep itself alive.
    std::weak_ptr<State> weak = state;
    state->visible = Api2FrontImpl::getEventBus().on<DropDownStateEvent>(
        [weak, popoverId](const DropDownStateEvent& e) {
          auto s = weak.lock();
          // Only an arrow on screen turns.
          if (!s || e.popoverId != popoverId || !s->view) return;
          // An open panel turns the arrow up, a closed one turns it down. Nodes already built get
          // the new picture, and update() repaints the view.
          s->arrowDown = !e.visible;
          const std::string image = s->imagePath();
          std::erase_if(s->images, [](const auto& n) { return n.expired(); });
          for (const auto& n : s->images)
            if (auto node = n.lock()) node->imagePath = image;
          s->view->update();
        });
    return state;
  }
  std::string imagePath() const {
    return cardAssetPath(arrowDown ? DropDownItem::kArrowDown : DropDownItem::kArrowUp);
  }
};

// Before the first build there is no state yet, and the arrow counts as down.
bool DropDownItem::arrowDown() const { return !arrow_ || arrow_->arrowDown; }

std::string DropDownRect::toString() const {
  return "DropDownRect{left: " + number(left) + ", bottom: " + number(bottom) + "}";
}

// Takes the leftmost left and the lowest bottom of the pieces, then moves left so that the panel
// fits the screen. On a screen 1000 wide, a piece at 800 gives 800 + 246 = 1046, so left becomes
// 754; a next piece at 812 changes nothing.
void DropDownRect::include(double pieceLeft, double pieceBottom, double screenWidth) {
  if (!left || pieceLeft < *left) left = pieceLeft;
  if (!bottom || pieceBottom > *bottom) bottom = pieceBottom;
  if (*left + kPanelWidth > screenWidth) left = screenWidth - kPanelWidth;
}

std::string DropDownSelectEvent::toString() const {
  return "DropDownSelectEvent{popoverId: " + popoverId + ", text: " + text +
         ", select: " + bounded_json::dump(select) +
         ", selectIndex: " + std::to_string(selectIndex) + "}";
}

// No answer, or one that is no object, sends nothing. Missing or mistyped fields fall back to
// empty text, an empty object or index 0.
void DropDownSpan::onResult(const std::optional<json>& answer) const {
  if (!answer || !answer->is_object()) return;
  LogUtil::waring("DropDownSpan", "callbackData " + bounded_json::dump(*answer));
  auto textOf = [&](const char* name) {
    const auto it = answer->find(name);
    return it != answer->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  DropDownSelectEvent event;
  event.popoverId = textOf("popoverId");
  event.text = textOf("text");
  const auto select = answer->find("select");
  event.select = select != answer->end() && select->is_object() ? *select : json::object();
  const auto index = answer->find("selectIndex");
  event.selectIndex =
      index != answer->end() && index->is_number_integer() ? index->get<int64_t>() : 0;
  // An answer for another drop-down is not ours.
  if (event.popoverId != popoverId.value_or("")) return;
  Api2FrontImpl::getEventBus().fire(event);
}

// The action keeps a copy of the span, so it does not depend on the object that made it. The
// rectangle in that copy is still the shared one.
std::function<void()> DropDownSpan::tapAction(DynamicCardLogic* logic) const {
  return [span = *this, logic] {
    // Read at the time of the tap, since painting fills the rectangle after the pieces are built.
    // Nothing painted yet gives -1 for both values.
    const DropDownRect& r = *span.rect;
    span.onClickWithPosition(QPointF(r.left.value_or(-1), r.bottom.value_or(-1)), logic);
  };
}

DCInlinePiece DropDownTextWidget::build() const {
  DCRichText text;
  text.style = style;
  text.maxLines = 1;
  text.pieces.push_back({character, style});
  // Measured before the text is moved into the node below. The extra space on top is not part of
  // this size, so it is added to the piece's height.
  const DCTextLayoutResult size = DCRichTextLayout::measure(text, kUnbounded);
  auto shown = std::make_shared<DCViewNode>();
  shown->kind = "richtext";
  shown->richText = std::make_shared<DCRichText>(std::move(text));
  shown->margins.top = kSpaceAbove;
  auto area = std::make_shared<DCViewNode>();
  area->kind = "column";
  area->children = {shown};
  DCInlinePiece p;
  p.view = area;
  p.viewWidth = size.width;
  p.viewHeight = size.height + kSpaceAbove;
  p.onTap = onTap;
  p.pressFeedback = true;
  p.clickCursor = true;
  p.onPainted = widening(rect);
  // A selection copies the character.
  p.selectionText = character;
  return p;
}

std::shared_ptr<DCViewNode> DropDownIconWidget::buildImage() const {
  auto image = std::make_shared<DCViewNode>();
  image->kind = "image";
  image->key = "dropdown_arrow_" + popoverId;
  image->imagePath = state->imagePath();
  image->imageFit = "contain";
  image->width = image->height = kArrowSize;
  // Each build adds a node, so expired ones are removed here to keep the list from growing.
  std::erase_if(state->images, [](const auto& n) { return n.expired(); });
  state->images.push_back(image);
  return image;
}

DCInlinePiece DropDownIconWidget::build() const {
  // The picture with 2 of space below it.
  auto area = std::make_shared<DCViewNode>();
  area->kind = "column";
  area->children = {buildImage()};
  DCInlinePiece icon;
  icon.view = area;
  icon.viewWidth = kArrowSize;
  icon.viewHeight = kArrowSize + 2;
  icon.onTap = onTap;
  icon.clickCursor = true;
  icon.pressFeedback = true;
  std::weak_ptr<State> weak = state;
  // Every painting records the view, which is how the state learns which widget to redraw. The
  // state is held weakly, as the pieces need not keep it alive.
  icon.onPainted = [weak, widen = widening(rect)](QWidget* view, const QRectF& box) {
    if (auto s = weak.lock()) s->view = view;
    widen(view, box);
  };
  return icon;
}

// Works on UTF-16 units: for a letter, an emoji and a letter, the size is 4 and the pieces are 3.
// At the emoji n is 2, so i moves from 1 to 2 here and to 3 in the loop header.
std::vector<DCInlinePiece> DropDownTextSpan::buildSpan(DynamicCardLogic* logic) const {
  DCTextStyle style;
  style.fontSize = fontSize;
  style.color = color;
  const auto tap = tapAction(logic);
  std::vector<DCInlinePiece> out;
  const QString chars = QString::fromStdString(text.value_or(""));
  for (qsizetype i = 0; i < chars.size(); ++i) {
    // One piece per character (a surrogate pair stays whole).
    const qsizetype n = chars[i].isHighSurrogate() && i + 1 < chars.size() ? 2 : 1;
    out.push_back(DropDownTextWidget{chars.mid(i, n).toStdString(), style, rect, tap}.build());
    i += n - 1;
  }
  return out;
}

DCInlinePiece DropDownImageSpan::buildSpan(DynamicCardLogic* logic) const {
  return DropDownIconWidget{rect, tapAction(logic), popoverId.value_or(""), iconState}.build();
}

// Without a logic no panel is asked for. Otherwise the call returns at once and the answer is
// handled when it arrives.
void DropDownSpan::onClickWithPosition(QPointF offset, DynamicCardLogic* logic) const {
  LogUtil::waring("DropDownSpan", "dropDownRect " + (rect ? rect->toString() : "null"));
  if (!logic) return;
  auto self = *this;
  engine::detach(
      [](DropDownSpan span, QPointF offset, DynamicCardLogic* logic) -> QCoro::Task<void> {
        const auto answer = co_await DynamicEngineLogic::getInstance().showDropDownPanel(
            span.popoverId.value_or(""), offset, span.text.value_or(""),
            span.data.value_or(json::array()), span.select.value_or(json::object()),
            span.selectIndex.value_or(0), *logic);
        span.onResult(answer);
      }(std::move(self), offset, logic));
}

// Text fields are strict: a value of another type throws, while a missing or null one is simply
// absent. A select that is no object or a data that is no array is passed over without an error.
// The selected index is not read here; getDropDownSpanList() takes it from the cache.
void DropDownItem::createFromJsonObj(const json& object) {
  if (!object.is_object()) throw CardContentError("dropDown: content is no JSON object");
  auto textOf = [&](const char* name) -> std::optional<std::string> {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw CardContentError(std::string("dropDown: ") + name + " is no text");
    return it->get<std::string>();
  };
  color = IDCAbilityNumColorParser::parseColorWithDefault(textOf("color"), "#3377FF");
  text = textOf("text");
  popoverId = textOf("popoverId");
  if (auto it = object.find("select"); it != object.end() && it->is_object()) select = *it;
  if (auto it = object.find("data"); it != object.end() && it->is_array()) data = *it;
  attrs = std::make_shared<DCAttrEventBasic>(key);
  LogUtil::waring(kTag, "color:" + std::to_string(color) + ", text:" + text.value_or("null") +
                            ", popoverId:" + popoverId.value_or("null") +
                            ", select:" + (select ? bounded_json::dump(*select) : "null") +
                            ", dataSource:" + (data ? bounded_json::dump(*data) : "null"));
}

std::vector<DCInlinePiece> DropDownItem::getDropDownSpanList(double fontSize,
                                                             DynamicCardLogic* logic) {
  // A choice kept under the drop-down's id overrides the text from the card. It is stored in the
  // item's own fields, so getUserInput() sees the same index.
  if (auto cached = DynamicEngineLogic::getInstance().queryCacheContent(popoverId.value_or(""));
      cached && cached->is_object()) {
    if (auto t = cached->find("text"); t != cached->end() && t->is_string())
      text = t->get<std::string>();
    if (auto i = cached->find("selectIndex"); i != cached->end() && i->is_number_integer())
      selectIndex = i->get<int64_t>();
  }
  // One rectangle for the pieces of this build.
  DropDownSpan span;
  span.text = text;
  span.popoverId = popoverId;
  span.selectIndex = selectIndex;
  span.select = select;
  span.data = data;
  // Made anew, so positions painted for an earlier build do not carry over; all pieces of this one
  // share it.
  span.rect = std::make_shared<DropDownRect>();
  DropDownTextSpan texts;
  // Assigns just the common base part; the fields of the derived span are set separately.
  static_cast<DropDownSpan&>(texts) = span;
  texts.fontSize = fontSize;
  texts.color = color;
  std::vector<DCInlinePiece> out = texts.buildSpan(logic);
  // Created once and kept across builds, so a rebuild while the panel is open still draws the
  // arrow as it stands.
  if (!arrow_) arrow_ = DropDownIconWidget::State::start(popoverId.value_or(""));
  DropDownImageSpan arrow;
  static_cast<DropDownSpan&>(arrow) = span;
  arrow.iconState = arrow_;
  // Added last, so the arrow follows the text, and stands alone when the text is empty.
  out.push_back(arrow.buildSpan(logic));
  return out;
}

// Gives a field only when there are options, a non-empty selection and a known index other than
// -1. The value is the index as text: the third option, index 2, is sent as "2". Index 0 is a
// valid choice.
std::optional<std::vector<InteractField>> DropDownItem::getUserInput() {
  if (!data || data->empty() || !select || select->empty() || !selectIndex || *selectIndex == -1)
    return std::nullopt;
  InteractField field;
  field.name = popoverId.value_or("");
  field.value = std::to_string(*selectIndex);
  return std::vector<InteractField>{field};
}
