/*
 * Fills itself with a render view of one member and lays an un-pin button over it when the force
 * master type calls for one. The constructor picks the stream and creates the render view once;
 * after that followForceMaster() adds or drops the button as the content notifier reports changes,
 * and resizing repositions both.
 */
#include "app/meeting/content/conf_master_view.h"

#include <QPointer>
#include <QResizeEvent>

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/shell/controls/hover_image_button.h"

namespace {

bool pins(ZelkMeetingForceMasterType type) {
  return type == ZelkMeetingForceMasterType::speaker || type == ZelkMeetingForceMasterType::all;
}

}  // namespace

ConfMasterView::ConfMasterView(MemberPtr member, std::function<void()> onDoubleTap,
                               ConfRenderViewHolders holders, QWidget* parent)
    : QWidget(parent), member_(std::move(member)), holders_(std::move(holders)) {
  setObjectName(QStringLiteral("ConfMasterView"));
  ConfRenderViewParams p;
  p.member = member_;
  // Decided once, at construction: one's own open camera uses the local preview texture instead of
  // the member's stream.
  if (member_ && member_->isSelf() && member_->camState == DeviceState::open) {
    localPreview_.setValue(ZelkTeklSdkWrapper::instance().localTextureId);
    p.streamId = &localPreview_;
  } else if (member_) {
    // Left as it is even while empty: the render view waits for the stream.
    p.streamId = &member_->masterStreamId;
  }
  p.from = ConfRenderViewFrom::master;
  p.isShare = false;
  p.backgroundColor = QColor::fromRgba(0xFF121214);
  p.headIconSize = {80, 80};
  p.speakingWaveSize = {160, 160};
  p.descFontSize = 12;
  p.isBlueDingIcon = true;
  p.bottomTagPosition = QMarginsF(16, 0, 0, 12);
  p.bottomTagAlignment = ConfRenderViewTagAlignment::start;
  // Adapts a callback without arguments to one that receives the member. An empty one is not
  // wrapped, since calling an empty std::function throws.
  if (onDoubleTap) p.onDoubleTap = [tap = std::move(onDoubleTap)](const MemberPtr&) { tap(); };
  render_ = new ConfRenderView(std::move(p), holders_, this);
  if (holders_.content)
    holders_.content->addListener([alive = std::weak_ptr<bool>(alive_),
                                   view = QPointer<ConfMasterView>(this)] {
      if (!alive.expired() && view) view->followForceMaster();
    });
  // The listener reports later changes only, so the current type is applied here.
  followForceMaster();
}

ConfMasterView::~ConfMasterView() = default;

void ConfMasterView::followForceMaster() {
  const auto type =
      holders_.content ? holders_.content->forceMasterType : ZelkMeetingForceMasterType::none;
  // shownType_ starts empty, so the first call passes even for none and stickBuilds_ becomes 1
  // without a button. Going from speaker to all also passes and makes a new button.
  if (shownType_ == type) return;
  shownType_ = type;
  ++stickBuilds_;
  if (stick_) {
    // A click on the button can be what changed the type.
    stick_->hide();
    stick_->deleteLater();
    stick_ = nullptr;
  }
  if (!pins(type)) return;
  HoverImageButton button;
  button.normalImage = QStringLiteral("images/meeting/main/conf_main_stick.svg");
  button.hoverImage = QStringLiteral("images/meeting/main/conf_main_stick_h.svg");
  button.downImage = QStringLiteral("images/meeting/main/conf_main_stick_d.svg");
  button.size = QSizeF(kStickSize, kStickSize);
  // The tap captures the member and a weak reference to the member list, not the view, so the
  // button does not keep the list model alive.
  button.onTap = [members = std::weak_ptr(holders_.members), member = member_] {
    if (auto shown = members.lock()) shown->unForceMaster(member);
  };
  stick_ = button.createState(this);
  stick_->setToolTip(QString::fromStdString(S().conf_unstick_tips()));
  stick_->show();
  placeStick();
}

void ConfMasterView::placeStick() {
  // Anchored to the bottom: at height 600 the button's top is 600 - 37 - 28 = 535, which is why
  // each resize calls this again.
  if (stick_) stick_->setGeometry(kStickLeft, height() - kStickBottom - kStickSize, kStickSize,
                                  kStickSize);
}

void ConfMasterView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  render_->setGeometry(rect());
  placeStick();
}
