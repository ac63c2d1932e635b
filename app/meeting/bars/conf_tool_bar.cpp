/*
 * Builds the bar's row of buttons from the tool-bar state and keeps it in step with that state. A
 * state change queues one pass for the end of the turn, which compares a key of the bar's shape
 * with the one last built. If the key differs the whole content is built anew; otherwise only
 * buttons whose recorded values changed are refreshed in place. A new width takes the full path at
 * once, from the resize event. Callbacks that can outlive the bar check a weak token, which the
 * destructor drops before it tears anything else down but the howling registration. Clicks are
 * offered to the state first, and what it does not take goes to the host as a message.
 */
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
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {
using Json = nlohmann::ordered_json;
}  // namespace

// The first rebuild runs here, so buttonView and shownButtons can answer as soon as the bar
// exists. It fits the buttons to whatever width the widget has at that moment; once the real width
// arrives, resizeEvent sees another shape key and builds again.
ConfToolBar::ConfToolBar(std::shared_ptr<ConfToolBarStateChangeNotifier> state,
                         ConfToolBarWindow window, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), window_(std::move(window)) {
  setObjectName(QStringLiteral("ConfToolBar"));
  setFixedHeight(kHeight);
  // The state outlives the bar and keeps its listeners: a late change finds
  // the bar gone.
  state_->addListener([alive = std::weak_ptr<bool>(alive_), self = QPointer<ConfToolBar>(this)] {
    // Both checks matter: the QPointer turns null only when the QWidget part is destroyed, which
    // is after the body of ~ConfToolBar, while the token expires inside it. A notification raised
    // during the teardown is therefore dropped.
    if (!alive.expired() && self) self->onStateChanged();
  });
  // This is a single slot that is assigned, not a listener that is added, so the last bar built on
  // a state is the one that answers it.
  state_->closeAllGuides = [alive = std::weak_ptr<bool>(alive_), self = QPointer<ConfToolBar>(this)] {
    if (alive.expired() || !self) return;
    self->_dismissGuidePop();
    self->resetNoteGuideType();
  };
  metrics_ = new WindowMetricsObserver(this, [this] { didChangeMetrics(); });
  rebuild();
  startHowling();
  subscribeMenuClicks();
}

void ConfToolBar::subscribeMenuClicks() {
  menuClickSubscription_ = Api2FrontImpl::getEventBus().on<ConfMenuItemClickEvent>(
      [self = QPointer<ConfToolBar>(this)](const ConfMenuItemClickEvent& event) {
        if (self) self->_moreMenuItemClick(event.menuTag);
      });
}

// The order counts: the token goes before the guides are closed and the state is touched, so a
// change that resetConfJoinMidWayGuide might announce cannot queue a pass on a bar that is being
// destroyed.
ConfToolBar::~ConfToolBar() {
  // A bar hidden by the window's style has ended its part already.
  if (!hiddenByStyle_) stopHowling();
  // The slot's callback finds the bar gone from here on.
  alive_.reset();
  _dismissGuidePop();
  state_->resetConfJoinMidWayGuide();
  closeUnmuteHint();
  closeAIGCHoverGuide();
  DesktopChannelManager::instance().hideToolTip();
}

QWidget* ConfToolBar::buttonView(ConfButton button) const {
  // A button that is not on the bar and one whose widget has since been deleted both give null,
  // because the map holds QPointers.
  auto it = views_.find(button);
  return it == views_.end() ? nullptr : it->second.data();
}

std::vector<ConfButton> ConfToolBar::shownButtons() const { return shown_; }

// The pointer is made with the aliasing constructor over an empty owner: it tests true and can be
// dereferenced, but it counts nothing. A weak_ptr taken from it is expired at once, and it must
// not be kept beyond the current call.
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
  // The order here is the order on screen. Seven entries are fixed and three depend on the state,
  // so there are 7 to 10 candidates for the layout to fit.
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
  // Both candidate lists must be set before either layout call, and rebuild reads the fitted
  // result back from layout_ afterwards.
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
  // One digit per flag, then the width: an enabled bar with an AI state, the right panel shown, a
  // record button, a current member and a width of 1200 gives "10101001/1200". A new condition
  // that adds or removes a button belongs in this key, or the change will only refresh the buttons
  // already there.
  std::string key;
  for (bool flag : {state_->buttonEnable(), state_->aigcState() == AIGCButtonState::none,
                    state_->showRightPanel(), inWaitingRoom(), state_->showRecordBtn(),
                    state_->showInterViewBtn(), state_->showCodingBtn()})
    key += flag ? '1' : '0';
  // Rebuilding with a conference that has a member fills the empty rows.
  auto current = conference();
  key += current && current->currentMember() ? '1' : '0';
  return key + "/" + std::to_string(width());
}

