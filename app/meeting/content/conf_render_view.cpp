/*
 * Shows one meeting member as stacked child widgets: a layer that fills the view, a state text for
 * members outside the call, and a band at the bottom with the name and marks. The constructor
 * builds these parts, and later changes in the holders or the speaking value arrive through one
 * listener that calls refresh(). That method compares the current values with seen_, marks_ and
 * gradient_ and rebuilds just the parts that differ. Building and placing are kept apart: the
 * build methods create widgets, while placeAll() computes the rectangles and cuts the texts to
 * width after a build, a refresh or a resize. Mouse events pass through taps_, and hovering over
 * the name asks the member list model for a name card.
 */
#include "app/meeting/content/conf_render_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

#include "app/l10n/s.h"
#include "app/meeting/bars/meeting_icons.h"
#include "app/meeting/content/shared_content_widgets.h"
#include "app/meeting/content/members/conf_member_head_widget.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/members/conf_member_menu.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/service/zelk_meeting_video_widget.h"
#include "app/shell/controls/custom_tag_widget.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/native_lottie.h"
#include "app/shell/controls/pointer_region.h"

namespace {

constexpr int64_t kNameCardSource = 2;

// Opacity runs from 0 to 1 and becomes an alpha of 0 to 255, so 0.6 gives 153; a fractional size
// loses its fraction. The label lets the mouse through, so that clicks on the text reach the view
// below.
QLabel* whiteLabel(const QString& text, double size, double opacity, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(static_cast<int>(size));
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, %1); background: transparent;")
                           .arg(static_cast<int>(opacity * 255)));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// Takes the full text from the caller instead of reading the label, because a label that was cut
// once could not grow back when the width does. A negative width counts as 0.
void elide(QLabel* label, const QString& text, int width) {
  label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, std::max(0, width)));
}

// Empty both when the member has no quality record and when the record has no status yet.
std::optional<MemberNetworkStatus> networkOf(const ConferenceMember& m) {
  return m.networkQuality ? m.networkQuality->status : std::nullopt;
}

// The avatar, the wave behind it, the leave icon and text, centred in the
// block's insets.
class AvatarBlock : public QWidget {
 public:
  // Siblings stack in the order they are created, so the wave has to come first, then the avatar,
  // then the leave icon that covers it. The leave state is read just once, here, which is why a
  // change of it needs a new block.
  AvatarBlock(const ConfRenderViewParams& p, QWidget* parent) : QWidget(parent), p_(p) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    wave = TextureLottie{"images/meeting/basic/videoconf_main_waving.json",
                         p.speakingWaveSize.width(), p.speakingWaveSize.height()}
               .createState(this);
    // Members outside the call are dimmed, and a member being called rings.
    avatar = new ConfMemberHeadWidget(p.member, p.headIconSize.width(), p.headIconSize.height(),
                                      true, false, this);
    if (p.member->isTempLeave) {
      ImageLoader loader = ImageLoader::fromPath("images/meeting/memberlist/conf_memberlist_system_call.svg",
                                                 p.headIconSize.width(), p.headIconSize.height());
      leaveIcon = loader.build(this);
      // The text is left out of small views and of gallery tiles under 140 high: a 120 high
      // gallery tile gets the icon alone. A gallery tile without a size counts as 200 high and
      // shows the text.
      const double tileHeight = p.itemSize ? p.itemSize->height() : 200;
      const bool textShown = p.from != ConfRenderViewFrom::small &&
                             (p.from != ConfRenderViewFrom::gallery || tileHeight >= 140);
      if (textShown) {
        leaveText = whiteLabel(QString::fromStdString(S().meeting_suspend_alert()), p.descFontSize,
                               0.6, this);
        leaveText->setObjectName(QStringLiteral("tempLeaveText"));
      }
    }
  }
  QWidget* wave = nullptr;
  ConfMemberHeadWidget* avatar = nullptr;
  QWidget* leaveIcon = nullptr;
  QLabel* leaveText = nullptr;

 protected:
  void resizeEvent(QResizeEvent*) override {
    const QRectF area = QRectF(rect()).marginsRemoved(p_.headIconPosition);
    const QSizeF head = p_.headIconSize;
    // Wave, avatar and leave icon share this centre. With the default sizes, the 100 wide wave
    // reaches 26 past the 48 wide avatar on either side.
    const QPointF c = area.center();
    const QRectF headRect(c.x() - head.width() / 2, c.y() - head.height() / 2, head.width(),
                          head.height());
    const QSizeF w = p_.speakingWaveSize;
    wave->setGeometry(QRectF(c.x() - w.width() / 2, c.y() - w.height() / 2, w.width(), w.height())
                          .toRect());
    avatar->setGeometry(headRect.toRect());
    if (leaveIcon) leaveIcon->setGeometry(headRect.toRect());
    // For a 48 high avatar centred at y 100, the avatar ends at 124 and the top comes to 100 - 49
    // + 78 = 129.
    if (leaveText) {
      // The 20-high line with its top margin of the avatar's height plus 30
      // is centred like the avatar: it starts 5 below the avatar.
      const int top = static_cast<int>(std::lround(c.y() - (head.height() + 30 + 20) / 2 +
                                                   head.height() + 30));
      leaveText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
      leaveText->setGeometry(static_cast<int>(area.left()), top, static_cast<int>(area.width()), 20);
      elide(leaveText, QString::fromStdString(S().meeting_suspend_alert()),
            static_cast<int>(area.width()));
    }
  }

 private:
  ConfRenderViewParams p_;
};

