// Showing and closing the main page, the notices to the prepare and
// incoming-call engines, and the reply window after a declined call.
#include <QByteArray>

#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_reports.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_tool_bar.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/state/conf_engine_info.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "app/shell/multi_window_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using Json = nlohmann::ordered_json;

// Lets the log lines take a missing conference: null is written as "null" and never dereferenced.
std::string confText(const Conference* conference) {
  return conference ? conference->toString() : std::string("null");
}

// The position's values are read by their kinds: one that is missing or of
// another kind fails the window's opening.
double realAt(const Json& position, const char* key) {
  // A throw here leaves _initCalledReplyWindow while its options are still being built, so
  // createWindow is not reached and no window appears at a made-up place.
  const auto value = model_json::optReal(model_json::asMap(position, "calledPosition"), key);
  if (!value) throw MeetingTypeError(std::string("calledPosition: \"") + key + "\" missing");
  return *value;
}

int64_t integerAt(const Json& position, const char* key) {
  const auto value = model_json::optInt(model_json::asMap(position, "calledPosition"), key);
  if (!value) throw MeetingTypeError(std::string("calledPosition: \"") + key + "\" missing");
  return *value;
}

}  // namespace

void ConfWindowStateChangeNotifier::onPushMainContainerPage() { spawn(showMainPage()); }

void ConfWindowStateChangeNotifier::onCloseMainContainerPage() { spawn(closeMainPage()); }

// Hands the current conference to the main meeting engine and to this engine's usage reports. The
// two are independent: the report's conference is set even when the push is skipped, but with no
// current conference neither is touched. The desktop bar gets its copy only in the screen-share
// style, and after the main engine's own update.
void ConfWindowStateChangeNotifier::updateConference() {
  Conference* conference = currentConf();
  if (!conference) return;
  // True for a call, not a meeting, with exactly two people, whether or not they have joined: 1
  // joined + 1 not joined = 2 gives true, 2 joined + 1 not joined = 3 gives false.
  const bool isAll = !conference->isMeeting &&
                     conference->joinedMembers.size() + conference->notJoinedMembers.size() == 2;
  auto& util = ConfEngineStateUtil::instance();
  // Only the main meeting engine pushes, and only once it has its identity.
  if (util.voipMain && util.voipMain->runsInOwnEngine()) {
    util.voipMain->updateConference(*conference, isAll);
    if (style_ == ConfMainWndStyle::screenShare)
      util.voipMain->syncConfToSubEngine({ConfFrontStateType::confInfo},
                                         {ConfFrontEngineType::deskTopBar});
  }
  // This engine's usage reports name the conference the window shows.
  if (auto* s = service()) ZelkBaseReport::deskReport().conference = s->currentConf;
}

// Takes the service's conference as the displayed one, pushes it out, restores the default size
// and only then asks the host to show the page. The notifier is held by its own shared pointer
// across the awaits; since it can still be disposed during the resize, that is checked before the
// host is called.
QCoro::Task<void> ConfWindowStateChangeNotifier::showMainPage() {
  auto keep = shared_from_this();
  // Holds the replaced conference until the log line below has named it, as displayed_ is
  // overwritten next.
  std::shared_ptr<Conference> previous = displayed_;
  auto* s = service();
  displayed_ = s ? s->currentConf : nullptr;
  log(MeetingContext::join,
      "showMainPage: cur=" + confText(previous.get()) + ", new=" + confText(displayed_.get()));
  updateConference();
  co_await changeToDefalutSize();
  if (isDisposed()) co_return;
  auto show = ZelkMeetingChannel::toHostCommand(
      "show_conf_main_page", toEncodable(Json{{"showVideoWindow", isVideoWindow()}}));
  co_await std::move(show);
  // Comes after the awaited show command, so the prepare and incoming-call pages are not told to
  // close before the host has answered for the main page.
  closeSubPage();
  notifyListeners();
}

// Tells both engines to close, whichever of them led here, and names the displayed conference to
// them. Without a displayed conference there is nothing to name and nothing is closed.
void ConfWindowStateChangeNotifier::closeSubPage() {
  if (!displayed_) return;
  log(MeetingContext::end, "closeSubPage");
  auto& util = ConfEngineStateUtil::instance();
  if (util.enterPrepare) util.enterPrepare->closePreparePage(*displayed_);
  if (util.calledWindow) util.calledWindow->closeCalledPage(*displayed_);
}

