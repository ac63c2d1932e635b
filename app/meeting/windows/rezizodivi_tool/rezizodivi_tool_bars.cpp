/*
 * Builds and paints the floating tool bar and the rows of choices its menus use. The select bar
 * creates its model when first shown and rebuilds its whole row of item views on each model
 * change, so the views hold no state of the model beyond what they were built with. A click on an
 * item travels back to the model through a posted task, and the model's next notification redraws
 * the row. Property bars work apart from that model: they read a starting value from JSON
 * arguments, keep their own choice and send it as a message to the parent window.
 */
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_bars.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/extras/menu/color_item.h"
#include "app/shell/controls/adapt.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/tap_slop.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/engine/window_input.h"

// Rings are painted from the outermost inwards, so their alpha adds up towards the box. With a
// blur of 5 the outer ring has alpha 0.02 and the inner one 0.10. Each ring sits 1 lower than
// centred, which makes the shadow fall slightly downwards. The alpha of the given colour is
// replaced, and the painter is left without a pen and with the last ring's brush, so a caller sets
// its own brush before drawing the box.
void paintSoftShadow(QPainter& p, const QRectF& box, double radius, QColor color, int blur) {
  p.setPen(Qt::NoPen);
  for (int i = blur; i >= 1; --i) {
    color.setAlphaF(0.10 * (blur - i + 1) / blur);
    p.setBrush(color);
    p.drawRoundedRect(box.adjusted(-i, -i + 1, i, i + 1), radius + i, radius + i);
  }
}

namespace {

using Item = RezizOdiviItemType;
using State = RezizOdiviItemState;
using Json = nlohmann::ordered_json;

const QString kBoard = QStringLiteral("images/meeting/white_board/");
// Each item view names its item, so that the bar can name its tap targets.
constexpr char kItemNameProperty[] = "rezizodiviItem";
constexpr QRgb kLine = 0xFFB8BFCC;

// The row's name once the bar serves a board or a screen, as its view type
// names it ("RezizOdiviSelectBar.rezizodiviShare"); without a view type the
// row has none, so the host can tell the bar that serves apart from the bar
// that has only opened.
QString rowName(RezizOdiviViewType type) {
  const char* name = nullptr;
  switch (type) {
    case RezizOdiviViewType::none: return {};
    case RezizOdiviViewType::rezizodiviShare: name = "rezizodiviShare"; break;
    case RezizOdiviViewType::screenShare: name = "screenShare"; break;
    case RezizOdiviViewType::rezizodiviViewer: name = "rezizodiviViewer"; break;
    case RezizOdiviViewType::screenViewer: name = "screenViewer"; break;
  }
  return QStringLiteral("RezizOdiviSelectBar.") + QLatin1String(name);
}

// One tool button, painted from its own copy of the item. The copy is not changed after
// construction: a new selected or disabled state appears because the select bar builds a new view.
// Only the hover and pressed looks change within a view's life.
class BottomItemView : public QWidget {
 public:
  BottomItemView(RezizOdiviBottomItem item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
    setObjectName(QStringLiteral("RezizOdiviBottomItem"));
    setAccessibleName(RezizOdiviBottomItem::title(item_.item));
    setProperty(kItemNameProperty, QString::fromLatin1(RezizOdiviBottomItem::itemName(item_.item)));
    setFixedSize(RezizOdiviBottomItem::kWidth, RezizOdiviBottomItem::kHeight);
    setAttribute(Qt::WA_Hover);
  }
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }

 protected:
  bool disabled() const { return item_.state == State::disable; }
  void enterEvent(QEnterEvent*) override {
    // Hover is refused here and the press in mousePressEvent(), so a disabled item gets no
    // background plate and paints its disabled icon.
    if (disabled()) return;
    hovered_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    update();
  }
  // The pressed look follows the button; the click is a tap, which a press
  // moved too far from where it went down no longer is.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || disabled()) return;
    pressed_ = true;
    tap_.press(e->globalPosition());
    update();
  }
  void mouseMoveEvent(QMouseEvent* e) override { tap_.move(e->globalPosition()); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || disabled()) return;
    // The tap is ended and the pressed look cleared before the callback runs; the callback comes
    // last so that nothing here uses the view after it.
    const bool click = tap_.release(e->globalPosition()) == TapSlop::Release::tap;
    pressed_ = false;
    update();
    if (click && item_.onClick) item_.onClick(item_.item);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered_ || pressed_)
      paintAsset(p, kBoard + "icon_white_board_item_bg.svg", QRectF(3, 4, width() - 6, height() - 8));
    // A 24 box centred in the width, less 1 on each side: in a 56-wide item the icon starts at x
    // 17 and y 6 and is 22 square.
    const QRectF iconBox((width() - 24) / 2.0 + 1, 5 + 1, 22, 22);
    paintAsset(p, RezizOdiviBottomItem::iconPath(item_.item, item_.state, pressed_), iconBox);
    TextStyle style = baseTextStyle(9);
    p.setFont(style.font);
    p.setPen(RezizOdiviBottomItem::titleColor(item_.state, pressed_));
    // The title strip starts at 46 - 4 - 14 = 28, just where the icon ends.
    p.drawText(QRectF(0, height() - 4 - 14, width(), 14), Qt::AlignCenter,
               RezizOdiviBottomItem::title(item_.item));
  }

 private:
  RezizOdiviBottomItem item_;
  bool hovered_ = false;
  bool pressed_ = false;
  TapSlop tap_;
};

// The drag handle: the host moves the window with the pointer.
class DragHandle : public QWidget {
 public:
  DragHandle(std::function<void()> onPress, QWidget* parent) : QWidget(parent), onPress_(std::move(onPress)) {
    setObjectName(QStringLiteral("RezizOdiviDragHandle"));
    setFixedSize(20, 40);
  }

 protected:
  void enterEvent(QEnterEvent*) override { hovered_ = true, update(); }
  void leaveEvent(QEvent*) override { hovered_ = false, update(); }
  void mousePressEvent(QMouseEvent* e) override {
    // Acts on the press rather than the release, since the button has to be still down for a drag
    // to follow.
    if (e->button() == Qt::LeftButton && onPress_) onPress_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintAsset(p, kBoard + (hovered_ ? "drag_hover.svg" : "drag_normal.svg"), rect());
  }

 private:
  std::function<void()> onPress_;
  bool hovered_ = false;
};

// The whole 20 by 46 strip takes the tap, although the cross fills just a 12 by 12 square at its
// top right, from x 6 and y 2.
class CloseButton : public QWidget {
 public:
  CloseButton(std::function<void()> onClick, QWidget* parent) : QWidget(parent), onClick_(std::move(onClick)) {
    setObjectName(QStringLiteral("RezizOdiviCloseButton"));
    setFixedSize(20, RezizOdiviSelectBar::kBarHeight);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) tap_.press(e->globalPosition());
  }
  void mouseMoveEvent(QMouseEvent* e) override { tap_.move(e->globalPosition()); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    if (tap_.release(e->globalPosition()) == TapSlop::Release::tap && onClick_) onClick_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintAsset(p, kBoard + "close.svg", QRectF(width() - 14, 2, 12, 12));
  }

 private:
  std::function<void()> onClick_;
  TapSlop tap_;
};

// One physical pixel wide: 1 over the window's adaptation scale.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent)
      : QWidget(parent), line_(1 / (Adapt::ratio > 0 ? Adapt::ratio : 1)) {
    setObjectName(QStringLiteral("RezizOdiviDivider"));
    setProperty("lineWidth", line_);
    // A widget has whole-number sizes, so the width is rounded up and the thinner line is centred
    // in it. At a scale of 2 the line is 0.5 wide in a widget 1 wide and starts at x 0.25.
    setFixedSize(std::max(1, static_cast<int>(std::ceil(line_))), 20);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kLine));
    p.drawRoundedRect(QRectF((width() - line_) / 2, 0, line_, height()), 1, 1);
  }

 private:
  double line_;
};

}  // namespace

// ---- items --------------------------------------------------------------------------------

const char* RezizOdiviBottomItem::itemName(RezizOdiviItemType item) {
  // Indexed by the enum's numeric value, so the names must stay in the order of
  // RezizOdiviItemType. They also form the icon file names and the tap target names, so renaming
  // one affects both.
  static constexpr const char* kNames[] = {"mouse", "laser", "select", "pen",   "highlight",
                                           "eraser", "graph", "undo",  "redo",  "text",
                                           "clear", "permission", "save"};
  return kNames[static_cast<int>(item)];
}