// The bottom band, darkened from below while video shows.
class GradientBand : public QWidget {
 public:
  // The flag is fixed for the life of the band, so buildTag() makes a new one when it changes. A
  // band that is off paints nothing but still carries the tag row in the same place.
  GradientBand(bool on, QWidget* parent) : QWidget(parent), on_(on) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!on_) return;
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 0, 178));
    painter.fillRect(rect(), gradient);
  }

 private:
  bool on_;
};

}  // namespace

// What each part showed when it was built last.
struct ConfRenderView::Seen {
  bool tempLeave = false;
  DeviceState camState = DeviceState::open;
  std::optional<std::string> customName;
  ZelkMeetingShareType shareType = ZelkMeetingShareType::none;
};

ConfRenderView::ConfRenderView(ConfRenderViewParams params, ConfRenderViewHolders holders,
                               QWidget* parent)
    : QWidget(parent), params_(std::move(params)), holders_(std::move(holders)),
      seen_(std::make_unique<Seen>()) {
  // Tells Qt not to clear the area first; in return paintEvent() has to fill the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The holders and the member are shared and may outlive this view. The callback therefore owns
  // nothing of it, and does nothing once alive_ or the widget is gone.
  auto listener = [alive = std::weak_ptr<bool>(alive_), self = QPointer(this)] {
    if (alive.lock() && self) self->refresh();
  };
  if (holders_.content) holders_.content->addListener(listener);
  if (holders_.toolBar) holders_.toolBar->addListener(listener);
  params_.member->isSpeaking.addListener([listener](const bool&) { listener(); });
  // Seeded with the values the builds below are about to show, so that the closing refresh() finds
  // no difference and the layer is not built twice.
  seen_->tempLeave = params_.member->isTempLeave;
  seen_->camState = params_.member->camState;
  seen_->customName = params_.member->customName;
  seen_->shareType = holders_.content ? holders_.content->shareType : ZelkMeetingShareType::none;
  if (params_.onDoubleTap) {
    taps_.onDoubleTap = [this] {
      // The host may rebuild, and this view go, while the handler runs.
      const auto tap = params_.onDoubleTap;
      const MemberPtr member = params_.member;
      tap(member);
    };
  }
  if (holders_.members) taps_.onSecondaryTap = [this] { secondaryTap(); };
  // placeAll() already runs inside these builds, so it has to cope with parts that do not exist
  // yet. The closing refresh() then works out whether the wave shows.
  buildLayer();
  buildOverlay();
  buildTag();
  refresh();
}

// Defined here because Seen is complete only in this file, and the unique_ptr needs the full type
// to delete it.
ConfRenderView::~ConfRenderView() = default;

bool ConfRenderView::inCall() const { return params_.member->status() == ConfMemberStatus::inCall; }

// The tool bar's error counts only on the user's own view; without a tool bar holder there is no
// error.
bool ConfRenderView::micErrorForMe() const {
  return params_.member->isSelf() && holders_.toolBar && holders_.toolBar->showMicError();
}

