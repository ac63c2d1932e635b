/*
 * Builds the rows of the member panel and keeps them current. A row's rebuild() throws its content
 * away and asks buildRowData() for a new one: avatar, name and, on the right, either the status
 * icons or, under the pointer, the action buttons. Hovering and a change of the member's speaking
 * flag both lead back to rebuild(). Actions leave through act() to the callback given at
 * construction, while name cards go to the panel's view model after a delay. Widgets of the
 * content are therefore short-lived, and handlers must not rely on them after an action.
 */
#include "app/meeting/content/members/conf_member_rows.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStaticText>
#include <QTimer>
#include <QVBoxLayout>
#include <map>

#include "app/l10n/s.h"
#include "app/meeting/bars/meeting_icons.h"
#include "app/meeting/content/members/conf_member_head_widget.h"
#include "app/meeting/mainwindow/members/conf_member_list_manager.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/service/search_member_entity.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/shell/controls/custom_tag_widget.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/tap_push_button.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const QColor kLight(0xFF, 0xFF, 0xFF);
const QColor kGrey(0x8A, 0x8D, 0x99);
constexpr int kStatusGap = 4;
constexpr int kIconGap = 12;
constexpr int kIcon = 14;
const char* const kImages = "images/meeting/memberlist/";

// A spacer widget. It lets the mouse through, so the pointer over a gap still belongs to the row.
QWidget* gap(int width, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setFixedSize(width, 1);
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  return w;
}

// A one-line label that shapes its text once, not on every paint: a list
// moving its rows repaints every row, and shaping is what costs.
class ShapedLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // Replaces QLabel's painting altogether: the text starts at the left edge and is centred
  // vertically, whatever alignment the label has. In a box 20 high a font 14 high starts 3 pixels
  // down.
  void paintEvent(QPaintEvent*) override {
    if (shaped_.text() != text() || shapedFont_ != font()) {
      shaped_.setText(text());
      // A name that contains markup is drawn literally; QStaticText would otherwise guess the
      // format from the text.
      shaped_.setTextFormat(Qt::PlainText);
      // Has to be prepared with the font the painter uses below, or Qt lays the text out again
      // when drawing.
      shaped_.prepare(QTransform(), font());
      shapedFont_ = font();
    }
    QPainter painter(this);
    painter.setFont(font());
    // The colour is read on each paint and is not part of the cached layout, so a palette change
    // needs no new shaping.
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect box = contentsRect();
    const double height = QFontMetricsF(font()).height();
    painter.drawStaticText(QPointF(box.left(), box.top() + (box.height() - height) / 2), shaped_);
  }

 private:
  QStaticText shaped_;
  QFont shapedFont_;
};

QLabel* smallGrey(const QString& text, QWidget* parent) {
  auto* label = new ShapedLabel(text, parent);
  QFont f = label->font();
  f.setPixelSize(12);
  label->setFont(f);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, kGrey);
  label->setPalette(p);
  return label;
}

// A 20-high text button of the row, tapped as the runtime taps; greyed ones
// are only looked at.
QPushButton* textButton(const QString& text, const char* name, bool greyed, QWidget* parent) {
  auto* b = new TapPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFixedHeight(ConfMemberBaseRowWidget::kButtonHeight);
  b->setCursor(greyed ? Qt::ArrowCursor : Qt::PointingHandCursor);
  // A click acts and leaves the keyboard where it was (an open member search keeps it).
  b->setFocusPolicy(Qt::NoFocus);
  b->setStyleSheet(greyed
                       ? QStringLiteral("QPushButton{border:none;border-radius:4px;padding:0 8px;"
                                        "font-size:12px;background:#3A3C42;"
                                        "color:rgba(255,255,255,77);}")
                       : QStringLiteral("QPushButton{border:none;border-radius:4px;padding:0 8px;"
                                        "font-size:12px;background:#3A3C42;color:#FFFFFF;}"
                                        "QPushButton:hover{background:#4A4E59;}"
                                        "QPushButton:pressed{background:#5C6170;}"));
  // The mouse goes through to the widget around the button, which can then show a tip explaining
  // why it is greyed.
  if (greyed) b->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Measured after the style sheet is set, as the hint depends on its padding and font size.
  b->setFixedWidth(b->sizeHint().width());
  return b;
}

