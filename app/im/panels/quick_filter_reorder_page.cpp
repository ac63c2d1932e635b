/*
 * Draws the reorder window and turns mouse input on its rows into model calls. A row tells a click
 * from a drag through its RowDrag: a click opens the filter, while a drop goes through gapAt and
 * dropRow to the model's changeOrder. The model's changed signal then leads to a queued rebuild,
 * which replaces the rows, and the new card size reaches fitWindow through the MeasureSize
 * callback. MsgFilterPanel is separate: it shows one dynamic card for the data held by the shared
 * commonDC view model and follows that model's changes.
 */
#include "app/im/panels/quick_filter_reorder_page.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/im/cards/dynamic_card.h"
#include "app/im/panels/im_app_router.h"
#include "app/im/panels/im_common_dc_view_model.h"
#include "app/im/panels/interface_language.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/s.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/measure_size.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/window_fitting.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/engine/window_input.h"

using Json = nlohmann::ordered_json;

namespace {

const QColor kText(0x1F, 0x23, 0x29);
const QColor kHover(0xF2, 0xF3, 0xF5);
const QColor kDivider(0xE5, 0xE6, 0xEB);
const QColor kDotColor(0xF5, 0x4A, 0x45);
constexpr int kPadding = 12;
constexpr int kIcon = 16;
constexpr int kDot = 6;
constexpr int kRadius = 8;

QFont captionFont(int weight = QFont::Normal) {
  QFont font;
  font.setPixelSize(12);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

// The image is requested at twice the target size, 32 by 32 for a 16 pixel icon, and the painter
// scales it down, which leaves detail for dense screens.
void drawIcon(QPainter& painter, const QRect& where, const char* asset) {
  painter.drawImage(QRectF(where), renderImageFile(resolveImagePath(QString::fromLatin1(asset)),
                                                   where.size() * 2));
}

// The white card: rounded, over a soft shadow that fills the margin.
class FilterCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(QuickFilterReorderPage::kMargin,
                                                QuickFilterReorderPage::kMargin,
                                                -QuickFilterReorderPage::kMargin,
                                                -QuickFilterReorderPage::kMargin);
    // Five nearly transparent layers, with i at 10, 8, 6, 4 and 2, are laid over each other. They
    // overlap most near the card, so the shadow fades outwards; the 2 pixel shift pushes it
    // downwards.
    for (int i = QuickFilterReorderPage::kMargin; i > 0; i -= 2) {
      QPainterPath shadow;
      shadow.addRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), kRadius + i, kRadius + i);
      painter.fillPath(shadow, QColor(0, 0, 0, 4));
    }
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(path, Qt::white);
  }
};

