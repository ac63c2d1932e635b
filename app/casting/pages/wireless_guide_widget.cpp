/*
 * Builds three small casting widgets out of shared text and image helpers. The guide stacks a
 * title between two stars, two picture cards and a cancel button that runs the caller's callback.
 * The title widget cuts its text to one line, and the link widget wraps a blue label in a hover
 * button. Texts are read once, in the constructors.
 */
#include "app/casting/pages/wireless_guide_widget.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include "app/casting/pages/cast_btn_widget.h"
#include "app/casting/pages/page_parts.h"
#include "app/l10n/s.h"
#include "app/shell/controls/desktop_hover_button.h"

namespace {

constexpr int kTitleWidth = 270;

// A white card: its text 15 px above its picture.
QWidget* card(const std::string& caption, const char* picture, QSize pictureSize) {
  // Made without a parent: the guide's layout adopts the card when it is added there.
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("WirelessGuideCard"));
  // 281 less the two 12 px side margins leaves 257, the width both guide pictures are given.
  box->setFixedWidth(281);
  box->setAttribute(Qt::WA_StyledBackground);
  // Keyed to the object name, so the border and white fill stay off the labels inside.
  box->setStyleSheet(QStringLiteral("#WirelessGuideCard{background:white;border:1px solid #D6E6FF;border-radius:4px;}"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(15);
  QLabel* words = pageText(caption, 16, QColor(0xFF1F2329));
  // Wrapping makes the label's height depend on its width, which the height computed below relies
  // on.
  words->setWordWrap(true);
  column->addWidget(words);
  column->addWidget(pageImage(picture, pictureSize), 0, Qt::AlignHCenter);
  // As tall as its wrapped text needs, so the scene never squeezes the picture.
  box->setFixedHeight(column->totalHeightForWidth(box->width()));
  return box;
}

}  // namespace

WirelessGuideWidget::WirelessGuideWidget(std::function<void()> onTap, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WirelessGuideWidget"));
  const S s;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 62, 0, 0);
  column->setSpacing(0);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(4);
  titleRow->addStretch();
  titleRow->addWidget(pageImage("images/wireless/wireless_star_left.svg", QSize(18, 28)));
  title_ = pageText(s.airplay_cast_tile(), 22, QColor(0xFF1F2329), QFont::Medium);
  titleRow->addWidget(title_);
  titleRow->addWidget(pageImage("images/wireless/wireless_star_right.svg", QSize(18, 28)));
  titleRow->addStretch();
  column->addLayout(titleRow);
  column->addSpacing(24);
  column->addWidget(card(s.airplay_cast_guide1(), "images/wireless/wireless_guide_1.png", QSize(257, 111)), 0,
                    Qt::AlignHCenter);
  column->addSpacing(8);
  column->addWidget(card(s.airplay_cast_guide2(), "images/wireless/wireless_guide_2.png", QSize(257, 94)), 0,
                    Qt::AlignHCenter);
  column->addSpacing(20);
  cancel_ = new CastBtnWidget(CastBtnState::CAST_CANCEL, onTap, false, 1, QSize(144, 36));
  // It acts as a hover button: the pointing hand over it says it can be pressed.
  cancel_->setCursor(Qt::PointingHandCursor);
  column->addWidget(cancel_, 0, Qt::AlignHCenter);
  // Takes the spare height, so the content stays packed at the top.
  column->addStretch();
}

WirelessTitleWidget::WirelessTitleWidget(const QString& title, QWidget* parent)
    : QWidget(parent), label_(pageText(title.toStdString(), 22, QColor(0xFF1F2329), QFont::Medium)) {
  label_->setParent(this);
  // Measured with the label's own font, so the label has to exist before its text can be cut.
  label_->setText(QFontMetrics(label_->font()).elidedText(title, Qt::ElideRight, kTitleWidth));
  label_->adjustSize();
  // A short title gives a widget narrower than the limit; only a longer one is cut.
  setFixedSize(label_->size());
}

// Returns the text after cutting, which may differ from the title passed in.
QString WirelessTitleWidget::shownText() const { return label_->text(); }

AppendDeviceBtnWidget::AppendDeviceBtnWidget(std::function<void()> onTap, QWidget* parent) : QWidget(parent) {
  const std::string caption = S().add_remote_meeting();
  auto build = [caption](QWidget* p) {
    QLabel* label = pageText(caption, 14, QColor(0xFF2A88FC));
    label->setParent(p);
    // The hover button takes its size from its child.
    label->setFixedSize(label->sizeHint());
    return static_cast<QWidget*>(label);
  };
  auto* button = DesktopHoverButton{std::move(onTap), {}, build, build}.createState(this);
  // No layout manages the button, so this widget copies its size once it is built.
  setFixedSize(button->size());
}