QString RezizOdiviBottomItem::iconPath(RezizOdiviItemType item, RezizOdiviItemState state, bool pressed) {
  // A press outranks the state: a pressed normal pen uses "pen_selected.svg", while a disabled
  // undo uses "undo_disable.svg".
  const char* suffix = pressed || state == State::selected ? "_selected"
                       : state == State::disable           ? "_disable"
                                                           : "";
  return kBoard + "bottom/" + itemName(item) + suffix + ".svg";
}

QString RezizOdiviBottomItem::title(RezizOdiviItemType item) {
  const S s;
  std::string text;
  switch (item) {
    case Item::mouse: text = s.white_board_mouse(); break;
    case Item::laser: text = s.white_board_laser(); break;
    case Item::select: text = s.white_board_select(); break;
    case Item::pen: text = s.white_board_painting(); break;
    case Item::highlight: text = s.white_board_highlighter(); break;
    case Item::eraser: text = s.white_board_erasing(); break;
    case Item::graph: text = s.white_board_graph(); break;
    case Item::undo: text = s.white_board_undo(); break;
    case Item::redo: text = s.white_board_recover(); break;
    case Item::text: text = s.white_board_text(); break;
    case Item::clear: text = s.white_board_clear(); break;
    case Item::permission: text = s.white_board_permission(); break;
    case Item::save: text = s.white_board_save(); break;
  }
  return QString::fromStdString(text);
}

// Tests in the same order as iconPath(), so that icon and title agree on the look.
QColor RezizOdiviBottomItem::titleColor(RezizOdiviItemState state, bool pressed) {
  if (pressed || state == State::selected) return QColor::fromRgba(kSelectedColor);
  if (state == State::disable) return QColor::fromRgba(kDisabledColor);
  return QColor::fromRgba(kTitleColor);
}

// The view copies the item, so a temporary item may be used to build it. The parent owns the view;
// without a parent the caller does.
QWidget* RezizOdiviBottomItem::build(QWidget* parent) const { return new BottomItemView(*this, parent); }

// ---- the select bar -------------------------------------------------------------------------

RezizOdiviSelectBar::RezizOdiviSelectBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("RezizOdiviSelectBar"));
  setAttribute(Qt::WA_TranslucentBackground);
}

RezizOdiviSelectBar::~RezizOdiviSelectBar() {
  // Disposal is explicit because a running click task can briefly hold another reference to the
  // model; such tasks test isDisposed() before they act.
  if (state_) state_->dispose();
}

void RezizOdiviSelectBar::registerPage() {
  // The builder ignores the route's arguments and makes a new bar on each call.
  DesktopSovikRouter::setPageBuilder("RezizOdiviSelectBar", [](const nlohmann::ordered_json&) {
    return RezizOdiviToolBarManager::rezizodiviToolBar();
  });
}

std::unique_ptr<QWidget> RezizOdiviToolBarManager::rezizodiviToolBar() {
  return std::make_unique<RezizOdiviSelectBar>();
}

void RezizOdiviSelectBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A bar that is hidden and shown again keeps its model and its listener, so the listener is
  // added once. The first build is called by hand, as it must not wait for a change.
  if (state_) return;
  state_ = RezizOdiviToolStateChangeNotifier::create();
  state_->addListener([this] { build(); });
  build();
}

QSize RezizOdiviSelectBar::sizeHint() const {
  // Before the first build there is no row and the hint is just the margins, 20 by 66. The margin
  // of 10 also gives the shadow its room.
  const int row = row_ ? row_->sizeHint().width() : 0;
  return QSize(row + 2 * kMargin, kBarHeight + 2 * kMargin);
}