class HeaderBar : public QWidget {
 public:
  HeaderBar(QWidget* parent) : QWidget(parent) { setFixedHeight(QuickFilterReorderPage::kHeaderHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(captionFont(QFont::Medium));
    painter.setPen(kText);
    const S s = S::maybeOf(this).value_or(S());
    // The right edge stays clear by 28 pixels, the padding plus the width of the settings icon
    // that sits in the header's layout.
    painter.drawText(rect().adjusted(kPadding, 0, -kPadding - kIcon, 0),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(s.setting_quick_filter()));
    painter.fillRect(QRect(0, height() - 1, width(), 1), kDivider);
  }
};

class SettingsIcon : public QWidget {
 public:
  SettingsIcon(std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("QuickFilterSettingsIcon"));
    setFixedSize(kIcon, kIcon);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    drawIcon(painter, rect(), "images/work_status/more_setting_icon_n.svg");
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the position check lets the user cancel by moving away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

// The row keeps its own copy of the filter and its index from build time. Both go stale once the
// order changes, which is why the page makes new rows instead of updating these.
QuickFilterItem::QuickFilterItem(MessageFilterEntity entity, int index, QuickFilterReorderPage& page,
                                 QWidget* parent)
    : QWidget(parent), entity_(std::move(entity)), index_(index), page_(page) {
  setObjectName(QString::fromStdString("QuickFilterItem_" + entity_.id));
  setFixedHeight(kHeight);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

QString QuickFilterItem::caption() const {
  return QString::fromStdString(isEnglishInterface(this) ? entity_.enName : entity_.name);
}

void QuickFilterItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A dragged row keeps the highlight even if the pointer is no longer over it.
  if (hovered_ || drag_.dragging()) painter.fillRect(rect(), kHover);
  const QFont font = captionFont();
  painter.setFont(font);
  painter.setPen(kText);
  // Room for the dot and the icon is set aside before the text is elided. In a 120 pixel row the
  // text gets 120 - 12 - 38 = 70 pixels, so the dot after a full caption starts at 83 and ends
  // before the icon at 92.
  const QRect textArea = rect().adjusted(kPadding, 0, -kPadding - kIcon - 4 - kDot, 0);
  const QString shown = QFontMetrics(font).elidedText(caption(), Qt::ElideRight, textArea.width());
  painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, shown);
  if (showsDot()) {
    const int right = textArea.left() + QFontMetrics(font).horizontalAdvance(shown);
    // The dot's centre sits half an ascent above the row's middle, near the top of the letters. In
    // a 30 pixel row with an ascent of 12 the top is 15 - 6 - 3 = 6.
    const int top = height() / 2 - QFontMetrics(font).ascent() / 2 - kDot / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDotColor);
    painter.drawEllipse(QRect(right + 1, top, kDot, kDot));
  }
  drawIcon(painter, QRect(width() - kPadding - kIcon, (height() - kIcon) / 2, kIcon, kIcon),
           "images/quick_filter/quick_filter_sort_icon.svg");
}

void QuickFilterItem::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void QuickFilterItem::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void QuickFilterItem::mousePressEvent(QMouseEvent* event) { drag_.press(*this, *event); }

void QuickFilterItem::mouseMoveEvent(QMouseEvent* event) { drag_.move(*this, *event); }

void QuickFilterItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !drag_.pressed()) return;
  const std::optional<int> centre = drag_.release(*this);
  // No centre means there was no drag to finish, so the release counts as a click, provided it is
  // still inside the row.
  if (!centre) {
    if (rect().contains(event->position().toPoint())) page_.model().openFilterTab(entity_);
    return;
  }
  // The page rebuilds its rows when the model takes the drop: this row
  // goes away then, so nothing of it is touched afterwards.
  page_.dropRow(index_, page_.gapAt(index_, *centre));
}

QuickFilterReorderPage::QuickFilterReorderPage(std::vector<MessageFilterEntity> filters,
                                               QWidget* parent)
    : QWidget(parent),
      model_(std::make_unique<MessageFilterModel>(std::move(filters), Api2FrontImpl::getEventBus())) {
  setObjectName(QStringLiteral("QuickFilterReorderPage"));
  // A small float window: only the card and its shadow show, the margin
  // around them is see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  card_ = new FilterCard();
  card_->setObjectName(QStringLiteral("QuickFilterCard"));
  card_->setFixedWidth(kCardWidth + 2 * kMargin);
  auto* column = new QVBoxLayout(card_);
  // The painted card is inset by kMargin on each side, so the 4 extra pixels at the bottom become
  // a white strip under the last row.
  column->setContentsMargins(kMargin, kMargin, kMargin, kMargin + 4);
  column->setSpacing(0);
  auto* header = new HeaderBar(card_);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(kPadding, 0, kPadding, 0);
  headerRow->addStretch(1);
  settings_ = new SettingsIcon([this] { model_->openSettingPage(); }, header);
  headerRow->addWidget(settings_);
  column->addWidget(header);
  rows_ = new QWidget(card_);
  rows_->setObjectName(QStringLiteral("QuickFilterRows"));
  column->addWidget(rows_);

  // Must exist before the first rebuild below, which calls adjustSize on it as well as on the
  // card.
  measure_ = new MeasureSize(card_, [this](const QSize& size) { fitWindow(size); }, false, this);
  measure_->move(0, 0);
  // The queued call runs from the event loop, after the handler that emitted has returned. With
  // the page as its context, Qt drops the call if the page is destroyed first.
  connect(model_.get(), &MessageFilterModel::changed, this, [this] {
    // A row's own release handler may be what changed the model.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
  });
  rebuild();
  setProperty(engine::kLayoutPendingProperty, true);
}

