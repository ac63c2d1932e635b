/*
 * Paints the icon of the status being edited and builds the emoji picker. The picker copies the
 * catalogue's two lists into sections and gives each a title and a grid, which makes one cell per
 * emoji. A tap on a cell hands that cell's emoji to the caller's callback; nothing here stores the
 * choice. The selected id is compared once, while the cells are built, so showing another
 * selection takes a new picker.
 */
#include "app/workstatus/work_status_icon_edit.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "app/l10n/s.h"
#include "app/workstatus/status_emotion_manager.h"

namespace {

using namespace ws_look;

constexpr int kPadding = 10;
constexpr int kRowGap = 2;
constexpr int kSectionGap = 11;

// A section's grid: cells in rows of ten, in list order.
class EmojiGrid : public QWidget {
 public:
  EmojiGrid(const std::vector<WorkStatusEmojiItem>& items, const std::string& selectedId,
            const std::function<void(const WorkStatusEmojiItem&)>& onSelect, int width,
            QWidget* parent)
      : QWidget(parent) {
    // The width left over by ten cells is shared among the nine gaps: at 348 wide, (348 - 340) / 9
    // is about 0.89. A width too small for ten cells gives gap 0, and the last columns then run
    // past the edge.
    const int columns = WorkStatusEmotionWidget::kColumns;
    const double gap =
        std::max(0.0, double(width - columns * WSEmojiWidget::kSize) / (columns - 1));
    int i = 0;
    for (const auto& emoji : items) {
      auto* cell = new WSEmojiWidget(emoji, emoji.iconId == selectedId, onSelect, this);
      const int row = i / columns;
      const int column = i % columns;
      // Rounding the whole offset, not the gap, keeps the error from adding up: column 9 lands on
      // 314 and ends exactly at 348.
      cell->move(static_cast<int>(std::round(column * (WSEmojiWidget::kSize + gap))),
                 row * (WSEmojiWidget::kSize + kRowGap));
      ++i;
    }
    // Rounds up, so 10 items take one row and 11 take two, which makes the grid 2 * 34 + 2 = 70
    // high. An empty list gets height 0, not the negative gap of "rows - 1".
    const int rows = (i + columns - 1) / columns;
    setFixedSize(width, rows == 0 ? 0 : rows * WSEmojiWidget::kSize + (rows - 1) * kRowGap);
  }
};

}  // namespace

WorkStatusIconEdit::WorkStatusIconEdit(bool editable, bool pickerOpen, QWidget* parent)
    : WSPressable(parent), editable_(editable), pickerOpen_(pickerOpen) {
  setObjectName(QStringLiteral("WorkStatusIconEdit"));
  setFixedSize(sizeHint());
  if (editable_) setCursor(Qt::PointingHandCursor);
  // The badge picture depends on the hover state, so a hover change needs a repaint.
  onHover = [this](bool) { update(); };
}

void WorkStatusIconEdit::setIcon(const std::string& iconId) {
  iconId_ = iconId;
  update();
}

// Changes the colour of the ring; it does not open or close the picker itself.
void WorkStatusIconEdit::setPickerOpen(bool open) {
  pickerOpen_ = open;
  update();
}

QString WorkStatusIconEdit::badgeImage() const {
  if (!editable_) return QStringLiteral("images/work_status/status_icon_edit_disable.png");
  return isHovered() ? QStringLiteral("images/work_status/status_icon_edit_hover.png")
                     : QStringLiteral("images/work_status/status_icon_edit_normal.png");
}

void WorkStatusIconEdit::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(2.5, 2.5, kSquare - 5, kSquare - 5);
  painter.setBrush(kLightGrey);
  painter.setPen(QPen(pickerOpen_ ? kBlue : kLightGrey, 1));
  painter.drawEllipse(circle);
  // Looked up at every paint, so setIcon needs to keep just the id.
  const QString icon =
      QString::fromStdString(StatusEmotionManager::getInstance().getIconPathById(iconId_));
  drawPicture(painter, icon, QRectF((kSquare - 24) / 2.0, (kSquare - 24) / 2.0, 24, 24));
  const int badge = 40;
  // 60 + 10 - 40 = 30: the badge covers 30 to 70 and ends flush with the widget's lower right
  // corner.
  const int at = kSquare + kBadgeOverhang - badge;
  drawPicture(painter, badgeImage(), QRectF(at, at, badge, badge));
}

WSEmojiWidget::WSEmojiWidget(WorkStatusEmojiItem emoji, bool selected,
                             std::function<void(const WorkStatusEmojiItem&)> onSelect,
                             QWidget* parent)
    : WSPressable(parent), emoji_(std::move(emoji)), selected_(selected) {
  setObjectName(QStringLiteral("WSEmojiWidget"));
  setFixedSize(kSize, kSize);
  setCursor(Qt::PointingHandCursor);
  // The callback receives a reference into this cell, good for as long as the cell lives. An empty
  // callback makes the tap do nothing.
  onTap = [this, onSelect = std::move(onSelect)] {
    if (onSelect) onSelect(emoji_);
  };
  onHover = [this](bool hovered) {
    if (hovered) {
      QToolTip::showText(mapToGlobal(QPoint(0, kSize)), tooltip(), this);
    } else {
      QToolTip::hideText();
    }
  };
}

QColor WSEmojiWidget::background() const {
  // Selection is tested first, so hovering over the selected cell does not lighten it.
  if (selected_ || isPressed()) return kPressedGrey;
  if (isHovered()) return kLightGrey;
  return Qt::white;
}

QString WSEmojiWidget::tooltip() const {
  const QString name = QString::fromStdString(emoji_.name);
  return name.startsWith('/') ? name : QStringLiteral("/") + name;
}

void WSEmojiWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 4, 4);
  painter.fillPath(box, background());
  drawPicture(painter, QString::fromStdString(emoji_.iconPath), QRectF(5, 5, 24, 24));
}

WorkStatusEmotionWidget::WorkStatusEmotionWidget(
    std::function<void(const WorkStatusEmojiItem&)> onSelect, std::string selectedId,
    QWidget* parent)
    : QScrollArea(parent) {
  setObjectName(QStringLiteral("WorkStatusEmotionWidget"));
  const auto& manager = StatusEmotionManager::getInstance();
  sections_ = {{S().emoji_recommend(), manager.recommendList},
               {S().emoji_default(), manager.defaultList}};
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { width: 4px; background: transparent; }"
      "QScrollBar::handle:vertical { background: #C9CDD4; border-radius: 2px; min-height: 20px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  layout->setSpacing(kSectionGap);
  // A fixed width, because the picker has no final size yet in its constructor. The grids do not
  // reflow when it is resized.
  const int gridWidth = 368 - 2 * kPadding;
  for (const auto& section : sections_) {
    auto* title = new QLabel(QString::fromStdString(section.title), content);
    title->setFont(wsFont(12));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(kGreyText.name()));
    auto* block = new QWidget(content);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(title);
    // An emoji that is in both lists gets a cell in each section, and both are marked when its id
    // is selected.
    column->addWidget(new EmojiGrid(section.items, selectedId, onSelect, gridWidth, block));
    layout->addWidget(block);
  }
  // Keeps the sections at the top when the viewport is taller than they are.
  layout->addStretch();
  // The scroll area takes ownership of the content, which was created without a parent.
  setWidget(content);
  setWidgetResizable(true);
  viewport()->setAutoFillBackground(false);
  content->setStyleSheet(QStringLiteral("background: transparent;"));
}

std::vector<WSEmojiWidget*> WorkStatusEmotionWidget::cells() const {
  return viewsOf<WSEmojiWidget>(widget());
}