// The stem names three images and also the widget: "conf_memberlist_more" loads
// conf_memberlist_more_n.svg, _h.svg and _d.svg for the normal, hovered and pressed states. The
// rectangle that comes with a tap is dropped.
QWidget* imageButton(const QString& stem, const QString& tips, std::function<void()> onTap,
                     QWidget* parent) {
  HoverTipImage image;
  image.normalImage = QString::fromLatin1(kImages) + stem + "_n.svg";
  image.hoverImage = QString::fromLatin1(kImages) + stem + "_h.svg";
  image.downImage = QString::fromLatin1(kImages) + stem + "_d.svg";
  image.tips = tips;
  image.width = ConfMemberBaseRowWidget::kButtonHeight;
  image.height = ConfMemberBaseRowWidget::kButtonHeight;
  image.onTap = [onTap = std::move(onTap)](QRectF) { onTap(); };
  QWidget* view = image.createState(parent);
  view->setObjectName(stem);
  return view;
}

// Watches the pointer over a part of the row for the name card.
class PointerWatch : public QWidget {
  // Without callbacks it asks the host for its text's tooltip.
 public:
  PointerWatch(std::function<void()> enter, std::function<void()> exit, QWidget* parent)
      : QWidget(parent), enter_(std::move(enter)), exit_(std::move(exit)) {}
  // Takes the hint of the first direct child, so the layout around it sees the width of the full
  // name.
  QSize sizeHint() const override {
    auto* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return child ? child->sizeHint() : QWidget::sizeHint();
  }

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  std::function<void()> enter_;
  std::function<void()> exit_;
};

// One line, cut with an ellipsis at the width it is given.
class ElidedLabel : public ShapedLabel {
 public:
  ElidedLabel(QString text, int pixelSize, QColor color, QWidget* parent)
      : ShapedLabel(parent), full_(std::move(text)) {
    QFont f = font();
    f.setPixelSize(pixelSize);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    // Drawn in its own colour inside a list too: a label's role otherwise
    // follows its parents' ground, and in a list's viewport that is the Base
    // ground, whose text colour is the palette's dark Text.
    setForegroundRole(QPalette::WindowText);
    // Without an explicit minimum QLabel asks for the width of its whole text, and a long name
    // could not shrink with the row.
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    elide();
  }
  const QString& fullText() const { return full_; }
  QSize sizeHint() const override {
    // Measured on the full text, not on the cut one. Otherwise a label that was once cut would ask
    // for the cut width and not grow back when there is room. The extra pixel leaves a little
    // slack before the text is cut.
    return {fontMetrics().horizontalAdvance(full_) + 1, fontMetrics().height()};
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    elide();
  }

 private:
  // Cuts from the full text each time, so widening brings characters back. The size hint does not
  // depend on the text set here, so a cut does not ask the layout for another size.
  void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(1, width()))); }
  QString full_;
};

// A callback given at construction takes the place of the tooltip, so a name shows either its card
// or its tooltip, not both.
void PointerWatch::enterEvent(QEnterEvent*) {
  if (enter_) return enter_();
  if (auto* label = findChild<ElidedLabel*>())
    DesktopChannelManager::instance().showToolTip(label->fullText().toStdString(),
                                                  getWidgetRect(this));
}

void PointerWatch::leaveEvent(QEvent*) {
  if (exit_) return exit_();
  if (findChild<ElidedLabel*>()) DesktopChannelManager::instance().hideToolTip();
}

// One elided line with its full text as the host's tooltip while hovered.
QWidget* tipLine(const QString& text, int pixelSize, QColor colour, QWidget* parent) {
  // The empty callbacks select the tooltip behaviour of PointerWatch.
  auto* watch = new PointerWatch({}, {}, parent);
  auto* label = new ElidedLabel(text, pixelSize, colour, watch);
  auto* fill = new QHBoxLayout(watch);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(label);
  return watch;
}

// In the window's frame, as every rectangle the host is given.
QRectF cardRect(const QWidget* w) { return w ? getWidgetRect(w) : QRectF(); }

// The member's speaking flag keeps its listeners for the member's life, and
// the lists rebuild their rows often: so each member gets one listener that
// tells the rows alive now.
struct SpeakingRelay {
  // Each entry pairs a row's life token with its callback. The token is weak, so the relay does
  // not keep a row's token alive and can tell when the row is gone.
  std::vector<std::pair<std::weak_ptr<bool>, std::function<void()>>> rows;
  void prune() {
    std::erase_if(rows, [](const auto& row) { return row.first.expired(); });
  }
  void fire() {
    prune();
    // Works on a copy because a callback may create or destroy rows, which changes the vector.
    // Each token is checked again before its call, since an earlier callback may have removed a
    // later row.
    const auto now = rows;
    for (const auto& row : now)
      if (!row.first.expired()) row.second();
  }
};

