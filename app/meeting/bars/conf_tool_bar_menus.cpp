// The menus and pop-ups the tool bar opens from its buttons, and the entries
// chosen in them that come back to the bar.
#include <QPointer>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_independent_menu.h"
#include "app/meeting/bars/conf_tool_bar.h"
#include "app/meeting/extras/share_bar/desk_top_bar_menus.h"
#include "app/meeting/mainwindow/members/conf_member_menu.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_im_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/windows/conf_chat_manager.h"
#include "app/services/api2_front_impl.h"
#include "app/services/user_manager.h"
#include "app/shell/controls/dial_popup.h"
#include "app/shell/controls/emoji_popup.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/window_controller.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// The pop-ups are centred on their anchor; the window gives way first when
// the pop-up would pass the screen's right edge.
constexpr double kPopupHalfWidth = 173;
// Added to the shift in makeRoomForPopup, so the pop-up ends 10 short of the screen's edge instead
// of touching it.
constexpr double kScreenMargin = 10;
// Waited after makeRoomForPopup and before the emoji or dial pop-up is shown, which gives a moved
// window time to settle.
constexpr int64_t kPopupDelayMs = 100;
// The dedicated menus open at the arrow's tip, hidden, and size themselves.
constexpr double kArrowInset = 12;
constexpr QSizeF kMenuSeed{200, 1};

// Type 0 is an entry that can be chosen, against type 1 for the divider. The tag identifies the
// entry, so changing one means changing the code that compares it, such as _moreMenuItemClick.
Json item(const std::string& desc, const std::string& tag) {
  return Json{{"type", 0}, {"desc", desc}, {"tag", tag}};
}

// Gives JSON null when there is no conference, so the menus that pass it on still have the key.
Json confInfo(const Conference* conference) { return conference ? conference->toJson() : Json(); }

// Host and co-host both count. Without a conference or a current member the answer is false, which
// leads to the menus for ordinary members.
bool adminOf(const Conference* conference) {
  const MemberPtr self = conference ? conference->currentMember() : nullptr;
  return self && (self->isHost || self->isCohost);
}

QCoro::Task<void> delay(int64_t ms) {
  co_await engine::Scheduler::current().delay(ms);
}

// Moves the window left so that a 346-wide pop-up at `anchor` stays on the
// screen with room to spare.
QCoro::Task<void> makeRoomForPopup(QRectF anchor) {
  auto& channel = DesktopChannelManager::instance();
  auto screenAsked = channel.getFrameOfScreen();
  const QRectF screen = co_await std::move(screenAsked);
  auto idAsked = channel.sendMessage("get_window_id");
  const channels::EncodableValue id = co_await std::move(idAsked);
  auto viewAsked = channel.getViewFrameOnScreen();
  const QRectF view = co_await std::move(viewAsked);
  // How far the pop-up's right half would pass the screen. With the view at 1100, an anchor at 700
  // that is 66 wide and a screen ending at 1920: 1100 + 700 + 33 + 173 - 1920 = 86. The window
  // then moves to 1100 - 86 - 10 = 1004, and the pop-up ends at 1910.
  const double offset =
      view.left() + anchor.left() + anchor.width() / 2 + kPopupHalfWidth - screen.right();
  // A negative offset means the pop-up already fits. Exactly 0 still moves the window, by the
  // margin alone.
  if (offset < 0) co_return;
  // The channel may deliver the id as a 32-bit or a 64-bit integer, so both are tried. With
  // neither, the window stays where it is and the pop-up opens all the same.
  const int64_t* windowId = id.getIf<int64_t>();
  const int32_t* shortId = id.getIf<int32_t>();
  if (!windowId && !shortId) co_return;
  const WindowControllerImpl window(multiWindowChannel(), windowId ? *windowId : *shortId);
  auto moved = window.setFrame(
      QRectF(view.left() - offset - kScreenMargin, view.top(), view.width(), view.height()));
  co_await std::move(moved);
}

}  // namespace

// ---- the entries ----

Json ConfToolBar::_confMenuDivider() { return Json{{"type", 1}}; }

