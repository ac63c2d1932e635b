/*
 * Draws the casting pages' room views from shared room entries and hands taps back through
 * callbacks. The rows and the card read their entry once, while they are built, so a changed entry
 * needs a new widget. The chosen-room item does more: the pointer entering or leaving sets a flag
 * in its own view model, whose listener rebuilds the part that disagrees with the flags. Its cast
 * button also depends on flags in the shared entry, which refreshCastSlot looks at again. A null
 * entry is drawn untitled, offline and not selected.
 */
#include "app/casting/pages/device_item_widgets.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "app/casting/pages/cast_btn_widget.h"
#include "app/casting/pages/page_parts.h"
#include "app/l10n/s.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/pointer_region.h"

namespace {

constexpr int kItemWidth = 330;
const QColor kTitle(0xFF1F2329);
const QColor kGrey(0xFF8F959E);
const QColor kBlueEdge(0xFF2A6CFC);

const char* checkImageOf(const DeviceEntry& e) {
  return e && e->isSelected ? "images/wireless/device_selected.svg" : "images/wireless/device_unselected.svg";
}

OneLineText* titleText(const DeviceEntry& e, double size) {
  return new OneLineText(QString::fromStdString(e ? e->getTitleName() : std::string()),
                         baseTextStyle(size, 400, kTitle));
}

DeviceStatus statusOf(const DeviceEntry& e) { return e ? e->getDeviceStatus() : DeviceStatus::OFFLINE; }

// The busy pill takes the press so that it reaches neither the item nor a button.
class BusyPill : public QWidget {
 public:
  explicit BusyPill(QWidget* parent) : QWidget(parent) {
    setFixedSize(56, 26);
    auto* spinner = WirelessLoadingWidget{14, 14}.createState(this);
    spinner->setFixedSize(14, 14);
    // The pill's size must be set first, as the position comes from it: (56 - 14) / 2 = 21 and (26
    // - 14) / 2 = 6.
    spinner->move((width() - 14) / 2, (height() - 14) / 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF2A6CFC));
    p.drawRoundedRect(QRectF(rect()), 13, 13);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// A row that only taps: no hover look, no pointing hand.
class TapRow : public PointerRegion {
 public:
  TapRow(std::function<void()> onTap, QWidget* parent) : PointerRegion(parent), onTap_(std::move(onTap)) {}

