/*
 * Shows the choices from a JSON description as rows on a shadowed card and asks the host to size
 * the window around it. The constructor sets up the rows, then `measure` fixes the geometry and
 * queues a size report, and `autoScroll` brings the preselected row into view and flashes it. The
 * size report is a coroutine that first reads the window's frame, then sends it back with the new
 * size and the old position. A tap goes the other way, as a custom message carrying the chosen
 * index and text.
 */
#include "app/shell/controls/desktop_drop_down_panel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/services/api2_host.h"
#include "app/services/json_params.h"
#include "app/services/json_text.h"
#include "app/services/log_util.h"
#include "app/shell/controls/hover_item.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kTag[] = "DropDownListPage";
constexpr char kPage[] = "/DropDownListPage";
constexpr double kRadius = 8;
const QColor kShadow(0x00, 0x00, 0x00, 0x14);
// The flash over the chosen row when the list opens on it.
const QColor kHighlight(0x33, 0x77, 0xFF, 0x1A);

// Numbers as the log lines write them: always with a fraction part.
std::string number(double value) { return bounded_json::dump(Json(value)); }

QPainterPath roundedCard(const QRectF& rect) {
  QPainterPath path;
  path.addRoundedRect(rect, kRadius, kRadius);
  return path;
}

// The white ground behind the rows. Its rounded painting does not clip child widgets, which is why
// `measure` gives the list a mask of the same shape.
class Card : public QWidget {
 public:
  explicit Card(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedCard(rect()), Qt::white);
  }
};

// The window's frame as the panel reads it: a map, or its JSON text, whose
// four numbers are 64-bit floats; a whole number does not qualify.
QRectF floatFrame(const channels::EncodableValue& answer) {
  Json map;
  if (const auto* text = answer.getIf<std::string>()) {
    map = bounded_json::parseOrThrow<Json>(*text);
  } else {
    map = fromEncodable(answer);
  }
  // JSON text such as `[1.0]` parses well and is refused here. The exception reaches the coroutine
  // awaiting the frame, so a bad answer leads to no resize.
  if (!map.is_object()) throw HostAnswerFormatError("get_view_frame_on_screen answered no map");
  double v[4];
  const char* keys[] = {"left", "top", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    auto it = map.find(keys[i]);
    if (it == map.end() || !it->is_number_float()) {
      throw HostAnswerFormatError(std::string("frame without a 64-bit float \"") + keys[i] + "\"");
    }
    v[i] = it->get<double>();
  }
  return QRectF(v[0], v[1], v[2], v[3]);
}

// Not awaited: a host that refuses the choice fails it as the engine's uncaught error.
QCoro::Task<> sendChoice(Front2NAMessage message) {
  // The message is a by-value parameter and so lives in the coroutine's frame; a reference to the
  // caller's temporary would dangle, as the caller does not wait.
  co_await Api2Host().toHostMessage(std::move(message));
}

}  // namespace

