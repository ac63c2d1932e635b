/*
 * Turns the host's JSON casting commands into calls on the casting logic and view models, and
 * turns results back into JSON text. Each route first passes its message through commandOf, then
 * runs the command inside a catch that logs its errors. The page the app draws and the engine's
 * wireless slot run commands synchronously through guarded. The host-drawn window runs them as
 * coroutines through guardedFe and runFe, because some wait for a result before they can answer.
 */
#include "app/casting/viewmodel/wireless_message_receivers.h"

#include "app/casting/link/wireless_socket.h"
#include "app/casting/logic/wireless_book_meeting_logic.h"
#include "app/casting/logic/wireless_event.h"
#include "app/casting/logic/wireless_fe_logic.h"
#include "app/casting/logic/wireless_report.h"
#include "app/casting/viewmodel/wireless_fe_main_view_model.h"
#include "app/casting/viewmodel/wireless_main_view_model.h"
#include "app/casting/viewmodel/wireless_state_view_models.h"
#include "app/l10n/s.h"
#include "app/services/api2_front.h"
#include "app/services/convert_utils.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "QZWirelessMessageReceiver";

// Names the JSON kind, such as "array" or "string", so the log tells what arrived without printing
// its content.
const char* typeName(const nlohmann::ordered_json& value) { return value.type_name(); }

// The command and its data, or none when the value is no command object (logged).
// A "data" left out or null is an empty one; any other "data" that is no object
// fails the message itself, outside the commands' catch.
std::optional<WirelessEventParams> commandOf(const nlohmann::ordered_json& value) {
  if (!value.is_object()) {
    LogUtil::error(kTag, std::string("receiveMessage data: ") + typeName(value));
    return std::nullopt;
  }
  WirelessEventParams params = WirelessEventParams::fromMap(value);
  LogUtil::info(kTag, "receiveMessage cmd=" + params.cmd.value_or("null"));
  if (params.data.is_null()) params.data = nlohmann::ordered_json::object();
  if (!params.data.is_object()) throw HostMessageFormatError("\"data\" of a casting command is not an object");
  return params;
}

// Call this only from inside a catch block: anywhere else std::current_exception is null and there
// is no error to describe.
void logCommandError() {
  LogUtil::error(kTag, "receiveMessage::" + engine::describeError(std::current_exception()));
}

// Runs a synchronous command. `run` gets the params by reference to a local of this function, so
// it must not start work that still uses them after it returns.
template <typename Run>
void guarded(const nlohmann::ordered_json& value, Run run) {
  const std::optional<WirelessEventParams> params = commandOf(value);
  if (!params) return;
  try {
    run(*params);
  } catch (...) {
    logCommandError();
  }
}

}  // namespace

void WirelessFLogic::closeWindow() {
  WirelessMainViewModel& vm = WirelessMainViewModel::instance();
  if (!vm.isCasting()) {
    WirelessNativeInfo::closeWindow();
    return;
  }
  // The callback may run long after this function has returned, so it captures nothing and fetches
  // the view model again.
  vm.confirm(S().wireless_exit_check(), [] {
    WirelessMainViewModel::instance().stopAllScreens();
    WirelessNativeInfo::closeWindow();
  });
}

void WirelessFLogic::osSleep() {
  // Looks at the chosen mode, not at whether a cast is running: in mode 0 the stop is called even
  // when nothing is being cast.
  if (WirelessModeViewModel::instance().castMode() != 0) return;
  LogUtil::info(kTag, "osSleep::cur mode is mirror=>stop screen");
  WirelessMainViewModel::instance().stopAllScreens();
}