 protected:
  void tap() override {
    if (onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// The pop-up's list: clipped to the panel's round bottom corners, so the
// last room's row does not cover them.
class RoundedBottomScroll : public QScrollArea {
 public:
  explicit RoundedBottomScroll(double radius) : radius_(radius) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    QPainterPath shape;
    // The rounded rectangle starts one radius above the top, so its upper corners fall outside the
    // widget and only the lower two are cut. With radius 5 and height 180 it runs from y = -5 to
    // 180.
    shape.addRoundedRect(QRectF(0, -radius_, width(), height() + radius_), radius_, radius_);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
  }

 private:
  double radius_;
};

// The button comes back without a parent, which the caller has to give it. Its 56 × 26 matches the
// busy pill and the slot.
QWidget* smallButton(const std::string& caption, HighLightGradientButton::Style style, std::function<void()> onTap) {
  QLabel* label = pageText(caption, 12, Qt::white);
  return new HighLightGradientButton(std::move(onTap), QSize(56, 26), std::move(style), label);
}

// The chosen-room item's rounded frame; it taps as the runtime's controls do.
class ItemFrame : public PointerRegion {
 public:
  ItemFrame(bool mainScreen, std::function<void()> onTap, QWidget* parent)
      : PointerRegion(parent), mainScreen_(mainScreen), onTap_(std::move(onTap)) {
    if (mainScreen_)
      background_ = QString::fromLatin1("images/wireless/main_screen_item_content.svg");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(path, Qt::white);
    if (mainScreen_) {
      // The kept image starts empty, so the first paint renders it; later paints reuse it as long
      // as its size matches the widget's.
      if (picture_.size() != size()) picture_ = renderImageFile(resolveImagePath(background_), size());
      p.setClipPath(path);
      p.drawImage(rect(), picture_);
      // Half of the border's width lies outside the path, so the clip has to go before the border
      // is drawn.
      p.setClipping(false);
    }
    p.setPen(QPen(mainScreen_ ? QColor(0xFFB8D1FF) : QColor(0xFFE5E6EB), 1));
    p.drawPath(path);
  }
  void tap() override {
    if (onTap_) onTap_();
  }

 private:
  bool mainScreen_;
  std::function<void()> onTap_;
  QString background_;
  QImage picture_;
};

}  // namespace

std::string toString(DeviceItem1WidgetHoverBehaviorEnum value) {
  switch (value) {
    case DeviceItem1WidgetHoverBehaviorEnum::behaviorNone: return "DeviceItem1WidgetHoverBehaviorEnum.behaviorNone";
    case DeviceItem1WidgetHoverBehaviorEnum::behaviorDeleteIcon:
      return "DeviceItem1WidgetHoverBehaviorEnum.behaviorDeleteIcon";
    case DeviceItem1WidgetHoverBehaviorEnum::behaviorCastIcon:
      return "DeviceItem1WidgetHoverBehaviorEnum.behaviorCastIcon";
  }
  return "DeviceItem1WidgetHoverBehaviorEnum.?";
}

std::string toString(WirelessSearchWidgetHoverBehaviorEnum value) {
  switch (value) {
    case WirelessSearchWidgetHoverBehaviorEnum::behaviorNone: return "WirelessSearchWidgetHoverBehaviorEnum.behaviorNone";
    case WirelessSearchWidgetHoverBehaviorEnum::behaviorDeleteIcon:
      return "WirelessSearchWidgetHoverBehaviorEnum.behaviorDeleteIcon";
    case WirelessSearchWidgetHoverBehaviorEnum::behaviorCastIcon:
      return "WirelessSearchWidgetHoverBehaviorEnum.behaviorCastIcon";
  }
  return "WirelessSearchWidgetHoverBehaviorEnum.?";
}

// Status point.

DeviceStatusPointWidget::DeviceStatusPointWidget(DeviceStatus status, std::optional<double> width,
                                                 std::optional<double> height, QWidget* parent)
    : QWidget(parent), status_(status) {
  setFixedSize(qRound(width.value_or(8)), qRound(height.value_or(8)));
}

QColor DeviceStatusPointWidget::colorOf(DeviceStatus status) {
  switch (status) {
    case DeviceStatus::READY: return QColor(0xFF3CC745);
    case DeviceStatus::BUSY: return QColor(0xFFFF4D3D);
    case DeviceStatus::OFFLINE: break;
  }
  return QColor(0xFFC7CDD9);
}

void DeviceStatusPointWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colorOf(status_));
  p.drawEllipse(QRectF(rect()));
}

// Search pop-up.

SearchResItemWidget::SearchResItemWidget(const DeviceEntry& entity, QColor background, double width, double height,
                                         QWidget* parent)
    : QWidget(parent) {
  setFixedSize(qRound(width), qRound(height));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, background);
  setPalette(palette);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 0, 16, 0);
  row->setSpacing(0);
  point_ = new DeviceStatusPointWidget(statusOf(entity));
  row->addWidget(point_);
  row->addSpacing(8);
  title_ = titleText(entity, 14);
  title_->setMaximumWidth(250);
  row->addWidget(title_);
  row->addStretch();
  if (entity && entity->hasAdded) {
    added_ = pageText(S().search_flag_added(), 14, kGrey);
    row->addWidget(added_);
  }
}

