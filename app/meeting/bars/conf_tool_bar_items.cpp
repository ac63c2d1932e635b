// The tool bar's buttons: what each shows for the state and what its click
// does.
#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/ai/conf_aigc/conf_tool_bar_aigc_btn.h"
#include "app/meeting/bars/conf_guide_popup.h"
#include "app/meeting/bars/conf_tool_bar.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/windows/conf_chat_manager.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/native_lottie.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const QString kToolbar = QStringLiteral("images/meeting/toolbar/");

// Joins folder, fixed prefix, name and suffix, so image("mic_on", "_n.svg") gives
// images/meeting/toolbar/videoconf_toolbar_mic_on_n.svg. The suffix carries the extension as well
// as the state letter.
QString image(const QString& name, const char* suffix) {
  return kToolbar + "videoconf_toolbar_" + name + suffix;
}

// A prefix test: rfind with position 0 can match at the start and nowhere else, so "en" and
// "en_US" both pass.
bool englishInterface() {
  return MessageService::instance().currentLocale().rfind("en", 0) == 0;
}

// A small picture over a button, at (left, top) of the button.
ChildBuilder mark(const QString& path, int w, int h, int left, int top) {
  // Captures by value, because the builder runs later, when the button creates its children, and
  // the caller's path may be gone by then.
  return [=](QWidget* parent) {
    HoverTipImage picture;
    picture.normalImage = path;
    picture.width = w;
    picture.height = h;
    QWidget* view = picture.createState(parent);
    view->setGeometry(left, top, w, h);
    // Clicks and hovering pass through the picture to the button under it; otherwise the button
    // would have a dead spot where the mark lies.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
  };
}

}  // namespace

// The common start of the ConfToolBarButton builders: three pictures derived from one name, the
// label, the general enable flag and a tap that goes to _onButtonClick. The builders call this
// first and then overwrite the fields in which their button differs, so a builder that sets onTap
// no longer reaches _onButtonClick unless it calls it itself.
ConfToolBarButton ConfToolBar::button(const QString& name, const std::string& label, ConfButton which) {
  ConfToolBarButton b;
  b.normalImage = image(name, "_n.svg");
  b.hoverImage = image(name, "_h.svg");
  b.pressedImage = image(name, "_d.svg");
  b.label = QString::fromStdString(label);
  b.enabled = state_->buttonEnable();
  b.onDown = [this] { buttonMouseDown(); };
  b.onTap = [this, which](QRectF rect) { _onButtonClick(which, rect); };
  return b;
}

// Call it after button(): it replaces the normal picture that button() has set. The hover and
// pressed pictures stay the same for a selected button, and an unselected one keeps its "_n"
// picture.
void ConfToolBar::withSelected(ConfToolBarButton& b, const QString& name, bool selected) {
  b.selected = selected;
  if (selected) b.normalImage = image(name, "_s.svg");
}

ConfToolBarButton ConfToolBar::_buildMicButton() {
  const bool error = state_->showMicError();
  const bool off = state_->micState() == MicState::off;
  ConfToolBarButton b = button(off ? "mic_off" : "mic_on", S().conf_toolbar_microphone(),
                               ConfButton::microphone);
  // The error picture wins over on and off and covers hover and press too, so the button looks the
  // same under the mouse while the error lasts.
  if (error) b.normalImage = b.hoverImage = b.pressedImage = image("mic_error", ".svg");
  b.onTap = [this](QRectF rect) {
    // Asked again at the click instead of using the captured build-time value, since the state can
    // change between building and clicking. In the error case the click ends here and never
    // reaches _onButtonClick.
    if (state_->showMicError()) {
      // Only the missing-microphone notice, the idle reminder or not.
      auto content = window_.mainContent ? window_.mainContent() : nullptr;
      if (content) content->notifyNoMicException("ClickeMic");
      return;
    }
    // Read before _onButtonClick, because the click may change the microphone state and the test
    // below would then see the new value. Off at this point means that the user is about to
    // unmute.
    const bool unmuting = state_->micState() == MicState::off;
    _onButtonClick(ConfButton::microphone, rect);
    if (!unmuting) return;
    closeUnmuteHint();
    const Conference* current = ConfEngineBase::_getCurrentConf();
    // Shown on unmuting alone, and only in a conference for which containCiscoOriTV holds; muting
    // has already returned above.
    if (current && current->containCiscoOriTV()) showToastMic(current->cid);
  };
  b.onEnter = [this](QRectF) { showUnmuteHint(); };
  b.onExit = [this] { closeUnmuteHint(); };
  b.moreArr = MoreArr::up;
  b.selectedArrow = state_->selectMicArrow();
  b.onMoreTap = [this](QRectF rect) {
    // The hint goes before the device menu opens, so the two do not stand over the button
    // together.
    closeUnmuteHint();
    engine::detach(_showAudioDeviceMenu(rect));
  };
  auto current = conference();
  const MemberPtr self = current ? current->currentMember() : nullptr;
  // Called on each build, since the current member can be missing at first or change later;
  // watchSpeaking itself sorts out repeated calls.
  watchSpeaking(self);
  const bool speaking = self && self->isSpeaking.value();
  // The animation needs a working microphone that is on and a member who is speaking. Without a
  // conference or a current member, speaking is false and the plain picture stays.
  if (!error && !off && speaking)
    b.children.push_back([](QWidget* parent) {
      QWidget* view = TextureLottie{kToolbar + "videoconf_toolbar_mic_animation.json", 26, 26}.createState(parent);
      view->setGeometry(20, 5, 26, 26);
      view->setAttribute(Qt::WA_TransparentForMouseEvents);
      return view;
    });
  return b;
}

