/*
 * Builds the grouped menu body from plain data. contentHeight() adds up the groups, the optional
 * title command and the padding, and build() stacks the matching widgets in a column and hands it
 * to MenuPanelFrame for the panel, the height limit and the arrow. Both must count the same parts,
 * since the column gets a fixed size taken from contentHeight().
 */
#include "app/meeting/ai/conf_sub_title_menu_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/pointer_region.h"
#include "app/meeting/extras/menu/menu_panel_frame.h"

namespace {

constexpr int kPadding = MenuPanelFrame::kPadding;
constexpr int kTitleLeft = 34;

class TitleTag : public QWidget {
 public:
  TitleTag(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setObjectName(QStringLiteral("ConfSubTitleMenuTag"));
    setFixedSize(28, 14);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // A radius of 7 is half the height of 14, so the ends are full half circles.
    pill.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(pill, QColor(0xFFFF3F4F));
    painter.setFont(baseTextStyle(10, 500).font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

// The title command: the title and its tag, 34 from the left.
class TitleButton : public PointerRegion {
 public:
  // Takes copies of the callback, the colours and the texts, so the button doesn't depend on the
  // menu description after construction.
  TitleButton(const ConfSubTitleMenuWidget& menu, QWidget* parent)
      : PointerRegion(parent),
        onTap_(menu.onTitleTap),
        hover_(menu.hoverColor),
        normal_(menu.backgroundColor) {
    setObjectName(QStringLiteral("ConfSubTitleMenuTitle"));
    setFixedHeight(32);
    setCursor(Qt::PointingHandCursor);
    title_ = new OneLineText(QString::fromStdString(menu.menuData.title),
                             baseTextStyle(13, 400, Qt::white), this);
    if (!menu.menuData.tag.empty()) tag_ = new TitleTag(QString::fromStdString(menu.menuData.tag), this);
  }
  bool hovered() const { return hovered_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The tag keeps its full width and the title gives way. With a width of 200 and a tag of 28
    // the room is 200 - 34 - 4 - 28 = 134. A title of 90 puts the tag at 128; a title of 300 is
    // cut to 134 and the tag ends exactly at 200.
    const int room = std::max(0, width() - kTitleLeft - (tag_ ? 4 + tag_->width() : 0));
    const int w = std::min(room, title_->sizeHint().width());
    title_->setGeometry(kTitleLeft, 0, w, height());
    if (tag_) tag_->move(kTitleLeft + w + 4, (height() - tag_->height()) / 2);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), hovered_ ? hover_ : normal_);
  }
  void pointerEnter() override {
    hovered_ = true;
    update();
  }
  void pointerExit() override {
    hovered_ = false;
    update();
  }
  void tap() override {
    // The menu route is popped before the command runs. With no callback set, a tap does only
    // that.
    popMenuRoute(this);
    if (onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
  QColor hover_;
  QColor normal_;
  bool hovered_ = false;
  QWidget* title_ = nullptr;
  QWidget* tag_ = nullptr;
};

}  // namespace

int ConfSubTitleMenuWidget::contentHeight() const {
  int h = 2 * kPadding;
  // The callback and colours are left empty because this temporary item is only asked for its
  // height.
  for (const auto& group : menuData.groups) h += GroupWidgetItem{group, {}, {}, {}}.height();
  if (!menuData.title.empty()) h += 32;
  return h;
}

QWidget* ConfSubTitleMenuWidget::build(QWidget* parent) const {
  // Rounded up, so a fractional width such as 200.4 becomes 201 and the rows don't lose their last
  // pixel.
  const int w = static_cast<int>(std::ceil(width));
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("ConfSubTitleMenuRows"));
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (const auto& group : menuData.groups)
    rows->addWidget(GroupWidgetItem{group, onItemTap, hoverColor, backgroundColor}.build(column));
  if (!menuData.title.empty()) rows->addWidget(new TitleButton(*this, column));
  // Only the rows' own height: the padding counted by contentHeight() is taken off again. Groups
  // of 96 and 64 with a title give 96 + 64 + 32 = 192.
  column->setFixedSize(w, contentHeight() - 2 * kPadding);
  QWidget* framed = MenuPanelFrame{w, maxHeight, backgroundColor, arrowEdge}.build(column, parent);
  framed->setObjectName(QStringLiteral("ConfSubTitleMenuWidget"));
  return framed;
}
