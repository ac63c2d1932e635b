#include "app/casting/pages/search_row_widgets.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QPainter>
#include <utility>

#include "app/casting/pages/page_parts.h"
#include "app/casting/pages/wireless_popup_window_util.h"
#include "app/l10n/s.h"
#include "app/services/log_util.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/pointer_region.h"

namespace {

constexpr int kWidth = 330;
constexpr int kHeight = 44;
// A focus change settles before the row looks at it: a tap into the pop-up
// briefly moves the focus.
constexpr int64_t kFocusSettleMs = 200;
constexpr char kSearchTag[] = "QZWirelessDeviceSearch";

}  // namespace

// The bare input.

SearchInputWidget::SearchInputWidget(double width, double height, const std::string& hint,
                                     const std::string& initialText, QLineEdit* editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  setFixedSize(qRound(width), qRound(height));
  editor_->setParent(this);
  editor_->setFrame(false);
  editor_->setPlaceholderText(QString::fromStdString(hint));
  editor_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;font-size:14px;color:#1F2329;}"));
  editor_->setGeometry(16, 1, this->width() - 44, this->height() - 2);
  editor_->show();
  editor_->installEventFilter(this);
  // A press on the results leaves the focus where it is: choosing one ends the search itself.
  leaveFieldOnPressOutside(this, editor_, [](QWidget* hit) {
    QWidget* results = WirelessPopupWindowUtil::searchResultOverlay();
    return results && (hit == results || results->isAncestorOf(hit));
  });
  connect(editor_, &QLineEdit::textChanged, this, [this] { update(); });
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(12);
  shadow->setOffset(0, 2);
  shadow->setColor(QColor(0x1A, 0x1F, 0x23, 0x1F));
  shadow->setEnabled(false);
  setGraphicsEffect(shadow);
  QPointer<QLineEdit> field = editor_;
  const QString text = QString::fromStdString(initialText);
  start_ = engine::post([this, field, text] {
    start_ = 0;
    if (!field) return;
    field->setFocus(Qt::OtherFocusReason);
    // Put in afresh even when the text is already there, so the field
    // searches it again.
    field->clear();
    field->setText(text);
    field->setCursorPosition(static_cast<int>(text.size()));
  });
}

SearchInputWidget::~SearchInputWidget() {
  if (start_) engine::Scheduler::current().cancel(start_);
  editor_->removeEventFilter(this);
}

QColor SearchInputWidget::borderColor() const {
  if (editor_->hasFocus()) return QColor(0xFF2A6CFC);
  // Text left without a chosen room.
  if (!editor_->text().isEmpty()) return QColor(0xFFFF4D3D);
  return QColor(0xFFE5E6EB);
}

bool SearchInputWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    graphicsEffect()->setEnabled(event->type() == QEvent::FocusIn);
    update();
  }
  return QWidget::eventFilter(watched, event);
}

void SearchInputWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(borderColor(), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// The search field.

void WirelessSearchWidgetViewModel::setHover(bool value) {
  isHover_ = value;
  notifyListeners();
}

WirelessSearchWidget::WirelessSearchWidget(const std::string& initialText, ResultChange onResultChange,
                                           QLineEdit* editor, WirelessSearchWidgetHoverBehavior hover,
                                           std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent),
      onResultChange_(std::move(onResultChange)),
      editor_(editor),
      hover_(hover),
      onDelete_(std::move(onDelete)) {
  LogUtil::info(kSearchTag, "build");
  setFixedSize(kWidth, kHeight);
  input_ = new SearchInputWidget(kWidth, kHeight, S().please_input_name_or_code(), initialText, editor_, this);
  // The pop-up hangs from the input's bottom centre, continuing its frame.
  anchor_.setLeader(input_, QPointF(kWidth / 2.0, kHeight));
  connect(editor_, &QLineEdit::textChanged, this, [this] { _onTextChanged(); });
  search_.addListener([this] { relay(); });
  hoverModel_.addListener([this] {
    const bool shown = hoverModel_.isHover() &&
                       hover_.behavior == WirelessSearchWidgetHoverBehaviorEnum::behaviorDeleteIcon;
    if (shown == (delete_ != nullptr)) return;
    // Let go before hiding it, and freed later: hiding the icon under the
    // pointer tells the field the pointer left, which asks for this again,
    // and the field may itself be hiding its children one by one (its row
    // going when the icon deleted it).
    if (QWidget* shown = std::exchange(delete_, nullptr)) {
      shown->hide();
      shown->deleteLater();
    }
    if (!shown) return;
    delete_ = tapImage("images/wireless/wireless_delete_icon.svg", QSize(16, 16), onDelete_, this);
    delete_->move(width() - 16 - 12, (height() - 16) / 2);
    delete_->show();
    delete_->raise();
  });
  // A fresh field starts by reporting that nothing is searched yet.
  relay();
}

WirelessSearchWidget::~WirelessSearchWidget() {
  if (debounce_) engine::Scheduler::current().cancel(debounce_);
  search_.dispose();
}

void WirelessSearchWidget::_onTextChanged() {
  const std::string text = editor_->text().toStdString();
  if (debounce_) engine::Scheduler::current().cancel(debounce_);
  debounce_ = engine::post([this, text] {
    debounce_ = 0;
    search_.search(text);
  });
}

void WirelessSearchWidget::relay() {
  if (relayed_ && relayedKey_ == search_.key() && relayedResults_ == search_.searchResultDeviceList()) return;
  relayed_ = true;
  relayedKey_ = search_.key();
  relayedResults_ = search_.searchResultDeviceList();
  if (onResultChange_) onResultChange_(anchor_, relayedKey_, relayedResults_);
}

void WirelessSearchWidget::enterEvent(QEnterEvent*) { hoverModel_.setHover(true); }
void WirelessSearchWidget::leaveEvent(QEvent*) { hoverModel_.setHover(false); }

// The row.

void ToSearchDeviceItemWidgetViewModel::setEditing(bool value) {
  if (isEditing_ == value) return;
  isEditing_ = value;
  notifyListeners();
}

ToSearchDeviceItemWidget::ToSearchDeviceItemWidget(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
  setFixedSize(kWidth, kHeight);
  editor_ = new QLineEdit(this);
  editor_->hide();
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
    if (from == editor_ || to == editor_) _onFocusChange();
  });
  // On the next turn: the tap that starts editing comes from inside the item.
  model_.addListener([this] {
    timers_.push_back(engine::post([this, alive = alive_] {
      if (*alive) refresh();
    }));
  });
  build();
}