std::string dropDownEntryText(const Json& element, const std::string& key) {
  if (!element.is_object()) return "";
  auto it = element.find(key);
  if (it == element.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  // The number 3 gives "3" and true gives "true"; null, arrays and objects fall through to the
  // empty text.
  if (it->is_number() || it->is_boolean()) return bounded_json::dump(*it);
  return "";
}

// Each key is checked on its own, so one bad value leaves the others in effect.
DesktopDropDownPanel DesktopDropDownPanel::fromArguments(const Json& arguments) {
  DesktopDropDownPanel panel;
  if (!arguments.is_object()) return panel;
  if (auto it = arguments.find("data"); it != arguments.end() && it->is_array()) panel.data = *it;
  if (auto it = arguments.find("select"); it != arguments.end() && it->is_object()) {
    panel.select = *it;
  }
  // A value of 2.0 or "2" is not an integer in JSON terms and leaves the index at 0. The range is
  // not checked here; `autoScroll` does that against the row count.
  if (auto it = arguments.find("selectIndex");
      it != arguments.end() && it->is_number_integer()) {
    panel.selectIndex = it->get<int64_t>();
  }
  if (auto it = arguments.find("popoverId"); it != arguments.end() && it->is_string()) {
    panel.popoverId = it->get<std::string>();
  }
  return panel;
}

_DesktopDropDownPanelState* DesktopDropDownPanel::createState(QWidget* parent) const {
  return new _DesktopDropDownPanelState(*this, parent);
}

_DesktopDropDownPanelState::_DesktopDropDownPanelState(DesktopDropDownPanel widget,
                                                       QWidget* parent)
    : QWidget(parent),
      widget_(std::move(widget)),
      card_(new Card(this)),
      list_(new LazyListView(card_)),
      clock_(ControlClock::current()) {
  setAttribute(Qt::WA_TranslucentBackground);
  setObjectName(QStringLiteral("DesktopDropDownPanel"));
  const int count = static_cast<int>(widget_.data.size());
  list_->setGeometry(0, 0, static_cast<int>(kCardWidth), static_cast<int>(kMaxListHeight));
  list_->setRows(count, [this, count](int i, QWidget* parent) -> QWidget* {
    HoverItem item;
    item.text = QString::fromStdString(dropDownEntryText(widget_.data[i], "value"));
    // An index outside the data, such as -1, matches no row, so nothing is shown as selected.
    item.isSelected = i == widget_.selectIndex;
    item.onTap = [this, i] { onTapCallback(i); };
    item.index = i;
    item.count = count;
    return item.createState(parent);
  });
  measure();
  later(0, [this] { autoScroll(); });
}

_DesktopDropDownPanelState::~_DesktopDropDownPanelState() {
  // Pending callbacks capture `this` and must not fire after destruction. A size report already
  // under way is no timer; it watches the widget's lifetime itself.
  for (ControlClock::TimerId id : timers_) clock_.cancelTimer(id);
}

void _DesktopDropDownPanelState::later(double delayMs, std::function<void()> callback) {
  // The callback needs its own id, which `startTimer` returns only after the lambda has been made;
  // the shared slot carries it in.
  auto id = std::make_shared<ControlClock::TimerId>();
  *id = clock_.startTimer(delayMs, [this, id, callback = std::move(callback)] {
    // Dropped before the callback runs, so `timers_` lists only pending timers even when the
    // callback starts another one.
    std::erase(timers_, *id);
    callback();
  });
  timers_.push_back(*id);
}

void _DesktopDropDownPanelState::measure() {
  // The list is only as tall as its rows, up to its limit.
  const double listHeight = std::min(kMaxListHeight, list_->contentExtent(kMaxListHeight));
  // Rounded up so that a fractional last row is not cut: content of 90.5 gives a card of 91, and a
  // long list stops at 198.
  const int cardHeight = static_cast<int>(std::ceil(listHeight));
  card_->setGeometry(static_cast<int>(kMargin), static_cast<int>(kMargin),
                     static_cast<int>(kCardWidth), cardHeight);
  list_->setGeometry(0, 0, static_cast<int>(kCardWidth), cardHeight);
  list_->setMask(QRegion(roundedCard(QRectF(0, 0, kCardWidth, cardHeight))
                             .toFillPolygon()
                             .toPolygon()));
  // The margin on each side leaves room for the shadow. A full card of 244 by 198 makes a page of
  // 264 by 218.
  const QSizeF size(kCardWidth + 2 * kMargin, cardHeight + 2 * kMargin);
  // An unchanged size queues no report; `measured_` starts empty, so the first call gets past
  // this.
  if (measured_ == size) return;
  measured_ = size;
  later(0, [this, size] { engine::detach(_updatePageSize(size)); });
}

void _DesktopDropDownPanelState::autoScroll() {
  const int64_t index = widget_.selectIndex;
  // Compared as 64-bit before the cast to int below, so a huge index cannot wrap into a valid row.
  // An empty list returns here too.
  if (index < 0 || index >= list_->itemCount()) return;
  const int row = static_cast<int>(index);
  later(kScrollMs, [this, row] {
    // Rows near the end cannot reach the top: with a row top of 300 and a scroll limit of 250, the
    // list goes to 250.
    list_->jumpTo(std::min(list_->rowTop(row), list_->maxScrollExtent()));
    list_->setHighlight(row, kHighlight);
    later(kHighlightMs, [this] { list_->setHighlight(std::nullopt); });
  });
}

void _DesktopDropDownPanelState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The card is a child widget and is painted over this, so the shadow shows only where it sticks
  // out from under the card.
  const QRectF card = QRectF(card_->geometry());
  // One shadow, 2 below the card with a blur of 1: a faint rim, then the body.
  painter.fillPath(roundedCard(card.translated(0, 2).adjusted(-0.5, -0.5, 0.5, 0.5)),
                   QColor(0, 0, 0, kShadow.alpha() / 2));
  painter.fillPath(roundedCard(card.translated(0, 2)), kShadow);
}