// Replaces the row instead of patching it. Deleting the old row destroys its item views at once,
// including one whose click led here, which is why item clicks are posted.
void RezizOdiviSelectBar::build() {
  if (!state_ || state_->isDisposed()) return;
  // A prefix test: "en" and "en_US" match, while a locale with "en" further along does not.
  state_->isEnglish = MessageService::instance().currentLocale().rfind("en", 0) == 0;
  // Set up before the row is made, because Divider reads Adapt::ratio once, in its constructor.
  Adapt::initialize(this);
  delete row_;
  row_ = new QWidget(this);
  row_->setObjectName(rowName(state_->viewType));
  auto* line = new QHBoxLayout(row_);
  line->setContentsMargins(10, 0, 10, 0);
  line->setSpacing(0);
  line->addWidget(new DragHandle([this] { _startDragWindow(); }, row_), 0, Qt::AlignVCenter);
  auto click = [this](Item item) { _itemClickAction(item); };
  for (Item item : state_->leftList) {
    // Items on the left are either selected or normal. On the right, undo and redo take their
    // states from the model and the others are normal.
    const State s = item == state_->selectItemType ? State::selected : State::normal;
    line->addWidget(RezizOdiviBottomItem{item, s, click}.build(row_));
  }
  line->addSpacing(4);
  line->addWidget(new Divider(row_), 0, Qt::AlignVCenter);
  line->addSpacing(4);
  for (Item item : state_->rightList) {
    const State s = item == Item::undo   ? state_->undoState
                    : item == Item::redo ? state_->redoState
                                         : State::normal;
    line->addWidget(RezizOdiviBottomItem{item, s, click}.build(row_));
  }
  line->addWidget(new CloseButton([this] { _closeButtonAction(); }, row_));
  placeRow();
  // A child added to a window that is already visible stays hidden until it is shown. The size
  // hint follows the new row, and the plate behind it is painted by the bar itself, so both the
  // geometry and the bar are refreshed too.
  row_->show();
  updateGeometry();
  update();
}

// Centred in the window, as narrow as its items.
void RezizOdiviSelectBar::placeRow() {
  // A resize can arrive before the first build has made a row.
  if (!row_) return;
  const int w = row_->layout()->sizeHint().width();
  // In an 800 by 66 window a row 700 wide goes to x 50 and y 10. In a window narrower than the
  // row, x is negative and the row runs past both sides equally.
  row_->setGeometry((width() - w) / 2, (height() - kBarHeight) / 2, w, kBarHeight);
  // The host taps an item by its name ("RezizOdiviItem.undo"): the items
  // share one view name.
  row_->layout()->activate();
  // The layout has just been activated, so item geometries are current. They are relative to the
  // row and are moved into the bar's coordinates: the first item, at x 30 after the margin and the
  // handle, lies at 80 when the row is at 50. The whole map is replaced, so items of an earlier
  // row do not linger.
  QVariantMap targets;
  for (QWidget* item : row_->findChildren<QWidget*>(QStringLiteral("RezizOdiviBottomItem")))
    targets.insert(QStringLiteral("RezizOdiviItem.") + item->property(kItemNameProperty).toString(),
                   QRectF(item->geometry().translated(row_->pos())));
  setProperty(engine::kTapTargetsProperty, targets);
}

void RezizOdiviSelectBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeRow();
}