ToSearchDeviceItemWidget::~ToSearchDeviceItemWidget() {
  // Before the children go: freeing the focused field moves the focus, which
  // this row must no longer hear.
  disconnect(focusWatch_);
  *alive_ = false;
  for (engine::TimerId t : timers_) engine::Scheduler::current().cancel(t);
}

bool ToSearchDeviceItemWidget::wantsField() const {
  return !params_.record || !params_.record->searchResultItemData || model_.isEditing();
}

void ToSearchDeviceItemWidget::refresh() {
  if (wantsField() && field_) return;
  build();
}

void ToSearchDeviceItemWidget::build() {
  // The editor belongs to the row and outlives the fields built round it.
  editor_->hide();
  editor_->setParent(this);
  delete field_;
  field_ = nullptr;
  // Freed later: the press that redraws the row may come from the item's own button.
  if (item_) {
    item_->hide();
    item_->deleteLater();
  }
  item_ = nullptr;
  if (wantsField()) {
    field_ = new WirelessSearchWidget(
        params_.record ? params_.record->searchText : std::string(),
        [this](const LayerLink& anchor, const std::string& keyword, const std::vector<DeviceEntry>& results) {
          resultChanged(anchor, keyword, results);
        },
        editor_, params_.searchHover, params_.onDelete, this);
    field_->show();
    return;
  }
  DeviceItem1Widget::Params item;
  item.box = params_.record;
  item.onDelete = params_.onDelete;
  item.onTap = [this] { model_.setEditing(true); };
  item.width = kWidth;
  item.height = kHeight;
  item.onCast = params_.onCast;
  item.hover = params_.itemHover;
  item_ = new DeviceItem1Widget(item, this);
  item_->show();
}

void ToSearchDeviceItemWidget::resultChanged(const LayerLink& anchor, const std::string& keyword,
                                             const std::vector<DeviceEntry>& results) {
  // The anchor belongs to the field, which may be gone by the next turn.
  QPointer<QWidget> leader = anchor.leader();
  const QPointF offset = anchor.leaderOffset();
  timers_.push_back(engine::post([this, alive = alive_, leader, offset, keyword, results] {
    if (!*alive) return;
    if (params_.onResultChange) params_.onResultChange(params_.record, keyword, results);
    if (!keyword.empty() && editor_->hasFocus() && leader) {
      LayerLink link;
      link.setLeader(leader, offset);
      QPointer<ToSearchDeviceItemWidget> self = this;
      auto* content = new WirelessSearchResultWidget(results, [self](DeviceEntry chosen) {
        if (self) self->_onSearchResItemTap(chosen);
      });
      WirelessPopupWindowUtil::showSearchResultOverlay(this, content, link);
    } else if (keyword.empty()) {
      WirelessPopupWindowUtil::clearSearchResultOverlay();
    }
  }));
}

void ToSearchDeviceItemWidget::_onSearchResItemTap(const DeviceEntry& chosen) {
  WirelessPopupWindowUtil::clearSearchResultOverlay();
  editor_->clearFocus();
  model_.setEditing(false);
  if (params_.onResultChosen) params_.onResultChosen(params_.record, chosen);
  refresh();
}

void ToSearchDeviceItemWidget::_onFocusChange() {
  timers_.push_back(engine::Scheduler::current().singleShot(kFocusSettleMs, [this, alive = alive_] {
    if (!*alive || editor_->hasFocus()) return;
    model_.setEditing(false);
    WirelessPopupWindowUtil::clearSearchResultOverlay();
  }));
}
