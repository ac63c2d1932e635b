/*
 * Shows the smart recording notice as a small panel inside a widget that covers the whole page.
 * The tool-bar notifier drives refresh(), which decides whether the panel shows and with which
 * text; the window notifier and resizes drive only place(), which positions the panel and cuts the
 * widget's mask to it. The button writes a new state back to the tool bar, so the notice is hidden
 * through the same state that showed it. Callbacks hold a weak pointer to alive_ and do nothing
 * once the widget's members are gone.
 */
#include "app/meeting/ai/conf_smart_record_privacy.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

#include "app/l10n/label_text.h"
#include "app/l10n/s.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/services/log_util.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kLinkColour[] = "#5A8CFF";

class Panel : public QWidget {
 public:
  explicit Panel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConfSmartRecordPrivacyPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2B, 0x2D, 0x31));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }
};

// The filled "I know" button.
class GotItButton : public PointerRegion {
 public:
  GotItButton(std::function<void()> onTap, QWidget* parent)
      : PointerRegion(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("ConfSmartRecordPrivacyButton"));
    setCursor(Qt::PointingHandCursor);
  }
  QString text = QString::fromStdString(S().common_got_it());

 protected:
  // An empty callback is allowed and makes the tap do nothing.
  void tap() override {
    if (onTap_) onTap_();
  }
  void pointerEnter() override {
    hovered_ = true;
    update();
  }
  void pointerExit() override {
    hovered_ = false;
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(hovered_ ? QColor(0x4A, 0x7C, 0xFF) : QColor(0x33, 0x70, 0xFF));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    QFont font = baseTextStyle(14).font;
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, text);
  }

 private:
  std::function<void()> onTap_;
  bool hovered_ = false;
};

QLabel* textLabel(QWidget* parent, int size) {
  auto* label = new QLabel(parent);
  QFont font = baseTextStyle(size).font;
  font.setPixelSize(size);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  return label;
}

std::string configuredPolicyUrl() {
  // A variable that is set but empty counts as not set, so the default address is used then too.
  const char* set = std::getenv("VELACORD_PRIVACY_POLICY_URL");
  return set && *set ? std::string(set) : std::string(ConfSmartRecordPrivacy::kDefaultPolicyUrl);
}

}  // namespace

ConfSmartRecordPrivacy::ConfSmartRecordPrivacy(
    std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
    std::shared_ptr<ConfWindowStateChangeNotifier> window, QWidget* parent)
    : QWidget(parent),
      toolBar_(std::move(toolBar)),
      window_(std::move(window)),
      policyUrl_(configuredPolicyUrl()) {
  setObjectName(QStringLiteral("ConfSmartRecordPrivacy"));
  setAttribute(Qt::WA_TranslucentBackground);
  panel_ = new Panel(this);
  panel_->setFixedSize(kWidth, kHeight);
  reason_ = textLabel(panel_, 14);
  reason_->setGeometry(12, 12, kWidth - 24, 22);
  policy_ = textLabel(panel_, 12);
  policy_->setTextFormat(Qt::RichText);
  // A longer translation wraps to a second line beside the button instead
  // of running under it.
  policy_->setWordWrap(true);
  policy_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The label is 410 - 24 - 80 - 8 = 298 wide and ends at x = 310, while the button starts at 410
  // - 12 - 80 = 318. That leaves a gap of 8 between them.
  policy_->setGeometry(12, 36, kWidth - 24 - 80 - 8, kHeight - 36 - 6);
  // The English sentence takes a blank before the link; the Chinese one does not.
  const std::string allow = S().smart_device_privacy_protocol_allow();
  // The label holds rich text, so both translations are escaped; a "<" or "&" in them would
  // otherwise be read as markup. The href is only a token: the handler ignores its argument and
  // opens policyUrl_.
  policy_->setText(
      QStringLiteral("%1<a href=\"policy\" style=\"color:%2; text-decoration:none\">%3</a>")
          .arg(QString::fromStdString(allow + label_text::gapAfter(allow)).toHtmlEscaped(),
               kLinkColour,
               QString::fromStdString(S().member_start_record_toast_policy()).toHtmlEscaped()));
  policy_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  // The notifiers are shared and may outlive this widget, and the listeners are not removed on
  // destruction. Each callback must therefore lock this pointer before it touches `this`.
  std::weak_ptr<bool> alive = alive_;
  connect(policy_, &QLabel::linkActivated, this, [this, alive](const QString&) {
    if (alive.lock()) openPolicy();
  });
  button_ = new GotItButton(
      [this, alive] {
        if (alive.lock()) onButtonClick();
      },
      panel_);
  button_->setGeometry(kWidth - 12 - 80, kHeight - 12 - 24, 80, 24);
  if (toolBar_)
    toolBar_->addListener([this, alive] {
      if (alive.lock()) refresh(false);
    });
  if (window_)
    window_->addListener([this, alive] {
      if (alive.lock()) place();
    });
  // Forced, because the built* fields start out equal to "no panel, no state, no HR space". An
  // unforced first call could return early and leave the panel unhidden and unplaced.
  refresh(true);
}

