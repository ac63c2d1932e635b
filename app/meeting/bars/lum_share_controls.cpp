/*
 * Builds the parts of the share bar: notice, follow or stop, back, refresh and the sentence naming
 * the sharer. Parts derived from ShareBarPart watch one notifier, and each notification runs
 * refresh(), which compares the new state with what is shown and returns if nothing changed.
 * Clicks go the other way, from a button's handler to a notifier held weakly. The info widget
 * nests the notice slot and the action button, which swap their children as the sharer changes.
 */
#include "app/meeting/bars/lum_share_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/share/conf_lum_share_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/services/user_manager.h"
#include "app/shell/controls/custom_color_button.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const QString kImages = QStringLiteral("images/meeting/controlbar/");

QHBoxLayout* bareRow(QWidget* owner) {
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  return row;
}

// Needs a layout on owner, so bareRow() must have run before. The widgets are deleted at once, and
// the caller has to reset its own pointers to them, as the refresh() methods do with child_ and
// notice_. Spacers have no widget, and deleting null does nothing.
void clearRow(QWidget* owner) {
  QLayout* row = owner->layout();
  while (QLayoutItem* item = row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

ChildBuilder textOf(const QString& text, QColor color) {
  return [text, color](QWidget* parent) -> QWidget* {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    // HexArgb keeps the opacity that the plain colour name would drop: white with alpha 102
    // becomes #66ffffff, which gives the paler text of the "following" state.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(color.name(QColor::HexArgb)));
    label->setAlignment(Qt::AlignCenter);
    label->adjustSize();
    return label;
  };
}

HoverTipImage imageButton(const QString& normal, const QString& hover, const QString& down,
                          std::optional<QString> disabled, const std::string& tips) {
  HoverTipImage b;
  b.normalImage = kImages + normal;
  b.hoverImage = kImages + hover;
  b.downImage = kImages + down;
  if (disabled) b.disableImage = kImages + *disabled;
  b.tips = QString::fromStdString(tips);
  b.width = 22;
  b.height = 22;
  return b;
}

// The colour buttons of the bar: 22 high, radius 4, 6 by 3 inside.
CustomColorButton colourButton(const QString& text, QColor textColor, QColor normal, QColor hover,
                               QColor down, std::function<void()> onTap) {
  CustomColorButton b;
  b.height = 22;
  b.radius = 4;
  b.padding = QMarginsF(6, 3, 6, 3);
  b.normalText = textOf(text, textColor);
  b.normalColor = normal;
  b.hoverColor = hover;
  b.downColor = down;
  b.onTap = std::move(onTap);
  return b;
}

// Also false when there is no content or no sharer, so false alone does not mean that someone else
// is sharing. LumShareNoticeSlot tests shareMember first for that reason.
bool isSelfSharing(const ShareBarContext& context) {
  return context.content && context.content->shareMember && context.content->shareMember->isSelf();
}

}  // namespace

// Asked anew at each refresh and not watched: a change of the user shows only when the next
// notification reaches the part.
bool isOrganisationOneUser() { return UserManager::instance().currentUser().corpId == 1; }

namespace lum_share_bar {
void log(const std::string& message) {
  MeetingLog::waring("conf_lumshare_bar", MeetingContext::lumShare, message);
}
}  // namespace lum_share_bar

ShareBarPart::ShareBarPart(ShareBarContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {}

// Registers the part with one notifier; a null one is skipped, and the part then keeps what its
// first refresh() showed. Subclasses call refresh() themselves in their constructors, because the
// base constructor could not reach their override.
void ShareBarPart::watch(ZelkMeetingBaseViewModel* holder) {
  if (!holder) return;
  // alive_ is destroyed with the members of ShareBarPart, before the QWidget base is torn down. A
  // notification arriving in between is therefore stopped even if the QPointer is still set.
  holder->addListener([alive = std::weak_ptr<bool>(alive_), self = QPointer(this)] {
    if (alive.lock() && self) self->refresh();
  });
}

// ---- notice --------------------------------------------------------------------------------

LumShareNoticeWidget::LumShareNoticeWidget(ShareBarContext context, QWidget* parent)
    : ShareBarPart(std::move(context), parent) {
  // Room for the badge over the top right corner, the button centred in
  // the bar's 32.
  setFixedSize(27, 32);
  // The parameter was moved into the base, so from here on only context_ holds the notifiers.
  watch(context_.lumShare.get());
  refresh();
}

// Keeps the button across counts but deletes the badge and makes a new one, as its size and place
// depend on the number. Without a notifier the count is 0, which means no badge and an empty tip.
void LumShareNoticeWidget::refresh() {
  const int64_t n = context_.lumShare ? context_.lumShare->notifyNum() : 0;
  if (number_ == n) return;
  number_ = n;
  lum_share_bar::log("notice button rebuilt, unread " + std::to_string(n));
  delete badge_;
  badge_ = nullptr;
  HoverTipImage b = imageButton("videoconf_lumsharebar_notice_n.svg",
                                "videoconf_lumsharebar_notice_h.svg",
                                "videoconf_lumsharebar_notice_d.svg", std::nullopt,
                                n > 0 ? S().lum_share_unread_tips(n) : std::string());
  // Held weakly, so the button does not keep the notifier alive, and a click after its end is only
  // logged.
  std::weak_ptr<ConfLumShareStateChangeNotifier> lumShare = context_.lumShare;
  b.onTap = [lumShare](QRectF) {
    lum_share_bar::log("notice clicked");
    if (auto state = lumShare.lock()) engine::detach(state->openAuthDetail(true));
  };
  // The same button takes the new count, so a press on it carries on.
  if (button_) {
    button_->rebuild(b);
  } else {
    button_ = b.createState(this);
    // 5 is half of what the 22 high button leaves free in the height of 32.
    button_->move(0, 5);
    button_->show();
    // The notice detail opens below the button itself, not below the badge's room.
    ConfLumShareStateChangeNotifier::notifyWindowKey().attach(button_);
  }
  if (n > 0) {
    badge_ = new QLabel(QString::number(n), this);
    QFont font = badge_->font();
    font.setPixelSize(8);
    badge_->setFont(font);
    badge_->setAlignment(Qt::AlignCenter);
    const int width = n > 10 ? 16 : 12;
    badge_->setFixedSize(width, 12);
    badge_->setStyleSheet("color: white; background: #FF6557; border-radius: 6px;");
    const int beyond = n > 10 ? 5 : 3;
    const int above = n > 10 ? 7 : 5;
    // The badge's right edge lies at 22 + beyond. A count of 5 gives x = 13 and an edge at 25; a
    // count of 11 gives x = 11 and an edge at 27, the full fixed width of the widget.
    badge_->move(22 + beyond - width, 5 - above);
    // The badge overlaps the button, so presses on it have to pass through to the button below.
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->show();
  }
}

// ---- follow and stop -----------------------------------------------------------------------

LumShareFollowWidget::LumShareFollowWidget(ShareBarContext context, QWidget* parent)
    : ShareBarPart(std::move(context), parent) {
  bareRow(this);
  watch(context_.lumShare.get());
  refresh();
}

// Switches one button between two looks. Without a notifier enable is false, which gives the
// "following" look.
void LumShareFollowWidget::refresh() {
  const bool enable = context_.lumShare && context_.lumShare->lumShareFollowEnable();
  if (enable_ == enable) return;
  enable_ = enable;
  std::weak_ptr<ConfLumShareStateChangeNotifier> lumShare = context_.lumShare;
  auto follow = [lumShare] {
    lum_share_bar::log("follow clicked");
    if (auto state = lumShare.lock()) state->followShareAction();
  };
  // "Following" still sends the follow action: the sharer's page may have
  // moved on since.
  CustomColorButton b =
      enable ? colourButton(QString::fromStdString(S().conf_lum_share_follow_share()), Qt::white,
                            QColor(0x59, 0x91, 0xFF), QColor(0x66, 0x99, 0xFF),
                            QColor(0x50, 0x82, 0xE5), follow)
             : colourButton(QString::fromStdString(S().conf_lum_share_following()),
                            QColor(255, 255, 255, 102), QColor(0x59, 0x91, 0xFF, 178),
                            QColor(0x59, 0x91, 0xFF, 178), QColor(0x59, 0x91, 0xFF, 178), follow);
  // The same button takes its new state, so a press on it carries on.
  if (button_) {
    button_->rebuild(b);
    return;
  }
  button_ = b.createState(this);
  layout()->addWidget(button_);
}

// Nothing here depends on changing state, so this is a plain QWidget without refresh(). It appears
// and disappears with the row of LumShareActionButton.
LUMShareEndWidget::LUMShareEndWidget(ShareBarContext context, QWidget* parent) : QWidget(parent) {
  std::weak_ptr<ConfMainContentStateChangeNotifier> content = context.content;
  CustomColorButton b = colourButton(
      QString::fromStdString(S().conf_lum_share_stop_share()), Qt::white, QColor(0xFD, 0x66, 0x58),
      QColor(0xFC, 0x72, 0x65), QColor(0xE3, 0x5B, 0x4F), [content] {
        lum_share_bar::log("stop clicked");
        if (auto state = content.lock())
          engine::detach(state->handleShareAction(MultimediaStatusSelfAction::cancel_lum_share));
      });
  button_ = b.createState(this);
  bareRow(this)->addWidget(button_);
}

LumShareActionButton::LumShareActionButton(ShareBarContext context, QWidget* parent)
    : ShareBarPart(std::move(context), parent) {
  bareRow(this);
  watch(context_.content.get());
  refresh();
}

// Only users for whom isOrganisationOneUser() holds get a button: stop while they share
// themselves, follow in every other case, even with no sharer at all. For others the row stays
// empty.
void LumShareActionButton::refresh() {
  Shown shown = Shown::nothing;
  if (isOrganisationOneUser()) shown = isSelfSharing(context_) ? Shown::stop : Shown::follow;
  // built_ makes the first call go through even if shown_ already equals the result.
  if (built_ && shown == shown_) return;
  built_ = true;
  shown_ = shown;
  clearRow(this);
  child_ = nullptr;
  if (shown == Shown::stop) child_ = new LUMShareEndWidget(context_, this);
  // The child watches the lumShare notifier itself, while this part watches content. A change in
  // what can be followed thus updates the button without replacing the row.
  if (shown == Shown::follow) child_ = new LumShareFollowWidget(context_, this);
  if (child_) layout()->addWidget(child_);
}

// ---- back and refresh ----------------------------------------------------------------------

LumShareBackWidget::LumShareBackWidget(ShareBarContext context, QWidget* parent)
    : ShareBarPart(std::move(context), parent) {
  bareRow(this);
  watch(context_.lumShare.get());
  refresh();
}

// A missing notifier counts as nothing to go back to, so the button is then built disabled.
void LumShareBackWidget::refresh() {
  const bool enable = context_.lumShare && context_.lumShare->lumShareBackEnable();
  if (enable_ == enable) return;
  enable_ = enable;
  HoverTipImage b = imageButton("videoconf_controlbar_back.svg", "videoconf_controlbar_back_h.svg",
                                "videoconf_controlbar_back_d.svg",
                                QStringLiteral("videoconf_controlbar_back_dis.svg"),
                                S().lum_share_go_back_page());
  b.enable = enable;
  std::weak_ptr<ConfLumShareStateChangeNotifier> lumShare = context_.lumShare;
  b.onTap = [lumShare](QRectF) {
    lum_share_bar::log("back clicked");
    if (auto state = lumShare.lock()) state->backAction();
  };
  // The same button takes its new state, so a press on it carries on.
  if (button_) {
    button_->rebuild(b);
    return;
  }
  button_ = b.createState(this);
  layout()->addWidget(button_);
}

// Built once and never refreshed, so its look does not follow the notifier. Here the parameter is
// still whole, as the base takes only the parent.
LumShareRefreshWidget::LumShareRefreshWidget(ShareBarContext context, QWidget* parent)
    : QWidget(parent) {
  HoverTipImage b = imageButton("videoconf_controlbar_refresh.svg",
                                "videoconf_controlbar_refresh_h.svg",
                                "videoconf_controlbar_refresh_d.svg",
                                QStringLiteral("videoconf_controlbar_refresh_dis.svg"),
                                S().global_Refresh());
  std::weak_ptr<ConfLumShareStateChangeNotifier> lumShare = context.lumShare;
  b.onTap = [lumShare](QRectF) {
    lum_share_bar::log("refresh clicked");
    if (auto state = lumShare.lock()) state->refreshPage();
  };
  button_ = b.createState(this);
  bareRow(this)->addWidget(button_);
}

// ---- notice slot and info ------------------------------------------------------------------

LumShareNoticeSlot::LumShareNoticeSlot(ShareBarContext context, int otherGap, QWidget* parent)
    : ShareBarPart(std::move(context), parent), gap_(otherGap) {
  bareRow(this);
  watch(context_.content.get());
  refresh();
}

// Four cases: no sharer gives nothing, another sharer gives a plain gap, and the user's own share
// gives the notice if isOrganisationOneUser() holds, otherwise nothing.
void LumShareNoticeSlot::refresh() {
  Shown shown = Shown::nothing;
  if (context_.content && context_.content->shareMember) {
    if (!isSelfSharing(context_)) shown = Shown::gap;
    else if (isOrganisationOneUser()) shown = Shown::notice;
  }
  if (built_ && shown == shown_) return;
  built_ = true;
  shown_ = shown;
  lum_share_bar::log("notice slot rebuilt");
  clearRow(this);
  notice_ = nullptr;
  auto* row = static_cast<QHBoxLayout*>(layout());
  if (shown == Shown::gap) row->addSpacing(gap_);
  if (shown == Shown::notice) {
    // With the notice the slot takes 12 + 27 + 12 = 51 in width, against gap_ alone when someone
    // else shares.
    row->addSpacing(12);
    notice_ = new LumShareNoticeWidget(context_, this);
    row->addWidget(notice_);
    row->addSpacing(12);
  }
  // A hidden widget takes no room in the parent's row, so an empty slot leaves no gap of its own.
  setVisible(shown != Shown::nothing);
}

LumShareInfoWidget::LumShareInfoWidget(ShareBarContext context, QWidget* parent)
    : ShareBarPart(std::move(context), parent) {
  auto* row = bareRow(this);
  // This stretch and the equal one at the end keep sentence, slot and button together in the
  // middle of the bar.
  row->addStretch(1);
  sentence_ = new QLabel(this);
  // The sharer's name is shown, never read as markup.
  sentence_->setTextFormat(Qt::PlainText);
  QFont font = sentence_->font();
  font.setPixelSize(13);
  sentence_->setFont(font);
  sentence_->setStyleSheet("color: white; background: transparent;");
  row->addWidget(sentence_);
  slot_ = new LumShareNoticeSlot(context_, 12, this);
  row->addWidget(slot_);
  row->addSpacing(4);
  action_ = new LumShareActionButton(context_, this);
  row->addWidget(action_);
  row->addStretch(1);
  watch(context_.content.get());
  refresh();
}

void LumShareInfoWidget::refresh() {
  // The conditional yields a temporary, not the field itself; binding it to a const reference
  // keeps it alive until the method ends.
  const auto& member = context_.content ? context_.content->shareMember : nullptr;
  // The pair is the key for a rebuild: a new name under the same uid changes the sentence too. A
  // uid of -1 stands for no sharer, in which case the sentence is built with an empty name.
  std::pair<int64_t, std::string> shown{member ? member->uid : -1,
                                        context_.content ? context_.content->shareMemberName : ""};
  if (shown_ == shown) return;
  shown_ = shown;
  lum_share_bar::log("sentence rebuilt");
  sentence_->setText(QString::fromStdString(
      member && member->isSelf() ? S().conf_control_bar_lumshare_info_you()
                                 : S().conf_control_bar_lumshare_info_someone(member ? shown.second : "")));
}