void RezizOdiviSelectBar::paintEvent(QPaintEvent*) {
  if (!row_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF bar = QRectF(row_->geometry());
  // The shadow leaves the painter without a pen, so the white plate below it gets no outline.
  paintSoftShadow(p, bar, 5, QColor::fromRgba(kLine), 5);
  p.setBrush(Qt::white);
  p.drawRoundedRect(bar, 5, 5);
}

void RezizOdiviSelectBar::_itemClickAction(RezizOdiviItemType item) {
  // The click may rebuild this bar and so the item that was clicked.
  engine::Scheduler::current().post([weak = std::weak_ptr(state_), item] {
    if (auto state = weak.lock(); state && !state->isDisposed()) state->selectBarItemAction(item);
  });
}

void RezizOdiviSelectBar::_closeButtonAction() {
  if (state_) state_->hiddenToolBarAction();
}

void RezizOdiviSelectBar::_startDragWindow() { DesktopChannelManager::instance().startDragWindow(); }

// ---- property bars --------------------------------------------------------------------------

const std::array<uint32_t, 9>& RezizOdiviPropertyBar::palette() {
  // The order is that of the swatches on screen, and a colour's index is its place here. The first
  // entry is also the default of the colours bar.
  static const std::array<uint32_t, 9> colors = {0xFF1A1C1F, 0xFF808080, 0xFFFF3A3A,
                                                 0xFFFFBC0F, 0xFF3CC745, 0xFF0BD9A5,
                                                 0xFF26B7FF, 0xFF3377FF, 0xFF974DFF};
  return colors;
}

namespace {

// What differs between the kinds of bar. The key serves both ways: the constructor reads the
// starting value under it and message() sends the choice under it.
struct KindSpec {
  const char* key;
  int action;
  int count;
  // An ARGB value for colours, an index for the others. It is 64 bits wide because an opaque ARGB
  // value does not fit a signed 32-bit integer.
  int64_t fallback;
};

// The counts must match the palette, the name tables in iconPath() and the divisors in itemBox(),
// since those are indexed or laid out by them. A default of 2 for lines is the third choice,
// "line_3.svg".
KindSpec spec(RezizOdiviPropertyBar::Kind kind) {
  using K = RezizOdiviPropertyBar::Kind;
  switch (kind) {
    case K::colors: return {"selectColor", 8, 9, 0xFF1A1C1F};
    case K::lines: return {"selectLinesType", 9, 5, 2};
    case K::graph: return {"selectGraphType", 10, 6, 0};
    case K::fill: return {"selectFillType", 11, 3, 0};
    case K::text: return {"selectTextType", 12, 4, 1};
  }
  return {"", 0, 0, 0};
}

}  // namespace

RezizOdiviPropertyBar::RezizOdiviPropertyBar(Kind kind, const Json& arguments, QWidget* parent)
    : QWidget(parent), kind_(kind), current_(spec(kind).fallback) {
  setObjectName(QStringLiteral("RezizOdiviPropertyBar"));
  const KindSpec s = spec(kind);
  // A value of another kind or out of range keeps the default.
  const Json& given = RezizOdiviToolStateChangeNotifier::valueAt(arguments, s.key);
  if (given.is_number_integer()) {
    const int64_t v = given.get<int64_t>();
    const bool valid = kind == Kind::colors ? v >= 0 && v <= 0xFFFFFFFFLL : v >= 0 && v < s.count;
    if (valid) current_ = v;
  }
  setFixedSize(sizeHint());
}

int RezizOdiviPropertyBar::count() const { return spec(kind_).count; }

// The index is not checked here, so callers stay within count(). Line files are numbered from 1,
// so index 0 gives "line_1.svg".
QString RezizOdiviPropertyBar::iconPath(Kind kind, int index) {
  static const char* const kShapes[] = {"square", "circle", "triangle", "hexagon", "line", "arrow"};
  static const char* const kFills[] = {"border", "translucency", "fill"};
  static const char* const kTexts[] = {"small", "middle", "big", "outsize"};
  switch (kind) {
    case Kind::colors: return {};
    case Kind::lines: return kBoard + "lines/line_" + QString::number(index + 1) + ".svg";
    case Kind::graph: return kBoard + "graph/" + kShapes[index] + ".svg";
    case Kind::fill: return kBoard + kFills[index] + ".svg";
    case Kind::text: return kBoard + "text/" + kTexts[index] + ".svg";
  }
  return {};
}

// The widths for fills and text sizes, 114 and 192, are the steps of 38 and 48 that itemBox()
// uses, times the number of choices. The other kinds divide the full 260 evenly.
QSize RezizOdiviPropertyBar::sizeHint() const {
  switch (kind_) {
    case Kind::fill: return QSize(3 * (28 + 10), kHeight);
    case Kind::text: return QSize(4 * (28 + 20), kHeight);
    default: return QSize(kFullWidth, kHeight);
  }
}

QRectF RezizOdiviPropertyBar::itemBox(int index) const {
  const double cy = kHeight / 2.0;
  switch (kind_) {
    case Kind::colors: {
      const double cell = double(kFullWidth) / 9;
      // A cell is about 28.9 wide, which leaves about 2.4 on each side of a swatch; the second one
      // starts near x 31.3.
      return QRectF(cell * index + (cell - 24) / 2, cy - 12, 24, 24);
    }
    case Kind::lines: {
      // The line pictures are drawn at their own 36 by 20, centred in their
      // share of the row.
      const double cell = double(kFullWidth) / 5;
      return QRectF(cell * index + (cell - 36) / 2, cy - 10, 36, 20);
    }
    case Kind::graph: {
      const double cell = double(kFullWidth) / 6;
      return QRectF(cell * index + (cell - 28) / 2, cy - 14, 28, 28);
    }
    // Boxes start at 5, 43 and 81; the last ends at 109, which leaves 5 at the right as at the
    // left.
    case Kind::fill: return QRectF(5 + 38 * index, cy - 14, 28, 28);
    case Kind::text: {
      // Sides grow 16, 20, 24, 28, each centred in a 28-wide slot. Index 1 has side 20 and starts
      // at 10 + 48 + 4 = 62, with y 12.5.
      const double side = 16 + 4 * index;
      return QRectF(10 + 48 * index + (28 - side) / 2, cy - side / 2, side, side);
    }
  }
  return {};
}

// Fill index 1 gives action 11 and "selectFillType" 1, while a colour sends its ARGB value instead
// of the index. The palette is read unchecked, so the index must be in range; choose() tests it
// first.
nlohmann::ordered_json RezizOdiviPropertyBar::message(int index) const {
  const KindSpec s = spec(kind_);
  const int64_t value = kind_ == Kind::colors ? int64_t{palette()[index]} : int64_t{index};
  return Json{{"action", s.action}, {s.key, value}};
}

void RezizOdiviPropertyBar::choose(int index) {
  if (index < 0 || index >= count()) return;
  current_ = kind_ == Kind::colors ? int64_t{palette()[index]} : int64_t{index};
  update();
  // The message is a parameter, not a capture: the lambda is a temporary that is gone once the
  // coroutine suspends, whereas parameters live in the coroutine's frame. The bar is not used
  // inside, so it may close before the send ends. The choice is already stored and does not wait
  // for a reply.
  engine::detach([](Json message) -> QCoro::Task<> {
    auto sent = DesktopChannelManager::instance().callFloatPageParentMethod(
        RezizOdiviToolStateChangeNotifier::kStateSyncEvent, std::move(message));
    co_await std::move(sent);
  }(message(index)));
}

// Widens small icons without letting neighbours overlap. A line's 36 by 20 picture becomes 46 by
// 30 within its 52-wide cell, and the smallest text icon, 16 wide, gets the same 28 square as the
// largest.
QRectF RezizOdiviPropertyBar::hitBox(int index) const {
  const QRectF box = itemBox(index);
  switch (kind_) {
    // The line icon takes its 5 of space on every side with it.
    case Kind::lines: return box.adjusted(-5, -5, 5, 5);
    // The size icon sits in its 28-high box.
    case Kind::text: return QRectF(box.center().x() - 14, kHeight / 2.0 - 14, 28, 28);
    default: return box;
  }
}

int RezizOdiviPropertyBar::indexAt(QPointF at) const {
  // Hit boxes do not overlap, so the first match is the sole one; a point in a gap gives -1.
  for (int i = 0; i < count(); ++i)
    if (hitBox(i).contains(at)) return i;
  return -1;
}

void RezizOdiviPropertyBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Remembers the choice at the press, because the release may land elsewhere. A press in a gap
  // starts no tap.
  pressed_ = indexAt(e->position());
  if (pressed_ >= 0) tap_.press(e->globalPosition());
}