void ConfToolBar::watchSpeaking(const MemberPtr& self) {
  // Without the comparison every rebuild of the microphone button would add one more listener for
  // the same member. The weak pointer remembers the last member watched without keeping it alive;
  // a null member leaves it unchanged.
  if (!self || speakingWatched_.lock() == self) return;
  speakingWatched_ = self;
  // The member's holder keeps its listeners: this one checks the bar is
  // still there; the mic button's values then say whether it is built again.
  self->isSpeaking.addListener(
      [alive = std::weak_ptr<bool>(alive_), view = QPointer<ConfToolBar>(this)](const bool&) {
        if (!alive.expired() && view) view->onStateChanged();
      });
}

ConfToolBarButton ConfToolBar::_buildRecordButton() {
  const bool recording = state_->recordState();
  // The label is the state's own title when it has one, and the standard record text otherwise.
  ConfToolBarButton b = button(recording ? "record_on" : "record_off",
                               state_->recordTitle().value_or(S().conf_toolbar_record()),
                               ConfButton::record);
  // Both conditions must hold; this replaces the general flag that button() has set.
  b.enabled = state_->recordEnable() && state_->buttonEnable();
  // Only the recording look names its own disabled picture; when not recording, disableImage keeps
  // its default.
  if (recording) b.disableImage = image("record_on", "_disable.svg");
  b.moreArr = MoreArr::up;
  b.selectedArrow = state_->selectRecordArrow();
  b.onMoreTap = [this](QRectF rect) { engine::detach(_showRecordMenu(rect)); };
  b.onEnter = [](QRectF rect) {
    DesktopChannelManager::instance().showToolTip(S().conf_toolbar_record_tips(), rect);
  };
  b.onExit = [] { DesktopChannelManager::instance().hideToolTip(); };
  return b;
}

// Joins the three state values that _buildAigcButton reads while building, so equal keys stand for
// equal settings. Enum values 1 and 0 with no dialog give "1/0/0". The slashes keep neighbouring
// numbers apart: 1 and 12 cannot be confused with 11 and 2. A further state value read during the
// build belongs in this key too.
std::string ConfToolBar::aigcSettingsKey() const {
  return std::to_string(static_cast<int>(state_->aigcState())) + "/" +
         std::to_string(static_cast<int>(state_->aigcAnimation())) + "/" +
         (state_->usingFrontDialog() ? "1" : "0");
}

