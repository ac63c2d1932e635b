#include "app/meeting/bars/conf_tool_bar.h"

#include "app/meeting/ai/conf_aigc/conf_guide_popup_ai_conclusion.h"
#include "app/meeting/bars/conf_guide_noise_reduction.h"
#include "app/meeting/bars/conf_guide_popup_join_mid_way.h"
#include "app/meeting/bars/conf_start_lum_share_guide.h"
#include "app/meeting/bars/window_metrics_observer.h"
#include "app/meeting/ai/conf_aigc/conf_tool_bar_aigc_btn.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "app/meeting/mainwindow/members/conf_member_menu.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {
using Json = nlohmann::ordered_json;
}  // namespace

ConfToolBar::ConfToolBar(std::shared_ptr<ConfToolBarStateChangeNotifier> state,
                         ConfToolBarWindow window, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), window_(std::move(window)) {
  setObjectName(QStringLiteral("ConfToolBar"));
  setFixedHeight(kHeight);
  // The state outlives the bar and keeps its listeners: a late change finds
  // the bar gone.
  state_->addListener([alive = std::weak_ptr<bool>(alive_), self = QPointer<ConfToolBar>(this)] {
    if (!alive.expired() && self) self->onStateChanged();
  });
  state_->closeAllGuides = [alive = std::weak_ptr<bool>(alive_), self = QPointer<ConfToolBar>(this)] {
    if (alive.expired() || !self) return;
    self->_dismissGuidePop();
    self->resetNoteGuideType();
  };
  metrics_ = new WindowMetricsObserver(this, [this] { didChangeMetrics(); });
  rebuild();
  startHowling();
  menuClickSubscription_ = Api2FrontImpl::getEventBus().on<ConfMenuItemClickEvent>(
      [self = QPointer<ConfToolBar>(this)](const ConfMenuItemClickEvent& event) {
        if (self) self->_moreMenuItemClick(event.menuTag);
      });
}

ConfToolBar::~ConfToolBar() {
  stopHowling();
  // The slot's callback finds the bar gone from here on.
  alive_.reset();
  _dismissGuidePop();
  state_->resetConfJoinMidWayGuide();
  closeUnmuteHint();
  closeAIGCHoverGuide();
  DesktopChannelManager::instance().hideToolTip();
}

QWidget* ConfToolBar::buttonView(ConfButton button) const {
  auto it = views_.find(button);
  return it == views_.end() ? nullptr : it->second.data();
}

std::vector<ConfButton> ConfToolBar::shownButtons() const { return shown_; }

std::shared_ptr<Conference> ConfToolBar::conference() const {
  Conference* current = ConfEngineBase::_getCurrentConf();
  // The service owns the conference; the bar only reads it while building.
  return current ? std::shared_ptr<Conference>(std::shared_ptr<Conference>(), current) : nullptr;
}

bool ConfToolBar::inWaitingRoom() const {
  if (!window_.waitingRoomStatus) return false;
  const auto status = window_.waitingRoomStatus();
  return status == ZelkMeetingWaitingRoomStatus::calleeWaiting ||
         status == ZelkMeetingWaitingRoomStatus::linking;
}

// ---- the fitting ----

std::vector<ConfButton> ConfToolBar::_allMiddleButtons() const {
  std::vector<ConfButton> out{ConfButton::microphone, ConfButton::camera, ConfButton::share};
  if (state_->showRecordBtn()) out.push_back(ConfButton::record);
  out.push_back(ConfButton::chat);
  out.push_back(ConfButton::face);
  if (state_->showInterViewBtn()) out.push_back(ConfButton::interview);
  if (state_->showCodingBtn()) out.push_back(ConfButton::coding);
  out.push_back(ConfButton::more);
  out.push_back(ConfButton::hangup);
  return out;
}

std::vector<ConfButton> ConfToolBar::_allRightButtons() const {
  std::vector<ConfButton> out{ConfButton::member};
  if (state_->showSummaryBtn()) out.push_back(ConfButton::summary);
  if (state_->showNoteBtn()) out.push_back(ConfButton::note);
  return out;
}

void ConfToolBar::_buildLayout(double width) {
  layout_.middleButtons = _allMiddleButtons();
  layout_.rightButtons = _allRightButtons();
  if (state_->_getRightPanelSel() == ConfRightPanelSel::none)
    layout_.layoutWithPanelClose(width);
  else
    layout_.layoutWithPanelOpen(width);
}

int ConfToolBar::slotWidth(ConfButton button) {
  return button == ConfButton::aigc ? static_cast<int>(ConfToolBarLayout::kAigcCell)
                                    : static_cast<int>(ConfToolBarLayout::kCell);
}

// ---- building ----

std::string ConfToolBar::shapeKey() const {
  std::string key;
  for (bool flag : {state_->buttonEnable(), state_->aigcState() == AIGCButtonState::none,
                    state_->showRightPanel(), inWaitingRoom(), state_->showRecordBtn(),
                    state_->showInterViewBtn(), state_->showCodingBtn(), state_->isShowAIGCEntry()})
    key += flag ? '1' : '0';
  // Rebuilding with a conference that has a member fills the empty rows.
  auto current = conference();
  key += current && current->currentMember() ? '1' : '0';
  return key + "/" + std::to_string(width());
}

void ConfToolBar::onStateChanged() {
  if (shapeKey() != shape_) {
    rebuild();
    return;
  }
  refreshButtons();
}