// Keyed by the member's address, which may be used again after a member is gone. Holding the
// relays weakly makes such an old entry read as empty instead of passing for the new member's
// relay.
std::map<const ConferenceMember*, std::weak_ptr<SpeakingRelay>>& speakingRelays() {
  static std::map<const ConferenceMember*, std::weak_ptr<SpeakingRelay>> relays;
  return relays;
}

// Registers a row for changes of the member's speaking flag. Three rows for one member make one
// listener on the flag and three entries in its relay.
void watchSpeaking(ConferenceMember& member, const std::shared_ptr<bool>& alive,
                   std::function<void()> onChange) {
  auto& relays = speakingRelays();
  // A member's relay lives in its listener, so it goes with the member.
  std::erase_if(relays, [](const auto& entry) { return entry.second.expired(); });
  // Inserts an empty slot for a member not seen before; lock() then yields null and the relay is
  // created below.
  auto& slot = relays[&member];
  auto relay = slot.lock();
  if (!relay) {
    relay = std::make_shared<SpeakingRelay>();
    slot = relay;
    // This capture is the strong reference that keeps the relay alive; the map and the local
    // pointer do not.
    member.isSpeaking.addListener([relay](const bool&) { relay->fire(); });
  }
  // Dropping the dead rows at each registration keeps the vector from growing while lists are
  // rebuilt and nobody speaks.
  relay->prune();
  relay->rows.emplace_back(alive, std::move(onChange));
}

}  // namespace

const QColor MemberPanelDivider::kColor(0x3A, 0x3C, 0x42);

MemberPanelDivider::MemberPanelDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

void MemberPanelDivider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), kColor); }

MemberPanelButton::MemberPanelButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral(
      "QPushButton{border:none;border-radius:4px;padding:0 8px;font-size:12px;"
      "background:#3A3C42;color:#FFFFFF;}QPushButton:hover{background:#4A4E59;}"
      "QPushButton:pressed{background:#5C6170;}"));
}

void MemberPanelButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  // Without a tip the button makes no tooltip calls to the host, neither here nor on leaving.
  if (!tip_.isEmpty())
    DesktopChannelManager::instance().showToolTip(tip_.toStdString(), getWidgetRect(this));
}

void MemberPanelButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  if (!tip_.isEmpty()) DesktopChannelManager::instance().hideToolTip();
}

// ---- row frame ---------------------------------------------------------------------------

ConfMemberBaseRowWidget::ConfMemberBaseRowWidget(MemberPtr member, MemberActionCallback onAction,
                                                 QColor hoverColor, int sideInset,
                                                 ConfMemberRowPanel panel, QWidget* parent)
    : QWidget(parent), member_(std::move(member)), onAction_(std::move(onAction)),
      hoverColor_(hoverColor), sideInset_(sideInset), panel_(std::move(panel)) {
  setMouseTracking(true);
  if (!member_) return;
  // Captured weakly on purpose: a strong copy would sit in the relay's callback and keep the token
  // from ever expiring, and the callback would then run on a destroyed row.
  std::weak_ptr<bool> alive = alive_;
  watchSpeaking(*member_, alive_, [this, alive] {
    if (alive.lock()) rebuild();
  });
}

// Counts the live rows registered for the member. It looks the member up with find(), so asking
// does not add an entry to the map.
int ConfMemberBaseRowWidget::speakingWatchers(const ConferenceMember& member) {
  auto it = speakingRelays().find(&member);
  auto relay = it == speakingRelays().end() ? nullptr : it->second.lock();
  if (!relay) return 0;
  relay->prune();
  return static_cast<int>(relay->rows.size());
}

ConfMemberBaseRowWidget::~ConfMemberBaseRowWidget() = default;