void ConfToolBar::onStateChanged() {
  // Like a frame, the bar builds once after the changes of this turn, with
  // all of them: a holder that enables a button and then raises its guide
  // has the button built with both.
  if (frameScheduled_) return;
  frameScheduled_ = true;
  engine::Scheduler::current().singleShot(
      0, [alive = std::weak_ptr<bool>(alive_), self = QPointer<ConfToolBar>(this)] {
        if (alive.expired() || !self) return;
        // Cleared before the work, so a change raised while the buttons are being built queues a
        // further pass and is not lost.
        self->frameScheduled_ = false;
        if (self->shapeKey() != self->shape_) {
          self->rebuild();
          return;
        }
        self->refreshButtons();
      });
}

void ConfToolBar::rebuild(bool sizeChange) {
  sizeRebuild_ = sizeChange;
  // Taken before anything is built, so the stored key describes the state this build started from.
  shape_ = shapeKey();
  DesktopChannelManager::instance().hideToolTip();
  // Deleting the content takes all the old cells and views with it, as they are its children. The
  // maps are cleared right after, and aigcCell_, being a QPointer, becomes null by itself.
  delete content_;
  views_.clear();
  builtValues_.clear();
  shown_.clear();
  content_ = new QWidget(this);
  content_->setGeometry(rect());
  auto current = conference();
  const bool withMember = current && current->currentMember();

  // The waiting-room row bypasses the fitting, so layout_ keeps what it held before. The row is 66
  // + 66 + 16 + 66 = 214 wide; on a bar 1000 wide it starts at x = 393.
  if (inWaitingRoom()) {
    if (withMember) {
      QWidget* waiting = row({ConfButton::microphone, ConfButton::camera, ConfButton::hangup}, content_);
      waiting->move((width() - waiting->width()) / 2, 0);
    }
    content_->show();
    sizeRebuild_ = false;
    return;
  }

  _buildLayout(width());
  // The middle group, centred in its box; empty without a conference member.
  if (withMember) {
    QWidget* middle = row(layout_.middleButtons, content_);
    // middleRight is the distance from the bar's right edge to the box. With a width of 1200,
    // middleRight 100 and middleWidth 800, the box runs from 300 to 1100, and a row of ten buttons
    // (660) starts at 300 + 70 = 370.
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
  // Qt leaves a child created under an already visible parent hidden until it is shown, so a
  // rebuild on screen needs this call.
  content_->show();
  sizeRebuild_ = false;
}

// Appends to shown_ as it goes, so the order of the calls in rebuild decides the order of that
// list. The width is summed by hand, gap included, because the callers position the row by its
// width before any layout pass has run.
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
    // Without the entry the slot stays, empty, so the bar keeps its shape;
    // the entry comes and goes in it.
    aigcCell_ = cell;
    // Recorded even when the entry is hidden, so refreshAigcButton can notice when it is to
    // appear.
    builtValues_[button] = buttonValues(button);
    if (!state_->isShowAIGCEntry()) return cell;
    closeAIGCHoverGuide();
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
  // Centres the view in its cell: Leave, 44 by 34 in a cell of 66 by 52, lands at (11, 9).
  view->move((cell->width() - view->width()) / 2, (cell->height() - view->height()) / 2);
  views_[button] = view;
  builtValues_[button] = buttonValues(button);
  // Comes last, when the view is placed and can be found through buttonView.
  buttonBuilt(button, view);
  return cell;
}

// Turns what a button displays into a string that is compared for equality and never parsed. A
// value that a button's builder starts to read must be added here too, or a change of it alone
// will not redraw the button.
std::string ConfToolBar::buttonValues(ConfButton button) const {
  std::string key;
  const auto add = [&key](auto value) { key += std::to_string(value) + "/"; };
  // The leading digit keeps a missing text apart from an empty one: "0" against "1" with nothing
  // after it.
  const auto text = [&key](const std::optional<std::string>& value) {
    key += value ? "1" + *value + "\n" : "0\n";
  };
  switch (button) {
    case ConfButton::microphone: {
      add(static_cast<int>(state_->micState()));
      add(state_->selectMicArrow());
      add(state_->showMicError());
      auto current = conference();
      const MemberPtr self = current ? current->currentMember() : nullptr;
      add(self && self->isSpeaking.value());
      break;
    }
    case ConfButton::camera:
      add(state_->cameraState());
      add(state_->selectCameraArrow());
      break;
    case ConfButton::share:
      add(state_->shareEnable());
      // -1 stands for nobody sharing.
      add(state_->shareMember() ? state_->shareMember()->uid : int64_t{-1});
      add(state_->selectShareArrow());
      break;
    case ConfButton::record:
      add(state_->recordEnable());
      add(state_->recordState());
      text(state_->recordTitle());
      add(state_->selectRecordArrow());
      break;
    case ConfButton::chat:
      add(state_->showChatRedDot());
      add(state_->selectChat());
      break;
    case ConfButton::face: add(state_->selectFace()); break;
    case ConfButton::interview: add(state_->selectInterView()); break;
    case ConfButton::coding: add(state_->selectCoding()); break;
    case ConfButton::more: add(state_->selectMore()); break;
    case ConfButton::member:
      add(state_->selectMember());
      add(state_->memberNum());
      add(state_->selectMemberArrow());
      break;
    case ConfButton::summary: add(state_->selectSummary()); break;
    case ConfButton::aigc:
      key = aigcSettingsKey();
      add(state_->isShowAIGCEntry());
      break;
    case ConfButton::note: {
      add(state_->selectNote());
      const ConfAIInsightGuide& insight = state_->confAIInsightGuide();
      // The item is compared by address, so another item object counts as a change even if its
      // text is the same.
      key += std::to_string(reinterpret_cast<uintptr_t>(insight.item.get())) + "/";
      add(static_cast<int>(insight.type));
      text(insight.text);
      const auto& midWay = state_->confJoinMidWayGuide();
      add(midWay.has_value());
      if (midWay) {
        key += std::to_string(reinterpret_cast<uintptr_t>(midWay->item.get())) + "/";
        text(midWay->topic);
        text(midWay->recentText);
        text(midWay->userNames);
      }
      break;
    }
    default:
      // Leave and the invitation follow nothing of their own: they are built
      // with the bar, with its buttonEnable.
      break;
  }
  return key;
}