void WirelessMessageDesktopReceiverF::receiveMessage(const nlohmann::ordered_json& value) {
  guarded(value, [](const WirelessEventParams& params) {
    const std::string cmd = params.cmd.value_or("");
    // Evaluated in the two volume branches only, so other commands never touch the member.
    const auto level = [&] { return ConvertUtils::memberAsT<int64_t>(params.data, "level"); };
    if (cmd == "close_window") {
      WirelessFLogic::closeWindow();
    } else if (cmd == "os_sleep") {
      WirelessFLogic::osSleep();
    } else if (cmd == "volume_control") {
      // A request to set the level, which the model also sends on to the cast; volume_change below
      // only updates the model. In both, a level of 35 is kept as 0.35.
      WirelessVolumeViewModel::instance().volumeControl(level());
    } else if (cmd == "volume_change") {
      WirelessVolumeViewModel::instance().volumeChange(level());
    }
    // "switch_page" and any other command: nothing to do here.
  });
}

namespace {

using Json = nlohmann::ordered_json;
using Answer = std::optional<std::string>;

// Turns an empty optional into "", so the caller cannot tell a text that is absent from one that
// is empty.
std::string textOf(const Json& data, const char* key) {
  return ConvertUtils::memberAsT<std::string>(data, key).value_or("");
}

// An audio-driver call's answer {"status": result}; a failed call fails the
// command, which then answers none.
template <typename T>
QCoro::Task<Answer> statusOf(engine::Future<T> call) {
  // The future is a by-value parameter, so it lives in this coroutine's frame during the wait. The
  // result keeps its JSON type: a bool would answer {"status":true}, a number {"status":1}.
  const T status = co_await call;
  co_return bounded_json::dump(Json{{"status", status}});
}

QCoro::Task<Answer> bookMeetingList() {
  auto listed = WirelessBookMeetingLogic::instance().getBookMeetingList();
  const auto list = co_await std::move(listed);
  // Starts as JSON null and becomes an array only when a list came back: no list answers
  // {"data":null}, an empty list {"data":[]}.
  Json data;
  if (list) {
    data = Json::array();
    for (const auto& bean : *list) data.push_back(bean.toJson());
  }
  co_return bounded_json::dump(Json{{"data", std::move(data)}});
}

// Keeps `params` by reference across its waits, so the caller must hold the object until the task
// ends; guardedFe does so in its own frame. Branches that have an answer return it on the spot,
// the others fall through to the end.
QCoro::Task<Answer> runFe(const WirelessEventParams& params) {
  const std::string cmd = params.cmd.value_or("");
  const Json& data = params.data;
  WirelessFeLogic& logic = WirelessFeLogic::instance();
  if (cmd == "init_context")
    co_return bounded_json::dump(
        WirelessFeLogic::initContext(InitContextParam::fromJson(data)).toJson());
  if (cmd == "start_connect") {
    // Detached, so the command ends without an answer while the connecting goes on. An error in
    // reading the request still reaches guardedFe's log; one inside the detached task does not.
    engine::detach(WirelessFeLogic::startConnect(StartConnectRequestParam::fromJson(data)));
  } else if (cmd == "stop_connect") {
    engine::detach(WirelessFeLogic::stopConnect());
  } else if (cmd == "mode_change") {
    WirelessFeLogic::modeChange(ConvertUtils::memberAsT<int64_t>(data, "mode"));
  } else if (cmd == "search") {
    auto searched = WirelessFeLogic::search(SearchRequest::fromJson(data));
    const SearchResponse response = co_await std::move(searched);
    co_return bounded_json::dump(response.toJson());
  } else if (cmd == "status_polling") {
    WirelessFeLogic::statusPolling(StatusPollingRequest::fromJson(data));
  } else if (cmd == "remove_status_polling") {
    WirelessFeLogic::removeStatusPolling(StatusPollingRequest::fromJson(data));
  } else if (cmd == "remove_polling_all") {
    WirelessFeLogic::removePollingAll();
  } else if (cmd == "add_device") {
    engine::detach(WirelessFeLogic::addDevice(AddDeviceRequest::fromJson(data)));
  } else if (cmd == "remove_device") {
    // Without a cast_code the removal is still called, with an empty code. Its result is dumped as
    // it stands, not wrapped in a "status" object.
    co_return bounded_json::dump(WirelessFeLogic::removeDevice(textOf(data, "cast_code")));
  } else if (cmd == "open_IThelp") {
    WirelessNativeInfo::openItHelp();
  } else if (cmd == "click_event") {
    WirelessFeReport::clickEvent(ConvertUtils::memberAsT<int64_t>(data, "event"));
  } else if (cmd == "reportData") {
    WirelessFeReport::reportData(ReportDataRequest::fromJson(data));
  } else if (cmd == "close_window") {
    engine::detach(WirelessFeLogic::closeWindow());
  } else if (cmd == "os_sleep") {
    WirelessFeLogic::osSleep();
  } else if (cmd == "wave_listen_result") {
    WirelessSonicLogic::waveListenResult(ConvertUtils::memberAsT<std::string>(data, "cast_code"));
  } else if (cmd == "wave_status_change") {
    WirelessSonicLogic::waveStatusChange(ConvertUtils::memberAsT<int64_t>(data, "wave_status"));
  } else if (cmd == "get_book_meeting_list") {
    auto listed = bookMeetingList();
    co_return co_await std::move(listed);
  } else if (cmd == "get_audio_drive_status") {
    auto answered = statusOf(logic.getAudioDriveStatus());
    co_return co_await std::move(answered);
  } else if (cmd == "install_audio_drive") {
    auto answered = statusOf(logic.installAudioDriver());
    co_return co_await std::move(answered);
  } else if (cmd == "cancel_audio_drive_install") {
    // Cancelling is carried out as an uninstall, and the answer carries the uninstall's status.
    auto answered = statusOf(logic.uninstallAudioDriver());
    co_return co_await std::move(answered);
  } else if (cmd == "set_share_audio_status") {
    // The switch's own failure ends in the casting logic, so the host hears
    // that it was taken.
    auto set = logic.setShareAudioStatus(ConvertUtils::memberAsT<bool>(data, "status").value_or(false));
    // The answer waits until the switch has ended and is 1 for both on and off. A command without
    // a status switches sharing off.
    co_await set;
    co_return bounded_json::dump(Json{{"status", 1}});
  } else if (cmd == "volume_control") {
    WirelessVolumeViewModel::instance().volumeControl(ConvertUtils::memberAsT<int64_t>(data, "level"));
  } else if (cmd == "volume_change") {
    WirelessVolumeViewModel::instance().volumeChange(ConvertUtils::memberAsT<int64_t>(data, "level"));
  } else if (cmd == "get_device_projection_code") {
    auto asked = WirelessFeLogic::getDeviceProjectionCode(QueryDeviceCastCodeRequestParam::fromJson(data));
    const QueryDeviceCastCodeResponseParam codes = co_await std::move(asked);
    co_return bounded_json::dump(codes.toJson());
  } else if (cmd == "get_meetingroom_list") {
    auto listed = WirelessFeLogic::getMeetingRoomList();
    const GetMeetingRoomListResponse rooms = co_await std::move(listed);
    co_return bounded_json::dump(rooms.toJson());
  } else if (cmd == "invite") {
    auto invited = WirelessFeLogic::invite(InviteRequest::fromJson(&data));
    const InviteResponse answer = co_await std::move(invited);
    co_return bounded_json::dump(answer.toJson());
  } else if (cmd == "cancel_invite") {
    auto cancelled = WirelessFeLogic::cancelInvite(CancelInviteRequest::fromJson(&data));
    const CancelInviteResponse answer = co_await std::move(cancelled);
    co_return bounded_json::dump(answer.toJson());
  } else if (cmd == "network_status") {
    // Hands over the whole data object; no member is read here.
    WirelessSocket::instance().appNetStatusChanged(data);
  } else if (cmd == "agree_uibc") {
    WirelessSocket::instance().sendAgree();
  } else if (cmd == "refuse_uibc") {
    WirelessSocket::instance().sendRefuse();
  }
  // Commands without an answer and unknown commands both end here, so the host sees the same
  // result for either.
  co_return std::nullopt;
}

// A command's answer; an error while it runs is logged and answers none.
QCoro::Task<Answer> guardedFe(WirelessEventParams params) {
  try {
    auto run = runFe(params);
    // The await has to sit inside the try: an error in runFe is stored in its task and comes out
    // only when the task is awaited.
    co_return co_await std::move(run);
  } catch (...) {
    logCommandError();
  }
  co_return std::nullopt;
}

}  // namespace

