/*
 * Shows a centred card with an animation, a status line and the meeting title while the user waits
 * to be let in, plus a network alert that can be dismissed. Changes of the window notifier and the
 * title model both run refresh(), which builds the card on entering the waiting state, updates its
 * texts during the stay and deletes it afterwards. Dismissing the alert is remembered for the rest
 * of the stay. Positions are computed by hand in layoutCard(), after each refresh and each resize.
 */
#include "app/meeting/content/conf_waiting_room_widget.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/controls/native_lottie.h"

namespace {

constexpr const char* kTag = "ConfWaitingRoomWidget";
constexpr int kAnimationSide = 160;

// The size is in pixels, not points. The transparent background lets whatever lies behind the
// label show through.
QLabel* text(const QString& value, int size, bool bold, QWidget* parent) {
  auto* label = new QLabel(value, parent);
  QFont font = label->font();
  font.setPixelSize(size);
  font.setBold(bold);
  label->setFont(font);
  label->setStyleSheet("color: white; background: transparent;");
  return label;
}

QPushButton* alertButton(const std::string& value, int minWidth, bool highlighted, QWidget* parent) {
  auto* button = new QPushButton(QString::fromStdString(value), parent);
  QFont font = button->font();
  font.setPixelSize(12);
  button->setFont(font);
  button->setFixedHeight(28);
  button->setMinimumWidth(minWidth);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      highlighted
          ? "QPushButton { color: white; background: #1F6BFF; border: none; border-radius: 4px;"
            " padding: 0 12px; } QPushButton:hover { background: #4285FF; }"
          : "QPushButton { color: white; background: #45484E; border: none; border-radius: 4px;"
            " padding: 0 12px; } QPushButton:hover { background: #53575E; }");
  return button;
}

}  // namespace

ConfWaitingRoomWidget::ConfWaitingRoomWidget(std::shared_ptr<ConfWindowStateChangeNotifier> window,
                                             std::shared_ptr<ConfTitleBarViewModel> title,
                                             QWidget* parent)
    : QWidget(parent), window_(std::move(window)), titleModel_(std::move(title)) {
  auto listener = [alive = std::weak_ptr<bool>(alive_), self = QPointer(this)] {
    if (!alive.expired() && self) self->refresh();
  };
  // The window notifier must not be null, here or in refresh(). The title model may be, and the
  // title is then empty.
  window_->addListener(listener);
  if (titleModel_) titleModel_->addListener(listener);
  refresh();
}

ConfWaitingRoomWidget::~ConfWaitingRoomWidget() = default;

void ConfWaitingRoomWidget::refresh() {
  const auto status = window_->waitingRoomStatus();
  const bool waiting = status == ZelkMeetingWaitingRoomStatus::calleeWaiting ||
                       status == ZelkMeetingWaitingRoomStatus::linking;
  // Outside the waiting room the area beneath takes the clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents, !waiting);
  if (!waiting) {
    // Deleting the card takes its labels, alert and buttons with it, so all pointers into it are
    // cleared together. A resize outside the waiting room then finds no card and does nothing.
    delete card_;
    card_ = nullptr;
    column_ = status_ = title_ = nullptr;
    alert_ = nullptr;
    close_ = check_ = nullptr;
    // The next stay asks again.
    networkAlert_ = true;
    return;
  }
  // The card is built once per stay. Going from waiting to linking only changes the texts, so the
  // animations do not restart and a dismissed alert does not return.
  if (!card_) buildCard();
  status_->setText(QString::fromStdString(status == ZelkMeetingWaitingRoomStatus::linking
                                              ? S().conf_waiting_room_tip_enter()
                                              : S().conf_waiting_room_tip()));
  const QString title =
      titleModel_ && titleModel_->confTitle ? QString::fromStdString(*titleModel_->confTitle)
                                              : QString();
  // Measured with the label's own font, so the shortened title fits the maximum width set on the
  // label in buildCard().
  title_->setText(QFontMetrics(title_->font()).elidedText(title, Qt::ElideRight, kTitleMaxWidth));
  layoutCard();
}

