/*
 * Builds desktop menus and opens them as dialogs on a navigator. DesktopMenu runs its item
 * builders into a column and wraps that in a blurred panel. Both ways of opening a menu end in
 * openPlaced, which puts the panel in a layer of the navigator's size and pushes it as a dialog
 * route. The layer places the panel and closes the dialog on a tap beside it. The route returned
 * to the caller belongs to the navigator, so the pointer is good only while the navigator keeps
 * the route.
 */
#include "app/shell/controls/desktop_menu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/shell/controls/blur_container.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/tap_slop.h"
#include "platform/navigator/navigator.h"

namespace {

const QColor kHoverBlue(0xFF4D88FF);
const QColor kDisabledText(0xFF77787A);

TextStyle menuTextStyle(QColor color) {
  TextStyle style = baseTextStyle(12, 400, color);
  style.font.setFamily(QStringLiteral("Microsoft Yahei"));
  return style;
}

class MenuRow : public PointerRegion {
 public:
  MenuRow(DeskMenuItem item, QWidget* parent) : PointerRegion(parent), item_(std::move(item)) {
    setObjectName(QStringLiteral("DeskMenuItemWidget"));
    setFixedHeight(22);
    // The hover style comes first, then the normal one: white on the blue highlight, black
    // otherwise. A disabled row has the same grey for both, so its text does not change under the
    // pointer.
    HoverText text{item_.text, menuTextStyle(item_.enabled ? QColor(Qt::white) : kDisabledText),
                   menuTextStyle(item_.enabled ? QColor(Qt::black) : kDisabledText)};
    label_ = text.createState(this);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  bool hovered() const { return hovered_; }

 protected:
  // The label starts 13 in, the highlight's inset of 5 plus 8 of padding, and loses the same on
  // the right: a row 120 wide leaves it 94.
  void resizeEvent(QResizeEvent*) override { label_->setGeometry(5 + 8, 0, width() - 26, 22); }
  void pointerEnter() override {
    hovered_ = true;
    syncLabel();
  }
  void pointerExit() override {
    hovered_ = false;
    syncLabel();
  }
  // A disabled row only looks disabled: pressing it still runs its action.
  void tap() override {
    // The action gets the row itself, as a widget it can take a place or a window from.
    if (item_.onTap) item_.onTap(this);
  }
  void paintEvent(QPaintEvent*) override {
    if (!hovered_ || !item_.enabled) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(5, 0, width() - 10, height()), 4, 4);
    painter.fillPath(path, kHoverBlue);
  }

 private:
  // The label is passed through for the pointer, so it follows the row.
  void syncLabel() {
    // The label's colour and the row's highlight change together; white text without the blue
    // behind it would not fit the panel.
    label_->setNormal(!hovered_);
    update();
  }
  DeskMenuItem item_;
  _HoverTextState* label_;
  bool hovered_ = false;
};

class DividerView : public QWidget {
 public:
  explicit DividerView(QWidget* parent) : QWidget(parent) { setFixedHeight(8); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(16, 3.5, width() - 32, 1), QColor(0xFF5A5A61));
  }
};

// A full-window layer whose one child sits at a given place: the dialog's
// transparent barrier. A tap on it beside the child, with any button,
// closes the dialog without a value on its release; no press on it reaches
// what lies below.
class PlacedLayer : public QWidget {
 public:
  PlacedLayer(QWidget* child, QPointF at, double width, nav::Navigator* navigator, QWidget* parent)
      : QWidget(parent), child_(child), at_(at), width_(width), navigator_(navigator) {
    // The layer owns the child from here on, so the menu goes when the route's view is deleted.
    child_->setParent(this);
  }
  QSize sizeHint() const override { return parentWidget() ? parentWidget()->size() : QSize(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // A child without a size hint (the menu's panel) keeps the height it
    // was built with.
    const QSize hint = child_->sizeHint();
    child_->setGeometry(
        QRect(at_.toPoint(),
              QSize(static_cast<int>(width_), hint.isValid() ? hint.height() : child_->height())));
  }
  void mousePressEvent(QMouseEvent* event) override {
    // What the child leaves of a press on it stays with the dialog.
    if (child_->isVisible() && child_->geometry().contains(event->position().toPoint())) return;
    // Press, move and release are all given in global coordinates, so the distance between them is
    // measured on one scale.
    tap_.press(event->globalPosition());
  }
  // Qt sends a double click in place of the second press; without this the second release would
  // have no press to go with.
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
  void mouseMoveEvent(QMouseEvent* event) override { tap_.move(event->globalPosition()); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (tap_.release(event->globalPosition()) != TapSlop::Release::tap || !navigator_) return;
    // The route goes in a later turn: this release is still being handled.
    QTimer::singleShot(0, navigator_.data(),
                       [navigator = navigator_, self = QPointer<QWidget>(this)] {
                         // Either may be gone by the time this runs.
                         if (!navigator || !self) return;
                         const nav::Route* top = navigator->topRoute();
                         // Another route may have been pushed, or this one popped, since the
                         // release; pop takes the top route, so it is called only while that is
                         // still this layer's.
                         if (top && top->view() == self) navigator->pop();
                       });
  }

 private:
  QWidget* child_;
  QPointF at_;
  double width_;
  QPointer<nav::Navigator> navigator_;
  TapSlop tap_;
};

const nav::Route* openPlaced(nav::Navigator* navigator, MenuItemBuilder child,
                             std::function<void(QWidget*)> onShow, QPointF at, double width) {
  auto route = std::make_unique<nav::Route>(
      nav::RouteSettings{},
      [navigator, child, onShow, at, width]() -> QWidget* {
        auto* layer = new PlacedLayer(child(nullptr), at, width, navigator, nullptr);
        layer->setFixedSize(navigator->size());
        // The callback gets the whole layer, not the menu inside it.
        if (onShow) onShow(layer);
        return layer;
      },
      /*dialog=*/true);
  // Taken before the move, which leaves `route` empty.
  const nav::Route* opened = route.get();
  navigator->push(std::move(route));
  return opened;
}

}  // namespace