WirelessSearchResultWidget::WirelessSearchResultWidget(std::vector<DeviceEntry> results,
                                                       std::function<void(DeviceEntry)> onTap, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("WirelessSearchResultWidget"));
  setFixedWidth(328);
  auto* column = new QVBoxLayout(this);
  // The blue edges are drawn around the content.
  column->setContentsMargins(1, 0, 1, 1);
  column->setSpacing(0);
  auto* divider = new QWidget;
  divider->setFixedSize(298, 1);
  divider->setAutoFillBackground(true);
  QPalette dividerPalette = divider->palette();
  dividerPalette.setColor(QPalette::Window, QColor(0xFFE5E6EB));
  divider->setPalette(dividerPalette);
  column->addWidget(divider, 0, Qt::AlignHCenter);

  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // 328 less the 1 px margin on each side gives 326, which keeps the rows off the blue edges.
  const int rowWidth = width() - 2;
  if (results.empty()) {
    empty_ = new TapRow(
        [onTap] {
          if (onTap) onTap(nullptr);
        },
        list);
    empty_->setFixedSize(rowWidth, 40);
    auto* layout = new QHBoxLayout(empty_);
    layout->setContentsMargins(24, 0, 16, 0);
    layout->addWidget(pageText(S().the_conference_room_does_not_exit(), 14, kGrey));
    rows->addWidget(empty_);
  }
  for (const DeviceEntry& entity : results) {
    // Given a colour, this returns a builder that makes the row under a given parent, so the grey
    // and the white row differ in background alone. The entity is captured by value: the shared
    // pointer keeps the room alive while the button holds it.
    auto rowOf = [entity, rowWidth](QColor colour) {
      return [entity, rowWidth, colour](QWidget* parent) -> QWidget* {
        return new SearchResItemWidget(entity, colour, rowWidth, 40, parent);
      };
    };
    QWidget* row = DesktopHoverButton{[onTap, entity] {
                                        if (onTap) onTap(entity);
                                      },
                                      nullptr, rowOf(QColor(0xFFF2F3F5)), rowOf(Qt::white)}
                       .createState(list);
    row->setFixedSize(rowWidth, 40);
    rows->addWidget(row);
    rows_.push_back(row);
  }
  // Inside the 1 px edge, whose corners have a radius of 6.
  auto* scroll = new RoundedBottomScroll(5);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The rows must be in the list by now: the area is not set to resize its widget, so the list
  // takes its size hint here. The area also becomes the list's owner.
  scroll->setWidget(list);
  // The panel's white shows through, its rounded corners with it.
  scroll->viewport()->setAutoFillBackground(false);
  // This has to follow setWidget, which turns the list's background filling on.
  list->setAutoFillBackground(false);
  // The empty line counts as one row. Three results give 120; five would give 200 and are held at
  // 180, four and a half rows, with the rest reached by scrolling.
  const int contentHeight = 40 * static_cast<int>(std::max<size_t>(results.size(), 1));
  scroll->setFixedHeight(std::min(contentHeight, 180));
  scroll_ = scroll;
  column->addWidget(scroll);
  setFixedHeight(column->sizeHint().height());
}

void WirelessSearchResultWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Open at the top, where the search field above continues it.
  const QRectF r = QRectF(rect()).adjusted(0.5, -7, -0.5, -0.5);
  QPainterPath shape;
  // The rectangle begins 7 above the widget, so its upper corners of radius 6 end at y = -1 and
  // the visible top is square.
  shape.addRoundedRect(r, 6, 6);
  p.fillPath(shape, Qt::white);
  QPainterPath edge;
  edge.moveTo(r.left(), 0);
  edge.lineTo(r.left(), r.bottom() - 6);
  edge.quadTo(r.left(), r.bottom(), r.left() + 6, r.bottom());
  edge.lineTo(r.right() - 6, r.bottom());
  edge.quadTo(r.right(), r.bottom(), r.right(), r.bottom() - 6);
  edge.lineTo(r.right(), 0);
  p.setPen(QPen(kBlueEdge, 1));
  p.drawPath(edge);
}

// Room rows.

DeviceItem2Widget::DeviceItem2Widget(DeviceEntry entity, std::function<void()> onTap, QWidget* parent)
    : PointerRegion(parent), onTap_(std::move(onTap)), check_(QString::fromLatin1(checkImageOf(entity))) {
  setObjectName(QStringLiteral("DeviceItem2Widget"));
  setFixedSize(kItemWidth, 40);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 0, 21, 0);
  row->setSpacing(0);
  row->addWidget(new DeviceStatusPointWidget(statusOf(entity)));
  row->addSpacing(8);
  title_ = titleText(entity, 14);
  // The margins take 45, the point and its gap 16 and the tick 16, which leaves 253 of the 330; a
  // title at its full 228 still ends 25 before the tick.
  title_->setMaximumWidth(228);
  row->addWidget(title_);
  row->addStretch();
  row->addWidget(pageImage(checkImageOf(entity), QSize(16, 16)));
}

