/*
 * Draws the window that announces an incoming call or meeting and lets the user answer it. The
 * view model holds what is shown, and each change it reports runs rebuild, which replaces the
 * title row and the main area but keeps the frame and the bottom bar. The main area is either a
 * video call page or an invitation card, picked by whether this is a meeting and whether other
 * members are known. Taps go back to the view model or the window state, and their effect comes
 * back through the same listener. Showing the window rebuilds it once more, because language and
 * texts depend on where it is mounted.
 */
#include "app/meeting/windows/called/called_main_window.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/l10n/localization_scope.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/encrypt_icon_widget.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/windows/called/called_member_text.h"
#include "app/meeting/windows/called/called_view_model.h"
#include "app/meeting/windows/called/conf_video_call_page.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/shell/controls/elided_line.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTag = CalledMainWindowState::kTag;
const QString kToolbar = QStringLiteral("images/meeting/toolbar/videoconf_toolbar_");
const QString kCallWindow = QStringLiteral("images/meeting/call_window/conf_called_window_");

TextStyle textStyle(int size, int weight, QColor color) {
  TextStyle s;
  s.font.setPixelSize(size);
  s.font.setWeight(static_cast<QFont::Weight>(weight));
  s.color = color;
  return s;
}

// Falls back to the current texts while the page has no localization above it, as during
// construction.
S textsOf(const QWidget* page) {
  if (auto s = S::maybeOf(page)) return *s;
  return S::current();
}

// As wide as its text up to `width`, so that a centring layout centres it.
QWidget* line(const QString& text, const TextStyle& s, int width, QWidget* parent) {
  auto* view = new ElidedLine(text, s, parent);
  const QFontMetricsF metrics(s.font);
  // The 4 extra pixels keep rounding from cutting a text that fits. With a limit of 300, a text
  // 120.3 pixels wide gets 121 + 4 = 125, and one of 400 gets 300.
  const int textWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 4;
  view->setFixedSize(std::min(width, textWidth), static_cast<int>(std::ceil(metrics.height())) + 2);
  // Mouse events pass through to the parent, so a press on a text can still drag the window.
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

HoverImageButton imageButton(const QString& normal, const QString& hover, const QString& down,
                             QSizeF size, std::function<void()> onTap, const std::string& tip) {
  HoverImageButton b;
  b.normalImage = normal;
  b.hoverImage = hover;
  b.downImage = down;
  b.size = size;
  b.onTap = std::move(onTap);
  // An empty tip leaves both hover handlers unset, so such a button neither shows a tooltip nor
  // hides one. The tip is captured by value because the handler outlives this call.
  if (!tip.empty()) {
    b.onHoverRect = [tip](QRectF rect) { DesktopChannelManager::instance().showToolTip(tip, rect); };
    b.onExit = [] { DesktopChannelManager::instance().hideToolTip(); };
  }
  return b;
}

// A button of the bar made, or an existing one given its new look.
void placeButton(QWidget*& slot, const HoverImageButton& look, QWidget* parent) {
  // The cast is unchecked: a slot may hold only null or a button made here. Reuse keeps the
  // widget, its place in the layout and its object name, but also its size, which is fixed on
  // creation alone.
  if (auto* state = static_cast<_HoverImageButtonState*>(slot)) {
    state->rebuild(look);
    return;
  }
  auto* state = look.createState(parent);
  state->setFixedSize(look.size.toSize());
  slot = state;
}

QStringList shownNames(const std::vector<MemberPtr>& members) {
  QStringList names;
  // A null member gives an empty name rather than being skipped, so the list stays as long as the
  // member list.
  for (const auto& m : members) names << QString::fromStdString(m ? m->_getShowName() : "");
  return names;
}

}  // namespace

CalledMainWindow::CalledMainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CalledMainWindow"));
  setAttribute(Qt::WA_TranslucentBackground);
  resize(360, 240);
  state_ = std::make_unique<CalledMainWindowState>(Api2FrontImpl::getEventBus());
  // The callback captures this, so the returned handle is kept for the destructor to remove it.
  listener_ = viewModel()->addListener([this] { rebuild(); });
  rebuild();
}