// Replaces the whole content of the row. Pointers into the old content, such as those the cell
// keeps to its name and avatar, are invalid once control is back in the event loop.
void ConfMemberBaseRowWidget::rebuild() {
  if (content_) {
    // A button may be rebuilding its own row from its tap.
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  // Comes before the new content, whose geometry uses this height. It can also trigger resizeEvent
  // while content_ still points to the old widget, which is harmless because that widget is
  // deleted later, not at once.
  setFixedHeight(getRowHeight());
  QWidget* data = buildRowData(hovered_);
  data->setParent(this);
  // A row 240 wide with an inset of 8 gives its content 224 pixels. A row narrower than both
  // insets gives it 0, not a negative width.
  data->setGeometry(sideInset_, 0, std::max(0, width() - 2 * sideInset_), height());
  // A child added to a parent that is already visible stays hidden until it is shown.
  data->show();
  content_ = data;
  update();
}

// Null without a service or a running conference. The pointer is borrowed from the service, so it
// is fetched anew for each use and not stored.
Conference* ConfMemberBaseRowWidget::conference() const {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  return service ? service->currentConf.get() : nullptr;
}

bool ConfMemberBaseRowWidget::currentUserAnonymous() const {
  return panel_.model && panel_.model->isAnonymous;
}

bool ConfMemberBaseRowWidget::currentUserInterviewee() const {
  const Conference* c = conference();
  return c && c->isHRInterVieweeForHRSpace();
}

void ConfMemberBaseRowWidget::act(MemberItemAction action, std::optional<MemberMenuSource> source) {
  if (onAction_) onAction_(member_, action, source);
}

// Picks the buttons from the member's status and the user's rights, and returns null when there
// are none. The caller owns the box until it is placed in a layout. Member actions are left out
// for anonymous users, for interviewees and for a member who is away for a while; the menu button
// is decided separately at the end.
QWidget* ConfMemberBaseRowWidget::getHoverButtons() {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const auto add = [&](QWidget* w) { row->addWidget(w, 0, Qt::AlignVCenter); };
  const bool admin = panel_.model && panel_.model->isAdmin();
  if (member_ && !currentUserAnonymous() && !currentUserInterviewee() && !member_->isTempLeave) {
    const bool inCall = member_->status() == ConfMemberStatus::inCall;
    const ConfMemberStatus status = member_->status();
    if (inCall) {
      const DeviceState mic = member_->micState;
      // For the user's own row an open microphone gives "mute" and any other state "unMute". An
      // admin on another member's row gets "mute" while it is open, "unMute" after closeByAdmin,
      // and a greyed button in the remaining states. Other users get no microphone button here.
      if (member_->isSelf() || admin) {
        QPushButton* b = nullptr;
        if (mic == DeviceState::open) {
          b = textButton(QString::fromStdString(S().live_menu_mute_mic()), "mute", false, box);
          QObject::connect(b, &QPushButton::clicked, box, [this] { act(MemberItemAction::mute); });
          add(b);
        } else if (member_->isSelf() || mic == DeviceState::closeByAdmin) {
          b = textButton(QString::fromStdString(S().live_menu_unmute_mic()), "unMute", false, box);
          QObject::connect(b, &QPushButton::clicked, box,
                           [this] { act(MemberItemAction::unMute); });
          add(b);
        } else {
          // Only the member may take back a mute of their own.
          HoverTipWidget tip;
          tip.tips = QString::fromStdString(S().conf_cannot_unmute_tips());
          tip.child = [](QWidget* parent) -> QWidget* {
            return textButton(QString::fromStdString(S().live_menu_unmute_mic()), "unMuteGreyed", true, parent);
          };
          QWidget* view = tip.build(box);
          // Fixes the size the tip widget was built with, so the layout cannot stretch or squeeze
          // it.
          view->setFixedSize(view->size());
          view->setObjectName(QStringLiteral("unMuteGreyedTip"));
          add(view);
        }
      }
      // Offered for a room device in the call whose room supports an attendee list; the room id is
      // checked first because it is dereferenced.
      if (member_->isTvOrBox() && member_->roomId &&
          ConfMemberListViewModel::supportMeetingRoomAttendee(*member_->roomId)) {
        add(gap(kButtonGap, box));
        add(imageButton(QStringLiteral("conf_memberlist_attendee"), QString::fromStdString(S().conf_attendee_tips()),
                        [this] {
                          // Looked up at the moment of the tap, as the conference may have ended
                          // since the row was built.
                          auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
                          if (service && service->currentConf)
                            engine::detach(ConfMemberListManager::instance().show(service->currentConf));
                        },
                        box));
      }
    } else if ((admin || member_->selfInviter) && status == ConfMemberStatus::waiting) {
      // Reached for a member who is being called, when the user is an admin or placed the call.
      QPushButton* b = textButton(QString::fromStdString(S().conf_cancel_call()), "cancel", false, box);
      QObject::connect(b, &QPushButton::clicked, box, [this] {
        // The local pointer keeps the member valid whatever the callback does to this row; after
        // act() the handler touches nothing else.
        MemberPtr m = member_;
        act(MemberItemAction::cancel);
        // Takes back the mark set by the call button. For a user who is no admin, a member still
        // waiting would then get "call" instead of "cancel" at the next build.
        m->selfInviter = false;
      });
      add(b);
    } else {
      // Here waiting means that someone else is calling the member and the user is no admin, since
      // the branch above took the other cases. It is offered as a first call; a status outside
      // these three gives "recall".
      const bool firstCall = status == ConfMemberStatus::waitingJoin ||
                             status == ConfMemberStatus::disabled ||
                             status == ConfMemberStatus::waiting;
      add(gap(kButtonGap, box));
      QPushButton* b = firstCall ? textButton(QString::fromStdString(S().voip_search_call()), "call", false, box)
                                 : textButton(QString::fromStdString(S().voip_search_recall()), "recall", false, box);
      QObject::connect(b, &QPushButton::clicked, box, [this] {
        MemberPtr m = member_;
        act(MemberItemAction::invite);
        // Remembers that this user placed the call, which is what lets someone who is no admin
        // cancel it while the member is waiting.
        m->selfInviter = true;
      });
      add(b);
    }
  }
  if (showMoreButton()) {
    add(gap(kButtonGap, box));
    add(imageButton(QStringLiteral("conf_memberlist_more"), QString(),
                    [this] { act(MemberItemAction::showMenu, MemberMenuSource::memberList); }, box));
  }
  // An empty box would still take part in the row's layout, so it is removed and the caller told
  // with null.
  if (row->count() == 0) {
    delete box;
    return nullptr;
  }
  box->setObjectName(QStringLiteral("hoverButtons"));
  return box;
}

void ConfMemberBaseRowWidget::enterEvent(QEnterEvent*) {
  // The rebuild under the pointer brings the enter again; it changes nothing.
  if (hovered_ || !panel_.model || !panel_.model->buttonEnable()) return;
  // Set at once although the buttons come later, so a leave in between finds the flag, clears it
  // and makes the pending rebuild do nothing.
  hovered_ = true;
  // Built once the pointer's event is done: the toolkit then remembers the
  // widget under the pointer, and one that this rebuild had deleted would
  // keep the row from ever hearing the pointer leave.
  QTimer::singleShot(0, this, [this] {
    if (hovered_) rebuild();
  });
}

// If the enter was turned down because buttons are disabled, the flag is still false and the row
// keeps its content.
void ConfMemberBaseRowWidget::leaveEvent(QEvent*) {
  if (!hovered_) return;
  hovered_ = false;
  rebuild();
}

// A right press on a member is kept here for the release to judge. Other buttons go to QWidget,
// which lets the event travel on to the parent.
void ConfMemberBaseRowWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton || !member_) return QWidget::mousePressEvent(event);
  secondaryTap_.press(event->globalPosition());
}