void DeviceItem2Widget::tap() {
  if (onTap_) onTap_();
}

DeviceItem3Widget::DeviceItem3Widget(DeviceEntry entity, std::function<void()> onTap, QWidget* parent)
    : PointerRegion(parent), onTap_(std::move(onTap)), check_(QString::fromLatin1(checkImageOf(entity))) {
  setObjectName(QStringLiteral("DeviceItem3Widget"));
  setFixedSize(kItemWidth, 67);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(25, 0, 17, 0);
  row->setSpacing(0);
  row->addWidget(new DeviceStatusPointWidget(statusOf(entity)));
  row->addSpacing(8);
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  column->addStretch();
  title_ = pageText(entity ? entity->getTitleName() : std::string(), 15, kTitle);
  column->addWidget(title_);
  // No search data or no tpCode gives an empty string, and the line then shows the bare label.
  const std::string code =
      entity && entity->searchResultItemData ? entity->searchResultItemData->tpCode.value_or("") : "";
  // The label is the same in every language.
  code_ = pageText("投屏码：" + code, 13, kGrey);
  column->addWidget(code_);
  column->addStretch();
  row->addLayout(column);
  row->addStretch();
  QLabel* check = pageImage(checkImageOf(entity), QSize(16, 16));
  check->setContentsMargins(0, 0, 0, 0);
  row->addSpacing(2);
  row->addWidget(check);
  row->addSpacing(2);
}

void DeviceItem3Widget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0xFFE5E6EB), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void DeviceItem3Widget::tap() {
  if (onTap_) onTap_();
}

// The chosen-room item.

void DeviceItem1WidgetViewModel::setShowDeleteIcon(bool value) {
  showDeleteIcon_ = value;
  // Listeners are told even if the value is the one already held; the item's listener does nothing
  // when its widget already agrees with the flag.
  notifyListeners();
}

void DeviceItem1WidgetViewModel::setShowCastBtn(bool value) {
  showCastBtn_ = value;
  notifyListeners();
}

DeviceItem1Widget::DeviceItem1Widget(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  const double wanted = params_.width;
  // With fixedWidth set, a wanted 300 becomes 330 and 400 stays 400; with it cleared, 300 stays
  // 300 and 400 becomes 330.
  const int width = qRound(params_.hover.fixedWidth ? std::max<double>(wanted, kItemWidth)
                                                    : std::min<double>(wanted, kItemWidth));
  setFixedSize(width, qRound(params_.height));
  // The frame fills the item and takes its taps, while the item itself watches the pointer. Moving
  // from the item onto its children is not a leave, so the hover parts can lie inside it.
  frame_ = new ItemFrame(params_.mainScreenStyle, params_.onTap, this);
  frame_->setGeometry(rect());
  if (params_.shadow) {
    auto* shadow = new QGraphicsDropShadowEffect(frame_);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0x1A, 0x1F, 0x23, 0x1F));
    frame_->setGraphicsEffect(shadow);
  }
  auto* row = new QHBoxLayout(frame_);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(8);
  if (params_.tvIcon) leading_ = pageImage("images/wireless/wireless_tv_icon.svg", QSize(20, 20));
  else leading_ = new DeviceStatusPointWidget(statusOf(params_.box));
  row->addWidget(leading_);
  title_ = titleText(params_.box, 14);
  // The title has the stretch, so it gets what the others leave. At 330 wide with the status point
  // that is 330 - 24 - 8 - 8 = 290 while the slot is hidden, and 56 + 8 less, 226, once it shows.
  row->addWidget(title_, 1);
  slot_ = new QWidget;
  slot_->setFixedSize(56, 26);
  row->addWidget(slot_);
  slot_->hide();
  // Each hover flag redraws only its own part.
  model_.addListener([this] {
    // A null pointer means the part is hidden. Comparing it with the flag makes a repeated
    // notification, or one about the other flag, change nothing. It also ends the nested call that
    // hiding a part can cause, since the pointer is cleared before the hide.
    if ((delete_ != nullptr) != model_.showDeleteIcon()) rebuildDeleteIcon();
    if ((cast_ != nullptr) != model_.showCastBtn()) rebuildCastSlot();
  });
}