// Safe to call at any rate of change in the sense that unchanged values rebuild nothing: it ends
// up just updating the wave's visibility and the placement.
void ConfRenderView::refresh() {
  const ConferenceMember& m = *params_.member;
  const ZelkMeetingShareType shareType =
      holders_.content ? holders_.content->shareType : ZelkMeetingShareType::none;
  // A change of the leave flag replaces both the layer and the state text. The camera state is
  // recorded in the same step, so a member who leaves and closes the camera at once costs one
  // layer build, not two.
  if (m.isTempLeave != seen_->tempLeave) {
    seen_->tempLeave = m.isTempLeave;
    seen_->camState = m.camState;
    buildLayer();
    buildOverlay();
  } else if (m.camState != seen_->camState || (params_.isShare && shareType != seen_->shareType)) {
    seen_->camState = m.camState;
    buildLayer();
  }
  // The share type matters here too, since the name of a share view is asked for with the isShare
  // flag.
  if (m.customName != seen_->customName || (params_.isShare && shareType != seen_->shareType)) {
    seen_->customName = m.customName;
    buildName();
  }
  // Stored after both checks above, because the layer and the name each compare with the old share
  // type.
  seen_->shareType = shareType;
  // Marks and gradient are computed afresh and compared as whole values. A difference replaces the
  // complete band, including the name label.
  if (computeMarks() != marks_ || computeGradient() != gradient_) buildTag();
  // The wave needs a member in the call with an open microphone who is speaking, and no microphone
  // error on the user's own view. The wish is kept in waveWanted_ so that a layer built later
  // starts with it.
  waveWanted_ = !micErrorForMe() && inCall() && m.micState == DeviceState::open && m.isSpeaking.value();
  if (wave_) wave_->setVisible(waveWanted_);
  placeAll();
}

// Picks the layer in a fixed order: shared content first, then the avatar, and the video when
// nothing else applies. A share view whose share type is none falls through to the last two, and
// there temporary leave does not force the avatar: with an open camera and a stream id it shows
// video. wave_ points into the old layer, so it is cleared together with it.
void ConfRenderView::buildLayer() {
  delete layer_;
  layer_ = nullptr;
  wave_ = nullptr;
  ++layerBuilds_;
  const ZelkMeetingShareType shareType =
      holders_.content ? holders_.content->shareType : ZelkMeetingShareType::none;
  if (params_.isShare && shareType == ZelkMeetingShareType::lumShare) {
    layerKind_ = VideoLayer::lumShare;
    auto* white = new QWidget(this);
    white->setAttribute(Qt::WA_StyledBackground);
    white->setStyleSheet("background: white;");
    ImageLoader loader = ImageLoader::fromPath("images/meeting/basic/conf_member_lum_share.svg");
    loader.fit = BoxFit::cover;
    QWidget* picture = loader.build(white);
    // The picture is in no layout; placeAll() finds it by this name to give it the size of the
    // view.
    picture->setObjectName("lumSharePicture");
    layer_ = white;
  } else if (params_.isShare && shareType == ZelkMeetingShareType::rezizOdivi) {
    layerKind_ = VideoLayer::rezizOdivi;
    layer_ = new ZelkRezizodiviContentWidget(holders_.board, {}, this);
  } else if (params_.isShare && shareType == ZelkMeetingShareType::screen) {
    layerKind_ = VideoLayer::screen;
    layer_ = new ZelkScreenShareContentWidget(holders_.content, holders_.board, {}, this);
  } else if ((!params_.isShare && params_.member->isTempLeave) ||
             params_.member->camState != DeviceState::open || !params_.streamId) {
    layerKind_ = VideoLayer::avatar;
    auto* block = new AvatarBlock(params_, this);
    wave_ = block->wave;
    layer_ = block;
  } else {
    layerKind_ = VideoLayer::video;
    // The block is created without a parent and handed to the video widget. wave_ points into it,
    // so the speaking wave is switched the same way as in the avatar layer.
    auto* block = new AvatarBlock(params_, nullptr);
    wave_ = block->wave;
    layer_ = new ZelkMeetingVideoWidget(params_.streamId, block, VideoRenderScaleMode::fit, this);
  }
  if (wave_) wave_->setVisible(waveWanted_);
  // A new child starts on top of its siblings, so a rebuilt layer would cover the state text and
  // the name band.
  layer_->lower();
  // A child added to a widget that is already visible stays hidden until it is shown.
  layer_->show();
  placeAll();
}