// Builds the entry from the state at the moment the menu opens, so labels such as camera, share
// and record match the bar. Most tags are the button's own text; entries from subtitles to setting
// carry action names instead, some of which depend on the state. Every use of the conference
// allows for there being none.
Json ConfToolBar::_confMenuItem(ConfButton button) const {
  const Conference* current = ConfEngineBase::_getCurrentConf();
  const MemberPtr self = current ? current->currentMember() : nullptr;
  const std::string tag = confButtonText(button);
  switch (button) {
    case ConfButton::microphone:
      return item(S().conf_toolbar_microphone(), tag);
    case ConfButton::camera:
      // The label names what a click will do, so a camera that is on offers to close it.
      return item(state_->cameraState() ? S().conf_small_wnd_bar_camera_close_tips()
                                        : S().conf_small_wnd_bar_camera_open_tips(),
                  tag);
    case ConfButton::share: {
      const MemberPtr& sharer = state_->shareMember();
      // The same test as in _buildShareButton, so that bar and menu agree on share or re-share.
      const bool sharing = self && sharer && sharer->uid == self->uid;
      return item(sharing ? S().conf_toolbar_reshare() : S().conf_toolbar_share(), tag);
    }
    case ConfButton::record:
      return item(state_->recordTitle().value_or(S().conf_toolbar_record()), tag);
    case ConfButton::chat:
      return item(S().conf_toolbar_chat(), tag);
    case ConfButton::face:
      return item(S().conf_toolbar_face(), tag);
    case ConfButton::interview:
      return item(S().conf_toolbar_interview(), tag);
    case ConfButton::coding:
      return item(S().conf_toolbar_coding(), tag);
    case ConfButton::member:
      return item(S().conf_toolbar_members(), tag);
    case ConfButton::summary:
      return item(S().conf_toolbar_summary(), tag);
    case ConfButton::aigc:
      return item(S().conf_toolbar_aigc_tips(), tag);
    case ConfButton::note:
      return item(S().conf_toolbar_note(), tag);
    case ConfButton::subtitles: {
      const bool shown = current && current->smartRecord.showCaptions;
      Json entry = shown ? item(S().more_close_subtitles(), "close_subtitle")
                         : item(S().more_open_subtitles(), "open_subtitle");
      // The record menu's subtitle entry has the same tags but the values 2 and 1, so the receiver
      // can tell the two menus apart.
      entry["value"] = Json{{"source", 1}, {"from", 2}};
      return entry;
    }
    case ConfButton::barrage:
      // Without a conference the entry offers to open.
      return current && current->showMessagePopup
                 ? item(S().conf_tool_bar_menu_close_barrage(), "close_barrage")
                 : item(S().conf_tool_bar_menu_open_barrage(), "open_barrage");
    case ConfButton::session:
      return item(S().conf_tool_bar_menu_open_chat(), "open_chat");
    case ConfButton::timepiece:
      return item(S().meeting_custom_timer_start_timer_menu_tip(), "open_timer");
    case ConfButton::setting:
      return item(S().live_setting(), "setting");
    case ConfButton::dial:
      return item(S().more_dial(), tag);
    default:
      // A button with no entry of its own turns into a divider, so a new candidate in
      // _allMoreItems needs a case above.
      return _confMenuDivider();
  }
}

// Lists the candidates in five fixed groups, whether or not the bar shows them; _showMoreMenu has
// the layout take out those still on the bar. Hence Members is added without a condition here and
// yet appears in the menu only after it has left the bar.
QCoro::Task<std::vector<std::vector<ConfButton>>> ConfToolBar::_allMoreItems() {
  // Taken before the wait, because the bar can be destroyed while the dial question is pending.
  // After it, the coroutine works with these copies and does not read the bar's members.
  const std::weak_ptr<bool> alive = alive_;
  const auto state = state_;
  auto asked = state->showDialItem();
  const bool dial = co_await std::move(asked);
  // An empty result for a bar that is gone; _showMoreMenu makes its own check and stops too.
  if (alive.expired()) co_return {};
  std::vector<std::vector<ConfButton>> groups(5);
  if (state->showCodingBtn()) groups[0].push_back(ConfButton::coding);
  if (state->showInterViewBtn()) groups[0].push_back(ConfButton::interview);
  groups[1].push_back(ConfButton::member);
  if (state->showSummaryBtn()) groups[1].push_back(ConfButton::summary);
  if (state->showNoteBtn()) groups[1].push_back(ConfButton::note);
  // Microphone is not a candidate, so it would have no place in the menu if it left the bar.
  groups[2] = {ConfButton::chat, ConfButton::face, ConfButton::camera, ConfButton::share};
  if (state->showRecordBtn()) groups[2].push_back(ConfButton::record);
  groups[3].push_back(ConfButton::barrage);
  const Conference* current = ConfEngineBase::_getCurrentConf();
  if (current && current->canShowMoreSubTitlesEntry()) groups[3].push_back(ConfButton::subtitles);
  groups[3].push_back(ConfButton::timepiece);
  const auto& user = UserManager::instance().current;
  // Hidden only for a user known to be anonymous; when no user is loaded the entry stays.
  if (!(user && user->isAnonymous == true)) groups[3].push_back(ConfButton::session);
  if (dial) groups[3].push_back(ConfButton::dial);
  groups[4].push_back(ConfButton::setting);
  co_return groups;
}