void ConfToolBar::rebuild() {
  shape_ = shapeKey();
  DesktopChannelManager::instance().hideToolTip();
  delete content_;
  views_.clear();
  shown_.clear();
  content_ = new QWidget(this);
  content_->setGeometry(rect());
  auto current = conference();
  const bool withMember = current && current->currentMember();

  if (inWaitingRoom()) {
    if (withMember) {
      QWidget* waiting = row({ConfButton::microphone, ConfButton::camera, ConfButton::hangup}, content_);
      waiting->move((width() - waiting->width()) / 2, 0);
    }
    content_->show();
    return;
  }

  _buildLayout(width());
  // The middle group, centred in its box; empty without a conference member.
  if (withMember) {
    QWidget* middle = row(layout_.middleButtons, content_);
    const double boxRight = width() - layout_.middleRight;
    const double boxLeft = boxRight - layout_.middleWidth;
    middle->move(static_cast<int>(boxLeft + (layout_.middleWidth - middle->width()) / 2), 0);
  }
  QWidget* right = row(layout_.rightButtons, content_);
  right->move(width() - kRightInset - right->width(), 0);
  if (state_->aigcState() != AIGCButtonState::none) {
    QWidget* left = row({ConfButton::aigc}, content_);
    left->move(1, 0);
  }
  content_->show();
}

QWidget* ConfToolBar::row(const std::vector<ConfButton>& buttons, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  int width = 0;
  for (size_t i = 0; i < buttons.size(); ++i) {
    const bool waitingGap = inWaitingRoom() && buttons[i] == ConfButton::hangup;
    if (waitingGap) {
      line->addSpacing(kWaitingGap);
      width += kWaitingGap;
    }
    line->addWidget(_buildItem(buttons[i], box));
    width += slotWidth(buttons[i]);
    shown_.push_back(buttons[i]);
  }
  box->setFixedSize(width, kHeight);
  return box;
}

QWidget* ConfToolBar::_buildItem(ConfButton button, QWidget* parent) {
  auto* cell = new QWidget(parent);
  cell->setFixedSize(slotWidth(button), kHeight);
  QWidget* view = nullptr;
  if (button == ConfButton::hangup) {
    view = _buildHangupButton().createState(cell);
    view->setFixedSize(kHangupSize);
  } else if (button == ConfButton::aigc) {
    // Without the entry the slot stays, empty, so the bar keeps its shape.
    if (!state_->isShowAIGCEntry()) return cell;
    closeAIGCHoverGuide();
    aigcSettings_ = aigcSettingsKey();
    view = _buildAigcButton().createState(cell);
  } else if (button == ConfButton::subtitles || button == ConfButton::barrage ||
             button == ConfButton::session || button == ConfButton::timepiece ||
             button == ConfButton::setting || button == ConfButton::dial) {
    // The More menu's entries have no button: they keep their empty slot.
    return cell;
  } else {
    view = _buildItemButton(button).createState(cell);
    view->setFixedSize(_ConfToolBarButtonState::kWidth, _ConfToolBarButtonState::kHeight);
  }
  view->move((cell->width() - view->width()) / 2, (cell->height() - view->height()) / 2);
  views_[button] = view;
  buttonBuilt(button, view);
  return cell;
}

void ConfToolBar::refreshButtons() {
  for (auto& [which, view] : views_) {
    if (!view) continue;
    if (which == ConfButton::hangup) {
      static_cast<_HoverImageButtonState*>(view.data())->rebuild(_buildHangupButton());
    } else if (which == ConfButton::aigc) {
      if (aigcSettingsKey() == aigcSettings_) continue;
      closeAIGCHoverGuide();
      aigcSettings_ = aigcSettingsKey();
      static_cast<_ConfToolBarAIGCBtnState*>(view.data())->didUpdateWidget(_buildAigcButton());
      buttonBuilt(which, view);
    } else {
      static_cast<_ConfToolBarButtonState*>(view.data())->rebuild(_buildItemButton(which));
      buttonBuilt(which, view);
    }
  }
}

// ---- pointer and clicks ----

void ConfToolBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor::fromRgba(0xFF25262B));
  g.setColorAt(1, QColor::fromRgba(0xFF1D1F23));
  p.fillRect(rect(), g);
}

void ConfToolBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (shapeKey() != shape_) rebuild();
}

void ConfToolBar::didChangeMetrics() {
  MeetingLog::info(kTag, MeetingContext::ui, "didChangeMetrics");
  _showGuideWithSizeChange();
}

void ConfToolBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) _startDragWindow();
}

void ConfToolBar::_startDragWindow() {
  if (buttonPressed_) {
    buttonPressed_ = false;
    return;
  }
  closeAIGCHoverGuide();
  engine::detach(DesktopChannelManager::instance().sendMessage("start_drag_window"));
}

void ConfToolBar::_onButtonClick(ConfButton button, QRectF rect) {
  if (state_->onButtonClick(button)) return;
  Json params{{"button", static_cast<int>(button)}};
  if (!(rect.left() == 0 && rect.top() == 0 && rect.right() == 0 && rect.bottom() == 0))
    params["rect"] = {{"left", rect.left()},
                      {"top", rect.top()},
                      {"width", rect.width()},
                      {"height", rect.height()}};
  MeetingLog::info(kTag, MeetingContext::ui, "onButtonClick:" + confButtonText(button));
  engine::detach(DesktopChannelManager::instance().sendMessage("conf_button_click", params));
  ZelkMeetingCommonReport::reportScreenShareInfo(2);
}