// commandOf runs inside the coroutine, so its error is held in the task and appears at the
// caller's co_await, whereas `answer` throws in the call itself.
QCoro::Task<std::optional<std::string>> WirelessMessageDesktopReceiverFe::receiveMessage(nlohmann::ordered_json value) {
  const std::optional<WirelessEventParams> params = commandOf(value);
  if (!params) co_return std::nullopt;
  auto run = guardedFe(*params);
  co_return co_await std::move(run);
}

channels::EncodableValue WirelessMessageDesktopReceiverFe::answer(const nlohmann::ordered_json& value) {
  // Shared by `answer` and its detached task, as either may finish first. Once `done` is set,
  // `answer` holds the command's result, whose inner optional is empty when there is no text.
  // `later` is set only if the command was still waiting.
  struct Pending {
    bool done = false;
    std::optional<Answer> answer;
    Api2Front::LaterReply later;
  };
  // Read here, so that a message that fails does so in the host's call.
  const std::optional<WirelessEventParams> params = commandOf(value);
  if (!params) return channels::EncodableValue();
  auto pending = std::make_shared<Pending>();
  // The task runs at once, up to its first real wait, before detach returns; a command that never
  // waits has therefore set `done` by the check below. The state comes in as parameters, which are
  // copied into the coroutine's frame: captures would be gone with the temporary lambda after the
  // first wait.
  engine::detach([](WirelessEventParams p, std::shared_ptr<Pending> out) -> QCoro::Task<> {
    auto received = guardedFe(std::move(p));
    out->answer = co_await std::move(received);
    out->done = true;
    // No `later` means `answer` has not returned yet and will read the result itself.
    if (!out->later) co_return;
    out->later(*out->answer ? channels::EncodableValue(**out->answer) : channels::EncodableValue());
  }(*params, pending));
  // The command is still waiting, so the empty value returned here is not its answer; the task
  // sends that through `later`. This relies on the task resuming on this same thread, so that it
  // cannot finish between the check and the assignment.
  if (!pending->done) {
    pending->later = Api2Front::replyLater();
    return channels::EncodableValue();
  }
  // The outer optional is filled whenever `done` is true, so only the inner one needs a test.
  if (!*pending->answer) return channels::EncodableValue();
  return channels::EncodableValue(**pending->answer);
}

void WirelessSonicLogic::waveListenResult(const std::optional<std::string>& code) {
  LogUtil::info(kTag, "waveListenResult::" + code.value_or("null"));
}

void WirelessSonicLogic::waveStatusChange(std::optional<int64_t> status) {
  LogUtil::info(kTag, "waveStatusChange::" + (status ? std::to_string(*status) : std::string("null")));
}

void WirelessMessageReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  // Parsing happens before guarded, so an error it raises leaves through this call and is not
  // logged as a command error.
  receiveMessage(parseParams(message.params));
}

void WirelessMessageReceiver::receiveMessage(const nlohmann::ordered_json& value) {
  guarded(value, [](const WirelessEventParams& params) {
    // `cmd` is an optional: a message without one compares unequal and does nothing.
    if (params.cmd == "stop_all_screens") WirelessMainViewModel::instance().stopAllScreenAndQueryLocations();
  });
}