void RezizOdiviPropertyBar::mouseMoveEvent(QMouseEvent* e) { tap_.move(e->globalPosition()); }

// A choice is tapped by a press on it that stays near where it went down,
// wherever it is let go.
void RezizOdiviPropertyBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int down = pressed_;
  pressed_ = -1;
  // The tracker is released first in the condition, so it also ends when the press hit no choice.
  if (tap_.release(e->globalPosition()) == TapSlop::Release::tap && down >= 0) choose(down);
}

void RezizOdiviPropertyBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < count(); ++i) {
    const QRectF box = itemBox(i);
    if (kind_ == Kind::colors) {
      const QColor color = QColor::fromRgba(palette()[i]);
      p.save();
      // The swatch painter is given just a size and draws from the origin, so the origin is moved
      // to the box and restored for the next one.
      p.translate(box.topLeft());
      // Compared by colour value, because current_ holds an ARGB value for this kind and an index
      // for the others.
      _ColorItemPainter{color, int64_t{palette()[i]} == current_}.paint(p, box.size());
      p.restore();
      continue;
    }
    const bool chosen = i == current_;
    // The chosen icon is tinted blue and the other text sizes black; the remaining icons are
    // painted without a tint.
    std::optional<QColor> tint;
    if (chosen)
      tint = QColor::fromRgba(kCurrentColor);
    else if (kind_ == Kind::text)
      tint = QColor(Qt::black);
    paintAsset(p, iconPath(kind_, i), box, tint);
  }
}