// Members in the call or waiting get no state text. The old label is deleted before that check, so
// it disappears when a member comes back.
void ConfRenderView::buildOverlay() {
  delete state_;
  state_ = nullptr;
  const ConfMemberStatus status = params_.member->status();
  if (status == ConfMemberStatus::inCall || status == ConfMemberStatus::waiting) return;
  // Created empty; placeAll() fills in the words and cuts them to the width.
  state_ = whiteLabel({}, 9, 1, this);
  state_->setObjectName(QStringLiteral("memberStateText"));
  state_->setAlignment(Qt::AlignCenter);
  state_->show();
  placeAll();
}

bool ConfRenderView::computeGradient() const {
  return (params_.member->camState == DeviceState::open || params_.isShare) && inCall() &&
         !params_.member->isPstnMember();
}

// Decides the marks without touching widgets, so refresh() can compare the result with marks_. A
// microphone error replaces the muted mark. Centred tags and share views stop after the
// microphone. Host wins over cohost, and sharing, pin and network need a member in the call
// outside the master view. A muted host with a bad network gets three marks in the video list, but
// just the host tag and the muted microphone in the master view.
ConfRenderView::Marks ConfRenderView::computeMarks() const {
  const ConferenceMember& m = *params_.member;
  Marks out;
  if (micErrorForMe()) out.micError = true;
  else out.micMuted = !params_.isShare && inCall() && m.micState != DeviceState::open;
  if (params_.bottomTagAlignment == ConfRenderViewTagAlignment::center || params_.isShare) return out;
  if (m.isHost) out.hostTag = QString::fromStdString(S().smart_device_manager_host());
  else if (m.isCohost) out.hostTag = QString::fromStdString(S().is_co_host());
  const bool other = inCall() && params_.from != ConfRenderViewFrom::master;
  out.sharing = other && m.sharing;
  out.pin = other && m.localForceMasterType != ZelkMeetingForceMasterType::none;
  const auto net = networkOf(m);
  // A missing status, or one not listed here, draws no mark.
  if (other && (net == MemberNetworkStatus::medium || net == MemberNetworkStatus::bad ||
                net == MemberNetworkStatus::disconnect))
    out.network = net;
  return out;
}