ConfToolBarAIGCBtn ConfToolBar::_buildAigcButton() {
  // These assets are spelt "toorbar", so image(), which puts in "toolbar", cannot build their
  // names.
  const QString folder = QStringLiteral("images/meeting/toolbar/");
  const AIGCButtonState aigc = state_->aigcState();
  // Any state other than on takes the off pictures, even if it is not off itself; the hover
  // handler below does tell them apart.
  const bool on = aigc == AIGCButtonState::on;
  ConfToolBarAIGCBtn b;
  b.normalAsset = folder + (on ? "videoconf_toorbar_aigc_listen.json" : "videoconf_toorbar_aigc_off.svg");
  b.hoverAsset = folder + (on ? "videoconf_toorbar_aigc_on_hover.json" : "videoconf_toorbar_aigc_off_hover.json");
  b.tapAsset = folder + (on ? "videoconf_toorbar_aigc_on_click.json" : "videoconf_toorbar_aigc_off_click.json");
  // For any other animation value triggerAsset stays unset. Start and stop override nothing else,
  // so the normal, hover and tap assets still follow the on state.
  if (state_->aigcAnimation() == AIGCAnimation::start)
    b.triggerAsset = folder + "videoconf_toorbar_aigc_start.json";
  else if (state_->aigcAnimation() == AIGCAnimation::stop)
    b.triggerAsset = folder + "videoconf_toorbar_aigc_stop.json";
  // Clears the pending animation once it has played, so that the next build does not set
  // triggerAsset again. It captures a copy of state_ and does not need the bar.
  b.onTriggerEnd = [state = state_] { state->clearAIGCAnimation(); };
  // A modal dialog inside the window covers what the host draws.
  b.useNativePlayer = !state_->usingFrontDialog();
  b.nativeAnchor = {QStringLiteral("left"), QStringLiteral("bottom")};
  b.onMouseDown = [this] { buttonMouseDown(); };
  // Works with the state captured at build time: on shows a tip, off shows the guide, and any
  // other state shows nothing.
  b.onHover = [this, aigc](QRectF rect) {
    if (aigc == AIGCButtonState::on)
      DesktopChannelManager::instance().showToolTip(S().conf_toolbar_aigc_tips(), rect);
    else if (aigc == AIGCButtonState::off)
      _showAIGCGuidePopup();
  };
  // Closes both the tip and the guide, so it need not know which of them the hover opened.
  b.onExit = [this] {
    DesktopChannelManager::instance().hideToolTip();
    closeAIGCHoverGuide();
  };
  b.onTap = [this, on](QRectF rect) {
    // The idle check comes before either branch, so a cancelled click neither opens the menu nor
    // starts the entry.
    if (state_->idleShouldCancel()) return;
    if (on)
      engine::detach(_showAIGCMenu(rect));
    else
      engine::detach(state_->processAIGCEntryClick());
  };
  return b;
}

ConfToolBarButton ConfToolBar::_buildChatButton() {
  ConfToolBarButton b = button("chat", S().conf_toolbar_chat(), ConfButton::chat);
  withSelected(b, "chat", state_->selectChat());
  // The 6 by 6 dot ends 13 from the button's right edge: its left is the width less 13 less its
  // own 6. It exists only in a build made while the red dot flag is set.
  if (state_->showChatRedDot())
    b.children.push_back(mark(image("chat_new_msg", ".svg"), 6, 6, _ConfToolBarButtonState::kWidth - 13 - 6, 4));
  // The dot goes before the window opens, so the window never shows under it.
  b.onTap = [this](QRectF rect) {
    state_->setShowChatRedDot(false);
    engine::detach(_showChatWindowPopup(rect));
  };
  return b;
}

ConfToolBarButton ConfToolBar::_buildMemberButton() {
  ConfToolBarButton b = button("member",
                               S().conf_toolbar_members() + "(" + std::to_string(state_->memberNum()) + ")",
                               ConfButton::member);
  // A count of 100 or more makes the English label too long for the normal size, so 100 gets size
  // 9 while 99 keeps the default.
  if (englishInterface() && state_->memberNum() > 99) b.fontSize = 9;
  withSelected(b, "member", state_->selectMember());
  b.moreArr = MoreArr::up;
  b.selectedArrow = state_->selectMemberArrow();
  // The arrow opens the management menu, while a tap on the button itself keeps the _onButtonClick
  // handler from button().
  b.onMoreTap = [this](QRectF rect) { engine::detach(_showConfManageMenu(rect)); };
  return b;
}

HoverImageButton ConfToolBar::_buildHangupButton() const {
  HoverImageButton b;
  b.normalImage = kToolbar + "videoconf_toolbar_hangup_n.png";
  b.hoverImage = kToolbar + "videoconf_toolbar_hangup_h.png";
  b.downImage = kToolbar + "videoconf_toolbar_hangup_d.png";
  b.disableImage = kToolbar + "videoconf_toolbar_hangup_disable.png";
  b.enable = state_->buttonEnable();
  b.size = QSizeF(kHangupSize);
  // The builder is const but the handlers change the bar, so they need a non-const pointer to it.
  auto* self = const_cast<ConfToolBar*>(this);
  b.onDown = [self] { self->buttonMouseDown(); };
  // This button type hands no rectangle to onTap, hence the empty one.
  b.onTap = [self] { self->_onButtonClick(ConfButton::hangup, QRectF()); };
  return b;
}

ConfToolBarButton ConfToolBar::_buildCameraButton() {
  ConfToolBarButton b = button(state_->cameraState() ? "camera_on" : "camera_off",
                               S().conf_toolbar_camera(), ConfButton::camera);
  b.moreArr = MoreArr::up;
  b.selectedArrow = state_->selectCameraArrow();
  b.onTap = [this](QRectF rect) {
    // Closed as its own timer closes it: it counts as shown.
    if (interviewCameraGuide_) interviewCameraGuide_->dismiss();
    _onButtonClick(ConfButton::camera, rect);
  };
  b.onMoreTap = [this](QRectF rect) { engine::detach(_showVideoDeviceMenu(rect)); };
  return b;
}