void _DesktopDropDownPanelState::onTapCallback(int index) {
  if (index < 0 || index >= static_cast<int>(widget_.data.size())) return;
  std::string textKey;
  if (auto it = widget_.select.find("textKey"); it != widget_.select.end() && it->is_string()) {
    textKey = it->get<std::string>();
  }
  // The reported text can differ from the one shown: with a `textKey` of "name", the row {"value":
  // "A", "name": "Alpha"} displays A and reports Alpha.
  const std::string text = dropDownEntryText(widget_.data[index], textKey);
  Json params = Json::object();
  // `select` and `popoverId` go back as they were received, next to the new index and text.
  params["select"] = widget_.select;
  params["popoverId"] = widget_.popoverId;
  params["selectIndex"] = index;
  params["text"] = text;
  engine::detach(sendChoice(
      Front2NAMessage{"front_msg_type_custom", "drop_down_call_back", toJsonText(params)}));
}

QCoro::Task<QRectF> _DesktopDropDownPanelState::getViewFrameOnScreen() {
  const channels::EncodableValue answer =
      co_await DesktopChannelManager::instance().sendMessage("get_view_frame_on_screen");
  co_return floatFrame(answer);
}

QCoro::Task<void> _DesktopDropDownPanelState::setWindowFrameOnScreen(double height, double left,
                                                                     double top, double width) {
  // The parameters run height, left, top, width, all doubles, so a swapped pair would compile; the
  // named fields keep the mapping visible.
  WindowFrameRequest request;
  request.left = left;
  request.top = top;
  request.width = width;
  request.height = height;
  request.animate = true;
  request.page = kPage;
  co_await DesktopChannelManager::instance().setWindowFrameOnScreen(std::move(request));
}

QCoro::Task<void> _DesktopDropDownPanelState::_updatePageSize(QSizeF size) {
  const double width = size.width();
  const double height = size.height();
  // Only a new, finite, non-zero height leads to a resize. A change of width alone does not, which
  // suffices while `measure` always passes a width of 264.
  if ((_height == 0 || _height != height) && std::isfinite(height) && height != 0 &&
      width != 0) {
    LogUtil::info(kTag, "onHeightChanged");
    LogUtil::info(kTag, "UpdateSize,width: " + number(width) + ",height: " + number(height));
    // Stored before the first suspension, so another call with the same height during the wait
    // does not send a second request.
    _height = height;
    QPointer<QWidget> self(this);
    const QRectF frame = co_await getViewFrameOnScreen();
    // The host may have closed the window meanwhile.
    if (!self) co_return;
    const double newWidth = std::ceil(width);
    const double newHeight = std::ceil(height);
    // What follows this wait uses only locals of the coroutine, so the widget is not checked
    // again.
    co_await setWindowFrameOnScreen(newHeight, frame.left(), frame.top(), newWidth);
    LogUtil::info(kTag, "UpdateSize, left:" + number(frame.left()) + ",top:" +
                            number(frame.top()) + ",width: " + number(newWidth) +
                            ",height: " + number(newHeight));
  } else {
    LogUtil::waring(kTag, "oldHeight == height");
  }
}