void ConfRenderView::buildTag() {
  // Recorded before building, so that the next refresh() compares with what the band really shows.
  marks_ = computeMarks();
  gradient_ = computeGradient();
  // The row and the name label are children of the band and go with it; tagRow_ and name_ are set
  // anew right below.
  delete tag_;
  tag_ = new GradientBand(gradient_, this);
  tagRow_ = new QWidget(tag_);
  auto* row = new QHBoxLayout(tagRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  name_ = whiteLabel({}, 12, 1, tagRow_);
  // Undoes the mouse transparency that whiteLabel() sets, because the name must receive Enter and
  // Leave for the name card.
  name_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  name_->setAttribute(Qt::WA_Hover);
  name_->installEventFilter(this);
  const bool centred = params_.bottomTagAlignment == ConfRenderViewTagAlignment::center;
  if (centred) row->addSpacing(8);
  row->addWidget(name_, 1);
  row->addSpacing(4);
  // Gives an icon 4 on both sides, so neighbouring icons stand 8 apart, and so do the name and an
  // icon right after it.
  auto mark = [&](QWidget* icon) {
    row->addSpacing(4);
    row->addWidget(icon);
    row->addSpacing(4);
  };
  if (marks_.hostTag)
    // As high as its text, centred in the row.
    row->addWidget(new CustomTagWidget(*marks_.hostTag, QColor(0x3D, 0x5C, 0x99), Qt::white, 9, 2, 2,
                                       tagRow_),
                   0, Qt::AlignVCenter);
  QWidget* mic = nullptr;
  if (marks_.micError) mic = buildMicErrorIcon(tagRow_);
  else if (marks_.micMuted) mic = buildMicIcon(params_.member->micState, false, true, tagRow_);
  if (centred) {
    // The slot keeps its width of 16 with or without an icon, so a centred name does not shift
    // when the microphone is muted or opened.
    auto* slot = new QWidget(tagRow_);
    slot->setFixedSize(16, 14);
    if (mic) {
      mic->setParent(slot);
      mic->move(1, 0);
    }
    row->addWidget(slot);
  } else if (mic) {
    mark(mic);
  }
  if (marks_.sharing) mark(buildShareIcon(tagRow_));
  if (marks_.pin) mark(buildDingIcon(params_.isBlueDingIcon, tagRow_));
  if (marks_.network) mark(buildNetworkStatusIcon(*marks_.network, tagRow_));
  tag_->show();
  buildName();
}

// The whole name is kept in the fullText property, since the label itself holds the cut version.
// placeAll() cuts from the property again at each new width. Without a member list model the
// member's own name is used.
void ConfRenderView::buildName() {
  if (!name_) return;
  ++nameBuilds_;
  const std::string shown = holders_.members ? holders_.members->getShowName(*params_.member, params_.isShare)
                                             : params_.member->_getShowName();
  name_->setProperty("fullText", QString::fromStdString(shown));
  placeAll();
}

QString ConfRenderView::nameText() const {
  return name_ ? name_->property("fullText").toString() : QString();
}

// Asks for the wish and not for isVisible(), which is also false while the window is hidden.
bool ConfRenderView::showsSpeakingWave() const { return wave_ && waveWanted_; }

// Looks at the avatar layer alone, where the icon exists if the member was away when the layer was
// built. The block inside a video layer does not count.
bool ConfRenderView::showsTempLeave() const {
  auto* block = dynamic_cast<AvatarBlock*>(layer_);
  if (!block && layerKind_ == VideoLayer::video) return false;
  return block && block->leaveIcon;
}

ConfMemberHeadWidget* ConfRenderView::avatarView() const {
  auto* block = dynamic_cast<AvatarBlock*>(layer_);
  return block ? block->avatar : nullptr;
}

// Returns the label's words, which may already be cut with an ellipsis, unlike stateText() and
// nameText(), which return the full text.
QString ConfRenderView::tempLeaveText() const {
  auto* block = dynamic_cast<AvatarBlock*>(layer_);
  return block && block->leaveText ? block->leaveText->text() : QString();
}

QString ConfRenderView::stateText() const { return state_ ? state_->property("fullText").toString() : QString(); }

// Can run at any moment, with some parts still null. Row width and text cuts depend on the view's
// size and the current marks, so they are worked out anew on every call.
void ConfRenderView::placeAll() {
  const QRect r = rect();
  if (layer_) {
    layer_->setGeometry(r);
    if (layerKind_ == VideoLayer::lumShare)
      if (auto* picture = layer_->findChild<QWidget*>("lumSharePicture")) picture->setGeometry(r);
  }
  if (state_) {
    const QRectF area = QRectF(r).marginsRemoved(params_.headIconPosition);
    const QSizeF box = params_.headIconSize + QSizeF(1, 1);
    state_->setGeometry(QRectF(area.center().x() - box.width() / 2, area.center().y() - box.height() / 2,
                               box.width(), box.height())
                            .toRect());
    // Read from the member at each placement, so an existing label follows a new state without
    // being rebuilt.
    const QString text = QString::fromStdString(params_.member->memberStateString());
    state_->setProperty("fullText", text);
    elide(state_, text, state_->width());
  }
  if (tag_) {
    // The band is the bottom inset plus 40 high, and the 20 high row starts 20 below its top. With
    // an inset of 6 the band is 46 high, the row covers 20 to 40, and 6 stay free beneath it.
    const int bandHeight = static_cast<int>(params_.bottomTagPosition.bottom() + 40);
    tag_->setGeometry(0, r.height() - bandHeight, r.width(), bandHeight);
    const int left = static_cast<int>(params_.bottomTagPosition.left());
    const int rowTop = bandHeight - static_cast<int>(params_.bottomTagPosition.bottom()) - 20;
    const int maxWidth = std::max(0, r.width() - left);
    QSize hint = tagRow_->sizeHint();
    if (name_) {
      // The name takes what the marks leave, cut with an ellipsis.
      name_->setFixedWidth(0);
      // With the name at width 0, the layout's hint is the width of the marks and gaps alone. The
      // layout caches its hint, so it has to be invalidated before it is measured.
      tagRow_->layout()->invalidate();
      const int marksWidth = tagRow_->layout()->sizeHint().width();
      const QString full = nameText();
      // Rounding up and adding 1 keeps a name that just fits from being cut.
      const int natural =
          static_cast<int>(std::ceil(QFontMetricsF(name_->font()).horizontalAdvance(full))) + 1;
      // In a view 200 wide with a left inset of 8 and marks of 40, the name may take 192 - 40 =
      // 152. A name of 90 keeps its 90, and the row becomes 130 wide.
      const int nameWidth = std::max(0, std::min(natural, maxWidth - marksWidth));
      name_->setFixedWidth(nameWidth);
      elide(name_, full, nameWidth);
      hint = QSize(marksWidth + nameWidth, hint.height());
    }
    // The marks alone can be wider than the space, so the row is limited once more.
    const int width = std::min(maxWidth, hint.width());
    // With a left inset of 8, 192 available and a row of 100, a centred row starts at 8 + 46 = 54.
    const bool centred = params_.bottomTagAlignment == ConfRenderViewTagAlignment::center;
    // The row starts at the left inset; a centred row centres in what is left.
    const int x = centred ? left + (maxWidth - width) / 2 : left;
    tagRow_->setGeometry(x, rowTop, width, 20);
    tag_->raise();
  }
  // Raised after the band, so the state text ends up on top where the two overlap in a low view.
  if (state_) state_->raise();
  update();
}

void ConfRenderView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeAll();
}