void DeviceItem1Widget::enterEvent(QEnterEvent*) { hovered(true); }
void DeviceItem1Widget::leaveEvent(QEvent*) { hovered(false); }

void DeviceItem1Widget::hovered(bool inside) {
  // The behaviour picks one flag and leaves the other untouched, so hovering brings up the delete
  // icon or the cast button but not both.
  switch (params_.hover.behavior) {
    case DeviceItem1WidgetHoverBehaviorEnum::behaviorNone: return;
    case DeviceItem1WidgetHoverBehaviorEnum::behaviorDeleteIcon: model_.setShowDeleteIcon(inside); return;
    case DeviceItem1WidgetHoverBehaviorEnum::behaviorCastIcon: model_.setShowCastBtn(inside); return;
  }
}

void DeviceItem1Widget::rebuildDeleteIcon() {
  // Let go before hiding it, and freed later: hiding the icon under the
  // pointer tells the item the pointer left, which asks for this again, and
  // the item may itself be hiding its children one by one.
  if (QWidget* shown = std::exchange(delete_, nullptr)) {
    shown->hide();
    shown->deleteLater();
  }
  // Looked at after the hide, not before, because hiding can bring a leave that clears the flag.
  if (!model_.showDeleteIcon()) return;
  // The icon is a child of the item, outside the frame's row, so the title does not shrink for it;
  // the icon covers the end of the title's space instead.
  delete_ = tapImage("images/wireless/wireless_delete_icon.svg", QSize(16, 16), params_.onDelete, this);
  // For an item of 330 × 44 this is (302, 14): 12 from the right edge, like the frame's margin,
  // and centred in height.
  delete_->move(width() - 16 - 12, (height() - 16) / 2);
  delete_->show();
  delete_->raise();
}

namespace {
// Which of the three the slot shows: stop, busy or cast.
int castKindOf(const DeviceEntry& box) {
  // isSuccess is tested first, so a box with both flags shows stop; a null box shows cast.
  if (box && box->isSuccess) return 0;
  if (box && box->isRetry) return 1;
  return 2;
}
}  // namespace

void DeviceItem1Widget::refreshCastSlot() {
  // The box is shared, so its flags may have changed since the button was made. A cast button is
  // kind 2; once isRetry is set the kind is 1, and the slot is rebuilt.
  if (cast_ && shownCastKind_ != castKindOf(params_.box)) rebuildCastSlot();
}

void DeviceItem1Widget::rebuildCastSlot() {
  // Freed later: the press that asks for this may come from the button itself.
  // Let go before hiding it: hiding the button under the pointer tells the
  // item the pointer left, which asks for this again.
  if (QWidget* shown = std::exchange(cast_, nullptr)) {
    shown->hide();
    shown->deleteLater();
  }
  // Read after the hide, as for the delete icon. Hiding the slot gives its width back to the
  // title.
  if (!model_.showCastBtn()) {
    slot_->hide();
    return;
  }
  const auto onCast = params_.onCast;
  auto castWith = [onCast](bool value) -> std::function<void()> {
    return [onCast, value] {
      if (onCast) onCast(value);
    };
  };
  const S s;
  // Remembered for refreshCastSlot. The branches below must test the same flags in the same order
  // as castKindOf, or the number would no longer tell what is shown.
  shownCastKind_ = castKindOf(params_.box);
  if (params_.box && params_.box->isSuccess)
    cast_ = smallButton(s.wireless_stop(), HighLightGradientButton::red(13), castWith(false));
  else if (params_.box && params_.box->isRetry)
    cast_ = new BusyPill(nullptr);
  else
    cast_ = smallButton(s.wireless_cast(), HighLightGradientButton::blue(13), castWith(true));
  // setParent leaves a widget hidden, so the show has to come after it.
  cast_->setParent(slot_);
  cast_->move(0, 0);
  cast_->show();
  slot_->show();
}
