/*
 * Connects the shared board of a meeting with the host, the services and the video views. Host
 * commands arrive in toFrontCommand and go on to the handler for saving, updating, starting,
 * closing or selecting; changes to the own member pass the shown name to the board; video
 * callbacks track whether the share view has frames. The board's data is not copied here but read
 * from the current conference on each call, so without a conference the type is none.
 */
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

std::shared_ptr<ZelkConferenceService> conferenceService() {
  return ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
}

std::shared_ptr<ZelkMeetingContentService> contentService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentService>();
}

}  // namespace

std::shared_ptr<ConfRezizOdiviStateChangeNotifier> ConfRezizOdiviStateChangeNotifier::create() {
  // The object needs a shared owner before it can be handed to the listeners' lists. The content
  // and conference services may be absent and are then passed over.
  std::shared_ptr<ConfRezizOdiviStateChangeNotifier> self(new ConfRezizOdiviStateChangeNotifier());
  ZelkMeetingChannel::instance().registerListener(self);
  ZelkTeklSdkWrapper::instance().registerListener(self);
  if (auto content = contentService()) content->registerListener(self);
  if (auto conference = conferenceService()) conference->registerListener(self);
  ZelkRezizOdiviWrapper::instance().registerListener(self);
  self->registered_ = true;
  return self;
}

ConfRezizOdiviStateChangeNotifier::~ConfRezizOdiviStateChangeNotifier() = default;

void ConfRezizOdiviStateChangeNotifier::dispose() {
  // Undoes the registrations of create, once. The services are looked up anew, since no pointer to
  // them is kept, and either may be missing by now.
  if (registered_) {
    registered_ = false;
    if (ZelkMeetingChannel::exists()) ZelkMeetingChannel::instance().unregisterListener(this);
    ZelkTeklSdkWrapper::instance().unregisterListener(this);
    if (auto content = contentService()) content->unregisterListener(this);
    if (auto conference = conferenceService()) conference->unregisterListener(this);
    ZelkRezizOdiviWrapper::instance().unregisterListener(this);
  }
  ZelkMeetingBaseViewModel::dispose();
}

void ConfRezizOdiviStateChangeNotifier::log(const std::string& message, bool error) const {
  if (error) {
    MeetingLog::error(kTag, MeetingContext::rezizodivi, message);
  } else {
    MeetingLog::info(kTag, MeetingContext::rezizodivi, message);
  }
}

ConfEngineRezizOdiviTool& ConfRezizOdiviStateChangeNotifier::toolWindow() {
  return *ConfEngineStateUtil::instance().rezizOdiviTool;
}

// The pointer leads into the current conference and is null without one. Fetch it again after a
// wait instead of keeping it, as the conference may have changed.
ZelkMeetingShareData* ConfRezizOdiviStateChangeNotifier::shareData() const {
  Conference* conference = ConfEngineBase::_getCurrentConf();
  return conference ? &conference->shareData : nullptr;
}

std::shared_ptr<ZelkRezizOdiviData> ConfRezizOdiviStateChangeNotifier::rezizodiviData() const {
  ZelkMeetingShareData* data = shareData();
  return data ? data->rezizOdiviData : nullptr;
}

ZelkRezizOdiviType ConfRezizOdiviStateChangeNotifier::rezizOdiviType() const {
  const auto data = rezizodiviData();
  return data ? data->type : ZelkRezizOdiviType::none;
}

// Commands not named here are ignored, as other listeners share the channel. Saving and starting
// run detached because this call cannot wait for them; the other handlers finish before it
// returns.
void ConfRezizOdiviStateChangeNotifier::toFrontCommand(const std::string& command,
                                                       const channels::EncodableValue& params) {
  if (command == "white_board_tool_save_annotate_viewer") {
    engine::detach(_saveRezizOdiviImage(fromEncodable(params)));
  } else if (command == "white_board_update_state") {
    _updateRezizOdiviState(fromEncodable(params));
  } else if (command == "white_board_start_success") {
    // Set before the start handler is launched, so that the handler already finds the board marked
    // as ongoing; closing clears the mark in the same order.
    ZelkRezizOdiviWrapper::instance().ongoingElsewhere = true;
    engine::detach(_startRezizOdiviSuccess());
  } else if (command == "white_board_close_success") {
    ZelkRezizOdiviWrapper::instance().ongoingElsewhere = false;
    _closeRezizOdiviSuccess();
  } else if (command == "white_board_tool_select_item_to_main") {
    _selectItemAction(fromEncodable(params));
  }
}

void ConfRezizOdiviStateChangeNotifier::renameOnBoard(const MemberPtr& self) {
  // Accepts null, so callers may pass a member they have not checked. The rename is not waited
  // for.
  if (!self) return;
  engine::detach(ZelkRezizOdiviWrapper::instance().changeNickName(self->_getShowName()));
}

void ConfRezizOdiviStateChangeNotifier::onConferenceMemberChanged(
    Conference& conference, const MemberPtr& member, std::optional<DeviceState>,
    std::optional<std::string>, std::optional<bool>, std::optional<MemberNetworkStatus>) {
  // Only the own member's name is sent from here. The uids are compared, not the pointers, so
  // another object for the same member counts as well.
  if (!member || !conference.currentMember() || member->uid != conference.currentMember()->uid)
    return;
  // With no board open there is nobody to tell. What changed is not looked at, so a device change,
  // for example, sends the same name again.
  if (rezizOdiviType() == ZelkRezizOdiviType::none) return;
  renameOnBoard(member);
}

void ConfRezizOdiviStateChangeNotifier::teklVideoFrameStart(const RenderViewRef& view) {
  // Views that render anything but the share are passed over, so a camera starting or stopping
  // leaves the flag alone.
  if (!view || view->renderType != ZelkVideoRenderType::share) return;
  shareFrameStarted = true;
  notifyListeners();
}

void ConfRezizOdiviStateChangeNotifier::teklVideoFrameStop(const RenderViewRef& view) {
  if (!view || view->renderType != ZelkVideoRenderType::share) return;
  // Listeners are told on every stop of a share view, even if the flag was already false.
  shareFrameStarted = false;
  notifyListeners();
}