void ConfMemberBaseRowWidget::mouseMoveEvent(QMouseEvent* event) {
  secondaryTap_.move(event->globalPosition());
  QWidget::mouseMoveEvent(event);
}

void ConfMemberBaseRowWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton || !member_) return QWidget::mouseReleaseEvent(event);
  // The menu needs a real tap: a press that was dragged away does not open it.
  if (secondaryTap_.release(event->globalPosition()) != TapSlop::Release::tap) return;
  // Passes false where cardDue() passes true, and does so before the menu action, so the card is
  // dealt with first.
  if (panel_.model) panel_.model->showNameCard(member_->uid, kCardSource, false, true);
  act(MemberItemAction::showMenu, MemberMenuSource::memberListRight);
}

void ConfMemberBaseRowWidget::resizeEvent(QResizeEvent*) {
  if (content_) content_->setGeometry(sideInset_, 0, std::max(0, width() - 2 * sideInset_), height());
}

// Fills the full width, side insets included, while the content itself begins at the inset.
void ConfMemberBaseRowWidget::paintEvent(QPaintEvent*) {
  if (!hovered_) return;
  QPainter(this).fillRect(rect(), hoverColor_);
}

// ---- member list cell ----------------------------------------------------------------------

ZelkConferenceMemberCell::ZelkConferenceMemberCell(MemberPtr member, MemberActionCallback onAction,
                                                   QColor hoverColor, ConfMemberRowPanel panel,
                                                   int sideInset, QWidget* parent)
    : ConfMemberBaseRowWidget(std::move(member), std::move(onAction), hoverColor, sideInset,
                              std::move(panel), parent) {
  // Done here and not in the base constructor, where the height and content of this class could
  // not be reached yet.
  rebuild();
}

// The timer's callback captures this cell, so it must not fire after the cell is gone.
ZelkConferenceMemberCell::~ZelkConferenceMemberCell() { cancelCardTimer(); }

QString ZelkConferenceMemberCell::roomLocation() const {
  if (!member_ || !member_->roomInfo || !member_->roomInfo->location) return {};
  return QString::fromStdString(getClearStr(*member_->roomInfo->location));
}