QuickFilterReorderPage::~QuickFilterReorderPage() = default;

void QuickFilterReorderPage::rebuild() {
  // Deferred deletion lets a row finish any handler that is still running; items_ is cleared at
  // once, so the page no longer uses the old rows.
  for (QuickFilterItem* item : items_) item->deleteLater();
  items_.clear();
  const auto& list = model_->filterList();
  for (size_t i = 0; i < list.size(); ++i) {
    auto* item = new QuickFilterItem(list[i], static_cast<int>(i), *this, rows_);
    // Rows are placed by hand, without a layout: index 2 lands at y = 60. This even spacing is
    // what gapAt relies on when it passes one row height for the whole list.
    item->setGeometry(0, static_cast<int>(i) * QuickFilterItem::kHeight, kCardWidth,
                      QuickFilterItem::kHeight);
    // A child added to a parent that is already visible stays hidden until it is shown.
    item->show();
    items_.push_back(item);
  }
  // The rows' size has to be fixed before the card is adjusted, because the card's layout adds it
  // up. Four rows give 10 + 32 + 120 + 14 = 176 pixels of card height; an empty list leaves just
  // the header and margins.
  rows_->setFixedSize(kCardWidth, static_cast<int>(list.size()) * QuickFilterItem::kHeight);
  card_->adjustSize();
  measure_->adjustSize();
}

int QuickFilterReorderPage::gapAt(int oldIndex, int y) const {
  return RowDrag::gapFor(oldIndex, y, QuickFilterItem::kHeight, static_cast<int>(items_.size()));
}

void QuickFilterReorderPage::dropRow(int oldIndex, int gap) {
  // Gaps are counted with the row still in place, so those after it shift down by one. Row 1 into
  // gap 3 becomes index 2, and row 3 into gap 1 becomes index 1. Gaps 1 and 2 both leave row 1
  // where it is, and then nothing is sent to the host.
  const int newIndex = oldIndex < gap ? gap - 1 : gap;
  if (newIndex == oldIndex) return;
  model_->changeOrder(oldIndex, newIndex);
}

void QuickFilterReorderPage::fitWindow(const QSize& size) {
  fitWindowToContent(this, size, WindowFitting{true, kLogTag, kLogTag});
}

void QuickFilterReorderPage::registerPage() {
  DesktopSovikRouter::setPageBuilder("QuickFilterReorderPage", [](const Json& arguments) {
    std::vector<MessageFilterEntity> filters;
    // Arguments without "entities" open an empty page, while a malformed list throws out of the
    // builder.
    if (auto it = arguments.find("entities"); it != arguments.end())
      filters = MessageFilterEntity::fromList(*it);
    return std::unique_ptr<QWidget>(new QuickFilterReorderPage(std::move(filters)));
  });
}

MsgFilterPanel::MsgFilterPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MsgFilterPanel"));
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  IMCommonDCViewModel& model = *IMAppRouter::providers().commonDC;
  connect(&model, &IMCommonDCViewModel::changed, this, [this] { rebuild(); });
  rebuild();
}

void MsgFilterPanel::rebuild() {
  const auto& params = IMAppRouter::providers().commonDC->msgFilterParams();
  // Compares the shared pointers, not the JSON behind them, so a new object with equal content
  // still rebuilds the card. The second test makes sure that a card exists exactly when there is
  // data.
  if (params == shown_ && (card_ != nullptr) == (params != nullptr)) return;
  shown_ = params;
  // Deleting the widget also takes it out of the layout, and deleting null on the first run does
  // nothing.
  delete card_;
  card_ = nullptr;
  if (!params) return;
  card_ = new DynamicCard(*params, DynamicCardMode::single, MultiDCSequence::card1, {}, this);
  layout()->addWidget(card_);
}