QWidget* DeskMenuItemWidget::build(QWidget* parent) const { return new MenuRow(item, parent); }

QWidget* MenuDivider::build(QWidget* parent) const { return new DividerView(parent); }

QWidget* DesktopMenu::build(QWidget* parent) const {
  auto* column = new QWidget;
  column->setFixedWidth(static_cast<int>(width));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->setSpacing(0);
  for (size_t i = 0; i < items.size(); ++i) {
    QWidget* row = items[i](column);
    row->setFixedWidth(static_cast<int>(width));
    layout->addWidget(row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Called with the index, counted from 0, once the row is in the layout.
    if (onItemBuilt) onItemBuilt(static_cast<int>(i));
  }
  // Settles the height before the panel copies it: three rows of 22 and a divider of 8 give 6 + 66
  // + 8 + 6 = 86.
  column->adjustSize();
  auto* panel = new BlurContainer(column, 8, QColor(0xFFC6C6CC), parent);
  panel->setObjectName(QStringLiteral("DesktopMenu"));
  // PlacedLayer keeps this height when the panel gives no size hint, so the panel must be sized
  // before it is returned.
  panel->resize(column->size());
  return panel;
}

double DesktopMenu::getMaxWidthOfItem(const QString& text, std::optional<TextStyle> style) {
  const TextStyle used = style.value_or(baseTextStyle(12));
  // The width of the text alone; the 13 pixels a row leaves on each side of its label are not in
  // it.
  return QFontMetricsF(used.font).horizontalAdvance(text);
}

double DesktopMenu::getMaxWidthOfItems(const std::vector<QString>& texts,
                                       std::optional<TextStyle> style) {
  // The least width returned, also for an empty list: texts of 30 and 40 give 50, texts of 30 and
  // 80 give 80.
  double widest = 50;
  for (const QString& text : texts) widest = std::max(widest, getMaxWidthOfItem(text, style));
  return widest;
}

const nav::Route* DeskMenuDialog::showLocationDialog(nav::Navigator* navigator,
                                                     MenuItemBuilder child,
                                                     std::function<void(QWidget*)> onShow,
                                                     double left, double top, double width) {
  return openPlaced(navigator, std::move(child), std::move(onShow), QPointF(left, top), width);
}

QPointF DeskMenuDialog::contextMenuPosition(QPointF anchor, int itemCount, double width) {
  // An anchor at (300, 200) with a width of 120 puts a menu of four items at (180, 80) and one of
  // three at (180, 150). The menu's right edge meets the anchor's x; an anchor at y 50 or less
  // puts the menu at the top.
  const double top = anchor.y() > 50 ? anchor.y() - (itemCount > 3 ? 120 : 50) : 0;
  return QPointF(anchor.x() - width, top);
}

const nav::Route* DeskMenuDialog::showContextMenuDialog(nav::Navigator* navigator,
                                                        const QWidget* anchor,
                                                        const DesktopMenu& menu) {
  const QPointF at = contextMenuPosition(QPointF(anchor->mapTo(anchor->window(), QPoint(0, 0))),
                                         static_cast<int>(menu.items.size()), menu.width);
  // The menu is copied into the builder, so the caller's own may go once this returns.
  return openPlaced(
      navigator, [menu](QWidget* parent) { return menu.build(parent); }, {}, at, menu.width);
}