// Missing room information, a missing location and an empty one all give the normal height; a
// location adds a second line and needs the tall row.
int ZelkConferenceMemberCell::getRowHeight() const {
  const bool located = member_ && member_->roomInfo && member_->roomInfo->location &&
                       !member_->roomInfo->location->empty();
  return located ? kTallRow : kRow;
}

// An anonymous user gets the menu for members in the call and not for the others; an interviewee
// does not get it at all.
bool ConfMemberBaseRowWidget::showMoreButton() const {
  const bool inCall = member_ && member_->status() == ConfMemberStatus::inCall;
  if (currentUserAnonymous() && !inCall) return false;
  return !currentUserInterviewee();
}

namespace {

Conference* currentConference() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  return service ? service->currentConf.get() : nullptr;
}

// Decides whether hovering brings up the name card. The card is ruled out by the configuration, by
// a member whose card is invalid or by an anonymous user. Without a conference it is allowed.
bool showsNameCard(const ConferenceMember* member, const ConfMemberRowPanel& panel) {
  if (!member || !VoipABTestConfig::can_show_name_card()) return false;
  if (member->isInValidNameCard() || (panel.model && panel.model->isAnonymous)) return false;
  const Conference* c = currentConference();
  if (!c) return true;
  const ZelkMeetingShareType type = c->shareData.shareType;
  const MemberPtr& sharer = c->shareData.shareMember;
  // Compared by uid, not by pointer, after checking that both the sharer and the user's own member
  // exist.
  const bool selfShares = sharer && c->currentMember() && sharer->uid == c->currentMember()->uid;
  // While the user shares, the card stays available for lumShare and none and is withheld for
  // every other type. When somebody else shares, the type does not matter.
  return !selfShares || type == ZelkMeetingShareType::lumShare ||
         type == ZelkMeetingShareType::none;
}

}  // namespace

// Collects as plain values what a row is built from, using the arguments and the current
// conference and no cell. A new input to the row's builders needs a field here too, or the
// snapshot no longer describes the row. No member gives the default look.
ZelkConferenceMemberCell::Look ZelkConferenceMemberCell::lookOf(const MemberPtr& member,
                                                                const ConfMemberRowPanel& panel) {
  Look look;
  if (!member) return look;
  const ConferenceMember& m = *member;
  const Conference* c = currentConference();
  look.name = panel.model ? panel.model->memberName(m) : m._getShowName();
  look.status = static_cast<int>(m.status());
  const bool inCall = m.status() == ConfMemberStatus::inCall;
  // Left empty during the call, where buildStatus() shows icons instead of this text.
  if (!inCall) look.stateText = m.memberStateString(true);
  if (m.roomInfo && m.roomInfo->location) look.location = *m.roomInfo->location;
  if (inCall && m.networkQuality && m.networkQuality->status)
    look.network = static_cast<int>(*m.networkQuality->status);
  look.head = m.head.value_or("");
  look.plat = m.plat.value_or("");
  look.mic = static_cast<int>(m.micState);
  look.cam = static_cast<int>(m.camState);
  look.forceMaster = static_cast<int>(m.localForceMasterType);
  look.tempLeave = m.isTempLeave;
  look.host = m.isHost;
  look.cohost = m.isCohost;
  look.attendee = m.isTvOrBox() && m.roomId &&
                  ConfMemberListViewModel::supportMeetingRoomAttendee(*m.roomId);
  look.sharing = m.sharing;
  look.audioCall = m.isAudioCall();
  look.self = m.isSelf();
  // The error is asked for just on the user's own row, and a panel without the callback counts as
  // having none.
  look.micError = look.self && panel.micError && panel.micError();
  look.speaking = m.isSpeaking.value();
  look.selfInviter = m.selfInviter;
  look.nameCard = showsNameCard(&m, panel);
  look.admin = panel.model && panel.model->isAdmin();
  look.anonymous = panel.model && panel.model->isAnonymous;
  look.interviewee = c && c->isHRInterVieweeForHRSpace();
  look.room = m.roomInfo != nullptr;
  look.phone = m.phone && !m.phone->empty();
  look.anonymousMember = m.isAnonymous;
  return look;
}

bool ZelkConferenceMemberCell::isShowNameCard() const {
  return showsNameCard(member_.get(), panel_);
}

