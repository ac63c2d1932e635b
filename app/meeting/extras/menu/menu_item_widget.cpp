/*
 * Builds the rows of a meeting menu and handles hover and taps on them. GroupWidgetItem stacks an
 * optional header, one MenuItemWidget for each item and an optional divider in a column of fixed
 * height. A tap on an enabled row schedules the closing of the enclosing navigator's top route and
 * then reports the item through onTap. CommonHoverMenuItemContainer gives any child the same hover
 * background, and CommonMenuItemWidgetContainer is a plain row without hover or tap.
 */
#include "app/meeting/extras/menu/menu_item_widget.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/navigator/navigator.h"

namespace {

constexpr int kSide = 16;
constexpr int kMark = 14;
constexpr int kGap = 6;
constexpr int kDot = 6;
const QColor kDisabledText(255, 255, 255, 153);
const QColor kHeaderText(255, 255, 255, 102);
const QColor kDividerLine(0xFF5A5A61);
constexpr char kDotImage[] = "images/meeting/conf_setting/arbg/arbg_dot.svg";

// Pictures let mouse events through, so that hover and taps over them still reach the row.
QWidget* picture(const QString& path, int w, int h, QWidget* parent) {
  QWidget* view = ImageLoader::fromPath(path, w, h).build(parent);
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

// The fixed 8 is also what GroupWidgetItem::height() adds for a divider. The line runs at y = 4,
// 16 in from either side.
class MenuDividerLine : public QWidget {
 public:
  explicit MenuDividerLine(QWidget* parent) : QWidget(parent) { setFixedHeight(8); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kDividerLine, 0.5));
    const double y = height() / 2.0;
    painter.drawLine(QPointF(kSide, y), QPointF(width() - kSide, y));
  }
};

}  // namespace

// Climbs the parent chain, starting with the widget itself, to the nearest navigator. Outside of
// one it does nothing.
void popMenuRoute(QWidget* from) {
  nav::Navigator* navigator = nullptr;
  for (QWidget* w = from; w && !navigator; w = w->parentWidget())
    navigator = qobject_cast<nav::Navigator*>(w);
  if (!navigator) return;
  // The pop waits for the event loop because closing the route may destroy the row whose tap is
  // still running, and tap() goes on to read its fields after this call.
  QTimer::singleShot(0, navigator, [guard = QPointer<nav::Navigator>(navigator)] {
    if (guard) guard->pop();
  });
}

QString MenuCheckBox::imagePath(bool checked) {
  return checked ? QStringLiteral("images/meeting/menu/menu_checked.svg")
                 : QStringLiteral("images/meeting/menu/menu_unchecked.svg");
}

QWidget* MenuCheckBox::build(QWidget* parent) const {
  return picture(imagePath(checked), kMark, kMark, parent);
}

_MenuItemWidgetState* MenuItemWidget::createState(QWidget* parent) const {
  return new _MenuItemWidgetState(*this, parent);
}

_MenuItemWidgetState::_MenuItemWidgetState(MenuItemWidget widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  setObjectName(QStringLiteral("MenuItemWidget"));
  setMinimumHeight(kHeight);
  setFixedHeight(kHeight);
  const ConfMenuItem& item = widget_.item;
  setCursor(item.enable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // A check mark takes precedence. With containSpace alone an empty widget of the same size holds
  // the place, so the label lines up with those of checked rows.
  if (item.showCheck) {
    mark_ = MenuCheckBox{item.check}.build(this);
  } else if (item.containSpace) {
    mark_ = new QWidget(this);
    mark_->setFixedSize(kMark, kMark);
  }
  // A disabled row ignores the item's own text colour.
  const QColor color = item.enable ? QColor::fromRgba(item.textColorARGB) : kDisabledText;
  label_ = new OneLineText(QString::fromStdString(item.desc), baseTextStyle(13, 400, color), this);
  if (item.showDot) dot_ = picture(kDotImage, kDot, kDot, this);
}

QColor _MenuItemWidgetState::backgroundColor() const {
  return hovered_ && widget_.item.enable ? widget_.hoverColor : widget_.normalColor;
}

QRect _MenuItemWidgetState::labelRect() const { return label_->geometry(); }

// The label starts at 16 + 14 + 6 = 36 with a mark and containSpace, at 30 with a check mark alone
// and at 16 with neither. In a row 200 wide the first case leaves it 200 - 16 - 36 = 148; a row
// too narrow gives it 0, not a negative width.
void _MenuItemWidgetState::resizeEvent(QResizeEvent*) {
  int x = kSide;
  if (mark_) {
    mark_->setGeometry(x, (height() - kMark) / 2, kMark, kMark);
    x += kMark;
  }
  if (widget_.item.containSpace) x += kGap;
  label_->setGeometry(x, 0, std::max(0, width() - kSide - x), height());
  if (dot_) dot_->setGeometry(width() - 12 - kDot, height() - 12 - kDot, kDot, kDot);
}

void _MenuItemWidgetState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), backgroundColor());
}