ConfToolBarButton ConfToolBar::_buildShareButton() {
  auto current = conference();
  const MemberPtr self = current ? current->currentMember() : nullptr;
  const MemberPtr& sharer = state_->shareMember();
  // Sharing means that the current member is the sharer, compared by uid. With either of them
  // missing, or with someone else sharing, the label is the plain share text.
  const bool sharing = self && sharer && sharer->uid == self->uid;
  ConfToolBarButton b = button("share", sharing ? S().conf_toolbar_reshare() : S().conf_toolbar_share(),
                               ConfButton::share);
  // Sharing can be barred on its own while the other buttons stay enabled.
  b.enabled = state_->shareEnable() && state_->buttonEnable();
  b.moreArr = MoreArr::up;
  b.selectedArrow = state_->selectShareArrow();
  b.onMoreTap = [this](QRectF rect) { engine::detach(_showShareMenu(rect)); };
  return b;
}

ConfToolBarButton ConfToolBar::_buildFaceButton() {
  ConfToolBarButton b = button("face", S().conf_toolbar_face(), ConfButton::face);
  withSelected(b, "face", state_->selectFace());
  // Opens the pop-up directly; the click does not pass through _onButtonClick.
  b.onTap = [this](QRectF rect) { engine::detach(_showEmojiPopup(rect)); };
  return b;
}

ConfToolBarButton ConfToolBar::_buildInterViewButton() {
  ConfToolBarButton b = button("interview_space", S().conf_toolbar_interview(), ConfButton::interview);
  // Only the look is adjusted here; the click stays the one from button().
  withSelected(b, "interview_space", state_->selectInterView());
  return b;
}

ConfToolBarButton ConfToolBar::_buildCodingButton() {
  ConfToolBarButton b = button("coding", S().conf_toolbar_coding(), ConfButton::coding);
  withSelected(b, "coding", state_->selectCoding());
  b.onTap = [this](QRectF rect) {
    // The guide that points at this button is closed first, so it does not linger over what the
    // click opens.
    closeCodeReviewGuide();
    _onButtonClick(ConfButton::coding, rect);
  };
  return b;
}

ConfToolBarButton ConfToolBar::_buildMoreButton() {
  ConfToolBarButton b = button("more", S().conf_toolbar_more(), ConfButton::more);
  withSelected(b, "more", state_->selectMore());
  // The menu is anchored at this button's rectangle. _moreMenuItemClick later uses the same button
  // as anchor for the chat, emoji and dial pop-ups.
  b.onTap = [this](QRectF rect) { engine::detach(_showMoreMenu(rect)); };
  return b;
}

ConfToolBarButton ConfToolBar::_buildSummaryButton() {
  ConfToolBarButton b = button("summary", S().conf_toolbar_summary(), ConfButton::summary);
  withSelected(b, "summary", state_->selectSummary());
  return b;
}

ConfToolBarButton ConfToolBar::_buildNoteButton() {
  ConfToolBarButton b = button("note", S().conf_toolbar_note(), ConfButton::note);
  withSelected(b, "note", state_->selectNote());
  b.onTap = [this](QRectF rect) {
    // Closing the guide and resetting its type both come before the click is passed on, so the
    // click runs with no guide pending.
    closeNoteGuidePopup();
    resetNoteGuideType();
    _onButtonClick(ConfButton::note, rect);
  };
  return b;
}

ConfToolBarButton ConfToolBar::_buildInviterButton() {
  ConfToolBarButton b = button("inviter", S().conf_toolbar_inviter_member(), ConfButton::inviter);
  b.onTap = [this](QRectF) {
    // Does nothing when the window has given no inviteMember callback. ConfToolBarLayout puts this
    // button into the middle group once Members has left the right one.
    if (window_.inviteMember) window_.inviteMember();
  };
  return b;
}

// Maps a layout entry to its builder. Hang-up and aigc have builders with other return types and
// so are not listed; they, and values that exist only as menu entries, give a default-constructed
// button.
ConfToolBarButton ConfToolBar::_buildItemButton(ConfButton which) {
  switch (which) {
    case ConfButton::microphone: return _buildMicButton();
    case ConfButton::camera: return _buildCameraButton();
    case ConfButton::share: return _buildShareButton();
    case ConfButton::record: return _buildRecordButton();
    case ConfButton::chat: return _buildChatButton();
    case ConfButton::face: return _buildFaceButton();
    case ConfButton::interview: return _buildInterViewButton();
    case ConfButton::coding: return _buildCodingButton();
    case ConfButton::more: return _buildMoreButton();
    case ConfButton::member: return _buildMemberButton();
    case ConfButton::summary: return _buildSummaryButton();
    case ConfButton::note: return _buildNoteButton();
    case ConfButton::inviter: return _buildInviterButton();
    default: return {};
  }
}