// ---- the menus ----

QCoro::Task<void> ConfToolBar::_showAIGCMenu(QRectF anchor) {
  // Each menu here starts with this check, before any work or waiting, so a click cancelled by the
  // idle state leaves nothing open.
  if (state_->idleShouldCancel()) co_return;
  const Conference* current = ConfEngineBase::_getCurrentConf();
  Json items = Json::array();
  // While on, the shared top-bar entries are used. Otherwise there is one entry, and only with a
  // current member: its text is the same for all, but the tag is start_aigc for a host or co-host
  // and ask_aigc for others.
  if (state_->aigcState() == AIGCButtonState::on) {
    items = desk_top_bar_menus::aigcMenuItems(state_->showAigcBar(), adminOf(current));
  } else if (current && current->currentMember()) {
    items.push_back(item(S().conf_aigc_start(), adminOf(current) ? "start_aigc" : "ask_aigc"));
  }
  CommonMenuOptions options;
  options.widgetRect = anchor;
  // Half the button plus 1, which is 28 for a cell of 54.
  options.hOffset = anchor.width() / 2 + 1;
  options.isAdjustArrow = true;
  co_await ConfIndependentMenu::showCommonMenu(std::move(items), "aigc_menu", std::move(options));
}

QCoro::Task<void> ConfToolBar::_showMoreMenu(QRectF anchor) {
  if (state_->idleShouldCancel()) co_return;
  const std::weak_ptr<bool> alive = alive_;
  auto candidates = _allMoreItems();
  const auto all = co_await std::move(candidates);
  // Must precede the use of layout_ below, which belongs to the bar and is gone if the bar was
  // destroyed during the wait.
  if (alive.expired()) co_return;
  Json items = Json::array();
  for (const auto& group : layout_.moreMenuGroups(all)) {
    // A divider goes before each group but the first. As empty groups are already dropped, none
    // can lead, trail or double: groups of one and two entries give entry, divider, entry, entry.
    if (!items.empty()) items.push_back(_confMenuDivider());
    for (ConfButton button : group) items.push_back(_confMenuItem(button));
  }
  CommonMenuOptions options;
  options.widgetRect = anchor;
  options.hOffset = anchor.width() / 2;
  // Read after the wait, so the menu gets the conference that is current now, or null if it has
  // ended meanwhile.
  options.params = confInfo(ConfEngineBase::_getCurrentConf());
  co_await ConfIndependentMenu::showCommonMenu(std::move(items), "more_menu", std::move(options));
}

QCoro::Task<void> ConfToolBar::_showRecordMenu(QRectF anchor) {
  if (state_->idleShouldCancel()) co_return;
  const Conference* current = ConfEngineBase::_getCurrentConf();
  Json items = Json::array();
  // The same condition as for subtitles in the More menu, so both offer the entry at the same
  // times.
  if (current && current->canShowMoreSubTitlesEntry()) {
    Json entry = current->smartRecord.showCaptions
                     ? item(S().more_close_subtitles(), "close_subtitle")
                     : item(S().more_open_subtitles(), "open_subtitle");
    entry["value"] = Json{{"source", 2}, {"from", 1}};
    items.push_back(std::move(entry));
  }
  // Only while the conference's status is opened; the entry then closes or expands depending on
  // whether the bar for it is showing. If neither condition holds, the list is passed on empty.
  if (current && current->aigcStatus == ConferenceAigcStatus::opened)
    items.push_back(state_->showAigcBar() ? item(S().conf_aigc_close(), "close_aigc")
                                          : item(S().conf_aigc_expand(), "expand_aigc"));
  CommonMenuOptions options;
  options.widgetRect = anchor;
  // Half the button plus 22, which is 55 for a button 66 wide.
  options.hOffset = anchor.width() / 2 + 22;
  co_await ConfIndependentMenu::showCommonMenu(std::move(items), "record_menu", std::move(options));
}