void ConfWaitingRoomWidget::buildCard() {
  card_ = new QWidget(this);
  // No ground of its own: the waiting room's background (the own camera
  // while it is on) shows through.
  card_->setObjectName("ConfWaitingRoom.card");
  column_ = new QWidget(card_);
  auto* column = new QVBoxLayout(column_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The opening plays over the loop beneath it.
  auto* stack = new QWidget(column_);
  stack->setFixedSize(kAnimationSide, kAnimationSide);
  // Later siblings lie above earlier ones, so the loop has to come first in this list.
  for (const char* path : {kLoopAnimation, kFirstAnimation}) {
    auto* animation = TextureLottie{path, kAnimationSide, kAnimationSide}.createState(stack);
    animation->setGeometry(0, 0, kAnimationSide, kAnimationSide);
  }
  column->addWidget(stack, 0, Qt::AlignHCenter);
  column->addSpacing(20);
  // Both labels start empty; refresh() fills them right after the card is built.
  status_ = text({}, 14, false, column_);
  status_->setObjectName("ConfWaitingRoom.status");
  column->addWidget(status_, 0, Qt::AlignHCenter);
  column->addSpacing(15);
  title_ = text({}, 18, false, column_);
  title_->setObjectName("ConfWaitingRoom.title");
  title_->setMaximumWidth(kTitleMaxWidth);
  column->addWidget(title_, 0, Qt::AlignHCenter);
  // The alert is a child of the card, not of the column, so showing or dropping it does not shift
  // the centred content.
  if (networkAlert_) buildAlert();
  // Needed because a child created under a parent that is already visible stays hidden until
  // shown.
  card_->show();
}

void ConfWaitingRoomWidget::buildAlert() {
  alert_ = new QWidget(card_);
  alert_->setObjectName("ConfWaitingRoom.alert");
  alert_->setAttribute(Qt::WA_StyledBackground);
  // The dot in the object name is escaped, as a style sheet would otherwise read it as the start
  // of a class name. Selecting by name keeps the background and radius off the labels and buttons
  // inside.
  alert_->setStyleSheet("#ConfWaitingRoom\\.alert { background: #2B2D31; border-radius: 8px; }");
  alert_->setFixedWidth(kAlertWidth);
  auto* box = new QVBoxLayout(alert_);
  box->setContentsMargins(16, 14, 16, 14);
  box->setSpacing(6);
  box->addWidget(text(QString::fromStdString(S().voip_net_check_Alert()), 14, true, alert_));
  auto* message = text(QString::fromStdString(S().voip_net_check_Alert_Message()), 12, false, alert_);
  message->setWordWrap(true);
  box->addWidget(message);
  box->addSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  // The stretch takes the spare width and pushes both buttons to the right.
  buttons->addStretch(1);
  close_ = alertButton(S().voip_net_check_Alert_Close(), 48, false, alert_);
  check_ = alertButton(S().voip_net_check_Alert_Check(), 72, true, alert_);
  buttons->addWidget(close_);
  buttons->addWidget(check_);
  box->addLayout(buttons);
  connect(close_, &QPushButton::clicked, this, [this] { dropAlert(); });
  // The alert goes first, so it is already hidden when the network check starts.
  connect(check_, &QPushButton::clicked, this, [this] {
    dropAlert();
    MeetingLog::info(kTag, MeetingContext::ui, "network check from the waiting room");
    ConfEngineStateUtil::instance().voipMain->menuActionNetworkCheck(
        nlohmann::ordered_json{{"simpleMode", true}});
  });
  // No layout manages the alert, so it must size itself. The width is fixed, and the height
  // follows from how the message wraps.
  alert_->adjustSize();
  alert_->show();
}

// Leaves the flag off until refresh() sees the stay end.
void ConfWaitingRoomWidget::dropAlert() {
  networkAlert_ = false;
  if (!alert_) return;
  alert_->hide();
  // Deletion waits for the event loop because this runs inside the click of a button that the
  // alert owns. The pointer is cleared now so that layoutCard() skips the alert.
  alert_->deleteLater();
  alert_ = nullptr;
  close_ = check_ = nullptr;
}

void ConfWaitingRoomWidget::layoutCard() {
  if (!card_) return;
  card_->setGeometry(rect());
  // The texts may have changed the column's size, so it is measured again before being centred. In
  // a width of 1000 a column of 400 lands at 300; in a width of 300 it lands at -50 and sticks out
  // equally on both sides.
  column_->adjustSize();
  column_->move((width() - column_->width()) / 2, (height() - column_->height()) / 2);
  if (alert_) alert_->move((width() - kAlertWidth) / 2, kAlertTop);
}

void ConfWaitingRoomWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCard();
}