QWidget* ZelkConferenceMemberCell::buildHeader() {
  auto* head = new ConfMemberHeadWidget(member_, kHead, kHead, true);
  if (!isShowNameCard()) return head;
  // The wrapper reports the pointer for the card. When no card may show, the bare avatar is
  // returned and head_ stays null, which cardRect() turns into an empty rectangle.
  auto* watch = new PointerWatch([this] { enterPart(Part::avatar); },
                                 [this] { exitPart(Part::avatar); }, nullptr);
  watch->setFixedSize(kHead, kHead);
  head->setParent(watch);
  head->move(0, 0);
  head_ = watch;
  return watch;
}

// Pixels of the row's width that the name must leave free for what follows it: 10, or 50 with the
// host tag, or 70 with the co-host tag, and 20 more for the network icon. A host with a poor
// network reserves 70, so in a row 240 wide the name gets at most 170. The network condition has
// to match the one in buildTitle().
int ZelkConferenceMemberCell::nameReserve() const {
  int reserve = 10;
  if (member_->isCohost)
    reserve = 70;
  else if (member_->isHost)
    reserve = 50;
  const bool network = member_->status() == ConfMemberStatus::inCall && member_->networkQuality &&
                       member_->networkQuality->status &&
                       *member_->networkQuality->status != MemberNetworkStatus::good &&
                       *member_->networkQuality->status != MemberNetworkStatus::unKnow;
  return network ? reserve + 20 : reserve;
}

QWidget* ZelkConferenceMemberCell::buildTitle() {
  auto* title = new QWidget;
  auto* column = new QVBoxLayout(title);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  // Together with the stretch at the end this centres the text vertically, for one line as well as
  // for two.
  column->addStretch(1);
  auto* line = new QHBoxLayout;
  line->setSpacing(0);
  column->addLayout(line);

  const bool inCall = member_->status() == ConfMemberStatus::inCall;
  const QString name = panel_.model ? QString::fromStdString(panel_.model->memberName(*member_))
                                    : QString::fromStdString(member_->_getShowName());
  const QColor colour = inCall ? kLight : kGrey;
  if (isShowNameCard()) {
    auto* watch = new PointerWatch([this] { enterPart(Part::name); },
                                   [this] { exitPart(Part::name); }, title);
    auto* label = new ElidedLabel(name, 13, colour, watch);
    auto* fill = new QHBoxLayout(watch);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(label);
    name_ = watch;
  } else {
    name_ = tipLine(name, 13, colour, title);
  }
  name_->setObjectName(QStringLiteral("memberName"));
  line->addWidget(name_);
  // The host tag wins for a member with both flags.
  if (member_->isHost) {
    line->addWidget(gap(kStatusGap, title));
    line->addWidget(new CustomTagWidget(QString::fromStdString(S().smart_device_manager_host()), QColor(0x3D, 0x7E, 0xFF, 0x33),
                                        QColor(0x5C, 0x9D, 0xFF), 10, 2, 2, title));
  } else if (member_->isCohost) {
    line->addWidget(gap(kStatusGap, title));
    line->addWidget(new CustomTagWidget(QString::fromStdString(S().conference_cohost()), QColor(0x3D, 0x7E, 0xFF, 0x33),
                                        QColor(0x5C, 0x9D, 0xFF), 10, 2, 2, title));
  }
  const auto quality = member_->networkQuality;
  // A good or unknown network shows no icon, and neither does a member outside the call.
  if (inCall && quality && quality->status && *quality->status != MemberNetworkStatus::good &&
      *quality->status != MemberNetworkStatus::unKnow) {
    line->addWidget(gap(kStatusGap, title));
    QWidget* network = buildNetworkStatusIcon(*quality->status, title);
    network->setFixedSize(kIcon, kIcon);
    line->addWidget(network, 0, Qt::AlignVCenter);
  }
  // Takes up the spare width, so the tags and the icon stay next to the name instead of spreading
  // over the line.
  line->addStretch(1);
  const QString location = roomLocation();
  if (!location.isEmpty()) {
    QWidget* view = tipLine(location, 12, kGrey, title);
    view->setObjectName(QStringLiteral("roomLocation"));
    column->addWidget(view);
  }
  column->addStretch(1);
  return title;
}