namespace {

// A menu of its own page at the arrow's tip, hidden until it has placed
// itself.
QCoro::Task<void> showArrowPage(std::string page, QRectF anchor, Json params) {
  auto& channel = DesktopChannelManager::instance();
  auto asked = channel.getViewFrameOnScreen();
  const QRectF view = co_await std::move(asked);
  // The anchor is relative to the view, so the view's place on the screen is added. A view at 100
  // and an anchor ending at 766 give 100 + 766 - 12 = 854.
  const double x = view.left() + anchor.right() - kArrowInset;
  const double y = view.top() + anchor.top();
  Json ordered{{"originX", x}, {"originY", y}};
  // ordered_json keeps insertion order, so the origin comes first and the caller's keys follow in
  // their own order. A caller's key named originX or originY would replace the computed one. The
  // values can be moved out because params is this coroutine's own copy.
  for (auto& [key, value] : params.items()) ordered[key] = std::move(value);
  FloatPageOptions options;
  options.show = false;
  auto shown = channel.showGlobalFloatPage(std::move(page), std::move(ordered),
                                           QRectF(QPointF(x, y), kMenuSeed), std::move(options));
  co_await std::move(shown);
}

}  // namespace

QCoro::Task<void> ConfToolBar::_showConfManageMenu(QRectF anchor) {
  if (state_->idleShouldCancel()) co_return;
  const Conference* current = ConfEngineBase::_getCurrentConf();
  const MemberPtr self = current ? current->currentMember() : nullptr;
  // All values are read before the first wait, so they describe one moment; the page gets a
  // snapshot that does not follow later changes. Without a conference the flags are false and the
  // count is 0, and the menu still opens.
  Json params{{"arrowEdge", 0},
              {"isAdmin", adminOf(current)},
              {"isLocked", current && current->locked},
              {"isAnonymous", self && self->isAnonymous},
              {"isVideoConf", current && current->mediaType == MediaType::video},
              {"joinedMembersCount", current ? current->joinedMembers.size() : 0}};
  co_await showArrowPage("conf_manage_menu", anchor, std::move(params));
}

QCoro::Task<void> ConfToolBar::_showShareMenu(QRectF anchor) {
  if (state_->idleShouldCancel()) co_return;
  const Conference* current = ConfEngineBase::_getCurrentConf();
  // Unlike the other arrow menus, this one does not open without a conference, since its values
  // are read from it directly.
  if (!current) co_return;
  Json params{{"isAdmin", adminOf(current)},
              {"shareAudioNextTime", current->shareAudioSelected},
              {"params", current->toJson()}};
  co_await showArrowPage("conf_share_menu", anchor, std::move(params));
}

QCoro::Task<void> ConfToolBar::_showVideoDeviceMenu(QRectF anchor) {
  if (state_->idleShouldCancel()) co_return;
  // The conference is nested under "params", which is null when there is none.
  Json params{{"params", confInfo(ConfEngineBase::_getCurrentConf())}};
  co_await showArrowPage("conf_camera_menu", anchor, std::move(params));
}

QCoro::Task<void> ConfToolBar::_showAudioDeviceMenu(QRectF anchor) {
  if (state_->idleShouldCancel()) co_return;
  // Both flags are set, so one page serves the microphone and the speaker.
  Json params{{"mic", true},
              {"speaker", true},
              {"params", confInfo(ConfEngineBase::_getCurrentConf())}};
  co_await showArrowPage("conf_audio_menu", anchor, std::move(params));
}

// ---- the pop-ups and a chosen entry ----