// Takes the page down in a fixed order: the reports and the log first, while displayed_ still
// names the conference, then the normal window style, then dialogs, then the host's close command.
// The first-conference notice is rearmed and the service notified only after that command has been
// awaited.
QCoro::Task<void> ConfWindowStateChangeNotifier::closeMainPage() {
  auto keep = shared_from_this();
  // Copied out now because displayed_ is cleared further down. With no conference the device
  // report gets 0, while the noise-reduction report gets an empty text.
  const int64_t cid = displayed_ ? displayed_->cid : 0;
  // Detached, so closing the page does not wait for the stored setting this report has to read.
  engine::detach(reportNoiseReductionMode(displayed_ ? std::to_string(cid) : ""));
  reportMeetingDevice(ZelkAudioDeviceReportSource::endMeeting, cid);
  log(MeetingContext::end, "closeMainPage: cur=" + confText(displayed_.get()));
  co_await changeMainWndStyle(ConfMainWndStyle::normal);
  displayed_ = nullptr;
  if (DesktopDialogUtils::isFrontDialogShowing()) DesktopDialogUtils::dismissButtonDailog();
  if (auto bar = toolBar()) bar->takeDialogInUse();
  auto close = ZelkMeetingChannel::toHostCommand("close_conf_main_page", EncodableValue());
  co_await std::move(close);
  ConfMainContentStateChangeNotifier::rearmFirstConferenceInfo();
  if (auto* s = service()) s->notifyNotInMemberChanged();
}

// The flag is not read: the engine that asked is told isRequesting = false on each call. A null
// conference tells nobody.
void ConfWindowStateChangeNotifier::onConferenceServiceCreateOrJoinConfLoading(
    bool, Conference* conference) {
  if (conference) _broadCastConfRequestStatus(*conference, false);
}

// Answers the engine that started the create or join request. The conference carries that engine's
// description as JSON; if it is absent or cannot be read into an info, the request is logged as
// unexpected and no engine is notified.
void ConfWindowStateChangeNotifier::_broadCastConfRequestStatus(Conference& conference,
                                                                bool isRequesting) {
  log(MeetingContext::join, "_broadCastConfRequestStatus: conf:" + conference.toString() +
                                ", isRequesting:" + (isRequesting ? "true" : "false"));
  std::optional<ConfEngineInfo> info;
  if (conference.engineJsonInfo) info = ConfEngineInfo::formJson(*conference.engineJsonInfo);
  if (!info) {
    log(MeetingContext::join,
        "_broadCastConfRequestStatus非预期的加入会议请求: " + confText(currentConf()));
    return;
  }
  auto& util = ConfEngineStateUtil::instance();
  // Only the matching engine is notified, and only if its handle exists. Another engine type, or a
  // matching one without a handle, ends here silently.
  if (info->_engineType == ConfFrontEngineType::enterPrepare && util.enterPrepare)
    util.enterPrepare->notifyConfRequestStatus(conference, isRequesting);
  else if (info->_engineType == ConfFrontEngineType::calledWindow && util.calledWindow)
    util.calledWindow->notifyConfRequestStatus(conference, isRequesting);
}

// The event is passed by value into the coroutine, so the caller's reference need not outlive this
// call.
void ConfWindowStateChangeNotifier::onPushEventToMainWindowPage(const Json& event) {
  spawn(_initCalledReplyWindow(event));
}

std::string ConfWindowStateChangeNotifier::calledReplyRoute(const Json& event) {
  // For example, Base64 text "Pj4+" travels as "Pj4%2B"; "/" and "=" become "%2F" and "%3D". The
  // page has to undo both layers, percent-encoding first, to get the JSON back.
  const QByteArray base64 = QByteArray::fromStdString(bounded_json::dump(event)).toBase64();
  // The router reads "+" in a query as a blank: the Base64 goes percent-encoded.
  return "ConfCalledReplyWindow?data=" + base64.toPercentEncoding().toStdString();
}

// Opens the small reply window where the call window stood. The whole event goes to the page
// inside the route, while its calledPosition supplies left, top and the screen id for the window
// options. All three must be present, or the coroutine fails before a window is created.
QCoro::Task<void> ConfWindowStateChangeNotifier::_initCalledReplyWindow(Json event) {
  // An event that is not an object, or has no calledPosition, gives a null position here instead
  // of an error; the readers below then decide.
  const Json position = event.is_object() ? event.value("calledPosition", Json()) : Json();
  EncodableMap options{
      {"routeName", calledReplyRoute(event)},
      {"title", ""},
      {"borderless", false},
      {"releaseWhenClose", true},
      {"hideWhenDeactive", false},
      {"showCloseBtn", false},
      {"showMinBtn", false},
      {"resizable", false},
      {"movable", true},
      {"releaseWhenMainClose", false},
      {"size", EncodableMap{{"width", 350.0}, {"height", 230.0}}},
      {"minSize", EncodableMap{{"width", 350.0}, {"height", 62.0}}},
      {"position",
       EncodableMap{{"left", realAt(position, "left")}, {"top", realAt(position, "top")}}},
      {"mac", EncodableMap{{"isPanel", true},
                           {"level", int64_t{24}},
                           {"utility", true},
                           {"hasTitle", false},
                           {"mouseTrackingMode", int64_t{3}},
                           {"sharingType", int64_t{1}},
                           {"hasShadow", false},
                           {"screenId", integerAt(position, "screenId")}}},
      {"win", EncodableMap{{"windowOrder", int64_t{-1}},
                           {"transparent", int64_t{1}},
                           {"windowFilter", int64_t{0}}}},
  };
  // Creation and showing are two awaited steps, as the controller needed for show() is the result
  // of the first.
  auto create = MultiWindowManager::createWindow(std::move(options));
  const WindowControllerImpl window = co_await std::move(create);
  co_await window.show();
}