void ConfToolBar::refreshAigcButton() {
  std::string values = buttonValues(ConfButton::aigc);
  // Without a cell there is nothing to refresh: the waiting-room row has none, nor does a bar
  // built while the AI state was none. That state is part of the shape key, so leaving it goes
  // through rebuild, which makes the cell.
  if (!aigcCell_ || values == builtValues_[ConfButton::aigc]) return;
  builtValues_[ConfButton::aigc] = std::move(values);
  closeAIGCHoverGuide();
  auto found = views_.find(ConfButton::aigc);
  QWidget* view = found == views_.end() ? nullptr : found->second.data();
  if (!state_->isShowAIGCEntry()) {
    delete view;
    views_.erase(ConfButton::aigc);
    return;
  }
  if (view) {
    // The existing view takes the new settings and is not replaced, so it stays the same widget
    // under the pointer.
    static_cast<_ConfToolBarAIGCBtnState*>(view)->didUpdateWidget(_buildAigcButton());
  } else {
    view = _buildAigcButton().createState(aigcCell_);
    view->move((aigcCell_->width() - view->width()) / 2, (aigcCell_->height() - view->height()) / 2);
    view->show();
    views_[ConfButton::aigc] = view;
  }
  buttonBuilt(ConfButton::aigc, view);
}

void ConfToolBar::refreshButtons() {
  // Must run before the loop, since it can erase from or add to views_, and erasing the entry
  // being visited would invalidate the loop's iterator.
  refreshAigcButton();
  for (auto& [which, view] : views_) {
    if (!view || which == ConfButton::aigc) continue;
    // A button is built again only when a value it follows changed.
    std::string values = buttonValues(which);
    if (values == builtValues_[which]) continue;
    builtValues_[which] = std::move(values);
    // The cast holds because Leave, whose view is of another type, never gets here: its values are
    // always the empty string, so the comparison above skips it.
    static_cast<_ConfToolBarButtonState*>(view.data())->rebuild(_buildItemButton(which));
    buttonBuilt(which, view);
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
  // The key contains the width, so each change of width rebuilds at once without waiting for the
  // queued pass. If a pass is already pending, it then finds the shape up to date and only
  // refreshes.
  if (shapeKey() != shape_) rebuild(true);
}

void ConfToolBar::didChangeMetrics() {
  MeetingLog::info(kTag, MeetingContext::ui, "didChangeMetrics");
  _showGuideWithSizeChange();
}

void ConfToolBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) _startDragWindow();
}

void ConfToolBar::_startDragWindow() {
  // The mark is used up by one press: buttonMouseDown sets it and calls this method straight away,
  // which clears it and returns without a drag. The next press on the bare bar then drags as
  // usual.
  if (buttonPressed_) {
    buttonPressed_ = false;
    return;
  }
  closeAIGCHoverGuide();
  engine::detach(DesktopChannelManager::instance().sendMessage("start_drag_window"));
}

void ConfToolBar::_onButtonClick(ConfButton button, QRectF rect) {
  // True means the state has dealt with the click, and the host hears nothing of it.
  if (state_->onButtonClick(button)) return;
  Json params{{"button", static_cast<int>(button)}};
  // The zero rectangle means there is no anchor, so "rect" is left out of the message altogether.
  // A button at (100, 700) sized 66 by 52 is sent with left 100, top 700, width 66 and height 52.
  if (!(rect.left() == 0 && rect.top() == 0 && rect.right() == 0 && rect.bottom() == 0))
    params["rect"] = {{"left", rect.left()},
                      {"top", rect.top()},
                      {"width", rect.width()},
                      {"height", rect.height()}};
  MeetingLog::info(kTag, MeetingContext::ui, "onButtonClick:" + confButtonText(button));
  engine::detach(DesktopChannelManager::instance().sendMessage("conf_button_click", params));
  ZelkMeetingCommonReport::reportScreenShareInfo(2);
}