QCoro::Task<void> ConfToolBar::_showEmojiPopup(QRectF anchor) {
  if (state_->idleShouldCancel()) co_return;
  // Order matters: first the window moves, then the delay passes, then the pop-up opens. The
  // anchor is relative to the view, so it stays valid after the move.
  auto room = makeRoomForPopup(anchor);
  co_await std::move(room);
  auto waited = delay(kPopupDelayMs);
  co_await std::move(waited);
  auto shown = EmojiPopup::show(anchor, ArrowEdge::bottom, [](const EmotionItem& emotion) {
    // The service is looked up when an emotion is picked, not when the pop-up opens, so one that
    // has gone by then is simply skipped. An emotion named smile is sent as the message "[smile]".
    auto im = ZelkMeetingModuleCenter::shared().read<ZelkMeetingIMService>();
    if (im) engine::detach(im->sendMsg("[" + emotion.name + "]"));
  });
  co_await std::move(shown);
}

QCoro::Task<void> ConfToolBar::_showDialPopup(QRectF anchor) {
  auto room = makeRoomForPopup(anchor);
  co_await std::move(room);
  auto waited = delay(kPopupDelayMs);
  co_await std::move(waited);
  // Read after both waits, so the pop-up starts with the digits already typed in the conference
  // that is current when it opens. With none, it starts empty and cid is 0.
  Conference* current = ConfEngineBase::_getCurrentConf();
  const int64_t cid = current ? current->cid : 0;
  auto shown = DialPopup::show(anchor, current ? current->dialNumbers : "",
                               [cid](const std::string& key) {
                                 // Looked up again for each key, because the conference can end or
                                 // change while the pop-up is open and a captured pointer would
                                 // dangle. That is why the lambda holds the cid and not the
                                 // pointer.
                                 Conference* now = ConfEngineBase::_getCurrentConf();
                                 // Keys belong to the conference they were typed in.
                                 if (now && now->cid == cid) now->dialNumbers += key;
                                 auto service =
                                     ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
                                 if (service) engine::detach(service->sendDTMF(key));
                               });
  co_await std::move(shown);
}

QCoro::Task<void> ConfToolBar::_showChatWindowPopup(QRectF anchor) {
  if (state_->idleShouldCancel()) co_return;
  // The manager is a single shared instance, so the chat window does not belong to the bar; the
  // anchor is where the window is to appear.
  co_await ConfChatManager::instance().show(anchor);
}

// Routes a chosen entry by its tag. Only the "ConfButton." tags compared here have an effect; any
// other tag, such as open_timer, is logged and otherwise ignored.
void ConfToolBar::_moreMenuItemClick(const std::string& menuTag) {
  MeetingLog::info(kTag, MeetingContext::ui,
                   "_moreMenuItemClick: " + menuTag + ", mounted=" + (isVisible() ? "true" : "false"));
  // These entries go straight to the state holder's onButtonClick, without _onButtonClick and
  // without a rectangle. Being static, the map is built on the first call and then reused.
  static const std::map<std::string, ConfButton> kHolderButtons{
      {"ConfButton.record", ConfButton::record},   {"ConfButton.interview", ConfButton::interview},
      {"ConfButton.coding", ConfButton::coding},   {"ConfButton.member", ConfButton::member},
      {"ConfButton.summary", ConfButton::summary}, {"ConfButton.note", ConfButton::note}};
  if (menuTag == "ConfButton.camera") {
    // The entry has no button on the bar to anchor at, so the rectangle is empty; the camera and
    // share branches otherwise take the same path as a click on the bar.
    _onButtonClick(ConfButton::camera, QRectF());
  } else if (menuTag == "ConfButton.share") {
    _onButtonClick(ConfButton::share, QRectF());
  } else if (auto it = kHolderButtons.find(menuTag); it != kHolderButtons.end()) {
    state_->onButtonClick(it->second);
  } else if (menuTag == "ConfButton.aigc") {
    // The same call that the aigc button makes on a tap while it is not on.
    engine::detach(state_->processAIGCEntryClick());
  } else if (menuTag == "ConfButton.chat" || menuTag == "ConfButton.face" ||
             menuTag == "ConfButton.dial") {
    // Only while the More button is on the bar, anchored at it.
    auto* more = dynamic_cast<_ConfToolBarButtonState*>(moreKey_.currentWidget());
    if (!more) return;
    const QRectF anchor = more->_getWidgetRect();
    if (menuTag == "ConfButton.chat") {
      engine::detach(_showChatWindowPopup(anchor));
    } else if (menuTag == "ConfButton.face") {
      engine::detach(_showEmojiPopup(anchor));
    } else {
      engine::detach(_showDialPopup(anchor));
    }
  }
}
