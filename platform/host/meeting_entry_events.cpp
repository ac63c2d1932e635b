/*
 * Turns what the meeting windows ask for into commands to the main meeting engine, and hands an
 * incoming call to the window opened for it. Accept and start requests go on only when the
 * sender's registered engine type is the one expected. A call passes through two members: opened_
 * keeps the new window's engine until the call's command arrives, then ringing_ keeps the call
 * until that window's page is ready or its engine is gone. This relies on the window-opened signal
 * coming before the observer hears the command.
 */
#include "platform/host/meeting_entry_events.h"

#include <QLoggingCategory>
#include <memory>

#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/meeting_window_commands.h"
#include "platform/host/window_events.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

using channels::EncodableValue;

// Engine type codes of the windows whose requests are taken here.
constexpr int64_t kPrepareType = 4;
constexpr int64_t kCalledWindowType = 7;
// The destructor walks this array, but the constructor names its two entries by index, so a
// further event must be added there too.
constexpr const char* kProfileEvents[] = {"show_person_info_window", "show_name_card"};

}  // namespace

// The order of the tests is the priority. With pin "123456" and cid 880001 the code wins; without
// the pin the conference is joined; a cid that is 0, negative or sent as text counts as none and
// starts a meeting.
const char* MeetingEntryEvents::startCommandFor(const EncodableValue& params) {
  const EncodableValue* pin = entryOf(params, "pin");
  if (pin && pin->is<std::string>() && !pin->as<std::string>().empty())
    return "main_engine_join_meeting_by_pin";
  const EncodableValue* info = entryOf(params, "conf_info");
  const EncodableValue* cid = info ? entryOf(*info, "cid") : nullptr;
  if (cid && (cid->is<int32_t>() || cid->is<int64_t>()) && cid->longValue() > 0)
    return "main_engine_try_join_conference";
  return "main_engine_start_conference";
}

MeetingEntryEvents::MeetingEntryEvents(DevHost& host, HostApiService& api, WindowEvents& windows,
                                       MeetingWindowCommands& commands)
    : host_(host), api_(api), windows_(windows), main_(host, windows) {
  keepEvents(api_, {kProfileEvents[0], kProfileEvents[1]}, profiles_, kMaxKept, kMaxParamsBytes);
  // The window is opened inside the command's handler; the observers below
  // hear the command after it, with the call to ring it with.
  connect(&commands, &MeetingWindowCommands::incomingCallWindowOpened, this,
          [this](qint64 engine) { opened_ = engine; });
  // The host's observers cannot be dropped: once this is gone, its observer
  // does nothing.
  auto alive = std::make_shared<MeetingEntryEvents*>(this);
  // After the constructor returns, alive_ is the lasting owner of this pointer, so lock() gives
  // null once the object is gone. Capturing `alive` itself would keep it valid for ever and let
  // the observer call into a destroyed object.
  alive_ = alive;
  windows_.addMeetingCommandObserver(
      [weak = std::weak_ptr(alive)](EngineId sender, const std::string& command,
                                    const EncodableValue& params) {
        if (auto self = weak.lock()) (*self)->onCommand(sender, command, params);
      });
  // Other windows' pages come through here too and find no call. Erasing the entry after delivery
  // means a page that becomes ready again does not ring twice.
  connect(&windows_, &WindowEvents::pageReady, this, [this](qint64 engine) {
    auto call = ringing_.find(engine);
    if (call == ringing_.end()) return;
    windows_.deliverMeetingCommand(engine, "conf_called_change", call->second);
    ringing_.erase(call);
  });
  // A window gone before its page was ready would otherwise leave its call behind.
  connect(&host_, &DevHost::engineGone, this, [this](qint64 engine) { ringing_.erase(engine); });
}

MeetingEntryEvents::~MeetingEntryEvents() {
  for (const char* event : kProfileEvents) api_.setEventHandler(event, nullptr);
}

void MeetingEntryEvents::onCommand(EngineId sender, const std::string& command,
                                   const EncodableValue& params) {
  const EngineLink* link = host_.engine(sender);
  const std::string lang = link ? link->info().lang : std::string("zh");
  if (command == "on_new_conference_incoming") {
    // If window 9 was just opened, the call is stored as ringing_[9] and opened_ returns to 0.
    // Without that reset, a later call for which no window opened would be put on window 9.
    if (opened_) ringing_[opened_] = params;
    opened_ = 0;
  } else if (command == "conf_called_accept_conf") {
    if (sentBy(sender, kCalledWindowType, command))
      main_.deliver("main_engine_accept_conference", params, lang);
  } else if (command == "conf_prepare_start_conf") {
    if (sentBy(sender, kPrepareType, command)) main_.deliver(startCommandFor(params), params, lang);
  }
}

bool MeetingEntryEvents::sentBy(EngineId sender, int64_t type, const std::string& command) const {
  // Only the window itself enters the meeting it shows.
  auto registered = windows_.engineTypes().find(sender);
  // An engine with no registered type is refused just like one of the wrong type.
  if (registered != windows_.engineTypes().end() && registered->second == type) return true;
  qCWarning(lcHost) << "engine" << sender << "sent" << command.c_str()
                    << "but is not the window that may; ignored";
  return false;
}

void MeetingEntryEvents::requestDecline(EngineId window) {
  api_.toFrontMessage(window, NA2FrontMessage{"conf_called_reject", std::nullopt});
}

void MeetingEntryEvents::tellClosed(EngineId window) {
  api_.toFrontMessage(window, NA2FrontMessage{"window_closed", std::nullopt});
}

}  // namespace devhost