// The right side of a row that is not hovered. A member outside the call gets the state as text,
// one who is away for a while gets the notice, and the rest get icons. With just microphone and
// camera the width is 4 + 14 + 12 + 14 = 44 pixels.
QWidget* ZelkConferenceMemberCell::buildStatus() {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(gap(kStatusGap, box));
  if (member_->status() != ConfMemberStatus::inCall) {
    QLabel* text = smallGrey(QString::fromStdString(member_->memberStateString(true)), box);
    text->setObjectName(QStringLiteral("memberState"));
    row->addWidget(text);
    return box;
  }
  if (member_->isTempLeave) {
    QLabel* text = smallGrey(QString::fromStdString(S().meeting_suspend_alert()), box);
    text->setObjectName(QStringLiteral("memberState"));
    row->addWidget(text);
    return box;
  }
  // Gives each icon the same square and, unless it ends the row, a gap after it.
  const auto icon = [&](QWidget* w, bool gapAfter) {
    w->setFixedSize(kIcon, kIcon);
    row->addWidget(w, 0, Qt::AlignVCenter);
    if (gapAfter) row->addWidget(gap(kIconGap, box));
  };
  if (member_->localForceMasterType != ZelkMeetingForceMasterType::none)
    icon(buildDingIcon(true, box), true);
  if (member_->isTvOrBox() && member_->roomId &&
      ConfMemberListViewModel::supportMeetingRoomAttendee(*member_->roomId))
    icon(buildAttendeeIcon(box), true);
  if (member_->sharing) icon(buildShareIcon(box), true);
  // The microphone keeps its gap; only the camera, when there is one, ends the row.
  if (member_->isSelf() && panel_.micError && panel_.micError())
    icon(buildMicErrorIcon(box), true);
  else
    icon(buildMicIcon(member_->micState, member_->isSpeaking.value(), false, box), true);
  // In an audio call there is no camera icon, and the row then ends with the microphone's gap.
  if (!member_->isAudioCall()) icon(buildCameraIcon(member_->camState, box), false);
  return box;
}

QWidget* ZelkConferenceMemberCell::buildRowData(bool hovered) {
  // Both point into the content being replaced. They are cleared before anything else, so a row
  // without a member or without a card does not keep a pointer to a deleted widget.
  name_ = nullptr;
  head_ = nullptr;
  // Taken together with the build, so it records the state this content was made from.
  shownLook_ = lookOf(member_, panel_);
  auto* data = new QWidget;
  auto* row = new QHBoxLayout(data);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  if (!member_) return data;
  row->addWidget(buildHeader(), 0, Qt::AlignVCenter);
  row->addWidget(gap(8, data));
  row->addWidget(buildTitle(), 1);
  // The buttons take the place of the status. If there are none, a hovered row shows nothing on
  // the right.
  if (hovered) {
    if (QWidget* buttons = getHoverButtons()) row->addWidget(buttons, 0, Qt::AlignVCenter);
  } else {
    row->addWidget(buildStatus(), 0, Qt::AlignVCenter);
  }
  // The limit is counted from the full width of the row, and resizeEvent repeats it when that
  // width changes.
  if (name_) name_->setMaximumWidth(std::max(1, width() - nameReserve()));
  return data;
}

void ZelkConferenceMemberCell::resizeEvent(QResizeEvent* event) {
  ConfMemberBaseRowWidget::resizeEvent(event);
  if (name_) name_->setMaximumWidth(std::max(1, width() - nameReserve()));
}

// Starts the wait for the name card. Avatar and name share one timer, so entering one part drops a
// wait begun by the other and the full delay counts again.
void ZelkConferenceMemberCell::enterPart(Part part) {
  (part == Part::name ? nameHovered_ : avatarHovered_) = true;
  cancelCardTimer();
  cardAsked_ = false;
  cardTimer_ = engine::Scheduler::current().singleShot(kNameCardDelayMs, [this, part] {
    // Cleared first, because the timer has fired and its id must not be cancelled later.
    cardTimer_ = 0;
    if (part == Part::name ? nameHovered_ : avatarHovered_) cardDue();
  });
}

void ZelkConferenceMemberCell::cardDue() {
  cardAsked_ = true;
  // The member needs no check: the watches that lead here are created just where showsNameCard()
  // accepted one. A part that has no watch or widget is passed as an empty rectangle.
  if (panel_.model)
    panel_.model->showNameCard(member_->uid, kCardSource, true, false, cardRect(name_),
                               cardRect(head_));
}

void ZelkConferenceMemberCell::exitPart(Part part) {
  (part == Part::name ? nameHovered_ : avatarHovered_) = false;
  // The model hears of the exit just when the card was asked for; leaving before the delay is over
  // merely cancels the timer.
  if (cardAsked_ && panel_.model) panel_.model->showNameCard(member_->uid, kCardSource, false);
  cardAsked_ = false;
  cancelCardTimer();
}

// Zero stands for no timer, so this can be called at any time, also twice in a row.
void ZelkConferenceMemberCell::cancelCardTimer() {
  if (cardTimer_) engine::Scheduler::current().cancel(cardTimer_);
  cardTimer_ = 0;
}