CalledMainWindow::~CalledMainWindow() {
  // Removed before the state is disposed, so that no late notification rebuilds a window that is
  // being destroyed.
  viewModel()->removeListener(listener_);
  state_->dispose();
}

void CalledMainWindow::registerPage() {
  DesktopSovikRouter::setPageBuilder("CalledMainWindow", [](const nlohmann::ordered_json&) {
    return std::unique_ptr<QWidget>(new CalledMainWindow());
  });
}

// Without a scope this is false, so the bar starts with the non-English button images until the
// window is mounted.
bool CalledMainWindow::english() const {
  const LocalizationScope* scope = LocalizationScope::nearest(this);
  return scope && scope->locale().languageCode == "en";
}

void CalledMainWindow::rebuild() {
  // Made once. The divider and the bar stay for the life of the window, so a button is not
  // destroyed by the rebuild that its own tap causes.
  if (!content_) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    outer->addWidget(content_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(10, 10, 10, 12);
    layout->setSpacing(0);
    auto* divider = new QWidget(content_);
    divider->setFixedSize(340, 1);
    divider->setStyleSheet(QStringLiteral("background: #3A3C42;"));
    layout->addWidget(divider, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(buildBottomBar(content_));
  }
  auto* layout = static_cast<QVBoxLayout*>(content_->layout());
  // A rebuild can start in a handler of one of these widgets, so they are deleted later, from the
  // event loop. Hiding them at once keeps the old content from showing over the new until then.
  for (QWidget* old : {titleRow_, main_}) {
    if (!old) continue;
    layout->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  titleRow_ = buildTitle(content_);
  // The indexes 0 and 1 are right only because both old widgets have left the layout by now; the
  // divider and the bar follow behind.
  layout->insertWidget(0, titleRow_);
  main_ = buildMainContent(content_);
  layout->insertWidget(1, main_, 1);
  updateBottomBar();
}

QWidget* CalledMainWindow::buildTitle(QWidget* parent) {
  const CalledViewModel& model = *viewModel();
  const S s = textsOf(this);
  auto* row = new QWidget(parent);
  row->setFixedHeight(22);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(EncryptIconWidget{model.isEncrypt, std::nullopt}.build(row));
  // Cleared first, as a meeting shows only the encryption icon and would otherwise keep the title
  // of an earlier build.
  title_.clear();
  if (!model.isMeeting) {
    auto* divider = new QWidget(row);
    divider->setFixedSize(1, 12);
    divider->setStyleSheet(QStringLiteral("background: #5C5F66;"));
    layout->addWidget(divider);
    // One other member takes the wording without a number. Beyond that the number is the other
    // members plus one: 3 others are announced as 4 people.
    title_ = QString::fromStdString(model.otherMembers.size() == 1
                                        ? s.voip_invite_you_join_video_call()
                                        : s.voip_invites_you_join_xd_people_video_call(
                                              static_cast<int64_t>(model.otherMembers.size()) + 1));
    layout->addWidget(line(title_, textStyle(12, 400, QColor(0xFFA8ABB3)), 300, row), 1);
  }
  layout->addStretch();
  return row;
}

QWidget* CalledMainWindow::buildMainContent(QWidget* parent) {
  const CalledViewModel& model = *viewModel();
  std::string others;
  for (const auto& m : model.otherMembers) others += (others.empty() ? "" : ",") + std::to_string(m->uid);
  LogUtil::info(kTag, "_buildMainContent:" + model.conference->toString() + ", isMMeeting:" +
                          (model.isMeeting ? "true" : "false") + ", otherMembers:[" + others + "]");
  // The old block is only waiting for deletion. Dropping the pointer makes eventFilter ignore its
  // last events; the invitation card sets it again, while the call page leaves it null.
  members_ = nullptr;
  // A call whose other members are not known yet also gets the card, and moves to the call page on
  // a later rebuild.
  if (!model.isMeeting && !model.otherMembers.empty()) {
    return new ConfVideoCallPage(model.conference, viewModel(), parent);
  }
  return buildInvitationCard(parent);
}

QWidget* CalledMainWindow::buildInvitationCard(QWidget* parent) {
  const CalledViewModel& model = *viewModel();
  const S s = textsOf(this);
  auto* card = new QWidget(parent);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(0, 8, 0, 8);
  layout->setSpacing(4);
  const MemberPtr& inviter = model.conference->inviter;
  // The avatar's callback holds the model weakly, so it does not prolong the model's life and does
  // nothing once the model is gone.
  std::weak_ptr<CalledViewModel> weak = viewModel();
  auto* avatar = new CalledPersonAvatar(inviter, 30, 30, [weak](const MemberPtr& m) {
    if (auto vm = weak.lock()) vm->showMenuForMember(m);
  }, card);
  layout->addWidget(avatar, 0, Qt::AlignHCenter);

  // The inviter may be missing as a member; the plain name from the model then stands in.
  const QString inviterShown =
      QString::fromStdString(inviter ? inviter->_getShowName() : model.inviterName);
  invitation_ = QString::fromStdString(
      s.voip_xx_invite_you_to_join(cutCalledName(inviterShown).toStdString()));
  layout->addWidget(line(invitation_, textStyle(12, 400, QColor(0xFFA8ABB3)), 300, card), 0,
                    Qt::AlignHCenter);
  // An unnamed conference is titled after its inviter.
  subject_ = QString::fromStdString(
      !model.confName.empty() ? model.confName : s.xxx_initiated_meeting(model.inviterName));
  layout->addWidget(line(subject_, textStyle(16, 500, Qt::white), 300, card), 0, Qt::AlignHCenter);

  const QString host = QString::fromStdString(s.smart_device_manager_host());
  const QString hostName = QString::fromStdString(model.hostName);
  const QStringList names = shownNames(model.otherMembers);
  const CalledMemberLines lines = calledMemberLines(hostName, host, names);
  firstLine_ = lines.first;
  secondLine_ = lines.second;
  membersTip_ = calledMembersTip(hostName, host, names);
  members_ = new QWidget(card);
  members_->setFixedWidth(300);
  members_->setAttribute(Qt::WA_Hover);
  // Enter and Leave reach this window through the filter, which shows and hides the tooltip for
  // the whole block.
  members_->installEventFilter(this);
  auto* block = new QVBoxLayout(members_);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(2);
  const TextStyle small = textStyle(12, 400, QColor(0xFFA8ABB3));
  block->addWidget(line(firstLine_, small, 300, members_), 0, Qt::AlignHCenter);
  auto* second = new QWidget(members_);
  auto* secondRow = new QHBoxLayout(second);
  secondRow->setContentsMargins(0, 0, 0, 0);
  secondRow->setSpacing(0);
  // The count gets its width first, so a long name line shrinks instead of pushing it out. A count
  // 40.6 pixels wide takes 40 + 2 = 42 and leaves 258 for the names; an empty count leaves all
  // 300.
  const int countWidth =
      lines.count.isEmpty() ? 0 : static_cast<int>(QFontMetricsF(small.font).horizontalAdvance(lines.count)) + 2;
  secondRow->addWidget(line(secondLine_, small, 300 - countWidth, second));
  if (countWidth) secondRow->addWidget(line(lines.count, small, countWidth, second));
  block->addWidget(second, 0, Qt::AlignHCenter);
  layout->addWidget(members_, 0, Qt::AlignHCenter);
  layout->addStretch();
  return card;
}

QWidget* CalledMainWindow::buildBottomBar(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setFixedHeight(28);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(6, 0, 6, 0);
  layout->setSpacing(16);
  // Has to be set before updateBottomBar, which makes the buttons as children of bar_. After that
  // call all four button pointers are set, as the lines below need.
  bar_ = bar;
  updateBottomBar();
  decline_->setObjectName(QStringLiteral("CalledDecline"));
  accept_->setObjectName(QStringLiteral("CalledAccept"));
  layout->addWidget(mic_);
  layout->addWidget(camera_);
  layout->addStretch();
  layout->addWidget(decline_);
  layout->addWidget(accept_);
  return bar;
}

// The first call makes the buttons, later ones only change their look. The tap handlers ask the
// view model at the time of the tap, so they do not act on the state of the last rebuild.
void CalledMainWindow::updateBottomBar() {
  const CalledViewModel& model = *viewModel();
  const S s = textsOf(this);
  QWidget* bar = bar_;
  const QString mic = kToolbar + (model.micState ? "mic_on" : "mic_off");
  placeButton(mic_, imageButton(mic + "_n.svg", mic + "_h.svg", mic + "_d.svg", {26, 26}, [this] {
    LogUtil::info(kTag, "onTap micButton");
    // Reported before the change, because the value is the opposite of the state still held: 0
    // when the microphone is on, 1 when it is off. The camera button keeps the same order.
    ZelkMeetingCommonReport::reportMicControlInfo(4, viewModel()->micState ? 0 : 1);
    viewModel()->setMicState();
  }, model.micState ? s.conf_small_wnd_bar_mic_dis_tips() : s.conf_small_wnd_bar_mic_use_tips()),
              bar);
  const QString cam = kToolbar + (model.cameraState ? "camera_on" : "camera_off");
  placeButton(camera_, imageButton(cam + "_n.svg", cam + "_h.svg", cam + "_d.svg", {26, 26}, [this] {
    LogUtil::info(kTag, "onTap cameraButton");
    ZelkMeetingCommonReport::reportCameraControlInfo(2, viewModel()->cameraState ? 0 : 1);
    viewModel()->setCameraState();
  }, model.cameraState ? s.conf_small_wnd_bar_camera_close_tips()
                       : s.conf_small_wnd_bar_camera_open_tips()), bar);
  const bool en = english();
  const QString rejectN = getLocalizedImagePath(kCallWindow + "reject_n.png", en);
  const QString rejectH = getLocalizedImagePath(kCallWindow + "reject_h_d.png", en);
  // Hover and pressed share one image, and the empty tip means no tooltip. The accept button is
  // made the same way.
  placeButton(decline_, imageButton(rejectN, rejectH, rejectH, {68, 28},
                                    [this] { engine::detach(state_->rejectByButton()); }, ""),
              bar);
  const QString acceptN = getLocalizedImagePath(kCallWindow + "in_n.png", en);
  const QString acceptH = getLocalizedImagePath(kCallWindow + "in_h_d.png", en);
  HoverImageButton accept = imageButton(acceptN, acceptH, acceptH, {68, 28}, [this] {
    LogUtil::info(kTag, "onTap: acceptConference:" + viewModel()->conference->toString());
    engine::detach(viewModel()->acceptConference());
  }, "");
  // The look is built afresh on each update, so the loading state ends with the first update after
  // the model stops loading.
  if (model.isLoading()) {
    accept.isLoading = true;
    accept.loadingBackgroundImage = kCallWindow + "in_bg.png";
  }
  placeButton(accept_, accept, bar);
}

// Events are only watched, never consumed: the result is that of the base class, so the block
// still handles them itself.
bool CalledMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == members_ && members_) {
    if (event->type() == QEvent::Enter) {
      // In window coordinates, as every tooltip the host is asked for.
      DesktopChannelManager::instance().showToolTip(membersTip_.toStdString(),
                                                    getWidgetRect(members_));
    } else if (event->type() == QEvent::Leave) {
      DesktopChannelManager::instance().hideToolTip();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CalledMainWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF232428));
  // The window background is translucent, so this rectangle is all there is behind the content,
  // and the corners outside the radius of 8 stay see-through.
  p.drawRoundedRect(QRectF(rect()), 8, 8);
  // Done on the first paint, when the layout has given the widgets their sizes, and not repeated
  // when the window is shown again. The flag is cleared before the call, so a paint caused by
  // pageShown cannot enter here twice.
  if (firstFrame_) {
    firstFrame_ = false;
    state_->pageShown();
    LogUtil::info(kTag, std::string("decline button laid out: ") +
                            (decline_ && decline_->isVisible() ? "true" : "false") + ", size " +
                            std::to_string(decline_ ? decline_->width() : 0) + "x" +
                            std::to_string(decline_ ? decline_->height() : 0));
  }
}

void CalledMainWindow::mousePressEvent(QMouseEvent* event) {
  // Reached by presses that no child has taken, so the free area and the texts move the window
  // while the buttons keep their clicks.
  if (event->button() == Qt::LeftButton) DesktopChannelManager::instance().startDragWindow();
  QWidget::mousePressEvent(event);
}

void CalledMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Mounted in the window now: its language may differ from the default.
  rebuild();
}
