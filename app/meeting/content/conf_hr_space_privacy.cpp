/*
 * Shows a fixed-size notice while the interview space is shown and the notice is not yet
 * acknowledged. Both notifiers call refresh(), which derives visibility from their current state
 * and then positions the card. The button only records the acknowledgement on the tool bar
 * notifier; hiding is left to refresh(). Resizes of the parent arrive through an event filter and
 * only re-centre the card.
 */
#include "app/meeting/content/conf_hr_space_privacy.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/model/report/meeting_log.h"

namespace {
constexpr const char* kTag = "ConfHrSpacePrivacy ";
}

ConfHrSpacePrivacy::ConfHrSpacePrivacy(std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                                       std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                                       QWidget* parent)
    : QWidget(parent), content_(std::move(content)), toolBar_(std::move(toolBar)) {
  setObjectName("ConfHrSpacePrivacy");
  setFixedSize(kCardWidth, kCardHeight);
  // Lets a plain QWidget subclass paint its style sheet background; the object name selector keeps
  // that style off the label and button.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("#ConfHrSpacePrivacy { background: #2B2D31; border-radius: 8px; }");

  tips_ = new QLabel(QString::fromStdString(S().conf_hr_space_safe_tips()), this);
  QFont font = tips_->font();
  font.setPixelSize(14);
  tips_->setFont(font);
  tips_->setStyleSheet("color: white; background: transparent;");
  tips_->setWordWrap(true);
  // The width is fixed before adjustSize() so that the height fits the wrapped text: 400 - 24 =
  // 376, a margin of 12 on each side.
  tips_->setFixedWidth(kCardWidth - 24);
  tips_->adjustSize();
  tips_->move(12, 10);

  button_ = new QPushButton(QString::fromStdString(S().common_got_it()), this);
  button_->setFixedSize(80, 24);
  QFont small = button_->font();
  small.setPixelSize(12);
  button_->setFont(small);
  button_->setCursor(Qt::PointingHandCursor);
  button_->setStyleSheet(
      "QPushButton { color: white; background: #1F6BFF; border: none; border-radius: 4px; }"
      "QPushButton:hover { background: #4285FF; }");
  button_->move(kCardWidth - 12 - 80, kCardHeight - 10 - 24);
  connect(button_, &QPushButton::clicked, this, [this] {
    MeetingLog::info(kTag, MeetingContext::ui, "onButtonClick: I know");
    toolBar_->setShowedHrSpacePrivacy(true);
  });

  // The listeners are not removed on destruction, so they hold no owning reference and check that
  // the card still exists before touching it.
  auto listener = [alive = std::weak_ptr<bool>(alive_), self = QPointer(this)] {
    if (!alive.expired() && self) self->refresh();
  };
  content_->addListener(listener);
  toolBar_->addListener(listener);
  if (parent) parent->installEventFilter(this);
  refresh();
}

ConfHrSpacePrivacy::~ConfHrSpacePrivacy() = default;

bool ConfHrSpacePrivacy::cardShown() const {
  return content_->interviewSpaceInfo.show && !toolBar_->showedHrSpacePrivacy();
}

void ConfHrSpacePrivacy::refresh() {
  // Visibility is set first because place() raises the card only if it is shown.
  setVisible(cardShown());
  place();
}

void ConfHrSpacePrivacy::place() {
  if (!parentWidget()) return;
  // In a parent 1000 wide the card starts at (1000 - 400) / 2 = 300.
  move((parentWidget()->width() - kCardWidth) / 2, kTop);
  if (isVisibleTo(parentWidget())) raise();
}

bool ConfHrSpacePrivacy::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}