ConfSmartRecordPrivacy::~ConfSmartRecordPrivacy() { *alive_ = false; }

// In a page 1200 wide the panel stands at x = (1200 - 410) / 2 = 395. With the right panel open
// the room shrinks to 1200 - 332 = 868 and x becomes 229.
QRect ConfSmartRecordPrivacy::panelFrame(QSize size, bool rightPanel) {
  const int room = size.width() - (rightPanel ? kRightPanelWidth : 0);
  return QRect((room - kWidth) / 2, kTop, kWidth, kHeight);
}

void ConfSmartRecordPrivacy::refresh(bool force) {
  const bool rightPanel = toolBar_ && toolBar_->_getRightPanelSel() != ConfRightPanelSel::none;
  const auto state = toolBar_ ? toolBar_->recordPrivacyState() : nullptr;
  const bool hrSpace = toolBar_ && toolBar_->showedHrSpacePrivacy();
  // The state is compared by address, not by content. A change has to arrive as a new object, as
  // onButtonClick() makes one; an edit in place would go unnoticed here.
  if (!force && rightPanel == builtRightPanel_ && state.get() == builtState_ &&
      hrSpace == builtHrSpace_)
    return;
  builtRightPanel_ = rightPanel;
  builtState_ = state.get();
  builtHrSpace_ = hrSpace;
  const bool flag = state && state->show;
  MeetingLog::info(kStateTag, MeetingContext::smartRecord,
                   std::string("recordPrivacyState : ") + (flag ? "true" : "false"));
  const Conference* conference = ConfEngineBase::_getCurrentConf();
  const bool interview = conference && conference->meetingSource == MeetingSource::interview;
  // In an interview the state's flag is not enough: the HR space flag must be set as well. Other
  // meetings follow the state alone.
  const bool shown = flag && (!interview || hrSpace);
  // `shown` implies a non-null state, which makes reading the tip valid. While hidden, the label
  // keeps its last text.
  if (shown) reason_->setText(QString::fromStdString(state->tip));
  panel_->setVisible(shown);
  place();
}

void ConfSmartRecordPrivacy::place() {
  const bool rightPanel = window_ && window_->showRightPannel();
  const QRect frame = panelFrame(size(), rightPanel);
  panel_->setGeometry(frame);
  // Only the panel takes the pointer; the meeting lies below the rest.
  if (panel_->isVisible())
    setMask(QRegion(frame));
  else
    setMask(QRegion(0, 0, 1, 1));
  // While the panel is hidden even that one pixel lets the pointer through to what lies below.
  setAttribute(Qt::WA_TransparentForMouseEvents, !panel_->isVisible());
}

void ConfSmartRecordPrivacy::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void ConfSmartRecordPrivacy::openPolicy() {
  engine::detach(DesktopChannelManager::instance().openURL(policyUrl_));
}

void ConfSmartRecordPrivacy::onButtonClick() {
  // The captions call is skipped when the service is not registered, but the notice is still
  // dismissed below.
  if (auto service = ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>())
    engine::detach(service->updateASRCaptionsStatus(true));
  if (toolBar_) {
    // The flag is inverted rather than cleared. From the visible notice it goes from true to
    // false, and a missing state counts as not shown and would become true.
    const auto state = toolBar_->recordPrivacyState();
    toolBar_->setRecordPrivacyState(
        std::make_shared<RecordPrivacyState>(RecordPrivacyState{!(state && state->show), ""}));
  }
  LogUtil::info(kTag, "onButtonClick: I know");
}