void ConfRenderView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), params_.backgroundColor);
}

// Cards belong to the video list. While the user shares something other than lumShare they are
// held back: sharing a screen gives false, and a missing content holder counts as nobody sharing.
bool ConfRenderView::nameCardAllowed() const {
  if (!VoipABTestConfig::can_show_name_card()) return false;
  if (params_.from != ConfRenderViewFrom::videoList || params_.member->isInValidNameCard()) return false;
  const auto& content = holders_.content;
  const bool selfShares = content && content->shareMember && content->shareMember->isSelf();
  const auto type = content ? content->shareType : ZelkMeetingShareType::none;
  return !selfShares || type == ZelkMeetingShareType::lumShare || type == ZelkMeetingShareType::none;
}

// Watches the name label and consumes nothing: the event goes on to the label whether or not a
// card was asked for.
bool ConfRenderView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == name_ && holders_.members && nameCardAllowed()) {
    if (event->type() == QEvent::Enter)
      holders_.members->showNameCard(params_.member->uid, kNameCardSource, true, false,
                                     getWidgetRect(name_));
    else if (event->type() == QEvent::Leave)
      holders_.members->showNameCard(params_.member->uid, kNameCardSource, false);
  }
  return QWidget::eventFilter(watched, event);
}

// A double click or a right click counts when its click ends, let go near
// where it went down; a double click without a handler is the host view's.
void ConfRenderView::mouseDoubleClickEvent(QMouseEvent* event) {
  // An event that taps_ does not take is ignored, so Qt passes it on to the parent widget. The
  // three handlers below do the same.
  if (!taps_.take(event)) event->ignore();
}

void ConfRenderView::mousePressEvent(QMouseEvent* event) {
  if (!taps_.take(event)) event->ignore();
}

void ConfRenderView::mouseMoveEvent(QMouseEvent* event) {
  if (!taps_.take(event)) event->ignore();
}

void ConfRenderView::mouseReleaseEvent(QMouseEvent* event) {
  if (!taps_.take(event)) event->ignore();
}

void ConfRenderView::secondaryTap() {
  if (!holders_.members) return;
  // The small view is the one with the master menu; gallery, master and video list all use the
  // list's menu.
  const MemberMenuSource source = params_.from == ConfRenderViewFrom::small
                                      ? MemberMenuSource::masterView
                                      : MemberMenuSource::videoList;
  // The card is told to go before the menu opens, so the two do not overlap.
  if (source == MemberMenuSource::videoList)
    holders_.members->showNameCard(params_.member->uid, kNameCardSource, false, true);
  holders_.members->showMenuForMember(params_.member, source, params_.isShare);
}
