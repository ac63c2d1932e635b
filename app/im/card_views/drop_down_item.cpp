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

double screenWidthOf(QWidget* view) {
  const QScreen* screen = view && view->screen() ? view->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 1e6;
}

std::string number(const std::optional<double>& v) {
  if (!v) return "null";
  std::string s = std::to_string(*v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s += '0';
  return s;
}

}  // namespace

// The arrow's look and the view that last drew it: the host's word that the
// item's panel opened or closed turns the arrow and redraws that view.
struct DropDownItem::Arrow {
  bool down = true;
  QPointer<QWidget> view;
  std::vector<std::weak_ptr<DCViewNode>> nodes;
  EventBus::Subscription visible;
};

bool DropDownItem::arrowDown() const { return !arrow_ || arrow_->down; }

std::string DropDownRect::toString() const {
  return "DropDownRect{left: " + number(left) + ", bottom: " + number(bottom) + "}";
}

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
  if (auto cached = DynamicEngineLogic::getInstance().queryCacheContent(popoverId.value_or(""));
      cached && cached->is_object()) {
    if (auto t = cached->find("text"); t != cached->end() && t->is_string())
      text = t->get<std::string>();
    if (auto i = cached->find("selectIndex"); i != cached->end() && i->is_number_integer())
      selectIndex = i->get<int64_t>();
  }
  DropDownSpan span;
  span.text = text;
  span.popoverId = popoverId;
  span.selectIndex = selectIndex;
  span.select = select;
  span.data = data;
  span.rect = std::make_shared<DropDownRect>();
  auto tap = [span, logic] {
    const auto& r = *span.rect;
    span.onClickWithPosition(QPointF(r.left.value_or(-1), r.bottom.value_or(-1)), logic);
  };
  DCTextStyle style;
  style.fontSize = fontSize;
  style.color = color;
  std::vector<DCInlinePiece> out;
  const QString chars = QString::fromStdString(text.value_or(""));
  for (qsizetype i = 0; i < chars.size(); ++i) {
    // One piece per character (a surrogate pair stays whole).
    qsizetype n = chars[i].isHighSurrogate() && i + 1 < chars.size() ? 2 : 1;
    DCInlinePiece p;
    p.text = chars.mid(i, n).toStdString();
    p.style = style;
    p.onTap = tap;
    p.clickCursor = true;
    out.push_back(std::move(p));
    i += n - 1;
  }
  if (!arrow_) {
    arrow_ = std::make_shared<Arrow>();
    std::weak_ptr<Arrow> weak = arrow_;
    const std::string id = popoverId.value_or("");
    arrow_->visible = Api2FrontImpl::getEventBus().on<DropDownStateEvent>(
        [weak, id](const DropDownStateEvent& e) {
          auto a = weak.lock();
          // Only an arrow on screen turns.
          if (!a || e.popoverId != id || !a->view) return;
          a->down = !e.visible;
          const std::string image = cardAssetPath(a->down ? kArrowDown : kArrowUp);
          std::erase_if(a->nodes, [](const auto& n) { return n.expired(); });
          for (const auto& n : a->nodes)
            if (auto node = n.lock()) node->imagePath = image;
          a->view->update();
        });
  }
  auto arrow = std::make_shared<DCViewNode>();
  arrow->kind = "image";
  arrow->key = "dropdown_arrow_" + popoverId.value_or("");
  arrow->imagePath = cardAssetPath(arrow_->down ? kArrowDown : kArrowUp);
  arrow->imageFit = "contain";
  arrow->width = arrow->height = kArrowSize;
  std::erase_if(arrow_->nodes, [](const auto& n) { return n.expired(); });
  arrow_->nodes.push_back(arrow);
  // The arrow with 2 of space below it.
  auto arrowBox = std::make_shared<DCViewNode>();
  arrowBox->kind = "column";
  arrowBox->children = {arrow};
  // Every piece, text or arrow, widens the shared area to where it was drawn;
  // the panel opens below it, kept on the screen.
  std::weak_ptr<Arrow> weakArrow = arrow_;
  auto painted = [rect = span.rect, weakArrow](QWidget* view, const QRectF& box) {
    if (auto a = weakArrow.lock()) a->view = view;
    rect->include(box.left(), box.bottom(), screenWidthOf(view));
  };
  for (auto& p : out) p.onPainted = painted;
  DCInlinePiece icon;
  icon.view = arrowBox;
  icon.viewWidth = kArrowSize;
  icon.viewHeight = kArrowSize + 2;
  icon.onTap = tap;
  icon.clickCursor = true;
  icon.onPainted = painted;
  out.push_back(std::move(icon));
  return out;
}

std::optional<std::vector<InteractField>> DropDownItem::getUserInput() {
  if (!data || data->empty() || !select || select->empty() || !selectIndex || *selectIndex == -1)
    return std::nullopt;
  InteractField field;
  field.name = popoverId.value_or("");
  field.value = std::to_string(*selectIndex);
  return std::vector<InteractField>{field};
}