void _MenuItemWidgetState::pointerEnter() {
  hovered_ = true;
  update();
  if (widget_.item.showToolTip) {
    DesktopChannelManager::instance().showToolTip(widget_.item.desc, getWidgetRect(this));
  }
}

void _MenuItemWidgetState::pointerExit() {
  hovered_ = false;
  update();
  if (widget_.item.showToolTip) DesktopChannelManager::instance().hideToolTip();
}

// A disabled row swallows the tap and the menu stays open. Otherwise onTap runs before the menu
// closes, since the pop is only queued by then.
void _MenuItemWidgetState::tap() {
  if (!widget_.item.enable) return;
  popMenuRoute(this);
  if (widget_.onTap) widget_.onTap(widget_.item);
}

QWidget* GroupWidgetItem::build(QWidget* parent) const {
  auto* column = new QWidget(parent);
  column->setObjectName(QStringLiteral("GroupWidgetItem"));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (!group.title.empty()) {
    auto* header = new QWidget(column);
    header->setFixedHeight(32);
    auto* text = new OneLineText(QString::fromStdString(group.title),
                                 baseTextStyle(12, 400, kHeaderText), header);
    text->move(kSide, (32 - text->height()) / 2);
    layout->addWidget(header);
  }
  for (const ConfMenuItem& item : group.items) {
    layout->addWidget(MenuItemWidget{onTap, item, hoverColor, normalColor}.createState(column));
  }
  if (group.divider) layout->addWidget(new MenuDividerLine(column));
  column->setFixedHeight(height());
  return column;
}

// Repeats the sizes used in build(): 32 for the header, kHeight for a row, 8 for the divider.
// Since build() fixes the column to this sum, a size changed in one place must be changed in the
// other. A titled group of three rows with a divider gives 40 + 3 * kHeight.
int GroupWidgetItem::height() const {
  return (group.title.empty() ? 0 : 32) +
         static_cast<int>(group.items.size()) * _MenuItemWidgetState::kHeight +
         (group.divider ? 8 : 0);
}

_CommonHoverMenuItemContainerState* CommonHoverMenuItemContainer::createState(
    QWidget* parent) const {
  return new _CommonHoverMenuItemContainerState(*this, parent);
}

_CommonHoverMenuItemContainerState::_CommonHoverMenuItemContainerState(
    CommonHoverMenuItemContainer widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  setObjectName(QStringLiteral("CommonHoverMenuItemContainer"));
  setCursor(Qt::PointingHandCursor);
  if (widget_.child) child_ = widget_.child(this);
  // sizeHint() measures the child, so this has to come after the child is made.
  setMinimumHeight(sizeHint().height());
}

QSize _CommonHoverMenuItemContainerState::sizeHint() const {
  const QMargins& m = widget_.insets;
  // A child may have only a fixed size or only a size hint, so the larger of the two counts in
  // each direction. With 4 above and below, a child 20 high still gives the minimum of 32, and one
  // 40 high gives 48.
  const QSize inner = child_ ? child_->sizeHint().expandedTo(child_->size()) : QSize();
  return QSize(inner.width() + m.left() + m.right(),
               std::max(32, inner.height() + m.top() + m.bottom()));
}

// Centres the child in the room between the insets: at height 32 with insets of 4, a child 20 high
// is placed at 4 + (24 - 20) / 2 = 6. A taller child is cut down to the room.
void _CommonHoverMenuItemContainerState::resizeEvent(QResizeEvent*) {
  if (!child_) return;
  const QMargins& m = widget_.insets;
  const int h = std::min(child_->sizeHint().expandedTo(child_->size()).height(),
                         height() - m.top() - m.bottom());
  const int top = m.top() + (height() - m.top() - m.bottom() - h) / 2;
  child_->setGeometry(m.left(), top, std::max(0, width() - m.left() - m.right()), h);
}

void _CommonHoverMenuItemContainerState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), hovered_ ? widget_.hoverColor : widget_.normalColor);
}

void _CommonHoverMenuItemContainerState::pointerEnter() {
  hovered_ = true;
  update();
}

void _CommonHoverMenuItemContainerState::pointerExit() {
  hovered_ = false;
  update();
}

// Unlike a MenuItemWidget, this does not close the menu; that is left to onPress.
void _CommonHoverMenuItemContainerState::tap() {
  if (widget_.onPress) widget_.onPress();
}

QWidget* CommonMenuItemWidgetContainer::build(QWidget* parent) const {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("CommonMenuItemWidgetContainer"));
  row->setFixedHeight(32);
  if (text) {
    QWidget* view = text(row);
    // The view needs its final height before it can be centred, as no layout places it later.
    view->adjustSize();
    view->move(kSide, (32 - view->height()) / 2);
  }
  return row;
}
